/*
 * Shows how far a file has been read on the status window, from counters in Global that the
 * reading loops advance.
 */
#include "import/file_progress.h"

#include "common/formats.h"

namespace pylorak {

// Clears the window only: BytesRead and RecordsRead keep their values, so a step must zero them
// itself or its next update shows the old figures.
void ResetProgressControls(StatusWindow& status) {
  status.SetCaption(kStatusForm, status_window::kTotalRecords, "");
  status.SetFrameVisible(kStatusForm, status_window::kTotalRecordsFrame, false);
  status.SetCaption(kStatusForm, status_window::kRecordCount, "");
  status.SetCaption(kStatusForm, status_window::kPercentCompleted, "");
  status.SetProgress(kStatusForm, 0.0F);
  status.SetCaption(kStatusForm, status_window::kFileSize, "");
  status.SetCaption(kStatusForm, status_window::kAmtProcessed, "");
  status.Refresh(kStatusForm);
}

void UpdateFileProgress(Global& g, StatusWindow& status) {
  status.SetCaption(kStatusForm, status_window::kAmtProcessed, FormatCount(g.BytesRead));
  // Set before the caption and the bar, which both read it; CurrentFileSize must already be that
  // of the file being read.
  g.PercentDone = PercentOf(g.BytesRead, g.CurrentFileSize);
  status.SetCaption(kStatusForm, status_window::kPercentCompleted, FormatPercent(g.PercentDone));
  status.SetProgress(kStatusForm, g.PercentDone);
  status.SetCaption(kStatusForm, status_window::kRecordCount, FormatCount(g.RecordsRead));
}

}  // namespace pylorak
