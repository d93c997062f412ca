// Column values in their stored form. Writing takes a dao::Value already converted to the
// column's kind (text for Text and Memo, the number kinds for numbers; Boolean, Byte, Money and
// DateTime from any number; Binary, OLE and GUID from a text holding the raw bytes). Reading gives
// the value back in the same convention. Types the engine cannot decode are reported, never
// guessed at.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/base/value.h"
#include "engine/jet/table_definition.h"

namespace jet {

// Appends the fixed-size bytes of a fixed column (not Boolean).
void EncodeFixedValue(const ColumnDef& column, const dao::Value& value, std::uint8_t* out);
// True for a Boolean value that is set.
bool BooleanValue(const dao::Value& value);

// Decodes a fixed or short variable column's stored bytes (not long values).
dao::Value DecodeStoredValue(const ColumnDef& column, std::span<const std::uint8_t> bytes, PageNumber page);

// True when the type can be decoded at all.
bool CanDecode(ColumnType type);
std::string TypeName(ColumnType type);

}  // namespace jet
