// Key bytes of single-column segments, against values Access (and the format's worked
// examples) give.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/base/engine_error.h"
#include "engine/jet/index_key.h"

namespace jet {
namespace {

// Pins the bytes AppendIndexKey produces for one column value at a time, and the promises built on
// those bytes. Key encodes into an empty string and Hex spells the result as spaced uppercase
// pairs, so the table of cases can hold its expected keys as readable text. The other tests call
// AppendIndexKey directly, because they compare raw keys for order or start from a string that
// already has content. No state is shared between the tests.
std::string Hex(const std::string& bytes) {
  static const char* kDigits = "0123456789ABCDEF";
  std::string out;
  // Read as unsigned char, since a negative char would shift to a negative index into kDigits.
  for (unsigned char b : bytes) {
    if (!out.empty()) out.push_back(' ');
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
  }
  return out;
}

std::string Key(ColumnType type, const dao::Value& value, bool ascending = true) {
  std::string key;
  AppendIndexKey(key, type, value, ascending);
  return Hex(key);
}

// The value's own type may differ from the column's, as with a Double given to a Long column, so
// the cases cover conversion as well as encoding.
struct Case {
  ColumnType type;
  dao::Value value;
  bool ascending;
  const char* expected;
};

// Integers are stored high byte first with the sign bit flipped: 4813 is 0x12CD, so 7F 80 00 12 CD
// ascending, and 80 with every value byte inverted (7F FF ED 32) descending. Money is scaled by
// 10000 first: 12.34 becomes 123400, or 0x01E208. Positive floating values only get the sign bit
// flipped while negative ones are inverted whole, which puts -0.0 just below 0.0.
TEST(IndexKeyTest, NumbersAndNulls) {
  // A null is a single byte, 00 ascending or FF descending, with no value after it. Binary data
  // goes in groups of eight, zero-padded, each followed by a count: 09 when more follows,
  // otherwise the bytes used. Ten bytes thus end in 02, and exactly eight end in 08 with no
  // further group. Descending inverts the data, the padding and the final count (02 becomes FD)
  // but leaves the 09 as it is.
  const std::vector<Case> cases = {
      {ColumnType::Long, std::int32_t{0}, true, "7F 80 00 00 00"},
      {ColumnType::Long, std::int32_t{1}, true, "7F 80 00 00 01"},
      {ColumnType::Long, std::int32_t{-1}, true, "7F 7F FF FF FF"},
      {ColumnType::Long, std::int32_t{4813}, true, "7F 80 00 12 CD"},
      {ColumnType::Long, std::numeric_limits<std::int32_t>::min(), true, "7F 00 00 00 00"},
      {ColumnType::Long, std::int32_t{0}, false, "80 7F FF FF FF"},
      {ColumnType::Long, std::int32_t{-1}, false, "80 80 00 00 00"},
      {ColumnType::Long, std::int32_t{19}, false, "80 7F FF FF EC"},
      {ColumnType::Long, std::int32_t{4813}, false, "80 7F FF ED 32"},
      {ColumnType::Long, std::numeric_limits<std::int32_t>::min(), false, "80 FF FF FF FF"},
      {ColumnType::Integer, std::int16_t{0}, true, "7F 80 00"},
      {ColumnType::Integer, std::int16_t{-1}, true, "7F 7F FF"},
      {ColumnType::Integer, std::int16_t{32767}, true, "7F FF FF"},
      {ColumnType::Integer, std::int32_t{-32768}, true, "7F 00 00"},  // a Long value that fits
      {ColumnType::Long, 2.5, true, "7F 80 00 00 02"},                // other numbers round half to even
      {ColumnType::Long, -1.5f, true, "7F 7F FF FF FE"},
      {ColumnType::Money, 12.34, true, "7F 80 00 00 00 00 01 E2 08"},
      {ColumnType::Money, -0.0001, true, "7F 7F FF FF FF FF FF FF FF"},
      {ColumnType::Byte, std::int16_t{0}, true, "7F 00"},
      {ColumnType::Byte, std::int16_t{255}, true, "7F FF"},
      {ColumnType::Byte, std::int16_t{255}, false, "80 00"},
      {ColumnType::Double, 1.5, true, "7F BF F8 00 00 00 00 00 00"},
      {ColumnType::Double, -1.5, true, "7F 40 07 FF FF FF FF FF FF"},
      {ColumnType::Double, 0.0, true, "7F 80 00 00 00 00 00 00 00"},
      {ColumnType::Double, -0.0, true, "7F 7F FF FF FF FF FF FF FF"},
      {ColumnType::Double, 1.5, false, "80 40 07 FF FF FF FF FF FF"},
      {ColumnType::Double, -1.5, false, "80 BF F8 00 00 00 00 00 00"},
      {ColumnType::Double, 0.0, false, "80 7F FF FF FF FF FF FF FF"},
      {ColumnType::DateTime, 40122.987129629626, true, "7F C0 E3 97 5F 96 90 E0 85"},
      {ColumnType::Float, 1.5f, true, "7F BF C0 00 00"},
      {ColumnType::Float, -1.5f, true, "7F 40 3F FF FF"},
      {ColumnType::Float, 1.5, true, "7F BF C0 00 00"},  // a Double value narrowed
      {ColumnType::Boolean, std::int16_t{-1}, true, "7F 00"},
      {ColumnType::Boolean, std::int16_t{0}, true, "7F FF"},
      {ColumnType::Boolean, dao::Value(), true, "7F FF"},  // Yes/No is never null: No
      {ColumnType::Boolean, 0.5, true, "7F 00"},
      {ColumnType::Boolean, std::int16_t{-1}, false, "80 FF"},
      {ColumnType::Boolean, std::int16_t{0}, false, "80 00"},
      {ColumnType::Long, dao::Value(), true, "00"},
      {ColumnType::Long, dao::Value(), false, "FF"},
      {ColumnType::Text, dao::Value(), true, "00"},
      {ColumnType::Double, dao::Value(), false, "FF"},
      {ColumnType::Binary, std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A", 10), true,
       "7F 01 02 03 04 05 06 07 08 09 09 0A 00 00 00 00 00 00 02"},
      {ColumnType::Binary, std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8), true,
       "7F 01 02 03 04 05 06 07 08 08"},
      {ColumnType::Binary, std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A", 10), false,
       "80 FE FD FC FB FA F9 F8 F7 09 F6 F5 FF FF FF FF FF FF FD"},
      {ColumnType::Binary, std::string(), true, "7F 00 00 00 00 00 00 00 00 00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Key(c.type, c.value, c.ascending), c.expected)
        << "type " << static_cast<int>(c.type) << (c.ascending ? " asc" : " desc");
  }
}

TEST(IndexKeyTest, NumberKeysSortLikeTheirValues) {
  // Strictly rising, with both signs and very large and very small magnitudes, so that sign,
  // exponent and the step across zero all take part.
  const std::vector<double> sorted = {-1e300, -2.5, -1.0, -1e-300, 0.0, 1e-300, 1.0, 2.5, 1e300};
  for (bool ascending : {true, false}) {
    // Neighbours are enough: byte order is transitive, so ordered pairs make the whole list
    // ordered.
    for (std::size_t k = 1; k < sorted.size(); ++k) {
      std::string lower, higher;
      AppendIndexKey(lower, ColumnType::Double, sorted[k - 1], ascending);
      AppendIndexKey(higher, ColumnType::Double, sorted[k], ascending);
      // std::string compares its bytes as unsigned, so 0x80 ranks above 0x7F here. Descending keys
      // must reverse the result.
      EXPECT_EQ(lower < higher, ascending) << sorted[k - 1] << " vs " << sorted[k];
    }
  }
}

TEST(IndexKeyTest, RefusedValuesLeaveTheKeyUnchanged) {
  struct Refusal {
    ColumnType type;
    dao::Value value;
    int error;
  };
  const std::vector<Refusal> cases = {
      {ColumnType::Long, "12", dao::kErrDataTypeConversion},
      {ColumnType::Text, std::int32_t{12}, dao::kErrDataTypeConversion},
      {ColumnType::Byte, std::int16_t{256}, dao::kErrNumericOverflow},
      {ColumnType::Byte, std::int16_t{-1}, dao::kErrNumericOverflow},
      {ColumnType::Integer, std::int32_t{40000}, dao::kErrNumericOverflow},
      {ColumnType::Long, std::numeric_limits<double>::quiet_NaN(), dao::kErrNumericOverflow},
      {ColumnType::Money, 1e300, dao::kErrNumericOverflow},
      {ColumnType::Ole, "x", dao::kErrOperationNotSupported},
      {ColumnType::Numeric, std::int32_t{1}, dao::kErrOperationNotSupported},
      {ColumnType::Complex, std::int32_t{1}, dao::kErrOperationNotSupported},
      {ColumnType::Text, "\xD0\x96", dao::kErrOperationNotSupported},  // Cyrillic: not cp1252
  };
  for (const Refusal& c : cases) {
    // Starts with content, as for a second column of a key, so that a marker byte left behind by a
    // refused value would show.
    std::string key = "\x7F\x80";
    try {
      AppendIndexKey(key, c.type, c.value, true);
      // Records the failure without leaving the loop, so the key is still compared below and the
      // remaining cases run.
      ADD_FAILURE() << "accepted type " << static_cast<int>(c.type);
    } catch (const dao::EngineError& e) {
      EXPECT_EQ(e.Number(), c.error) << "type " << static_cast<int>(c.type);
    }
    EXPECT_EQ(key, "\x7F\x80");
  }
}

// The text segment closes with its own 01 00 and the Long has a fixed width, so the next segment
// follows directly. The null Integer adds only its FF.
TEST(IndexKeyTest, SegmentsConcatenateWithoutSeparators) {
  std::string key;
  AppendIndexKey(key, ColumnType::Long, std::int32_t{3}, true);
  AppendIndexKey(key, ColumnType::Text, "ab", true);
  AppendIndexKey(key, ColumnType::Integer, dao::Value(), false);
  EXPECT_EQ(Hex(key), "7F 80 00 00 03 7F 4A 4C 01 00 FF");
}

}  // namespace
}  // namespace jet
