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
#include <vector>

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

// The file numbers of the query's rows, in walk order (the walk reads nothing else of them).
std::vector<std::string> WalkFileNumbers(dao::Recordset& query, dao::Field& fileNumber) {
  std::vector<std::string> numbers;
  numbers.reserve(static_cast<std::size_t>(query.RecordCount()));
  for (; !query.Eof(); query.MoveNext()) numbers.push_back(fileNumber.Value().ToText());
  return numbers;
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

}  // namespace

void Code::BuildOwnerAndSiteTables() {
  // For a failure report: the file worked on, and during the walk the registration.
  const std::string* whereFile = &g_.OwnerSiteDbPath;
  bool walking = false;
  // The writing thread uses the builders: they outlive it.
  OwnerRecordBuilder owners(g_, pump_);
  SiteRecordBuilder sites(g_, pump_);
  std::optional<WriteBehind> writes;
  try {
    OpenDatabases(g_);
    g_.ActionText = g_.RunTitle + std::string(kBuildLogText);
    g_.LogRecordset = g_.TheDatabase->OpenRecordset("ProcessLog", dao::dbOpenTable);
    g_.RecordsRead = 0;
    g_.BytesRead = 0;

    g_.QueryText = OwnerSiteQueryText();
    g_.QueryRecordset = g_.TheDatabase->OpenRecordset(g_.QueryText, dao::dbOpenSnapshot);
    pump_.DoEvents();
    dao::Recordset& query = *g_.QueryRecordset;
    g_.TotalRecords = CountWalkRows(query);

    status_.SetCaption(kStatusForm, status_window::kTotalRecords, FormatCount(g_.TotalRecords));
    status_.Refresh(kStatusForm);
    pump_.DoEvents();
    status_.SetCaption(kStatusForm, status_window::kStatus, "");
    status_.SetFrameVisible(kStatusForm, status_window::kTotalRecordsFrame, true);
    status_.SetCaption(kStatusForm, status_window::kTotalRecords, "");
    status_.SetCaption(kStatusForm, status_window::kRecordCount, "");
    status_.SetCaption(kStatusForm, status_window::kPercentCompleted, "");
    status_.SetProgress(kStatusForm, 0);
    status_.SetFrameVisible(kStatusForm, status_window::kFileSizeFrame, false);
    status_.SetFrameVisible(kStatusForm, status_window::kAmtProcessedFrame, false);
    status_.Refresh(kStatusForm);
    pump_.DoEvents();

    // One fetcher and one builder per table for the whole walk: their field references are
    // looked up on the first row and reused. The rows are written on a thread of their own while
    // the walk reads on (the part of the work that touches only the owner and site database);
    // a message box waits for the rows of the registrations walked before it.
    writes.emplace(
        [&owners, &sites](const WriteBehind::Row& r) {
          if (r.site) return sites.Write(r.row);  // a yield after each added site row
          owners.Write(r.row);
          return false;
        },
        pump_, g_.CurrentFileNumber);
    DrainingPrompt prompt(prompt_, *writes);
    std::unordered_set<std::string> ownerKeysHanded, siteKeysHanded;
    ownerKeysHanded.reserve(static_cast<std::size_t>(g_.TotalRecords));
    siteKeysHanded.reserve(static_cast<std::size_t>(g_.TotalRecords));
    dao::Field& fileNumber = query.Fields("FileNumber");
    // The keyed fetches run ahead on a thread of their own, which has the registration
    // database to itself until the walk is over.
    FetchAhead fetches(g_, WalkFileNumbers(query, fileNumber));
    walking = true;
    for (const std::string& rowFileNumber : fetches.FileNumbers()) {  // the query's rows, in order
      ++g_.RecordsRead;
      if (g_.RecordsRead % kProgressEvery == 0) {
        ShowWalkProgress(g_, status_);
        status_.Refresh(kStatusForm);
        StopPoint();
      }
      g_.CurrentFileNumber = rowFileNumber;
      fetches.TakeNext(g_, prompt, pump_);

      // The owner key takes the file number of the entity record the lookup found (the same
      // apart from spaces); without one, the row's own.
      g_.CurrentOwnerKey =
          OwnerKey(g_.OwnerEntityBuffer.Frn, g_.OwnerEntityBuffer.ZipCode,
                   fetches.EntityFound() ? fetches.EntityFileNumber() : g_.CurrentFileNumber);
      // A key handed over before is in its table by the time this row would be written (or the
      // build has failed): such a row is skipped here, as the writer would skip it.
      if (ownerKeysHanded.insert(g_.CurrentOwnerKey).second)
        writes->Hand({false, g_.CurrentFileNumber, owners.Compose()});
      pump_.DoEvents();  // the owner builder yields after a write and a skip alike

      if (g_.TowerFound == 1) {
        g_.TowerCoordBuffer.RegistrationNumberT = g_.RecordHeaderBuffer.RegistrationNumber;
        g_.TowerCoordBuffer.OwnerKey = g_.CurrentOwnerKey;
        if (siteKeysHanded.insert(SiteKey(g_.TowerCoordBuffer.RegistrationNumberT)).second)
          writes->Hand({true, g_.CurrentFileNumber, sites.ComposeTowerSite()});
      }
      if (g_.ArrayFound == 1 && g_.TowerFound == 0) {
        g_.ArrayCoordBuffer.RegistrationNumberA = g_.RecordHeaderBuffer.RegistrationNumber;
        g_.ArrayCoordBuffer.OwnerKey = g_.CurrentOwnerKey;
        if (siteKeysHanded.insert(SiteKey(g_.ArrayCoordBuffer.RegistrationNumberA)).second)
          writes->Hand({true, g_.CurrentFileNumber, sites.ComposeArraySite()});
        prompt.Ask({std::string(kArrayOnlyMessage), std::string(kProgramTitle), Buttons::OK, Icon::None, 1,
                    "registration " + g_.RecordHeaderBuffer.RegistrationNumber + ", file number " +
                        g_.CurrentFileNumber});
        pump_.DoEvents();
      }
    }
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
