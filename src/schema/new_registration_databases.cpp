#include "schema/new_registration_databases.h"

#include <optional>

#include "common/run_error.h"
#include "schema/database_files.h"
#include "schema/owner_site_path.h"
#include "schema/table_recipe.h"

namespace pylorak {
namespace {

constexpr std::string_view kCreatingTables = "Creating Tables . . . .";

}  // namespace

// Both databases are built under temporary names and take their own names, replacing the
// previous ones, only when both are complete.
void MkQelDbS::Load() {
  const std::string heading(kHeading);
  std::optional<NewDatabaseFile> registration, ownerSite;
  try {
    status_.Show(kForm);
    ClearLabels();
    status_.Refresh(kForm);

    registration.emplace(g_.RegistrationDbPath, heading);
    CreateDatabaseAt(*registration);
    CreateProcessLogTable();
    CreateLiceTable();
    CreateSiteTable();
    CreateRegCoTowerTable();
    CreateRegCoArrayTable();
    CreateRegEnOTable();
    CreateRegEnRTable();
    CreateRegHsTable();
    CreateRegRaTable();
    CreateRegReTable();
    CreateRegScTable();
    CloseDatabase();

    ComputeOwnerSiteDbPath();
    ownerSite.emplace(g_.OwnerSiteDbPath, heading);
    CreateDatabaseAt(*ownerSite);
    CreateAntSiteOwnerTable();
    CreateAntSiteInfoTable();
    CloseDatabase();

    currentPath_ = registration->Path();
    registration->Publish();
    currentPath_ = ownerSite->Path();
    ownerSite->Publish();
  } catch (...) {
    // Leave nothing open and the form out of the way; the command reports the failure. The
    // unfinished files go once their database is closed.
    const std::string path = currentPath_;
    g_.TheDatabase.reset();
    registration.reset();
    ownerSite.reset();
    ClearLabels();
    status_.Hide(kForm);
    RethrowNamingFile(heading, path);
  }
  ClearLabels();
  status_.Hide(kForm);
  pump_.DoEvents();
}

void MkQelDbS::CreateDatabaseAt(NewDatabaseFile& file) {
  currentPath_ = file.Path();
  g_.TheDatabase = file.Create(g_.DBEngine.Workspaces(0));
  SetLabel(mk_qel_db_s_window::kDataBaseName, file.Path());
  SetLabel(mk_qel_db_s_window::kTableName, "");
  SetLabel(mk_qel_db_s_window::kAction, "");
}

void MkQelDbS::CloseDatabase() {
  g_.TheDatabase->Close();
  g_.TheDatabase.reset();
  g_.DBEngine.Workspaces(0).Close();
}

void MkQelDbS::ComputeOwnerSiteDbPath() {
  g_.OwnerSiteDbPath = OwnerSiteDbPathFor(g_.RegistrationDbPath, g_.NamePosition);
}

// The table recipe with its progress labels. The process log, the first table, lets the window
// system catch up instead of repainting.
void MkQelDbS::CreateTable(std::string_view name) {
  const TableSpec* table = FindTableSpec(name);
  const bool yields = name == "ProcessLog";
  SetLabel(mk_qel_db_s_window::kAction, kCreatingTables);
  SetLabel(mk_qel_db_s_window::kTableName, table->label);
  yields ? pump_.DoEvents() : status_.Refresh(kForm);
  DefineTable(*g_.TheDatabase, *table);
  SetLabel(mk_qel_db_s_window::kAction, "");
  SetLabel(mk_qel_db_s_window::kTableName, "");
  yields ? pump_.DoEvents() : status_.Refresh(kForm);
}

void MkQelDbS::CreateProcessLogTable() { CreateTable("ProcessLog"); }
void MkQelDbS::CreateLiceTable() { CreateTable("Lice"); }
void MkQelDbS::CreateSiteTable() { CreateTable("Site"); }
void MkQelDbS::CreateRegCoTowerTable() { CreateTable("RegCoTower"); }
void MkQelDbS::CreateRegCoArrayTable() { CreateTable("RegCoArray"); }
void MkQelDbS::CreateRegEnOTable() { CreateTable("RegEnO"); }
void MkQelDbS::CreateRegEnRTable() { CreateTable("RegEnR"); }
void MkQelDbS::CreateRegHsTable() { CreateTable("RegHs"); }
void MkQelDbS::CreateRegRaTable() { CreateTable("RegRa"); }
void MkQelDbS::CreateRegReTable() { CreateTable("RegRe"); }
void MkQelDbS::CreateRegScTable() { CreateTable("RegSc"); }
void MkQelDbS::CreateAntSiteOwnerTable() { CreateTable("AntSiteOwner"); }
void MkQelDbS::CreateAntSiteInfoTable() { CreateTable("AntSiteInfo"); }

void MkQelDbS::SetLabel(std::string_view label, std::string_view text) {
  status_.SetCaption(kForm, label, text);
}

void MkQelDbS::ClearLabels() {
  SetLabel(mk_qel_db_s_window::kDataBaseName, "");
  SetLabel(mk_qel_db_s_window::kTableName, "");
  SetLabel(mk_qel_db_s_window::kAction, "");
}

}  // namespace pylorak
