#include "derive/row_writer.h"

#include "common/run_error.h"

namespace pylorak {

bool RowWriter::Exists(dao::Recordset& rs, std::string_view index, const dao::Value& key) {
  rs.SetIndex(index);
  rs.Seek("=", key);
  return !rs.NoMatch();
}

void RowWriter::Append(dao::DBEngine& engine, dao::Recordset& rs, const std::vector<dao::Value>& values,
                       std::string_view file, std::string_view table, std::string_view rowKey) {
  const std::vector<dao::Field*>& fields = binding_.On(rs, names_);
  auto where = [&] {
    return std::string(file) + ", table " + std::string(table) + ", row " + std::string(rowKey);
  };
  engine.BeginTrans();
  rs.AddNew();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    try {
      *fields[i] = values[i];
    } catch (const dao::EngineError& e) {
      throw RunError(heading_, where(), 0, std::string(names_[i]), values[i].ToText(), e.Number(),
                     e.Description());
    }
  }
  try {
    rs.Update();
  } catch (const dao::EngineError& e) {
    throw RunError(heading_, where(), 0, "", "", e.Number(), e.Description());
  }
  engine.CommitTrans();
}

}  // namespace pylorak
