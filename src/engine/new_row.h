// The values of a table's new row as its fields are assigned: each one converted for its column
// as DAO converts it (value_conversion.h), and which columns were assigned. TableRecordset keeps
// one between AddNew and Update; RowPreparer keeps its own on the thread that prepares rows.
// Refusals are EngineErrors naming the field (the caller adds table and file).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/value_conversion.h"

namespace dao {

class NewRow {
 public:
  NewRow() = default;
  // One target and one column name per column, in definition order; nothing assigned.
  NewRow(std::vector<ColumnTarget> targets, std::vector<std::string> names);

  void Clear();  // nothing assigned (the values keep their storage)
  void Set(std::size_t column, const Value& v);
  void SetText(std::size_t column, std::string_view text);
  // Memo and OLE columns: appends to the value, or starts it when not assigned yet (3259 for
  // other columns).
  void AppendChunk(std::size_t column, std::string_view text);

  const ColumnTarget& Target(std::size_t column) const { return targets_[column]; }
  std::size_t Size() const { return values_.size(); }
  // Values are meaningful only where assigned is 1.
  std::vector<Value>& Values() { return values_; }
  std::vector<std::uint8_t>& Assigned() { return assigned_; }
  const std::vector<Value>& Values() const { return values_; }
  const std::vector<std::uint8_t>& Assigned() const { return assigned_; }

 private:
  std::vector<ColumnTarget> targets_;
  std::vector<std::string> names_;
  std::vector<Value> values_;
  std::vector<std::uint8_t> assigned_;
};

}  // namespace dao
