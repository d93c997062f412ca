// The conversions DAO applies when a value is assigned to a field: a text assigned to a number
// field is parsed (or refused, 3421), a number out of the field's range overflows (3349), a
// number assigned to a text field takes its plain text form, a text longer than its field is
// refused (3163), and "" is refused (3315) by a text field that does not allow zero length.
#pragma once

#include "engine/dao.h"
#include "engine/jet/table_definition.h"

namespace dao {

struct ColumnTarget {
  jet::ColumnType type;
  int characters = 0;  // text fields
  bool allowZeroLength = true;
};

// Converts value into dest (which keeps its storage when it already holds text), in the column's
// kind (see jet/value_codec.h). Throws EngineError naming the field.
void ConvertForColumn(const Value& value, const ColumnTarget& target, const std::string& fieldName,
                      Value& dest);

// Parses text as DAO does for number fields (en-US: spaces around, sign, thousands commas,
// decimal point, exponent). False when the text is not a number.
bool ParseNumber(std::string_view text, double& out);

// ConvertForColumn of a text value, without making one for text and memo columns.
void ConvertTextForColumn(std::string_view text, const ColumnTarget& target, const std::string& fieldName,
                          Value& dest);

jet::ColumnType ToColumnType(DataType type);
DataType ToDataType(jet::ColumnType type);

}  // namespace dao
