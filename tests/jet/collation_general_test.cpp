// Text keys in the General sort order: worked values whose bytes Access stored, the code page
// 1252 characters outside Latin-1, and how long and padded texts are cut.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/jet/collation.h"
#include "engine/jet/index_key.h"

namespace jet {
namespace {

std::string Hex(const std::string& bytes) {
  static const char* kDigits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : bytes) {
    if (!out.empty()) out.push_back(' ');
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
  }
  return out;
}

std::string TextKey(const std::string& utf8, bool ascending = true) {
  std::string key;
  AppendIndexKey(key, ColumnType::Text, utf8, ascending);
  return Hex(key);
}

struct Case {
  const char* text;  // UTF-8
  const char* ascending;
  const char* descending;  // nullptr: not checked
};

TEST(CollationGeneralTest, WorkedValues) {
  const std::vector<Case> cases = {
      {"A0001234", "7F 4A 36 36 36 38 3A 3C 3E 01 00", "80 B5 C9 C9 C9 C7 C5 C3 C1 FE FF 00"},
      {"a0001234", "7F 4A 36 36 36 38 3A 3C 3E 01 00", nullptr},
      {"1000123", "7F 38 36 36 36 38 3A 3C 01 00", nullptr},
      {"", "7F 01 00", "80 FE FF 00"},
      {"   ", "7F 01 00", "80 FE FF 00"},
      {"N0382530.5", "7F 62 36 3C 46 3A 40 3C 36 1C 40 01 00", nullptr},
      {"12345-A0001234", "7F 38 3A 3C 3E 40 4A 36 36 36 38 3A 3C 3E 01 01 01 01 80 1B 06 82 00",
       "80 C7 C5 C3 C1 BF B5 C9 C9 C9 C7 C5 C3 C1 FE FE FE FE 7F E4 F9 7D FF 00"},
      {"O'NEIL", "7F 64 62 51 59 5E 01 01 01 01 80 0B 06 80 00",
       "80 9B 9D AE A6 A1 FE FE FE FE 7F F4 F9 7F FF 00"},
      {"SMITH, JOHNQ", "7F 6B 60 59 6D 57 1A 07 5B 64 57 62 68 01 00", nullptr},
      {"abc   ", "7F 4A 4C 4D 01 00", nullptr},
      {" abc", "7F 07 4A 4C 4D 01 00", nullptr},
      {"abc\t", "7F 4A 4C 4D 08 03 01 00", nullptr},  // only U+0020 is trimmed
      {"\xC3\xBCmlaut", "7F 6F 60 5E 4A 6F 6D 01 13 00", nullptr},
      {"a\xC3\xA0", "7F 4A 4A 01 02 0F 00", nullptr},  // accent after a plain letter
      {"\xC3\xA4-\xC3\xB6", "7F 4A 64 01 13 13 01 01 01 80 0B 06 82 00", nullptr},
      {"Admin User", "7F 4A 4F 60 59 62 07 6F 6B 51 69 01 00", nullptr},
      {"Core User", "7F 4D 64 69 51 07 6F 6B 51 69 01 00", nullptr},
      {"CORE USER", "7F 4D 64 69 51 07 6F 6B 51 69 01 00", nullptr},
      {"-1", "7F 38 01 01 01 01 80 07 06 82 00", nullptr},
      {"Users2_9_idx", "7F 6F 6B 51 69 6B 3A 2B 03 48 2B 03 59 4F 75 01 00", nullptr},
      // Code page 1252 characters at 0x80-0x9F: euro, en dash (unprintable), S with caron.
      {"\xE2\x82\xAC"
       "5",
       "7F 35 A1 40 01 00", nullptr},
      {"a\xE2\x80\x93"
       "b",
       "7F 4A 4C 01 01 01 01 80 0B 06 89 00", nullptr},
      {"\xC5\xA0"
       "a",
       "7F 6B 4A 01 14 00", nullptr},
      {"\xC2\x80", "7F 01 01 01 01 80 07 06 1E 00", nullptr},  // U+0080 is a control character
      // A byte that is not UTF-8 is the cp1252 character it names (0x80: euro).
      {"\x80"
       "5",
       "7F 35 A1 40 01 00", nullptr},
      {"\xC3\x86", "7F 4A 51 01 00", nullptr},  // ligature: two primary weights
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextKey(c.text), c.ascending) << c.text;
    if (c.descending) {
      EXPECT_EQ(TextKey(c.text, false), c.descending) << c.text;
    }
  }
  EXPECT_EQ(TextKey(std::string("a\0b", 3)), "7F 4A 4C 01 00");  // U+0000 is ignored
}

TEST(CollationGeneralTest, LongTextsAreCutAt255UnitsBeforeTrimming) {
  const std::string full(255, 'b');
  EXPECT_EQ(TextKey(full + "zzz"), TextKey(full));
  // The cut happens first, so blanks that become trailing are trimmed away.
  EXPECT_EQ(TextKey(std::string(254, 'b') + "  x"), TextKey(std::string(254, 'b')));
  // A character above U+00FF counts once, and lies past the cut here.
  EXPECT_EQ(TextKey(full + "\xD0\x96"), TextKey(full));
  // 255 unprintables: every one tagged with its position, the key still fits a page.
  const std::string dashes(255, '-');
  std::string key;
  AppendIndexKey(key, ColumnType::Text, dashes, true);
  EXPECT_EQ(key.size(), 1 + 1 + 3 + 255 * 4 + 1u);
}

TEST(CollationGeneralTest, OrderIsCaseBlindWithAccentsAndDashesAsTieBreaks) {
  // Each key is strictly below the next.
  const std::vector<std::string> sorted = {"",
                                           "\xE2\x82\xAC",
                                           "1",
                                           "12345",
                                           "12345A",
                                           "12345-A",
                                           "a",
                                           "\xC3\xA0",
                                           "ab",
                                           "a-b",
                                           "\xC3\xA0"
                                           "b",
                                           "abc",
                                           "b",
                                           "z"};
  std::vector<std::string> keys;
  for (const std::string& s : sorted) keys.push_back(IndexKey(ColumnType::Text, s));
  for (std::size_t k = 1; k < keys.size(); ++k) {
    EXPECT_LT(keys[k - 1], keys[k]) << sorted[k - 1] << " < " << sorted[k];
  }
  EXPECT_EQ(IndexKey(ColumnType::Text, "MiXeD"), IndexKey(ColumnType::Text, "mixed"));
}

TEST(CollationGeneralTest, EveryCp1252CharacterHasACode) {
  for (unsigned u = 1; u < 0x100; ++u) {
    EXPECT_NE(GeneralSortCode(static_cast<char16_t>(u)), nullptr) << u;
  }
  for (char16_t u :
       {u'\u20AC', u'\u201A', u'\u0192', u'\u201E', u'\u2026', u'\u2020', u'\u2021', u'\u02C6', u'\u2030',
        u'\u0160', u'\u2039', u'\u0152', u'\u017D', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022',
        u'\u2013', u'\u2014', u'\u02DC', u'\u2122', u'\u0161', u'\u203A', u'\u0153', u'\u017E', u'\u0178'}) {
    EXPECT_NE(GeneralSortCode(u), nullptr) << static_cast<unsigned>(u);
  }
  EXPECT_EQ(GeneralSortCode(u'\u0416'), nullptr);
  EXPECT_EQ(GeneralSortCode(static_cast<char16_t>(0xD800)), nullptr);
}

}  // namespace
}  // namespace jet
