// New, empty registration databases: the load event of the window frmMkQelDbS replaces the
// registration database (eleven tables) and beside it the owner and site database "pylorak.mdb"
// (two tables) with new ones holding all their tables, empty, reporting each database and table in
// the window's labels as it goes. The new files take the databases' names only once both are
// complete.
//
// The object holds references to the run's Global and to the ports; they must outlive it. While it
// works, Global::TheDatabase is the database being defined; it is released when Load returns.
// Global::TheWorkspace is not touched. A file that cannot be deleted, created or opened ends the
// work with a RunError naming it; the databases are then closed, the previous files left as they
// were, and the window hidden.
#pragma once

#include <string>
#include <string_view>

#include "common/global.h"
#include "ports/ports.h"
#include "ports/window_names.h"

namespace pylorak {

class NewDatabaseFile;

class NewRegistrationDatabases {
 public:
  static constexpr std::string_view kForm = new_registration_databases_window::kForm;
  static constexpr std::string_view kHeading = "Error in MkQelDbS";

  NewRegistrationDatabases(Global& g, StatusWindow& status, Pump& pump)
      : g_(g), status_(status), pump_(pump) {}

  // The load event: the whole creation, both databases.
  void Load();

  // One per table; each needs TheDatabase open on the file that receives the table.
  void CreateProcessLogTable();
  void CreateLiceTable();
  void CreateSiteTable();
  void CreateRegCoTowerTable();
  void CreateRegCoArrayTable();
  void CreateRegEnOTable();
  void CreateRegEnRTable();
  void CreateRegHsTable();
  void CreateRegRaTable();
  void CreateRegReTable();
  void CreateRegScTable();
  void CreateAntSiteOwnerTable();
  void CreateAntSiteInfoTable();

  // Sets OwnerSiteDbPath (and NamePosition) from RegistrationDbPath.
  void ComputeOwnerSiteDbPath();

 private:
  void CreateTable(std::string_view name);
  void CreateDatabaseAt(NewDatabaseFile& file);
  void CloseDatabase();
  void SetLabel(std::string_view label, std::string_view text);
  void ClearLabels();

  Global& g_;
  StatusWindow& status_;
  Pump& pump_;
  std::string currentPath_;  // the file being defined, for failure reports
};

}  // namespace pylorak
