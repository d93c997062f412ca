// Appending one row to a table recordset: the existence test by index seek, then the new row in
// an engine transaction of its own, fields assigned by name in a fixed order. The field
// references are looked up once per recordset and reused for every row.
//
// A value that its field refuses ends the write with a RunError naming the table, the key of the
// row, the field and the value; the row's transaction is rolled back first, so nothing of it
// stays.
// A RowWriter must not outlive the recordset it writes to.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "derive/field_binding.h"
#include "engine/dao.h"

namespace pylorak {

// A row composed for a table, ready to be written: its key (for the existence test and a failure
// report) and its values in the order of the writer's field names.
struct ComposedRow {
  std::string key;
  std::vector<dao::Value> values;
};

class RowWriter {
 public:
  // heading and file name the failure report (the run step and the database file).
  RowWriter(std::vector<std::string_view> fieldNames, std::string heading)
      : names_(std::move(fieldNames)), heading_(std::move(heading)) {}

  // True when rs holds a row whose key in index is key (the row is then current).
  static bool Exists(dao::Recordset& rs, std::string_view index, const dao::Value& key);

  // Adds one row with values in the order of the field names, committed when this returns.
  // rowKey and file describe the row in a failure report.
  void Append(dao::DBEngine& engine, dao::Recordset& rs, const std::vector<dao::Value>& values,
              std::string_view file, std::string_view table, std::string_view rowKey);

 private:
  std::vector<std::string_view> names_;
  std::string heading_;
  FieldBinding binding_;
};

}  // namespace pylorak
