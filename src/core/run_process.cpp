// The run driver: the full import (six import steps, removal of the repaired temporary file, the
// owner and site build, compaction and a closing log row) or the tower-site population, chosen by
// ProcessSelector.
#include <chrono>
#include <filesystem>
#include <system_error>

#include "common/code.h"
#include "common/formats.h"
#include "common/run_error.h"
#include "common/stop_request.h"
#include "core/command_checks.h"
#include "import/file_progress.h"
#include "import/process_log.h"
#include "import/repaired_file.h"
#include "platform/platform.h"

namespace pylorak {
namespace {

void RemoveFileIfPresent(const std::string& path) {
  std::error_code ignored;
  if (std::filesystem::is_regular_file(path, ignored)) platform::RemoveFileInBackground(path);
}

// After a failed full import: every handle the driver or a step may still hold is released, an
// open transaction is discarded (committed rows stay), and no temporary file is left behind.
void CleanUpFailedRun(Global& g) noexcept {
  try {
    if (g.DBEngine.InTransaction()) g.DBEngine.Rollback();
  } catch (...) {}
  // Recordsets first: each must go before the database it was opened on.
  for (auto* rs : {&g.LogRecordset, &g.CoTowerRecordset, &g.CoArrayRecordset, &g.EnORecordset,
                   &g.EnRRecordset, &g.HsRecordset, &g.RaRecordset, &g.ReRecordset, &g.ScRecordset,
                   &g.QueryRecordset, &g.SiteOwnerRecordset, &g.SiteInfoRecordset, &g.EnOLookupRecordset,
                   &g.RaLookupRecordset, &g.TowerSiteRecordset}) {
    rs->reset();
  }
  g.OwnerSiteDatabase.reset();
  g.TowerSiteDatabase.reset();
  g.TheDatabase.reset();
  g.TheWorkspace = nullptr;
  RemoveFileIfPresent(g.DataFolder + std::string(kRepairedFileName));
  if (!g.TempDbPath.empty()) RemoveFileIfPresent(g.TempDbPath);
}

}  // namespace

void Code::RunProcess() {
  status_.SetCaption(kStatusForm, status_window::kStatus, "In Main");
  status_.SetCaption(kStatusForm, status_window::kDateTimeStart,
                     FormatGeneralDateTime(std::chrono::system_clock::now()));
  status_.Refresh(kStatusForm);
  g_.RepairLines = 1;
  g_.StepCounter = 0;
  g_.ActionText = "Start Pylorak";
  g_.CurrentFileSize = 0;
  g_.RecordsRead = 0;

  switch (g_.ProcessSelector) {
    case 0:
      status_.SetCaption(kStatusForm, status_window::kStatus, "Process not selected!");
      pump_.DoEvents();
      return;
    case 1: break;
    case 3: PopulateTowerSiteA(); return;
    default: return;
  }

  g_.TempDbPath = g_.DataFolder + std::string(kCompactionCopyName);
  g_.RunTitle = "Market:  ";
  status_.SetCaption(kStatusForm, status_window::kStatus, "");
  status_.SetCaption(kStatusForm, status_window::kStepTotal, "6");
  status_.SetTitle(kStatusForm, "Processing the QEL Registration data set.");

  try {
    // An import with nothing to read would end as if it had loaded an empty export.
    if (!AnyExportFileIn(g_)) {
      throw RunError("Error in RunProcess", g_.DataFolder.empty() ? std::string(".") : g_.DataFolder, 0, "",
                     "", kErrFileNotFoundNumber,
                     "File not found (none of the export files co.dat, en.dat, hs.dat, ra.dat, re.dat and "
                     "sc.dat is in this folder)");
    }
    void (Code::*const steps[])() = {&Code::ImportCoData, &Code::ImportEnData, &Code::ImportHsData,
                                     &Code::ImportRaData, &Code::ImportReData, &Code::ImportScData};
    for (auto step : steps) {
      StopPoint();
      ++g_.StepCounter;
      status_.SetCaption(kStatusForm, status_window::kStepCurrent, StepText(g_.StepCounter));
      status_.Refresh(kStatusForm);
      (this->*step)();
    }
    RemoveFileIfPresent(g_.DataFolder + std::string(kRepairedFileName));

    StopPoint();
    BuildOwnerAndSiteTables();

    StopPoint();
    g_.CompactMessage = "Compacting QEL database !";
    CompactRegistrationDb();

    status_.SetProgress(kStatusForm, 0);
    g_.ActionText = g_.RunTitle + "Compacting database!";
    g_.CurrentFileSize = 0;
    g_.RecordsRead = 0;
    ++g_.StepCounter;
    status_.SetCaption(kStatusForm, status_window::kStepCurrent, StepText(g_.StepCounter));
    status_.SetCaption(kStatusForm, status_window::kStatus,
                       "Finished processing the Qel Market LICENSED data set!");
    status_.Refresh(kStatusForm);

    g_.TheWorkspace = &g_.DBEngine.Workspaces(0);
    LogToRegistrationDb();
    g_.TheWorkspace->Close();
    g_.TheWorkspace = nullptr;
  } catch (...) {
    CleanUpFailedRun(g_);
    throw;
  }
}

}  // namespace pylorak
