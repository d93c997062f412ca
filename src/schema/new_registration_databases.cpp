/*
 * Builds two database files in turn, with Global::TheDatabase as the shared state:
 * CreateDatabaseAt sets it, the table methods define on it, and CloseDatabase releases it before
 * the next file starts. Load drives this fixed order and holds back both renames until the second
 * file is closed. currentPath_ follows the file being worked on, so that the single catch block
 * can name it. Each table method passes one name to CreateTable, which looks up the layout and
 * wraps the definition in label updates.
 */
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
void NewRegistrationDatabases::Load() {
  const std::string heading(kHeading);
  // Declared outside the try so that the catch block can still reach both and destroy them at the
  // point it chooses.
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

    // Needs RegistrationDbPath and must come before the second emplace, which reads its result.
    // "/data/reg.mdb" gives "/data/pylorak.mdb" and NamePosition 7.
    ComputeOwnerSiteDbPath();
    ownerSite.emplace(g_.OwnerSiteDbPath, heading);
    CreateDatabaseAt(*ownerSite);
    CreateAntSiteOwnerTable();
    CreateAntSiteInfoTable();
    CloseDatabase();

    // currentPath_ still names the second file here, so it is set back before the first rename;
    // otherwise a failed rename would be reported under the wrong name.
    currentPath_ = registration->Path();
    registration->Publish();
    currentPath_ = ownerSite->Path();
    ownerSite->Publish();
  } catch (...) {
    // Leave nothing open and the form out of the way; the command reports the failure. The
    // unfinished files go once their database is closed.
    const std::string path = currentPath_;
    // The database goes first: destroying an unpublished NewDatabaseFile removes its temporary
    // file, which needs the database closed.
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

void NewRegistrationDatabases::CreateDatabaseAt(NewDatabaseFile& file) {
  // Set before Create, so that a failure while creating already names this file.
  currentPath_ = file.Path();
  g_.TheDatabase = file.Create(g_.DBEngine.Workspaces(0));
  SetLabel(new_registration_databases_window::kDataBaseName, file.Path());
  SetLabel(new_registration_databases_window::kTableName, "");
  SetLabel(new_registration_databases_window::kAction, "");
}

void NewRegistrationDatabases::CloseDatabase() {
  // The database is closed and released before its workspace; the next CreateDatabaseAt asks the
  // engine for Workspaces(0) again.
  g_.TheDatabase->Close();
  g_.TheDatabase.reset();
  g_.DBEngine.Workspaces(0).Close();
}

void NewRegistrationDatabases::ComputeOwnerSiteDbPath() {
  g_.OwnerSiteDbPath = OwnerSiteDbPathFor(g_.RegistrationDbPath, g_.NamePosition);
}

// The table recipe with its progress labels. The process log, the first table, lets the window
// system catch up instead of repainting.
void NewRegistrationDatabases::CreateTable(std::string_view name) {
  // The pointer is used without a null test, so each name passed in must match a TableSpec name
  // exactly, case included. A new table method needs its entry in tables.cpp first.
  const TableSpec* table = FindTableSpec(name);
  const bool yields = name == "ProcessLog";
  SetLabel(new_registration_databases_window::kAction, kCreatingTables);
  SetLabel(new_registration_databases_window::kTableName, table->label);
  yields ? pump_.DoEvents() : status_.Refresh(kForm);
  DefineTable(*g_.TheDatabase, *table);
  SetLabel(new_registration_databases_window::kAction, "");
  SetLabel(new_registration_databases_window::kTableName, "");
  yields ? pump_.DoEvents() : status_.Refresh(kForm);
}

void NewRegistrationDatabases::CreateProcessLogTable() { CreateTable("ProcessLog"); }
void NewRegistrationDatabases::CreateLiceTable() { CreateTable("Lice"); }
void NewRegistrationDatabases::CreateSiteTable() { CreateTable("Site"); }
void NewRegistrationDatabases::CreateRegCoTowerTable() { CreateTable("RegCoTower"); }
void NewRegistrationDatabases::CreateRegCoArrayTable() { CreateTable("RegCoArray"); }
void NewRegistrationDatabases::CreateRegEnOTable() { CreateTable("RegEnO"); }
void NewRegistrationDatabases::CreateRegEnRTable() { CreateTable("RegEnR"); }
void NewRegistrationDatabases::CreateRegHsTable() { CreateTable("RegHs"); }
void NewRegistrationDatabases::CreateRegRaTable() { CreateTable("RegRa"); }
void NewRegistrationDatabases::CreateRegReTable() { CreateTable("RegRe"); }
void NewRegistrationDatabases::CreateRegScTable() { CreateTable("RegSc"); }
void NewRegistrationDatabases::CreateAntSiteOwnerTable() { CreateTable("AntSiteOwner"); }
void NewRegistrationDatabases::CreateAntSiteInfoTable() { CreateTable("AntSiteInfo"); }

void NewRegistrationDatabases::SetLabel(std::string_view label, std::string_view text) {
  status_.SetCaption(kForm, label, text);
}

void NewRegistrationDatabases::ClearLabels() {
  SetLabel(new_registration_databases_window::kDataBaseName, "");
  SetLabel(new_registration_databases_window::kTableName, "");
  SetLabel(new_registration_databases_window::kAction, "");
}

}  // namespace pylorak
