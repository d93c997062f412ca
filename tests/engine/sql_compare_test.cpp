// Value comparison of queries: text in the General sort order (case ignored, hyphens only a
// tie-break), numbers by value whatever their width, Null neither equal nor unequal.
#include "engine/sql/compare.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using dao::Value;
using dao::sql::CompareOp;

int Sign(std::optional<int> c) { return *c < 0 ? -1 : (*c > 0 ? 1 : 0); }

TEST(SqlCompareTest, Order) {
  struct Case {
    Value a, b;
    int expected;
  };
  const Case cases[] = {
      {"REG", "reg", 0},
      {"Apple", "apple", 0},
      {"a", "B", -1},  // case ignored: not byte order
      {"Zeta", "alpha", 1},
      {"a-c", "ab", 1},  // the hyphen is ignored in the first pass
      {"a-c", "ad", -1},
      {"ac", "a-c", -1},     // ... and breaks the tie
      {"abc", "abc   ", 0},  // trailing spaces do not count
      {"", "a", -1},
      {"10", "9", -1},                                       // text compares as text
      {Value(std::int32_t{10}), Value(std::int16_t{9}), 1},  // numbers as numbers
      {Value(std::int16_t{3}), Value(3.0), 0},
      {Value(-1.5), Value(std::int32_t{-1}), -1},
      {Value(0.0), Value(-0.0), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    EXPECT_EQ(Sign(dao::sql::CompareValues(c.a, c.b)), c.expected);
    int keyOrder = dao::sql::ComparisonKey(c.a).compare(dao::sql::ComparisonKey(c.b));
    EXPECT_EQ(keyOrder < 0 ? -1 : (keyOrder > 0 ? 1 : 0), c.expected);
  }
}

TEST(SqlCompareTest, NullIsUnknown) {
  EXPECT_EQ(dao::sql::CompareValues(Value(), Value("a")), std::nullopt);
  EXPECT_EQ(dao::sql::CompareValues(Value(std::int32_t{1}), Value()), std::nullopt);
  EXPECT_EQ(dao::sql::CompareValues(Value(), Value()), std::nullopt);
  for (CompareOp op : {CompareOp::Equal, CompareOp::NotEqual, CompareOp::Less})
    EXPECT_EQ(dao::sql::ApplyCompare(op, std::nullopt), std::nullopt);
  EXPECT_EQ(dao::sql::ApplyCompare(CompareOp::LessEqual, 0), true);
  EXPECT_EQ(dao::sql::ApplyCompare(CompareOp::NotEqual, 0), false);
  EXPECT_EQ(dao::sql::ApplyCompare(CompareOp::GreaterEqual, -1), false);
}

}  // namespace
