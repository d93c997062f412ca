// The piece conversions of the import, as pure functions: the leading-number rule, dates,
// splitting and lower case (trimming, cuts and the code page are the text library's, tests/text).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "import/leading_number.h"
#include "import/piece_text.h"
#include "text/cp1252.h"

namespace pylorak {
namespace {

struct NumberCase {
  const char* piece;
  double expected;
};

TEST(LeadingNumber, ReadsTheLeadingNumberOfAPiece) {
  const NumberCase cases[] = {
      {"", 0},
      {"abc", 0},
      {"  ", 0},
      {"42", 42},
      {"  42  ", 42},
      {"144000.5", 144000.5},
      {"-12.25", -12.25},
      {"+7", 7},
      {".5", 0.5},
      {"-.5", -0.5},
      {"12A", 12},  // reading stops at the first character that cannot continue
      {"1.2.3", 1.2},
      {"1 2\t3\n4", 1234},  // spaces, tabs and line feeds anywhere are ignored
      {"- 3", -3},
      {"1,5", 1},  // the decimal point is always a period
      {"1.5E3", 1500},
      {"1.5D3", 1500},
      {"2e-2", 0.02},
      {"1E", 1},  // an exponent letter without digits ends the number
      {"1E+", 1},
      {"--1", 0},
      {"-", 0},
      {".", 0},
      {"&HFF", 255},
      {"&hff", 255},
      {"&HFFFF", 65535},
      {"&O17", 15},
      {"&O19", 1},  // 9 is no octal digit
      {"&H", 0},
      {"&X1", 0},
      {"1E-400", 0},  // too small for a double
      {"-0", 0},
  };
  for (const NumberCase& c : cases) {
    double value = -999;
    EXPECT_TRUE(LeadingNumber(c.piece, value)) << c.piece;
    EXPECT_DOUBLE_EQ(value, c.expected) << "piece \"" << c.piece << "\"";
    EXPECT_FALSE(std::signbit(value) && value == 0) << "negative zero from " << c.piece;
  }
}

TEST(LeadingNumber, ReportsANumberBeyondTheRangeOfADouble) {
  for (const char* piece : {"1E400", "-1D999", "9E99999"}) {
    double value = 0;
    EXPECT_FALSE(LeadingNumber(piece, value)) << piece;
  }
}

TEST(LeadingNumber, ReadsAVeryLongDigitRun) {
  const std::string piece = "1" + std::string(300, '0');
  double value = 0;
  ASSERT_TRUE(LeadingNumber(piece, value));
  EXPECT_DOUBLE_EQ(value, 1e300);
}

TEST(ConvertDate, RewritesByPositionWithoutChecking) {
  const struct {
    const char* piece;
    const char* expected;
  } cases[] = {
      {"03/14/1999", "19990314"},
      {"  03/14/1999  ", "19990314"},
      {"", ""},
      {"   ", ""},
      {"7/5/1999", "997//1"},
      {"03/14", "0314"},
      {"03/14/19", "190314"},
      {"0", "0"},
      // Positions count characters, not bytes.
      {"\xC3\xA9"
       "3/14/1999",
       "1999\xC3\xA9"
       "314"},
      {"03/\xC3\xA9\xC3\xA9/1999", "199903\xC3\xA9\xC3\xA9"},
  };
  std::string out = "stale";
  for (const auto& c : cases) {
    ConvertDate(c.piece, out);
    EXPECT_EQ(out, c.expected) << "piece \"" << c.piece << "\"";
  }
}

TEST(SplitPieces, StopsAtTheLimitAndKeepsTheRestInTheLastPiece) {
  const struct {
    const char* line;
    int limit;
    std::vector<std::string> pieces;
  } cases[] = {
      {"HS|a|b", 7, {"HS", "a", "b"}},
      {"", 7, {""}},
      {"||", 7, {"", "", ""}},
      {"a|b|c|d", 3, {"a", "b", "c|d"}},
      {"a|b|c|", 3, {"a", "b", "c|"}},
      {"a|b|", 3, {"a", "b", ""}},
      {"a|b", 1, {"a|b"}},
      {"|}|}}|x|}", 9, {"", "}", "}}", "x", "}"}},  // "}" differs from "|" in one bit
      {"0123456|89abcdef|h||", 9, {"0123456", "89abcdef", "h", "", ""}},
      {"0123456789abcdef|", 2, {"0123456789abcdef", ""}},
  };
  for (const auto& c : cases) {
    Pieces pieces;
    SplitPieces(c.line, c.limit, pieces);
    ASSERT_EQ(pieces.count, static_cast<int>(c.pieces.size())) << c.line;
    for (int i = 0; i < pieces.count; ++i)
      EXPECT_EQ(pieces[i + 1], c.pieces[static_cast<std::size_t>(i)]) << c.line;
  }
}

TEST(LowerCaseInto, LowersTheLettersOfTheWesternCodePage) {
  std::string out;
  LowerCaseInto("John.DOE@Example.COM", out);
  EXPECT_EQ(out, "john.doe@example.com");
  LowerCaseInto(txt::Cp1252ToUtf8("\xC9\xD7\xDE\x8A\x8C\x8E\x9F\xDF"), out);  // É × Þ Š Œ Ž Ÿ ß
  EXPECT_EQ(out, txt::Cp1252ToUtf8("\xE9\xD7\xFE\x9A\x9C\x9E\xFF\xDF"));
}

}  // namespace
}  // namespace pylorak
