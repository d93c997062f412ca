// Index keys: the bytes Access stores for a column value in an index entry, so that comparing
// keys with memcmp gives the index order. Text uses the General sort order (code page 1252).
#pragma once

#include <cstdint>
#include <string>

#include "engine/value.h"

namespace jet {

// Jet 4 column type codes as stored in a table definition.
enum class ColumnType : std::uint8_t {
  Boolean = 0x01, Byte = 0x02, Integer = 0x03, Long = 0x04, Money = 0x05, Float = 0x06,
  Double = 0x07, DateTime = 0x08, Binary = 0x09, Text = 0x0A, Ole = 0x0B, Memo = 0x0C,
  Guid = 0x0F, Numeric = 0x10, Complex = 0x12,
};

// Appends the key segment of one column (flag byte, then the encoded value; Null is the flag
// alone) to out. value must already have the column's kind (text for Text, the matching number
// kind for numbers). Throws EngineError for a type whose key cannot be encoded.
void AppendIndexKey(std::string& out, ColumnType type, const dao::Value& value, bool ascending);

// Key of a single ascending column, the only kind of index the engine creates.
inline std::string IndexKey(ColumnType type, const dao::Value& value) {
  std::string key;
  AppendIndexKey(key, type, value, true);
  return key;
}

}  // namespace jet
