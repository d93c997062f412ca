// What a dao::Database holds: the open jet::Database, the TableDef objects of its tables, and the
// rows of the engine's open transaction that are waiting for CommitTrans. Internal to the engine.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/dao.h"
#include "engine/jet/database.h"
#include "engine/jet/row_encoder.h"
#include "engine/value_conversion.h"

namespace dao {

// A row appended inside a transaction, kept until CommitTrans (slots are reused, so a long run of
// one-row transactions allocates nothing per row).
struct PendingRow {
  jet::Table* table = nullptr;
  bool isPrepared = false;  // the row is `prepared` (else values and assigned)
  std::vector<Value> values;
  std::vector<std::uint8_t> assigned;
  jet::PreparedRow prepared;
};

struct Database::Impl {
  std::unique_ptr<jet::Database> jet;
  Workspace* workspace = nullptr;
  std::string path;
  std::vector<std::unique_ptr<TableDef>> tableDefs;  // appended and pending definitions
  std::vector<PendingRow> pending;
  std::size_t pendingCount = 0;

  bool InTransaction() const;
  // The next slot for a row of table in the open transaction (its old buffers kept).
  PendingRow& NextPending(jet::Table& table);
  void Commit();   // stores the pending rows
  void Discard();  // drops them
  // The TableDef objects of the file's tables (after open or Refresh).
  void SyncTableDefs(Database& db);
};

// The conversion target of a table's column.
ColumnTarget TargetOf(const jet::ColumnDef& column, bool allowZeroLength);

}  // namespace dao
