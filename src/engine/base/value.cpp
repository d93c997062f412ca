#include "engine/base/value.h"

#include <charconv>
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
  // The text of printf's "%.*G" (to_chars with a precision is specified to give it, with a
  // lower-case exponent letter), without printf's cost.
  char buf[64];
  const auto end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, digits).ptr;
  std::string s(buf, end);
  for (char& c : s)
    if (c == 'e') c = 'E';
  return s;
}

}  // namespace

void Value::SetText(std::string_view text) {
  if (std::string* s = std::get_if<std::string>(&data_))
    s->assign(text);
  else
    data_.emplace<std::string>(text);
}

void Value::AppendText(std::string_view text) {
  if (std::string* s = std::get_if<std::string>(&data_))
    s->append(text);
  else
    data_.emplace<std::string>(text);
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
