// Snapshot queries (see snapshot.h): parse, run, wrap the fixed result.
#include "engine/sql/snapshot.h"

#include "engine/sql/executor.h"
#include "engine/sql/parser.h"
#include "engine/sql/snapshot_recordset.h"

namespace dao::sql {

std::unique_ptr<dao::Recordset> OpenSnapshot(dao::Database& db, std::string_view sqlText) {
  Query query = Parse(sqlText);
  return std::make_unique<SnapshotRecordset>(Execute(db, query));
}

}  // namespace dao::sql
