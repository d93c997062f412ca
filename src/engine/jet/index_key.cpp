#include "engine/jet/index_key.h"

#include <bit>
#include <cmath>

#include "engine/base/engine_error.h"
#include "engine/jet/collation.h"
#include "engine/jet/value_codec.h"

namespace jet {
namespace {

constexpr char kAscendingValue = '\x7F';
constexpr char kAscendingNull = '\x00';
constexpr char kDescendingValue = '\x80';
constexpr char kDescendingNull = '\xFF';

[[noreturn]] void ThrowConversion(const char* what) {
  dao::ThrowError(dao::kErrDataTypeConversion,
                  std::string("Data type conversion error. (index key: ") + what + ")");
}

// An integer column's value. Numbers of another kind are rounded as the row stores them (half
// to even); text is refused, and so is a value outside the column's range.
std::int64_t WholeNumber(const dao::Value& value, std::int64_t lo, std::int64_t hi) {
  double d;
  switch (value.kind()) {
    case dao::Value::Kind::Integer: d = value.AsInteger(); break;
    case dao::Value::Kind::Long: d = value.AsLong(); break;
    case dao::Value::Kind::Single: d = std::nearbyint(value.AsSingle()); break;
    case dao::Value::Kind::Double: d = std::nearbyint(value.AsDouble()); break;
    default: ThrowConversion("a number is needed");
  }
  if (!(d >= static_cast<double>(lo) && d <= static_cast<double>(hi))) {
    dao::ThrowError(dao::kErrNumericOverflow);
  }
  return static_cast<std::int64_t>(d);
}

double RealNumber(const dao::Value& value) {
  if (!value.IsNumber()) ThrowConversion("a number is needed");
  return value.ToDouble();
}

// Big-endian two's complement with the sign bit flipped, so that signed order is byte order.
void AppendSigned(std::string& out, std::uint64_t bits, int bytes) {
  bits ^= std::uint64_t{1} << (8 * bytes - 1);
  for (int k = bytes - 1; k >= 0; --k) out.push_back(static_cast<char>((bits >> (8 * k)) & 0xFF));
}

// IEEE bits big-endian: positive values get the sign bit set, negative values are inverted
// whole, which orders them below the positives and in reverse magnitude.
void AppendReal(std::string& out, std::uint64_t bits, int bytes) {
  const std::uint64_t sign = std::uint64_t{1} << (8 * bytes - 1);
  const std::uint64_t mask = bytes == 8 ? ~std::uint64_t{0} : (sign << 1) - 1;
  bits = (bits & sign) ? (~bits & mask) : (bits | sign);
  for (int k = bytes - 1; k >= 0; --k) out.push_back(static_cast<char>((bits >> (8 * k)) & 0xFF));
}

// Binary data in 8-byte groups; each full group but the last is followed by 09, the last group
// is zero-padded and followed by its real length. Descending inverts the data and the final
// length, not the 09 separators.
void AppendBinary(std::string& out, std::string_view data, bool ascending) {
  const char flip = ascending ? 0 : static_cast<char>(0xFF);
  std::size_t i = 0;
  while (data.size() - i > 8) {
    for (std::size_t k = 0; k < 8; ++k) out.push_back(static_cast<char>(data[i + k] ^ flip));
    out.push_back('\x09');
    i += 8;
  }
  const std::size_t rest = data.size() - i;
  for (std::size_t k = 0; k < 8; ++k) {
    out.push_back(static_cast<char>((k < rest ? data[i + k] : '\0') ^ flip));
  }
  out.push_back(static_cast<char>(static_cast<char>(rest) ^ flip));
}

void AppendSegment(std::string& out, ColumnType type, const dao::Value& value, bool ascending) {
  if (type == ColumnType::Boolean) {
    // Yes/No columns are never null: a null reads back as No, as the row stores it.
    const bool yes = BooleanValue(value);
    out.push_back(ascending ? kAscendingValue : kDescendingValue);
    out.push_back(static_cast<char>((yes ? 0x00 : 0xFF) ^ (ascending ? 0x00 : 0xFF)));
    return;
  }
  if (value.IsNull()) {
    out.push_back(ascending ? kAscendingNull : kDescendingNull);
    return;
  }
  const std::size_t start = out.size();
  out.push_back(ascending ? kAscendingValue : kDescendingValue);
  switch (type) {
    case ColumnType::Text:
    case ColumnType::Memo:
      if (!value.IsText()) ThrowConversion("text is needed");
      if (!AppendGeneralSortKey(out, value.AsText(), ascending)) {
        dao::ThrowError(dao::kErrOperationNotSupported,
                        "Operation is not supported for this type of object. (the text "
                        "holds a character the General sort order of code page 1252 "
                        "cannot index)");
      }
      return;  // the text form carries its own descending rule
    case ColumnType::Byte: out.push_back(static_cast<char>(WholeNumber(value, 0, 255))); break;
    case ColumnType::Integer:
      AppendSigned(out, static_cast<std::uint64_t>(WholeNumber(value, -32768, 32767)), 2);
      break;
    case ColumnType::Long:
      AppendSigned(out, static_cast<std::uint64_t>(WholeNumber(value, -2147483648LL, 2147483647LL)), 4);
      break;
    case ColumnType::Money: {
      const double scaled = std::round(RealNumber(value) * 10000.0);
      if (!(std::fabs(scaled) < 9.2e18)) {
        dao::ThrowError(dao::kErrNumericOverflow);
      }
      AppendSigned(out, static_cast<std::uint64_t>(static_cast<std::int64_t>(scaled)), 8);
      break;
    }
    case ColumnType::Float:
      AppendReal(out, std::bit_cast<std::uint32_t>(static_cast<float>(RealNumber(value))), 4);
      break;
    case ColumnType::Double:
    case ColumnType::DateTime: AppendReal(out, std::bit_cast<std::uint64_t>(RealNumber(value)), 8); break;
    case ColumnType::Binary:
    case ColumnType::Guid:
      // The value's text holds the raw bytes.
      if (!value.IsText()) ThrowConversion("binary data is needed");
      AppendBinary(out, value.AsText(), ascending);
      return;
    default:
      dao::ThrowError(dao::kErrOperationNotSupported,
                      "Operation is not supported for this type of object. (no index key "
                      "for column type " +
                          std::to_string(static_cast<int>(type)) + ")");
  }
  if (!ascending) {
    for (std::size_t k = start + 1; k < out.size(); ++k) out[k] = static_cast<char>(~out[k]);
  }
}

}  // namespace

void AppendIndexKey(std::string& out, ColumnType type, const dao::Value& value, bool ascending) {
  const std::size_t start = out.size();
  try {
    AppendSegment(out, type, value, ascending);
  } catch (...) {
    out.resize(start);  // a refused value leaves the key as it was
    throw;
  }
}

}  // namespace jet
