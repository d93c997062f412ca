/*
 * Copies out the key texts KeyedReadAhead needs before its fetching starts, refusing non-snapshots
 * and fields of another recordset.
 */
#include "engine/keyed_read_ahead.h"

#include "engine/base/engine_error.h"
#include "engine/sql/snapshot_recordset.h"

namespace dao {

std::vector<std::string> SnapshotKeys(Recordset& snapshot, Field& key) {
  const auto* s = dynamic_cast<const sql::SnapshotRecordset*>(&snapshot);
  if (s == nullptr || key.owner_ != &snapshot) ThrowError(kErrOperationNotSupported);
  return s->ColumnTextsFromCurrent(key.OrdinalPosition());
}

}  // namespace dao
