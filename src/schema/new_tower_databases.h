// New, empty tower site databases: the load event of the window frmAntSite replaces the five
// tower site databases A to E at TowerDbPaths with new ones, one table each, one file after the
// other, reporting each database and table in the window's labels. Each new file takes its name
// only once its table is made.
//
// The object holds references to the run's Global and to the ports; they must outlive it. While a
// database is made, Global::TheWorkspace and Global::TheDatabase hold it; both are released
// when each database is done. A file that cannot be deleted, created or opened ends the work with
// a RunError naming it: the databases before it are complete, that one and the later ones keep
// their previous files.
#pragma once

#include <string_view>

#include "common/global.h"
#include "ports/ports.h"
#include "ports/window_names.h"

namespace pylorak {

class NewTowerDatabases {
 public:
  static constexpr std::string_view kForm = new_tower_databases_window::kForm;
  static constexpr std::string_view kHeading = "Error in AntSite";

  NewTowerDatabases(Global& g, StatusWindow& status, Pump& pump) : g_(g), status_(status), pump_(pump) {}

  // The load event: all five databases, A to E. Every call makes them anew.
  void Load();

  void CreateAntSite_A();
  void CreateAntSite_B();
  void CreateAntSite_C();
  void CreateAntSite_D();
  void CreateAntSite_E();

 private:
  void CreateTowerDatabase(int letter);  // 0 = A .. 4 = E
  void ClearLabels();

  Global& g_;
  StatusWindow& status_;
  Pump& pump_;
};

}  // namespace pylorak
