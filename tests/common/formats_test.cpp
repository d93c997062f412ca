/*
 * Pins the exact text and rounding of the numbers, percentages, steps and times shown to the user.
 * The functions under test are called with plain values and no setup, mostly from tables of input
 * and expected text. Separators are passed in where a test needs others than the comma and the
 * point.
 */
#include "common/formats.h"

#include <gtest/gtest.h>

#include <limits>

namespace pylorak {
namespace {

TEST(Formats, CountsShowEveryDigitInGroupsOfThree) {
  struct Case {
    std::int64_t value;
    const char* text;
  } cases[] = {{0, "0"},
               {7, "7"},
               {999, "999"},
               {1000, "1,000"},
               {100000, "100,000"},
               {1000000, "1,000,000"},
               {2147483647, "2,147,483,647"},
               {-1234, "-1,234"},
               {std::numeric_limits<std::int64_t>::min(), "-9,223,372,036,854,775,808"}};
  // The smallest 64-bit value is in the table because its positive counterpart does not fit the
  // type, so formatting by simply negating it would overflow.
  for (const Case& c : cases) EXPECT_EQ(FormatCount(c.value), c.text) << c.value;
  EXPECT_EQ(FormatCount(1234567, '.'), "1.234.567");
}

// The two blanks are a fixed prefix and not padding, so 100.0 has them too. 9.96 rounds up to
// 10.0, and -0.01 rounds to zero without keeping its minus sign.
TEST(Formats, PercentHasTwoSpacesAndOneDecimal) {
  struct Case {
    float value;
    const char* text;
  } cases[] = {{0.0f, "  0.0"},  {57.34f, "  57.3"}, {57.36f, "  57.4"}, {100.0f, "  100.0"},
               {0.04f, "  0.0"}, {9.96f, "  10.0"},  {-0.01f, "  0.0"}};
  for (const Case& c : cases) EXPECT_EQ(FormatPercent(c.value), c.text) << c.value;
  EXPECT_EQ(FormatPercent(57.34f, ','), "  57,3");
}

// A total of zero counts as finished and gives 100 without a division; 210 of 200 is cut to 100.
TEST(Formats, PercentIsCappedAtExactlyOneHundred) {
  struct Case {
    double counter, total;
    float percent;
  } cases[] = {{0, 200, 0.0f},     {50, 200, 25.0f},
               {200, 200, 100.0f}, {210, 200, 100.0f},  // line ends counted twice
               {0, 0, 100.0f},                          // an empty file or table is done
               {5, 0, 100.0f}};
  for (const Case& c : cases)
    EXPECT_EQ(PercentOf(c.counter, c.total), c.percent) << c.counter << "/" << c.total;
  EXPECT_EQ(FormatPercent(PercentOf(1, 3)), "  33.3");
}

// Zero and positive steps get a blank where a minus sign would stand.
TEST(Formats, StepsHaveTheSignPosition) {
  EXPECT_EQ(StepText(1), " 1");
  EXPECT_EQ(StepText(7), " 7");
  EXPECT_EQ(StepText(0), " 0");
  EXPECT_EQ(StepText(-2), "-2");
}

TEST(Formats, GeneralDateTimeHasDateThenTimeWithSeconds) {
  // The current time has no fixed text to compare with, so only the shape is checked.
  const std::string text = FormatGeneralDateTime(std::chrono::system_clock::now());
  // M/D/YYYY h:mm:ss AM|PM
  EXPECT_TRUE(text.find('/') != std::string::npos);
  EXPECT_TRUE(text.ends_with(" AM") || text.ends_with(" PM")) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), ':'), 2) << text;
}

}  // namespace
}  // namespace pylorak
