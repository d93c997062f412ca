// Index keys: the bytes Access stores for a column value in an index entry, so that comparing
// keys with memcmp gives the index order. Text uses the General sort order (code page 1252).
#pragma once

#include <cstdint>
#include <string>

#include "engine/base/value.h"

namespace jet {

// Jet 4 column type codes as stored in a table definition.
enum class ColumnType : std::uint8_t {
  Boolean = 0x01,
  Byte = 0x02,
  Integer = 0x03,
  Long = 0x04,
  Money = 0x05,
  Float = 0x06,
  Double = 0x07,
  DateTime = 0x08,
  Binary = 0x09,
  Text = 0x0A,
  Ole = 0x0B,
  Memo = 0x0C,
  Guid = 0x0F,
  Numeric = 0x10,
  Complex = 0x12,
};

// Appends the key segment of one column (flag byte, then the encoded value; Null is the flag
// alone) to out. value takes the kinds the row codec takes: text for Text and Memo, any number
// for the number types (rounded half to even for the integer types, as the row stores them),
// text holding the raw bytes for Binary and GUID. A Yes/No key is never null (Null is No).
// Throws EngineError, leaving out unchanged, for a type that has no key (OLE, Numeric, complex),
// a value of the wrong kind or out of the column's range (3421, 3349), and a text holding a
// character outside code page 1252 (3251), which the General sort order here cannot place.
void AppendIndexKey(std::string& out, ColumnType type, const dao::Value& value, bool ascending);

// Key of a single ascending column, the only kind of index the engine creates.
inline std::string IndexKey(ColumnType type, const dao::Value& value) {
  std::string key;
  AppendIndexKey(key, type, value, true);
  return key;
}

}  // namespace jet
