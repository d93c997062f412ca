/*
 * Converts single column values between dao::Value and their stored bytes, switching on the
 * column's type in both directions. Encoding fills a caller's buffer and reports no errors;
 * decoding checks the length of fixed-size types and throws on short or unsupported data. No state
 * is kept between calls. Numbers are little-endian, and currency is a 64-bit count of
 * ten-thousandths.
 */
#include "engine/jet/value_codec.h"

#include <cmath>
#include <cstring>

#include "engine/jet/byte_order.h"
#include "engine/jet/errors.h"
#include "engine/jet/text_codec.h"

namespace jet {
namespace {

// Holds the 16-byte magnitude of a Numeric, which no 64-bit type can; __extension__ keeps pedantic
// builds from warning about the non-standard type.
__extension__ typedef unsigned __int128 Uint128;

// Integer and Long pass through exactly. Other kinds go through double and round in the current
// mode, by default half to even: 2.5 gives 2, 3.5 gives 4.
std::int64_t IntegerOf(const dao::Value& v) {
  switch (v.kind()) {
    case dao::Value::Kind::Integer: return v.AsInteger();
    case dao::Value::Kind::Long: return v.AsLong();
    default: return static_cast<std::int64_t>(std::nearbyint(v.ToDouble()));
  }
}

std::string Hex2(unsigned v) {
  const char* d = "0123456789ABCDEF";
  return {d[(v >> 4) & 15], d[v & 15]};
}

}  // namespace

// Null counts as not set, and text is judged by being non-empty, not by what it says.
bool BooleanValue(const dao::Value& value) {
  if (value.IsNull()) return false;
  if (value.IsText()) return !value.AsText().empty();
  return value.ToDouble() != 0;
}

// The casts keep only the low bits (300 in a Byte column would store 44), so values must be in
// range before they get here. out needs room for the type's full width, or c.length bytes in the
// default case.
void EncodeFixedValue(const ColumnDef& c, const dao::Value& value, std::uint8_t* out) {
  switch (c.type) {
    case ColumnType::Byte: out[0] = static_cast<std::uint8_t>(IntegerOf(value)); break;
    case ColumnType::Integer: Put16(out, static_cast<std::uint32_t>(IntegerOf(value))); break;
    case ColumnType::Long: Put32(out, static_cast<std::uint32_t>(IntegerOf(value))); break;
    case ColumnType::Float: {
      float f =
          value.kind() == dao::Value::Kind::Single ? value.AsSingle() : static_cast<float>(value.ToDouble());
      std::memcpy(out, &f, 4);
      break;
    }
    case ColumnType::Double:
    case ColumnType::DateTime: PutDouble(out, value.ToDouble()); break;
    case ColumnType::Money: {
      // 1.5 becomes 15000 (0x3A98), stored as 98 3A and six zero bytes. The unsigned shift writes
      // negative amounts in two's complement.
      auto m = static_cast<std::int64_t>(std::llround(value.ToDouble() * 10000.0));
      for (int i = 0; i < 8; ++i)
        out[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(m) >> (8 * i));
      break;
    }
    default: {
      // Zeroing first gives shorter text a zero tail and leaves a non-text value as all zeros;
      // longer text is cut at c.length.
      std::memset(out, 0, c.length);
      if (value.IsText())
        std::memcpy(out, value.AsText().data(), std::min<std::size_t>(c.length, value.AsText().size()));
      break;
    }
  }
}

// True does not mean DecodeStoredValue takes the type: Boolean, Ole and Memo pass here but have no
// case there.
bool CanDecode(ColumnType t) {
  switch (t) {
    case ColumnType::Boolean:
    case ColumnType::Byte:
    case ColumnType::Integer:
    case ColumnType::Long:
    case ColumnType::Money:
    case ColumnType::Float:
    case ColumnType::Double:
    case ColumnType::DateTime:
    case ColumnType::Binary:
    case ColumnType::Text:
    case ColumnType::Ole:
    case ColumnType::Memo:
    case ColumnType::Guid:
    case ColumnType::Numeric: return true;
    default: return false;
  }
}

std::string TypeName(ColumnType t) {
  switch (t) {
    case ColumnType::Boolean: return "Yes/No";
    case ColumnType::Byte: return "Byte";
    case ColumnType::Integer: return "Integer";
    case ColumnType::Long: return "Long Integer";
    case ColumnType::Money: return "Currency";
    case ColumnType::Float: return "Single";
    case ColumnType::Double: return "Double";
    case ColumnType::DateTime: return "Date/Time";
    case ColumnType::Binary: return "Binary";
    case ColumnType::Text: return "Text";
    case ColumnType::Ole: return "OLE Object";
    case ColumnType::Memo: return "Memo";
    case ColumnType::Guid: return "Replication ID";
    case ColumnType::Numeric: return "Decimal";
    case ColumnType::Complex: return "Complex (attachment or multi-value)";
    default: return "unknown type 0x" + Hex2(static_cast<unsigned>(t));
  }
}

dao::Value DecodeStoredValue(const ColumnDef& c, std::span<const std::uint8_t> b, PageNumber page) {
  // Must run before each fixed-width read, since the getters take a bare pointer and cannot see
  // where the span ends.
  auto need = [&](std::size_t n) {
    if (b.size() < n) ThrowCorrupt(page, "value of column '" + c.name + "' is too short");
  };
  switch (c.type) {
    case ColumnType::Byte: need(1); return dao::Value(static_cast<std::int16_t>(b[0]));
    case ColumnType::Integer: need(2); return dao::Value(static_cast<std::int16_t>(Get16(b.data())));
    case ColumnType::Long: need(4); return dao::Value(static_cast<std::int32_t>(Get32(b.data())));
    case ColumnType::Float: {
      need(4);
      float f;
      std::memcpy(&f, b.data(), 4);
      return dao::Value(f);
    }
    case ColumnType::Double:
    case ColumnType::DateTime: need(8); return dao::Value(GetDouble(b.data()));
    case ColumnType::Money: {
      need(8);
      std::uint64_t u = 0;
      // Starts at the last byte, the most significant; the signed cast below then restores
      // negative amounts.
      for (int i = 7; i >= 0; --i) u = (u << 8) | b[static_cast<std::size_t>(i)];
      return dao::Value(static_cast<double>(static_cast<std::int64_t>(u)) / 10000.0);
    }
    case ColumnType::Text: return dao::Value(c.IsFixed() ? DecodeUcs2(b) : DecodeText(b));
    case ColumnType::Binary: return dao::Value(std::string(b.begin(), b.end()));
    case ColumnType::Guid: {
      need(16);
      auto h = [&](std::size_t i) { return Hex2(b[i]); };
      // The first three groups are stored little-endian, so their bytes are reversed: bytes 00 to
      // 0F read {03020100-0504-0706-0809-0A0B0C0D0E0F}.
      std::string s =
          "{" + h(3) + h(2) + h(1) + h(0) + "-" + h(5) + h(4) + "-" + h(7) + h(6) + "-" + h(8) + h(9) + "-";
      for (std::size_t i = 10; i < 16; ++i) s += h(i);
      return dao::Value(s + "}");
    }
    case ColumnType::Numeric: {
      need(17);
      // Sign byte, then four 32-bit little-endian words, most significant first.
      Uint128 mag = 0;
      for (int w = 0; w < 4; ++w) mag = (mag << 32) | Get32(b.data() + 1 + 4 * w);
      std::string digits;
      if (mag == 0) digits = "0";
      while (mag > 0) {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(mag % 10)));
        mag /= 10;
      }
      // The scale is the high byte of sortOrder. Zeros are padded until a digit stands before the
      // point: magnitude 5 with scale 2 becomes 005, then 0.05.
      unsigned scale = (c.sortOrder >> 8) & 0xFF;
      if (scale > 0) {
        while (digits.size() <= scale) digits.insert(digits.begin(), '0');
        digits.insert(digits.end() - scale, '.');
      }
      if (b[0] & 0x80) digits.insert(digits.begin(), '-');
      // Returned as text, so no digit is lost to a double.
      return dao::Value(digits);
    }
    default: {
      dao::ThrowError(
          dao::kErrOperationNotSupported,
          "Column '" + c.name + "' has a data type this engine cannot read (" + TypeName(c.type) + ").",
          {.field = c.name, .page = page});
    }
  }
}

}  // namespace jet
