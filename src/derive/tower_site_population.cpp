// The tower-site population: copies every antenna site of the owner and site database whose
// registration number tower site database A does not hold yet into AntSite_A, in site-key
// order, and logs the number of sites read in the registration database. Rows already in
// AntSite_A are never changed.
//
// The three databases must exist: a missing one stops the run before anything is opened, with a
// RunError naming the file. Any other failure closes what was opened (the rows committed before
// stay) and passes on as a RunError naming the run.
#include <filesystem>
#include <system_error>

#include "common/code.h"
#include "common/formats.h"
#include "common/run_error.h"
#include "common/stop_request.h"
#include "derive/build_texts.h"
#include "derive/field_binding.h"
#include "derive/query_texts.h"
#include "derive/row_writer.h"
#include "derive/site_text.h"
#include "derive/walk_progress.h"
#include "derive/work_cleanup.h"
#include "schema/database_files.h"
#include "schema/owner_site_path.h"
#include "text/trim.h"

namespace pylorak {
namespace {

const std::vector<std::string_view> kQueryFields = {"AntSiteKey", "LatDMS", "LonDMS", "TowerReg"};
const std::vector<std::string_view> kTowerSiteFields = {"TowerSiteKeyA", "TowerSiteInfoA", "TowerRegA"};

void RequireFile(const std::string& path) {
  std::error_code error;
  if (std::filesystem::is_regular_file(path, error)) return;
  throw RunError(std::string(kPopulateErrorHeading), path, 0, "", "", dao::kErrFileNotFound,
                 "Could not find file '" + path + "'.");
}

void CloseDatabases(Global& g, bool quiet) {
  for (auto member : {&Global::LogRecordset, &Global::QueryRecordset, &Global::TowerSiteRecordset}) {
    CloseStep(quiet, [&] { CloseRecordset(g.*member); });
  }
  CloseStep(quiet, [&] { CloseDatabase(g.TheDatabase); });
  CloseStep(quiet, [&] { CloseDatabase(g.OwnerSiteDatabase); });
  CloseStep(quiet, [&] { CloseDatabase(g.TowerSiteDatabase); });
  CloseStep(quiet, [&] { CloseWorkspace(g.TheWorkspace); });
}

}  // namespace

void Code::PopulateTowerSiteA() {
  status_.Refresh(kMainForm);
  status_.Show(kStatusForm);
  status_.Refresh(kStatusForm);
  status_.SetCaption(kStatusForm, status_window::kStatus, kPopulateProcessing);
  status_.SetCaption(kStatusForm, status_window::kTotalRecords, "");
  status_.SetFrameVisible(kStatusForm, status_window::kTotalRecordsFrame, false);
  status_.SetCaption(kStatusForm, status_window::kRecordCount, "");
  status_.SetCaption(kStatusForm, status_window::kPercentCompleted, "");
  status_.SetProgress(kStatusForm, 0);
  status_.SetCaption(kStatusForm, status_window::kFileSize, "");
  status_.SetCaption(kStatusForm, status_window::kAmtProcessed, "");
  status_.SetCaption(kStatusForm, status_window::kStatus, kPopulatePopulating);
  status_.Refresh(kStatusForm);

  const std::string& towerDbPath = g_.TowerDbPaths[0];
  RequireFile(g_.RegistrationDbPath);
  g_.OwnerSiteDbPath = OwnerSiteDbPathFor(g_.RegistrationDbPath, g_.NamePosition);
  RequireFile(g_.OwnerSiteDbPath);
  RequireFile(towerDbPath);

  // For a failure report: the file worked on, and during the walk the site.
  const std::string* whereFile = &g_.RegistrationDbPath;
  std::string siteKey;
  bool walking = false;
  try {
    g_.TheWorkspace = &g_.DBEngine.Workspaces(0);
    g_.TheDatabase = g_.TheWorkspace->OpenDatabase(g_.RegistrationDbPath);
    g_.LogRecordset = g_.TheDatabase->OpenRecordset("ProcessLog", dao::dbOpenTable);
    whereFile = &g_.OwnerSiteDbPath;
    g_.OwnerSiteDatabase = g_.TheWorkspace->OpenDatabase(g_.OwnerSiteDbPath);
    whereFile = &towerDbPath;
    g_.TowerSiteDatabase = g_.TheWorkspace->OpenDatabase(towerDbPath);
    g_.TowerSiteRecordset = g_.TowerSiteDatabase->OpenRecordset("AntSite_A", dao::dbOpenTable);

    whereFile = &g_.OwnerSiteDbPath;
    g_.QueryText = TowerSiteQueryText();
    g_.QueryRecordset = g_.OwnerSiteDatabase->OpenRecordset(g_.QueryText, dao::dbOpenSnapshot);
    dao::Recordset& query = *g_.QueryRecordset;
    g_.TotalRecords = CountWalkRows(query);
    status_.SetCaption(kStatusForm, status_window::kTotalRecords, FormatCount(g_.TotalRecords));
    g_.RecordsRead = 0;

    auto showProgress = [this] {
      status_.SetCaption(kStatusForm, status_window::kAmtProcessed, FormatCount(g_.TotalRecords));
      ShowWalkProgress(g_, status_);
    };
    FieldBinding queryBinding;
    const std::vector<dao::Field*>& source = queryBinding.On(query, kQueryFields);
    dao::Recordset& towerSites = *g_.TowerSiteRecordset;
    RowWriter writer(kTowerSiteFields, std::string(kPopulateErrorHeading));
    std::vector<dao::Value> values(kTowerSiteFields.size());
    whereFile = &towerDbPath;
    walking = true;
    while (!query.Eof()) {
      ++g_.RecordsRead;
      if (g_.RecordsRead % kProgressEvery == 0) {
        showProgress();
        pump_.DoEvents();
        StopPoint();
      }
      siteKey = txt::TrimSpaces(source[0]->Value().ToText());
      const std::string towerReg(txt::TrimSpaces(source[3]->Value().ToText()));
      if (!RowWriter::Exists(towerSites, "idxTowerRegA", dao::Value(towerReg))) {
        values[0] = dao::Value(siteKey);
        values[1] = dao::Value(TowerSiteInfo(source[1]->Value().ToText(), source[2]->Value().ToText()));
        values[2] = dao::Value(towerReg);
        writer.Append(g_.DBEngine, towerSites, values, towerDbPath, "AntSite_A", siteKey);
        pump_.DoEvents();
      }
      query.MoveNext();
    }

    status_.SetCaption(kStatusForm, status_window::kStatus, kPopulateFinished);
    showProgress();
    pump_.DoEvents();
    pump_.DoEvents();

    walking = false;
    // The sites reach tower site database A, and the owner and site database is let go, before
    // the run is logged: a run whose rows could not be written is not logged as done.
    whereFile = &towerDbPath;
    CloseRecordset(g_.TowerSiteRecordset);
    CloseDatabase(g_.TowerSiteDatabase);
    whereFile = &g_.OwnerSiteDbPath;
    CloseRecordset(g_.QueryRecordset);
    CloseDatabase(g_.OwnerSiteDatabase);
    whereFile = &g_.RegistrationDbPath;
    WriteProcessLog();
    CloseDatabases(g_, false);
  } catch (...) {
    DiscardAndClose(g_, [this](bool quiet) { CloseDatabases(g_, quiet); });
    RethrowNamingFile(std::string(kPopulateErrorHeading),
                      walking ? *whereFile + ", site " + siteKey : *whereFile);
  }

  status_.SetCaption(kStatusForm, status_window::kStatus,
                     "Finished processing  <  " + towerDbPath + "  >  data !\r\n  Step  1  of  12");
}

}  // namespace pylorak
