/*
 * Tests for a key by index seek and adds single rows, each in a transaction of its own. Append
 * resolves the fields before the transaction opens, and a failure while the row is filled or
 * updated is rolled back before it travels on.
 */
#include "derive/row_writer.h"

#include "common/run_error.h"

namespace pylorak {
namespace {

// Discards the row being added; a failure to do so does not replace the failure at hand.
void RollbackQuietly(dao::DBEngine& engine) noexcept {
  try {
    if (engine.InTransaction()) engine.Rollback();
  } catch (...) {}
}

}  // namespace

bool RowWriter::Exists(dao::Recordset& rs, std::string_view index, const dao::Value& key) {
  rs.SetIndex(index);
  // Seek searches the index set just before it, so the two calls keep this order.
  rs.Seek("=", key);
  return !rs.NoMatch();
}

void RowWriter::Append(dao::DBEngine& engine, dao::Recordset& rs, const std::vector<dao::Value>& values,
                       std::string_view file, std::string_view table, std::string_view rowKey) {
  const std::vector<dao::Field*>& fields = binding_.On(rs, names_);
  std::size_t assigning = fields.size();  // the field being assigned; size() = none (Update)
  engine.BeginTrans();
  try {
    rs.AddNew();
    // Names and values pair by position, so values needs an entry for every name; if the third
    // assignment throws, assigning is 2 and the report takes names_[2] and values[2].
    for (assigning = 0; assigning < fields.size(); ++assigning) *fields[assigning] = values[assigning];
    assigning = fields.size();
    rs.Update();
  } catch (const dao::EngineError& e) {
    RollbackQuietly(engine);
    const bool inField = assigning < fields.size();
    throw RunError(heading_,
                   std::string(file) + ", table " + std::string(table) + ", row " + std::string(rowKey), 0,
                   inField ? std::string(names_[assigning]) : std::string(),
                   inField ? values[assigning].ToText() : std::string(), e.Number(), e.Description());
  } catch (...) {
    RollbackQuietly(engine);
    throw;
  }
  engine.CommitTrans();
}

}  // namespace pylorak
