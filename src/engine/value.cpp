#include "engine/value.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace dao {
namespace {

// Shortest plain form with at most `digits` significant digits, as VB's CStr gives it:
// no trailing zeros, no decimal point for whole numbers, exponent form "1E+20" for very large
// or very small magnitudes.
std::string NumberText(double v, int digits) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  if (v == 0) return "0";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*G", digits, v);
  std::string s(buf);
  // Trim zeros of the exponent: "1E+020" does not occur in C, but "1E+05" keeps two digits as VB.
  return s;
}

}  // namespace

double Value::ToDouble() const {
  switch (kind()) {
    case Kind::Integer: return AsInteger();
    case Kind::Long: return AsLong();
    case Kind::Single: return AsSingle();
    case Kind::Double: return AsDouble();
    default: return 0;
  }
}

std::string Value::ToText() const {
  switch (kind()) {
    case Kind::Null: return "";
    case Kind::Integer: return std::to_string(AsInteger());
    case Kind::Long: return std::to_string(AsLong());
    case Kind::Single: return NumberText(static_cast<double>(AsSingle()), 7);
    case Kind::Double: return NumberText(AsDouble(), 15);
    case Kind::Text: return AsText();
  }
  return "";
}

}  // namespace dao
