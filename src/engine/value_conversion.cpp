/*
 * Turns a value into the kind its column stores, or throws an error naming the field.
 * ConvertForColumn picks a case by column type and relies on NumberFrom and WholeFrom for numbers
 * and dates; these read text through ParseNumber. Each check comes before dest is written, so a
 * refused value leaves dest as it was. ConvertTextForColumn is the shorter way for text that goes
 * into a text or memo column. The functions share no state.
 */
#include "engine/value_conversion.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "engine/jet/text_codec.h"
#include "text/utf8.h"

namespace dao {
namespace {

// DAO's text of the number, about the field.
[[noreturn]] void Fail(ErrorNumber number, const std::string& field) {
  ThrowError(number, ErrorText(number, field), {.field = field});
}

double NumberFrom(const Value& v, const std::string& field) {
  if (v.IsText()) {
    double d = 0;
    if (!ParseNumber(v.AsText(), d)) Fail(kErrDataTypeConversion, field);
    return d;
  }
  return v.ToDouble();
}

// A fraction is rounded before the range is checked: with the upper bound 32767, 32767.4 becomes
// 32767 and passes, while 32767.5 becomes 32768 and overflows.
std::int64_t WholeFrom(const Value& v, const std::string& field, double lo, double hi) {
  if (v.kind() == Value::Kind::Integer) return v.AsInteger();
  if (v.kind() == Value::Kind::Long && v.AsLong() >= lo && v.AsLong() <= hi) return v.AsLong();
  double d = std::nearbyint(NumberFrom(v, field));  // half to even, as DAO rounds
  // The test is negated so that NaN, which fails both comparisons, is refused too and never
  // reaches the cast.
  if (!(d >= lo && d <= hi)) Fail(kErrNumericOverflow, field);
  return static_cast<std::int64_t>(d);
}

// Of a number in C notation that a double cannot hold: whether it is too small rather than too
// large, by the power of ten of its first significant digit.
bool TooSmallForDouble(std::string_view text) {
  if (!text.empty() && text.front() == '-') text.remove_prefix(1);
  const std::size_t e = text.find_first_of("eE");
  const std::string_view mantissa = text.substr(0, e);
  long long power = 0;
  if (e != std::string_view::npos) {
    std::string_view exponent = text.substr(e + 1);
    if (!exponent.empty() && exponent.front() == '+') exponent.remove_prefix(1);
    const bool negative = !exponent.empty() && exponent.front() == '-';
    if (negative) exponent.remove_prefix(1);
    // The cap at each digit keeps a very long exponent from overflowing power.
    for (char c : exponent) power = std::min<long long>(power * 10 + (c - '0'), 1'000'000'000);
    if (negative) power = -power;
  }
  const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  const std::size_t firstDigit = mantissa.find_first_of("123456789");
  if (firstDigit == std::string_view::npos) return true;  // zero
  // Shifts the exponent to the first nonzero digit. "123e400" has that digit at 0 and the point
  // taken as 3, giving 400 + 2; "0.001e-400" has them at 4 and 1, giving -400 - 3, which is too
  // small.
  power += firstDigit < point ? static_cast<long long>(point - firstDigit) - 1
                              : -static_cast<long long>(firstDigit - point);
  return power < 0;
}

}  // namespace

bool ParseNumber(std::string_view text, double& out) {
  std::size_t b = 0, e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
  if (b == e) return false;
  std::string clean;
  bool digits = false, point = false, exponent = false;
  // A sign may stand only at the start or right after the exponent letter. Commas are dropped
  // after a digit of the whole part without checking the grouping, so "1,234.5" becomes "1234.5".
  for (std::size_t i = b; i < e; ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9') {
      digits = true;
      clean.push_back(c);
    } else if ((c == '+' || c == '-') &&
               (i == b || (exponent && (text[i - 1] == 'e' || text[i - 1] == 'E')))) {
      clean.push_back(c);
    } else if (c == '.' && !point && !exponent) {
      point = true;
      clean.push_back(c);
    } else if (c == ',' && digits && !point && !exponent) {
      // thousands separator: ignored
    } else if ((c == 'e' || c == 'E') && digits && !exponent) {
      exponent = true;
      clean.push_back(c);
    } else {
      return false;
    }
  }
  // Refuses "+" or ".", which pass the loop; from here on clean is not empty, as back and front
  // require.
  if (!digits) return false;
  if (exponent && (clean.back() == 'e' || clean.back() == 'E' || clean.back() == '+' || clean.back() == '-'))
    return false;
  // In the C notation whatever the process's locale (the window program's is the user's, whose
  // decimal mark may be a comma); from_chars takes no leading plus.
  const char* first = clean.data() + (clean.front() == '+' ? 1 : 0);
  const char* last = clean.data() + clean.size();
  const auto [end, error] = std::from_chars(first, last, out);
  if (error == std::errc::result_out_of_range) {
    // Too large is refused; too small to tell from zero reads as zero.
    if (!TooSmallForDouble(std::string_view(first, static_cast<std::size_t>(last - first)))) return false;
    out = clean.front() == '-' ? -0.0 : 0.0;
    return true;
  }
  return error == std::errc() && end == last && std::isfinite(out);
}

void ConvertForColumn(const Value& value, const ColumnTarget& target, const std::string& field, Value& dest) {
  using jet::ColumnType;
  // Null is accepted for every column type, even one the switch below refuses, and whatever
  // allowZeroLength says.
  if (value.IsNull()) {
    dest = Value();
    return;
  }
  switch (target.type) {
    case ColumnType::Text:
    case ColumnType::Memo: {
      if (value.IsText()) {
        const std::string& s = value.AsText();
        if (s.empty() && !target.allowZeroLength) Fail(kErrZeroLengthNotAllowed, field);
        // A text never has more UTF-16 units than UTF-8 bytes: only a long one needs counting.
        if (target.type == ColumnType::Text && s.size() > static_cast<std::size_t>(target.characters) &&
            txt::Utf16Length(s) > static_cast<std::size_t>(target.characters))
          Fail(kErrFieldTooSmall, field);
        dest.SetText(s);
      } else {
        std::string s = value.ToText();
        // The text of a number is plain ASCII, so its bytes can be counted as characters.
        if (target.type == ColumnType::Text && s.size() > static_cast<std::size_t>(target.characters))
          Fail(kErrFieldTooSmall, field);
        dest = Value(std::move(s));
      }
      return;
    }
    case ColumnType::Byte: dest = Value(static_cast<std::int16_t>(WholeFrom(value, field, 0, 255))); return;
    case ColumnType::Integer:
      dest = Value(static_cast<std::int16_t>(WholeFrom(value, field, -32768, 32767)));
      return;
    case ColumnType::Long:
      dest = Value(static_cast<std::int32_t>(WholeFrom(value, field, -2147483648.0, 2147483647.0)));
      return;
    case ColumnType::Float: {
      if (value.kind() == Value::Kind::Single) {
        dest = value;
        return;
      }
      double d = NumberFrom(value, field);
      // Checked before the cast because a finite double beyond the float range, such as 1E+39, has
      // no defined result there.
      if (std::fabs(d) > FLT_MAX) Fail(kErrNumericOverflow, field);
      dest = Value(static_cast<float>(d));
      return;
    }
    case ColumnType::Double:
    case ColumnType::DateTime: dest = Value(NumberFrom(value, field)); return;
    case ColumnType::Money: {
      double d = NumberFrom(value, field);
      if (std::fabs(d) > 922337203685477.0) Fail(kErrNumericOverflow, field);
      dest = Value(d);
      return;
    }
    case ColumnType::Boolean: {
      // Set on each path that goes on, since Fail does not return. "Yes" and "2" store -1, "0"
      // stores 0, and "maybe" is refused.
      bool b;
      if (value.IsText()) {
        const std::string& s = value.AsText();
        double d = 0;
        if (jet::NamesEqual(s, "True") || jet::NamesEqual(s, "Yes") || jet::NamesEqual(s, "On"))
          b = true;
        else if (jet::NamesEqual(s, "False") || jet::NamesEqual(s, "No") || jet::NamesEqual(s, "Off"))
          b = false;
        else if (ParseNumber(s, d))
          b = d != 0;
        else
          Fail(kErrDataTypeConversion, field);
      } else {
        b = value.ToDouble() != 0;
      }
      dest = Value(static_cast<std::int16_t>(b ? -1 : 0));
      return;
    }
    case ColumnType::Binary:
    case ColumnType::Ole:
    case ColumnType::Guid: {
      // Text is taken byte for byte and the limit counts bytes, not UTF-16 units. It applies to
      // Binary only; Ole and Guid take any length.
      std::string s = value.IsText() ? value.AsText() : value.ToText();
      if (target.type == ColumnType::Binary && s.size() > static_cast<std::size_t>(target.characters))
        Fail(kErrFieldTooSmall, field);
      dest = Value(std::move(s));
      return;
    }
    default: Fail(kErrOperationNotSupported, field);
  }
}

// The text checks here and in ConvertForColumn must change together, or the same text would be
// accepted on one path and refused on the other.
void ConvertTextForColumn(std::string_view text, const ColumnTarget& target, const std::string& field,
                          Value& dest) {
  using jet::ColumnType;
  if (target.type != ColumnType::Text && target.type != ColumnType::Memo) {
    ConvertForColumn(Value(text), target, field, dest);
    return;
  }
  // The checks of ConvertForColumn's text case.
  if (text.empty() && !target.allowZeroLength) Fail(kErrZeroLengthNotAllowed, field);
  if (target.type == ColumnType::Text && text.size() > static_cast<std::size_t>(target.characters) &&
      txt::Utf16Length(text) > static_cast<std::size_t>(target.characters))
    Fail(kErrFieldTooSmall, field);
  dest.SetText(text);
}

// Types without a case are cast, which relies on both enumerations giving them the same number. A
// type whose numbers differ needs a case here and in ToDataType.
jet::ColumnType ToColumnType(DataType t) {
  switch (t) {
    case dbNumeric: return jet::ColumnType::Numeric;
    case dbComplex: return jet::ColumnType::Complex;
    default: return static_cast<jet::ColumnType>(static_cast<int>(t));
  }
}

DataType ToDataType(jet::ColumnType t) {
  switch (t) {
    case jet::ColumnType::Numeric: return dbNumeric;
    case jet::ColumnType::Complex: return dbComplex;
    default: return static_cast<DataType>(static_cast<int>(t));
  }
}

}  // namespace dao
