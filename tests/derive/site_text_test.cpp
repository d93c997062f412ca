// Position texts, total-seconds pictures and site keys of antenna-site rows.
#include "derive/site_text.h"

#include <gtest/gtest.h>

#include "derive/number_picture.h"

namespace pylorak {
namespace {

struct PositionCase {
  const char* direction;
  std::int16_t degrees, minutes;
  float seconds;
  const char* expected;
};

TEST(PositionText, PadsEachPartAndRoundsSecondsWithoutCarry) {
  const PositionCase cases[] = {
      {"N", 5, 7, 3.2f, "N0050703.2"},
      {"N", 38, 25, 30.5f, "N0382530.5"},
      {"W", 77, 2, 15.3f, "W0770215.3"},
      {"S", 177, 59, 59.96f, "S1775960.0"},  // rounding never carries into the minutes
      {"E", 0, 0, 0.0f, "E0000000.0"},
      {"N", 1, 2, 0.35f, "N0010200.4"},  // halfway, as the stored single reads: away from zero
      {"N", 1, 2, 0.25f, "N0010200.3"},
      {"N", 1, 2, 0.04f, "N0010200.0"},
      {"", 12, 3, 4.0f, "0120304.0"},                  // the direction is taken as it stands, even empty
      {"n", 1234, 100, 99.96f, "n1234100100.0"},       // unusual values keep all their digits
      {"S", -5, -7, 1.0f, "S-005-0701.0"},             // a negative part keeps its sign before its zeros
      {"W", -32768, 32767, 0.0f, "W-327683276700.0"},  // the ends of the stored range
  };
  for (const PositionCase& c : cases) {
    EXPECT_EQ(PositionText(c.direction, c.degrees, c.minutes, c.seconds), c.expected)
        << c.degrees << " " << c.minutes << " " << c.seconds;
  }
}

struct PictureCase {
  double value;
  std::string_view picture;
  const char* expected;
};

TEST(FormatNumberPicture, TotalSecondsSections) {
  const PictureCase cases[] = {
      {138330.5, kLatTotalSecPicture, "00138330.5"},      {-138330.5, kLatTotalSecPicture, "-138330.5"},
      {-4530.4, kLatTotalSecPicture, "-004530.4"},  // 9 characters: six places, not seven
      {0.0, kLatTotalSecPicture, "00000000.0"},           {-0.0, kLatTotalSecPicture, "00000000.0"},
      {-0.04, kLatTotalSecPicture, "00000000.0"},  // rounds to zero: no negative zero
      {0.04, kLatTotalSecPicture, "00000000.0"},          {277335.3, kLonTotalSecPicture, "00277335.3"},
      {-277335.3, kLonTotalSecPicture, "-0277335.3"},  // 10 characters
      {0.0, kLonTotalSecPicture, "00000000.0"},           {-648000.0, kLonTotalSecPicture, "-0648000.0"},
      {99.95, kLatTotalSecPicture, "00000100.0"},       // the carry runs through every digit
      {-999999.96, kLatTotalSecPicture, "-1000000.0"},  // more digits than places: all shown
      {123456789.25, kLatTotalSecPicture, "123456789.3"},
  };
  for (const PictureCase& c : cases) {
    EXPECT_EQ(FormatNumberPicture(c.value, c.picture), c.expected) << c.value << " " << c.picture;
  }
}

TEST(FormatNumberPicture, SingleSectionAndPlaceKinds) {
  const PictureCase cases[] = {
      {5, "000", "005"},    {38, "000", "038"},
      {177, "000", "177"},  {2, "00", "02"},
      {-5, "000", "-005"},  {5.2, "00.0", "05.2"},
      {0, "#0.0", "0.0"},   {1234.5, "0 0", "123 5"},  // extra digits go to the first place
      {3.5, "#.##", "3.5"}, {0.5, "\\x0.0\"s\"", "x0.5s"},
  };
  for (const PictureCase& c : cases) {
    EXPECT_EQ(FormatNumberPicture(c.value, c.picture), c.expected) << c.value << " " << c.picture;
  }
}

// Whole numbers take a shorter way to their digits; they must read exactly as the same number
// through the general way (a float of the same value), in every kind of picture and section.
TEST(FormatNumberPicture, WholeNumbersReadAsThroughTheGeneralWay) {
  for (std::string_view picture : {"000", "00", "#0.0", "00000000.0;-000000.0;00000000.0", "0.00;(0.00)"}) {
    for (int v : {-1000000, -359, -1, 1, 7, 59, 360, 99999, 16777215}) {
      EXPECT_EQ(FormatNumberPicture(static_cast<double>(v), picture),
                FormatNumberPicture(static_cast<float>(v), picture))
          << v << " " << picture;
    }
  }
}

TEST(SiteKey, TrimsOnlyTheKey) {
  EXPECT_EQ(SiteKey("1000123"), "A1000123");
  EXPECT_EQ(SiteKey("  1000123   "), "A1000123");
  EXPECT_EQ(SiteKey(""), "A");
}

TEST(TowerSiteInfo, JoinsTrimmedPositionsWithTheDatum) {
  EXPECT_EQ(TowerSiteInfo("N0382530.5", " W0770215.3 "), "N0382530.5|W0770215.3|NAD83");
  EXPECT_EQ(TowerSiteInfo("", ""), "||NAD83");
}

}  // namespace
}  // namespace pylorak
