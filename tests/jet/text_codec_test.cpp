// Text codec: which values are stored compressed, that every form decodes back to the same
// UTF-8, and the code page 1252 mapping of bytes that are not UTF-8.
#include <gtest/gtest.h>

#include "engine/jet/text_codec.h"
#include "text/cp1252.h"
#include "text/utf8.h"

namespace {

struct Case {
  const char* what;
  std::string text;
  bool compressed;    // when the column allows it
  std::size_t units;  // UTF-16 code units
};

TEST(TextCodec, CompressesOnlyQualifyingValuesAndRoundTrips) {
  const Case cases[] = {
      {"empty", "", false, 0},
      {"two characters", "ab", false, 2},
      {"three ASCII", "abc", true, 3},
      {"latin-1",
       "Gr\xC3\xBC\xC3\x9F"
       "e",
       true, 5},
      {"euro sign", "5 \xE2\x82\xAC", false, 3},
      {"NUL inside", std::string("a\0bc", 4), false, 4},
      {"outside the BMP", "x\xF0\x9F\x98\x80y", false, 4},
      // Plain UCS-2 would start FF FE and read as compressed: stored behind the marker instead.
      {"leading byte-order mark", "\xEF\xBB\xBFhello", true, 6},
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> stored;
    jet::EncodeText(c.text, true, stored);
    bool isCompressed = stored.size() >= 2 && stored[0] == 0xFF && stored[1] == 0xFE;
    EXPECT_EQ(isCompressed, c.compressed) << c.what;
    EXPECT_EQ(jet::DecodeText(stored), c.text) << c.what;
    std::vector<std::uint8_t> plain;
    jet::EncodeText(c.text, false, plain);
    EXPECT_EQ(jet::DecodeText(plain), c.text) << c.what;
    EXPECT_EQ(txt::Utf16Length(c.text), c.units) << c.what;
  }
}

std::vector<std::uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

std::vector<std::uint8_t> Ucs2(std::string_view ascii) {
  std::vector<std::uint8_t> out;
  for (char c : ascii) {
    out.push_back(static_cast<std::uint8_t>(c));
    out.push_back(0);
  }
  return out;
}

TEST(TextCodec, StoredBytesOfShortAndLongValues) {
  // Lengths around the eight-byte steps of the ASCII scans, with NUL and non-ASCII bytes early,
  // late and in the last partial step.
  const std::string nulEarly("ab\0defghijk", 11), nulLate("abcdefgh\0j", 10);
  const struct {
    std::string text;
    bool compress;
    std::vector<std::uint8_t> stored;
  } cases[] = {
      {"A", true, Ucs2("A")},
      {"SC", true, Ucs2("SC")},
      {"SC", false, Ucs2("SC")},
      {"abcdefgh", true,
       Bytes("\xFF\xFE"
             "abcdefgh")},
      {"abcdefghijklmnopq", true,
       Bytes("\xFF\xFE"
             "abcdefghijklmnopq")},
      {"abcdefghijklmnopq", false, Ucs2("abcdefghijklmnopq")},
      {nulEarly, true, Ucs2(nulEarly)},
      {nulLate, true, Ucs2(nulLate)},
      {"abcdefghij\xC3\xA9", true,
       Bytes("\xFF\xFE"
             "abcdefghij\xE9")},
      {"abcdefgh\xE2\x82\xAC", true,
       [] {
         auto v = Ucs2("abcdefgh");
         v.push_back(0xAC);
         v.push_back(0x20);
         return v;
       }()},
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> stored = {0x55};  // appended behind what is there
    jet::EncodeText(c.text, c.compress, stored);
    std::vector<std::uint8_t> expected = {0x55};
    expected.insert(expected.end(), c.stored.begin(), c.stored.end());
    EXPECT_EQ(stored, expected) << c.text.size() << " bytes, compress " << c.compress;
  }
}

TEST(TextCodec, DecodesToggledCompressedText) {
  // FF FE, "ab" compressed, 00 toggles to UCS-2 for U+20AC, 00 back, "c".
  const std::vector<std::uint8_t> stored = {0xFF, 0xFE, 'a', 'b', 0x00, 0xAC, 0x20, 0x00, 'c'};
  EXPECT_EQ(jet::DecodeText(stored),
            "ab\xE2\x82\xAC"
            "c");
  EXPECT_EQ(jet::DecodeText(std::vector<std::uint8_t>{0x41, 0x00, 0x42}), "A");  // odd byte dropped
}

TEST(TextCodec, StrayBytesAreCodePage1252) {
  EXPECT_EQ(txt::Utf16Length("\x80"), 1u);
  std::vector<std::uint8_t> stored;
  jet::EncodeText("\x80\x93x", false, stored);
  EXPECT_EQ(jet::DecodeText(stored), "\xE2\x82\xAC\xE2\x80\x9Cx");
  EXPECT_EQ(txt::Cp1252ToUtf8("\xE9\x9F"), "\xC3\xA9\xC5\xB8");
  EXPECT_TRUE(jet::NamesEqual("idxFileNumber", "IDXFILENUMBER"));
  EXPECT_FALSE(jet::NamesEqual("idxA", "idxB"));
}

}  // namespace
