/*
 * Makes five single-table files one after another through the same routine, CreateTowerDatabase,
 * which takes an index and creates, fills, closes and publishes one file before returning. The
 * open workspace and database sit in Global meanwhile and are cleared on success and on failure
 * alike. Load adds only the window handling around the five calls.
 */
#include "schema/new_tower_databases.h"

#include "schema/database_files.h"
#include "schema/table_recipe.h"
#include "schema/tables.h"

namespace pylorak {

void NewTowerDatabases::Load() {
  status_.Show(kForm);
  ClearLabels();
  try {
    CreateAntSite_A();
    CreateAntSite_B();
    CreateAntSite_C();
    CreateAntSite_D();
    CreateAntSite_E();
  } catch (...) {
    // Only the window is left to tidy here, since CreateTowerDatabase has already cleared the
    // Global pointers before its exception arrives.
    ClearLabels();
    status_.Hide(kForm);
    throw;
  }
  ClearLabels();
  status_.Hide(kForm);
  pump_.DoEvents();
}

void NewTowerDatabases::CreateAntSite_A() { CreateTowerDatabase(0); }
void NewTowerDatabases::CreateAntSite_B() { CreateTowerDatabase(1); }
void NewTowerDatabases::CreateAntSite_C() { CreateTowerDatabase(2); }
void NewTowerDatabases::CreateAntSite_D() { CreateTowerDatabase(3); }
void NewTowerDatabases::CreateAntSite_E() { CreateTowerDatabase(4); }

void NewTowerDatabases::CreateTowerDatabase(int letter) {
  // One index picks both the path and the layout, so TowerDbPaths and TowerTables must keep the
  // same order: 2 pairs the third path with AntSite_C.
  const std::string& path = g_.TowerDbPaths[letter];
  const TableSpec& table = TowerTables().at(static_cast<std::size_t>(letter));
  const std::string heading(kHeading);
  // Built under a temporary name; it replaces the previous file only once its table is made.
  NewDatabaseFile file(path, heading);
  try {
    g_.TheWorkspace = &g_.DBEngine.Workspaces(0);
    status_.SetCaption(kForm, new_tower_databases_window::kAction, "Creating Database . . . .");
    g_.TheDatabase = file.Create(*g_.TheWorkspace);
    status_.SetCaption(kForm, new_tower_databases_window::kDataBaseName, path);
    status_.SetCaption(kForm, new_tower_databases_window::kTableName, table.label);
    status_.SetCaption(kForm, new_tower_databases_window::kAction, "");
    status_.SetCaption(kForm, new_tower_databases_window::kAction, "Creating Tables . . . .");
    // DefineTable reports failures as dao::EngineError; the wrapper turns them into a RunError
    // carrying this path.
    NamingFile(heading, path, [&] { DefineTable(*g_.TheDatabase, table); });
    status_.SetCaption(kForm, new_tower_databases_window::kAction, "");
    status_.SetCaption(kForm, new_tower_databases_window::kTableName, "");
    status_.Refresh(kForm);
    // Closing must finish before Publish, which renames a closed file. The pointer to the
    // workspace is cleared only after its Close.
    NamingFile(heading, path, [&] {
      g_.TheDatabase->Close();
      g_.TheDatabase.reset();
      g_.TheWorkspace->Close();
      g_.TheWorkspace = nullptr;
    });
    file.Publish();
  } catch (...) {
    // Nothing stays open after a failure either.
    g_.TheDatabase.reset();
    // file was declared before the try, so its destructor runs after this block, when the database
    // has already been released.
    g_.TheWorkspace = nullptr;
    throw;
  }
}

void NewTowerDatabases::ClearLabels() {
  status_.SetCaption(kForm, new_tower_databases_window::kDataBaseName, "");
  status_.SetCaption(kForm, new_tower_databases_window::kTableName, "");
  status_.SetCaption(kForm, new_tower_databases_window::kAction, "");
}

}  // namespace pylorak
