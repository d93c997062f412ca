// The progress display of a table walk in the status window: percentage of rows done, the bar
// and the record count, updated at every hundredth row and once after the last.
#pragma once

#include <cstdint>

#include "common/formats.h"
#include "common/global.h"
#include "derive/build_texts.h"
#include "engine/dao.h"
#include "ports/ports.h"

namespace pylorak {

inline constexpr int kProgressEvery = 100;

// The exact row count of a walk's snapshot, leaving it on its first row (an empty result has no
// last row to move to, and counts 0).
inline std::int32_t CountWalkRows(dao::Recordset& query) {
  if (query.Eof()) return 0;
  query.MoveLast();
  const auto count = static_cast<std::int32_t>(query.RecordCount());
  query.MoveFirst();
  return count;
}

// PercentDone from RecordsRead of TotalRecords (a walk of no rows counts as done), then the
// percentage caption, the bar and the record count.
inline void ShowWalkProgress(Global& g, StatusWindow& status) {
  g.PercentDone = PercentOf(g.RecordsRead, g.TotalRecords);
  status.SetCaption(kStatusForm, status_window::kPercentCompleted, FormatPercent(g.PercentDone));
  status.SetProgress(kStatusForm, g.PercentDone);
  status.SetCaption(kStatusForm, status_window::kRecordCount, FormatCount(g.RecordsRead));
}

}  // namespace pylorak
