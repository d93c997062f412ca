// Value comparison of the query engine (see compare.h).
#include "engine/sql/compare.h"

#include <cstring>

#include "engine/jet/index_key.h"

namespace dao::sql {
namespace {

int CompareNumbers(double a, double b) { return a < b ? -1 : (a > b ? 1 : 0); }

}  // namespace

// Null has no key of its own here, so callers test for it first.
void ComparisonKey(const dao::Value& v, std::string& out) {
  out.clear();
  if (v.IsText()) {
    out += 'T';
    jet::AppendIndexKey(out, jet::ColumnType::Text, v, true);
    return;
  }
  // Numbers: the double's bits, turned so that unsigned byte order is numeric order.
  double d = v.ToDouble();
  if (d == 0) d = 0;  // -0 and 0 are one value
  std::uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  // Setting the sign bit puts positive numbers above negative ones, and inverting negatives makes
  // larger magnitudes sort lower: the top bytes of -2, -1 and 1 become 3F FF, 40 0F and BF F0.
  bits = (bits & 0x8000000000000000ull) ? ~bits : (bits | 0x8000000000000000ull);
  out += 'N';
  // The high byte goes first because std::string compares from the front, as unsigned bytes.
  for (int i = 7; i >= 0; --i) out += static_cast<char>((bits >> (8 * i)) & 0xFF);
}

std::string ComparisonKey(const dao::Value& v) {
  std::string key;
  ComparisonKey(v, key);
  return key;
}

std::optional<int> CompareValues(const dao::Value& a, const dao::Value& b) {
  if (a.IsNull() || b.IsNull()) return std::nullopt;
  // Two numbers are compared directly, which saves building two keys.
  if (a.IsNumber() && b.IsNumber()) return CompareNumbers(a.ToDouble(), b.ToDouble());
  int c = ComparisonKey(a).compare(ComparisonKey(b));
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

std::optional<bool> ApplyCompare(CompareOp op, std::optional<int> order) {
  // Null stays Null for every operator, so NotEqual against Null is not true either.
  if (!order) return std::nullopt;
  switch (op) {
    case CompareOp::Equal: return *order == 0;
    case CompareOp::NotEqual: return *order != 0;
    case CompareOp::Less: return *order < 0;
    case CompareOp::Greater: return *order > 0;
    case CompareOp::LessEqual: return *order <= 0;
    case CompareOp::GreaterEqual: return *order >= 0;
  }
  return std::nullopt;
}

}  // namespace dao::sql
