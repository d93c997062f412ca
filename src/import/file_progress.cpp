/*
 * Shows the read counters held in Global on the status window; callers set BytesRead, RecordsRead
 * and CurrentFileSize before an update.
 */
#include "import/file_progress.h"

#include "common/formats.h"

namespace pylorak {

void ResetProgressControls(StatusWindow& status) {
  status.SetCaption(kStatusForm, "lblTotalRecords", "");
  status.SetFrameVisible(kStatusForm, "fraTotalRecords", false);
  status.SetCaption(kStatusForm, "lblRecordCount", "");
  status.SetCaption(kStatusForm, "lblPercentCompleted", "");
  status.SetProgress(kStatusForm, 0.0F);
  status.SetCaption(kStatusForm, "lblFileSize", "");
  status.SetCaption(kStatusForm, "lblAmtProcessed", "");
  status.Refresh(kStatusForm);
}

void UpdateFileProgress(Global& g, StatusWindow& status) {
  status.SetCaption(kStatusForm, "lblAmtProcessed", FormatCount(g.BytesRead));
  // Stored before it is shown, since the percent label and the bar both take it from g;
  // CurrentFileSize must belong to the file that BytesRead counts.
  g.PercentDone = PercentOf(g.BytesRead, g.CurrentFileSize);
  status.SetCaption(kStatusForm, "lblPercentCompleted", FormatPercent(g.PercentDone));
  status.SetProgress(kStatusForm, g.PercentDone);
  status.SetCaption(kStatusForm, "lblRecordCount", FormatCount(g.RecordsRead));
}

}  // namespace pylorak
