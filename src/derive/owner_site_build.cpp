// The owner and site build: walks the current registrations in file-number order, fetches each
// one's records by index seek, and adds its owner row and its antenna-site row to the owner and
// site database. Ends with one process-log row in the registration database.
//
// A failure closes what the build opened (an uncommitted row is discarded, the rows committed
// before stay) and passes on as a RunError naming the build.
#include <exception>
#include <optional>
#include <string>
#include <unordered_set>

#include "common/code.h"
#include "common/formats.h"
#include "common/run_error.h"
#include "common/stop_request.h"
#include "derive/build_texts.h"
#include "derive/fetch_ahead.h"
#include "derive/owner_record_builder.h"
#include "derive/owner_text.h"
#include "derive/query_texts.h"
#include "derive/site_record_builder.h"
#include "derive/site_text.h"
#include "derive/walk_progress.h"
#include "derive/work_cleanup.h"
#include "derive/write_behind.h"
#include "schema/database_files.h"

namespace pylorak {
namespace {

void OpenDatabases(Global& g) {
  g.TheWorkspace = &g.DBEngine.Workspaces(0);
  g.TheDatabase = g.TheWorkspace->OpenDatabase(g.RegistrationDbPath);
  g.OwnerSiteDatabase = g.TheWorkspace->OpenDatabase(g.OwnerSiteDbPath);
  g.SiteOwnerRecordset = g.OwnerSiteDatabase->OpenRecordset("AntSiteOwner", dao::dbOpenTable);
  g.SiteInfoRecordset = g.OwnerSiteDatabase->OpenRecordset("AntSiteInfo", dao::dbOpenTable);
  g.CoTowerRecordset = g.TheDatabase->OpenRecordset("RegCoTower", dao::dbOpenTable);
  g.CoArrayRecordset = g.TheDatabase->OpenRecordset("RegCoArray", dao::dbOpenTable);
  g.EnOLookupRecordset = g.TheDatabase->OpenRecordset("RegEnO", dao::dbOpenTable);
  g.RaLookupRecordset = g.TheDatabase->OpenRecordset("RegRa", dao::dbOpenTable);
}

// Everything the build opens, in the order it is closed (quiet: after a failure).
void CloseDatabases(Global& g, bool quiet) {
  for (auto member : {&Global::SiteOwnerRecordset, &Global::SiteInfoRecordset, &Global::CoTowerRecordset,
                      &Global::CoArrayRecordset, &Global::EnOLookupRecordset, &Global::RaLookupRecordset,
                      &Global::LogRecordset, &Global::QueryRecordset}) {
    CloseStep(quiet, [&] { CloseRecordset(g.*member); });
  }
  CloseStep(quiet, [&] { CloseDatabase(g.TheDatabase); });
  CloseStep(quiet, [&] { CloseDatabase(g.OwnerSiteDatabase); });
  CloseStep(quiet, [&] { CloseWorkspace(g.TheWorkspace); });
}

// 1. The databases, the log and the walk's query opened; the query's rows counted.
void OpenBuild(Global& g, Pump& pump) {
  OpenDatabases(g);
  g.ActionText = g.RunTitle + std::string(kBuildLogText);
  g.LogRecordset = g.TheDatabase->OpenRecordset("ProcessLog", dao::dbOpenTable);
  g.RecordsRead = 0;
  g.BytesRead = 0;

  g.QueryText = OwnerSiteQueryText();
  g.QueryRecordset = g.TheDatabase->OpenRecordset(g.QueryText, dao::dbOpenSnapshot);
  pump.DoEvents();
  g.TotalRecords = CountWalkRows(*g.QueryRecordset);
}

// 2. The status window set for the walk.
void ShowWalkStart(Global& g, StatusWindow& status, Pump& pump) {
  status.SetCaption(kStatusForm, status_window::kTotalRecords, FormatCount(g.TotalRecords));
  status.Refresh(kStatusForm);
  pump.DoEvents();
  status.SetCaption(kStatusForm, status_window::kStatus, "");
  status.SetFrameVisible(kStatusForm, status_window::kTotalRecordsFrame, true);
  status.SetCaption(kStatusForm, status_window::kTotalRecords, "");
  status.SetCaption(kStatusForm, status_window::kRecordCount, "");
  status.SetCaption(kStatusForm, status_window::kPercentCompleted, "");
  status.SetProgress(kStatusForm, 0);
  status.SetFrameVisible(kStatusForm, status_window::kFileSizeFrame, false);
  status.SetFrameVisible(kStatusForm, status_window::kAmtProcessedFrame, false);
  status.Refresh(kStatusForm);
  pump.DoEvents();
}

// 3. The walk: the query's rows in order, each registration's records fetched (ahead of the
// walk), its owner row and its site row composed and handed to the writes. A key handed over
// before is in its table by the time this row would be written (or the build has failed): such
// a row is skipped here, as the writer would skip it. walking is set once the walk has begun.
void Walk(Global& g, StatusWindow& status, Prompt& prompt, Pump& pump, OwnerRecordBuilder& owners,
          SiteRecordBuilder& sites, WriteBehind& writes, bool& walking) {
  std::unordered_set<std::string> ownerKeysHanded, siteKeysHanded;
  ownerKeysHanded.reserve(static_cast<std::size_t>(g.TotalRecords));
  siteKeysHanded.reserve(static_cast<std::size_t>(g.TotalRecords));
  dao::Recordset& query = *g.QueryRecordset;
  // The keyed fetches have the registration database to themselves until the walk is over. The
  // walk reads nothing of the query's rows but their file numbers, which the fetches keep.
  FetchAhead fetches(g, query, query.Fields("FileNumber"));
  walking = true;
  for (const std::string& rowFileNumber : fetches.FileNumbers()) {  // the query's rows, in order
    ++g.RecordsRead;
    if (g.RecordsRead % kProgressEvery == 0) {
      ShowWalkProgress(g, status);
      status.Refresh(kStatusForm);
      StopPoint();
    }
    g.CurrentFileNumber = rowFileNumber;
    fetches.TakeNext(g, prompt, pump);

    // The owner key takes the file number of the entity record the lookup found (the same
    // apart from spaces); without one, the row's own.
    g.CurrentOwnerKey = OwnerKey(g.OwnerEntityBuffer.Frn, g.OwnerEntityBuffer.ZipCode,
                                 fetches.EntityFound() ? fetches.EntityFileNumber() : g.CurrentFileNumber);
    if (ownerKeysHanded.insert(g.CurrentOwnerKey).second)
      writes.Hand({false, g.CurrentFileNumber, owners.Compose()});
    pump.DoEvents();  // the owner builder yields after a write and a skip alike

    if (g.TowerFound == 1) {
      g.TowerCoordBuffer.RegistrationNumberT = g.RecordHeaderBuffer.RegistrationNumber;
      g.TowerCoordBuffer.OwnerKey = g.CurrentOwnerKey;
      if (siteKeysHanded.insert(SiteKey(g.TowerCoordBuffer.RegistrationNumberT)).second)
        writes.Hand({true, g.CurrentFileNumber, sites.ComposeTowerSite()});
    }
    if (g.ArrayFound == 1 && g.TowerFound == 0) {
      g.ArrayCoordBuffer.RegistrationNumberA = g.RecordHeaderBuffer.RegistrationNumber;
      g.ArrayCoordBuffer.OwnerKey = g.CurrentOwnerKey;
      if (siteKeysHanded.insert(SiteKey(g.ArrayCoordBuffer.RegistrationNumberA)).second)
        writes.Hand({true, g.CurrentFileNumber, sites.ComposeArraySite()});
      prompt.Ask({std::string(kArrayOnlyMessage), std::string(kProgramTitle), Buttons::OK, Icon::None, 1,
                  "registration " + g.RecordHeaderBuffer.RegistrationNumber + ", file number " +
                      g.CurrentFileNumber});
      pump.DoEvents();
    }
  }
}

}  // namespace

void Code::BuildOwnerAndSiteTables() {
  // For a failure report: the file worked on, and during the walk the registration.
  const std::string* whereFile = &g_.OwnerSiteDbPath;
  bool walking = false;
  // The writes use the builders: they outlive them.
  OwnerRecordBuilder owners(g_, pump_);
  SiteRecordBuilder sites(g_, pump_);
  std::optional<WriteBehind> writes;
  try {
    OpenBuild(g_, pump_);
    ShowWalkStart(g_, status_, pump_);

    // One fetcher and one builder per table for the whole walk: their field references are
    // looked up on the first row and reused. The rows are written behind the walk (the part of
    // the work that touches only the owner and site database); a message box waits for the rows
    // of the registrations walked before it.
    writes.emplace(
        [&owners, &sites](const WriteBehind::Row& r) {
          if (r.site) return sites.Write(r.row);  // a yield after each added site row
          owners.Write(r.row);
          return false;
        },
        pump_, g_.CurrentFileNumber);
    DrainingPrompt prompt(prompt_, *writes);
    Walk(g_, status_, prompt, pump_, owners, sites, *writes, walking);

    // 4. The rows written, the walk's end shown, the databases closed and the step logged.
    writes->Drain();
    writes.reset();

    ShowWalkProgress(g_, status_);
    status_.SetCaption(kStatusForm, status_window::kStatus, kBuildFinished);
    status_.Refresh(kStatusForm);

    walking = false;
    // The owner and site rows reach their database before the step is logged: a step whose
    // rows could not be written is not logged as done.
    whereFile = &g_.OwnerSiteDbPath;
    CloseRecordset(g_.SiteOwnerRecordset);
    CloseRecordset(g_.SiteInfoRecordset);
    CloseDatabase(g_.OwnerSiteDatabase);
    whereFile = &g_.RegistrationDbPath;
    WriteProcessLog();
    CloseDatabases(g_, false);
  } catch (...) {
    // The rows of the registrations walked before the failure are written first; a failure
    // among them came first and is the one reported.
    std::exception_ptr failure = std::current_exception();
    if (writes) {
      try {
        writes->Drain();
      } catch (...) {
        failure = std::current_exception();
      }
      writes.reset();
    }
    DiscardAndClose(g_, [this](bool quiet) { CloseDatabases(g_, quiet); });
    try {
      std::rethrow_exception(failure);
    } catch (...) {
      RethrowNamingFile(std::string(kBuildErrorHeading),
                        walking ? *whereFile + ", file number " + g_.CurrentFileNumber : *whereFile);
    }
  }
}

}  // namespace pylorak
