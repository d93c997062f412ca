// Closing what a derivation run opened, in a given order, on success and after a failure.
// After a failure every close is attempted whatever the others do, the open transaction (the row
// being added) is discarded first, and the rows committed before reach the file as the databases
// close.
#pragma once

#include <memory>

#include "common/global.h"

namespace pylorak {

inline void CloseRecordset(std::unique_ptr<dao::Recordset>& rs) {
  if (!rs) return;
  rs->Close();
  rs.reset();
}

inline void CloseDatabase(std::unique_ptr<dao::Database>& db) {
  if (!db) return;
  db->Close();
  db.reset();
}

inline void CloseWorkspace(dao::Workspace*& ws) {
  if (ws == nullptr) return;
  ws->Close();
  ws = nullptr;
}

// After a failure: roll back the open transaction, then run closeAll. Nothing thrown here
// replaces the failure being handled. closeAll(true) must attempt every close.
template <class CloseAll>
void DiscardAndClose(Global& g, CloseAll closeAll) noexcept {
  try {
    if (g.DBEngine.InTransaction()) g.DBEngine.Rollback();
  } catch (...) {}
  closeAll(true);
}

// Runs one close; when quiet, a failure of it is swallowed so that the next close still runs.
template <class Close>
void CloseStep(bool quiet, Close close) {
  if (!quiet) {
    close();
    return;
  }
  try {
    close();
  } catch (...) {}
}

}  // namespace pylorak
