// The text library: what a byte that is not UTF-8 becomes, counting and cutting characters,
// the code page in both directions, and trimming.
#include <gtest/gtest.h>

#include <string>

#include "text/cp1252.h"
#include "text/trim.h"
#include "text/utf8.h"

namespace {

// Feeds literal byte strings to the text functions and compares the results; the tests share no
// state and can run in any order. The larger tables carry a label per row, printed when that row
// fails. Two ways of reading bad bytes are pinned down: NextChar takes one malformed byte as its
// code page character, while Utf8ToCp1252 writes a question mark, except for overlong forms, which
// it decodes.
TEST(Utf8, NextCharReadsMalformedBytesAsTheCodePage) {
  struct Case {
    const char* what;
    std::string text;
    char32_t first;
    std::size_t length;  // bytes the first character takes
  } const cases[] = {
      {"ASCII", "A", U'A', 1},
      {"two bytes", "\xC3\xA9", U'\u00E9', 2},
      {"three bytes", "\xE2\x82\xAC", U'\u20AC', 3},
      {"four bytes", "\xF0\x9F\x98\x80", U'\U0001F600', 4},
      {"a lone 0x80 is the euro sign", "\x80", U'\u20AC', 1},
      {"a cut sequence", "\xC3", U'\u00C3', 1},
      {"an overlong form", "\xE0\x80\xAF", U'\u00E0', 1},
      {"an overlong two-byte form", "\xC0\x80", U'\u00C0', 1},
      {"a lead past 0xF4", "\xF5\x80\x80\x80", U'\u00F5', 1},
      {"a missing continuation byte", "\xC3\x41", U'\u00C3', 1},
      {"a three-byte sequence cut short", "\xE2\x82", U'\u00E2', 1},
      {"a surrogate", "\xED\xA0\x80", U'\u00ED', 1},
      {"past U+10FFFF", "\xF4\x90\x80\x80", U'\u00F4', 1},
      {"an undefined byte keeps its number", "\x81", U'\u0081', 1},
  };
  for (const Case& c : cases) {
    // NextChar moves at past what it read, so each row starts again at 0 and at ends as the byte
    // count. For "\xE2\x82" it stops at 1, which leaves 0x82 to the next call.
    std::size_t at = 0;
    EXPECT_EQ(txt::NextChar(c.text, at), c.first) << c.what;
    EXPECT_EQ(at, c.length) << c.what;
  }
}

TEST(Utf8, CountsAndCutsCharactersNotBytes) {
  EXPECT_EQ(txt::Utf16Length("plain"), 5u);
  EXPECT_EQ(txt::Utf16Length("\xC3\xA9t\xC3\xA9"), 3u);
  EXPECT_EQ(txt::Utf16Length("\xF0\x9F\x98\x80"), 2u);  // a surrogate pair
  EXPECT_EQ(txt::FirstChars("Texas", 2), "Te");
  EXPECT_EQ(txt::FirstChars("T", 2), "T");
  EXPECT_EQ(txt::FirstChars("", 2), "");
  EXPECT_EQ(txt::FirstChars("\xC3\xA9t\xC3\xA9", 2), "\xC3\xA9t");
  EXPECT_EQ(txt::FirstChars("\xE2\x82\xAC\xE2\x82\xAC", 1), "\xE2\x82\xAC");
  // A position past the end gives the size of the text: this one has 2 characters in 3 bytes, so
  // character 5 is at offset 3.
  EXPECT_EQ(txt::OffsetOfChar("\xC3\xA9t", 5), 3u);
  EXPECT_TRUE(txt::IsAscii("0123456789abcdef|"));
  EXPECT_FALSE(txt::IsAscii("0123456789abcdef\xE9"));
  EXPECT_TRUE(txt::IsAsciiWithoutNul("0123456789"));
  // The explicit length of 11 keeps the NUL; built from the literal alone, the string would end
  // after the ten digits and pass the check.
  EXPECT_FALSE(txt::IsAsciiWithoutNul(std::string("0123456789\0", 11)));
}

TEST(Cp1252, EveryByteSurvivesTheRoundTrip) {
  std::string all;
  // Starts at 1, so NUL is left out and the string holds 255 bytes.
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  const std::string utf8 = txt::Cp1252ToUtf8(all);
  EXPECT_EQ(txt::Utf8ToCp1252(utf8), all);
  std::string appended = "x";
  txt::AppendCp1252AsUtf8(all, appended);
  EXPECT_EQ(appended, "x" + utf8);
  EXPECT_EQ(txt::Cp1252ToUtf8("caf\xE9 \x80"), "caf\xC3\xA9 \xE2\x82\xAC");
  EXPECT_EQ(txt::Cp1252ToUnicode(0x9F), U'\u0178');
  EXPECT_EQ(txt::Cp1252ToUtf8("\x81"), "\xC2\x81");   // undefined: the C1 control of its number
  EXPECT_EQ(txt::Utf8ToCp1252("\xE4\xB8\xAD"), "?");  // not in the code page
  EXPECT_EQ(txt::Utf8ToCp1252("a\xC3"), "a?");        // a cut sequence
  // What NextChar reads from stray bytes is the code page's character.
  std::string decoded;
  // There is no increment because NextChar advances at itself. The bytes rise one by one, so no
  // lead byte is followed by the continuation bytes it needs, and each byte from 0x80 up is read
  // as a stray one.
  for (std::size_t at = 0; at < all.size();) txt::AppendUtf8(txt::NextChar(all, at), decoded);
  EXPECT_EQ(decoded, utf8);
}

TEST(Cp1252, Utf8ToCp1252MarksWhatTheCodePageCannotHold) {
  struct Case {
    const char* what;
    std::string utf8;
    std::string cp1252;
  } const cases[] = {
      {"ASCII", "plain |text|", "plain |text|"},
      {"Latin-1 letters", "caf\xC3\xA9 \xC3\xBF", "caf\xE9 \xFF"},
      {"the code page's own 0x80 to 0x9F", "\xE2\x82\xAC\xC5\x92\xC5\xB8", "\x80\x8C\x9F"},
      {"an undefined byte's C1 control", "\xC2\x81", "\x81"},
      {"a character the code page lacks", "a\xE4\xB8\xADz", "a?z"},
      {"a character past the BMP", "\xF0\x9F\x98\x80", "?"},
      {"a lone continuation byte", "a\x80z", "a?z"},
      {"bytes that never lead", "\xF8\xFF", "??"},
      {"a missing continuation byte", "\xC3\x41", "?A"},
      {"a sequence cut by the end", "a\xC3", "a?"},
      {"a three-byte sequence cut by the end", "\xE2\x82", "??"},
      {"a surrogate, one sequence", "\xED\xA0\x80", "?"},
      {"past U+10FFFF, one sequence", "\xF4\x90\x80\x80", "?"},
      {"a lead past 0xF4, one sequence", "\xF5\x80\x80\x80", "?"},
      {"an overlong form reads as what it spells", "\xC1\xBF\xE0\x83\xBF", "\x7F\xFF"},
      {"an overlong NUL", "\xC0\x80", std::string(1, '\0')},
  };
  // The number of question marks matters: "\xE2\x82", cut by the end, gives one per byte, while
  // the complete sequence "\xED\xA0\x80" gives one in all. The overlong "\xC1\xBF" is 1 * 64 + 63
  // = 0x7F.
  for (const Case& c : cases) EXPECT_EQ(txt::Utf8ToCp1252(c.utf8), c.cp1252) << c.what;
}

TEST(Trim, RemovesOnlyTheGivenCharacters) {
  EXPECT_EQ(txt::TrimSpaces("  a b  "), "a b");
  EXPECT_EQ(txt::TrimSpaces("\ta\t"), "\ta\t");
  EXPECT_EQ(txt::TrimSpaces("    "), "");
  EXPECT_EQ(txt::TrimSpaces(""), "");
  // Trim takes its set of characters from the caller and cuts at the ends only, so the spaces
  // around the equals sign stay.
  EXPECT_EQ(txt::Trim(" \ta = b\t ", " \t"), "a = b");
}

}  // namespace
