// The progress display of a file being read, on the status window "frmStatus": the reset at the
// start of a step and the progress update. Shared by line repair and the import steps, which
// differ only in what they do after an update (repaint or yield).
#pragma once

#include <string_view>

#include "common/global.h"
#include "ports/ports.h"
#include "ports/window_names.h"

namespace pylorak {

// Empties the progress captions, hides fraTotalRecords, sets the bar to 0 and repaints.
// lblStatus is left alone.
void ResetProgressControls(StatusWindow& status);
// lblAmtProcessed from BytesRead, PercentDone from BytesRead and CurrentFileSize,
// lblPercentCompleted, ProgressBar1 and lblRecordCount from RecordsRead. No repaint.
void UpdateFileProgress(Global& g, StatusWindow& status);

}  // namespace pylorak
