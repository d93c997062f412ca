// The creation of the registration and owner-site databases (frmMkQelDbS) and of the five tower
// site databases (frmAntSite): the files, their tables, the labels shown, and the failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/run_error.h"
#include "schema/new_registration_databases.h"
#include "schema/new_tower_databases.h"
#include "schema/tables.h"
#include "schema_checks.h"
#include "support/outside_readers.h"
#include "support/prerequisites.h"
#include "support/recording_ports.h"
#include "support/temp_dir.h"

namespace pylorak {
namespace {

namespace fs = std::filesystem;
using testing::ExpectEngineSees;
using testing::ExpectOutsideReadersSee;
using testing::Specs;

// Adds one row with a text in its first field, so a later creation can be seen to empty it.
void AddRow(const fs::path& file, const std::string& table) {
  // The recordset opens before the transaction begins, and both are closed after the commit, so
  // the helper holds nothing open on the file when the next creation replaces it. Field 0 must be
  // a text field: it is RecordType in RegHs, AntSiteKey in AntSiteInfo and TowerSiteKeyA in
  // AntSite_A. The remaining fields are left unset.
  dao::DBEngine engine;
  auto db = engine.Workspaces(0).OpenDatabase(file.string());
  auto rs = db->OpenRecordset(table, dao::dbOpenTable);
  engine.BeginTrans();
  rs->AddNew();
  rs->Fields(0) = dao::Value("x");
  rs->Update();
  engine.CommitTrans();
  rs->Close();
  db->Close();
}

// Each test gets its own fixture object, so the folder, the globals and the call log start fresh.
// The one ports_ object is passed for both port arguments, which puts all recorded calls into a
// single list in the order they happened; the label tests depend on that order.
class Creation : public ::testing::Test {
 protected:
  // The creating object is a temporary that is gone at the semicolon, so what a run leaves behind
  // is looked for in g_, in ports_ and on disk.
  void MakeRegistrationDatabases() { NewRegistrationDatabases(g_, ports_, ports_).Load(); }
  void MakeTowerDatabases() { NewTowerDatabases(g_, ports_, ports_).Load(); }
  void SetTowerPaths() {
    // Index 0 to 4 becomes the letter A to E: i = 3 gives 'A' + 3 = 'D', hence AntSite_D.mdb. The
    // same index picks the table in TowerTables().
    for (int i = 0; i < 5; ++i)
      g_.TowerDbPaths[i] = (dir_ / ("AntSite_" + std::string(1, char('A' + i)) + ".mdb")).string();
  }

  // Being declared first, it is destroyed last, after g_ has let go of whatever it still holds.
  TempDir dir_{"schema"};
  Global g_;
  RecordingPorts ports_;
};

TEST_F(Creation, ReplacesBothDatabasesWithTheirEmptyTables) {
  g_.RegistrationDbPath = (dir_ / "qeldb.mdb").string();
  MakeRegistrationDatabases();
  AddRow(dir_ / "qeldb.mdb", "RegHs");
  AddRow(dir_ / "pylorak.mdb", "AntSiteInfo");

  // The second run starts from the globals the first one left. The rows added above must be gone
  // afterwards, which ExpectEngineSees proves by its record count of 0 for every table.
  MakeRegistrationDatabases();

  EXPECT_EQ(g_.OwnerSiteDbPath, (dir_ / "pylorak.mdb").string());
  EXPECT_EQ(g_.TheDatabase, nullptr);
  EXPECT_FALSE(ports_.IsVisible(NewRegistrationDatabases::kForm));
  ExpectEngineSees(dir_ / "qeldb.mdb", Specs(RegistrationTables()));
  ExpectEngineSees(dir_ / "pylorak.mdb", Specs(OwnerSiteTables()));
}

TEST_F(Creation, OutsideReadersSeeEveryTableAsDefined) {
  // Stands before any work because ExpectOutsideReadersSee leaves the skipping to its caller.
  PYLORAK_NEED(pylorak::MissingOutsideReaders());
  g_.RegistrationDbPath = (dir_ / "qeldb.mdb").string();
  SetTowerPaths();
  MakeRegistrationDatabases();
  MakeTowerDatabases();
  ExpectOutsideReadersSee(dir_ / "qeldb.mdb", Specs(RegistrationTables()));
  ExpectOutsideReadersSee(dir_ / "pylorak.mdb", Specs(OwnerSiteTables()));
  for (int i = 0; i < 5; ++i)
    ExpectOutsideReadersSee(g_.TowerDbPaths[i], {&TowerTables()[static_cast<std::size_t>(i)]});
}

TEST_F(Creation, RegistrationLabelsAsEachTableIsDefined) {
  g_.RegistrationDbPath = (dir_ / "qeldb.mdb").string();
  MakeRegistrationDatabases();
  const std::string c = "Caption frmMkQelDbS.";
  const std::string creating = c + "lblAction=Creating Tables . . . .";
  // One table: the action and label, a repaint (the process log yields instead), then both cleared.
  const auto table = [&](const std::string& label, const std::string& repaint) {
    return std::vector<std::string>{creating,         c + "lblTableName=" + label, repaint,
                                    c + "lblAction=", c + "lblTableName=",         repaint};
  };
  // std::search wants the steps as one unbroken run, so a call recorded between two of them fails
  // the test just as a missing one does.
  const auto contains = [&](const std::vector<std::string>& steps) {
    return std::search(ports_.calls.begin(), ports_.calls.end(), steps.begin(), steps.end()) !=
           ports_.calls.end();
  };
  const std::vector<std::string> start = {"Show frmMkQelDbS", c + "lblDataBaseName=", c + "lblTableName=",
                                          c + "lblAction=", "Refresh frmMkQelDbS"};
  EXPECT_TRUE(std::equal(start.begin(), start.end(), ports_.calls.begin()));
  const std::vector<std::string> end = {
      c + "lblDataBaseName=", c + "lblTableName=", c + "lblAction=", "Hide frmMkQelDbS", "DoEvents"};
  // Reverse iterators compare from the last call backwards, so these five must be the very tail of
  // the log, with DoEvents after the form is hidden.
  EXPECT_TRUE(std::equal(end.rbegin(), end.rend(), ports_.calls.rbegin()));

  std::vector<std::string> first = {c + "lblDataBaseName=" + g_.RegistrationDbPath,
                                    c + "lblTableName=", c + "lblAction="};
  // Three heading calls and three tables of six calls make a run of 21, which also proves that
  // these tables follow each other directly and in this order.
  for (const auto& s : table("ProcessLog Table", "DoEvents")) first.push_back(s);
  for (const auto& s : table("Lice Table", "Refresh frmMkQelDbS")) first.push_back(s);
  for (const auto& s : table("Site  Table", "Refresh frmMkQelDbS")) first.push_back(s);
  EXPECT_TRUE(contains(first));

  std::vector<std::string> owner = {c + "lblDataBaseName=" + g_.OwnerSiteDbPath,
                                    c + "lblTableName=", c + "lblAction="};
  for (const auto& s : table("Lice Table", "Refresh frmMkQelDbS")) owner.push_back(s);
  for (const auto& s : table("Site Info Table", "Refresh frmMkQelDbS")) owner.push_back(s);
  EXPECT_TRUE(contains(owner));
  // Eleven registration tables and two owner-site tables give 13. A table added to either list
  // changes this number.
  EXPECT_EQ(std::count(ports_.calls.begin(), ports_.calls.end(), creating), 13);
}

TEST_F(Creation, RegistrationDatabaseWithoutFolderPutsOwnerSiteDatabaseInCurrentFolder) {
  // The current folder belongs to the whole process, so it is saved here and put back before the
  // checks, or later tests would run in this test's folder.
  const fs::path before = fs::current_path();
  fs::current_path(dir_.Path());
  g_.RegistrationDbPath = "qeldb.mdb";
  MakeRegistrationDatabases();
  fs::current_path(before);
  EXPECT_EQ(g_.OwnerSiteDbPath, "pylorak.mdb");
  // The position counts from 1, so a path that is nothing but a name has its name at 1.
  EXPECT_EQ(g_.NamePosition, 1);
  ExpectEngineSees(dir_ / "pylorak.mdb", Specs(OwnerSiteTables()));
}

// A file that cannot be made stops the creation with a report naming it; nothing stays open, the
// form is hidden, and the owner-site database is not made after a failed registration database.
TEST_F(Creation, FailuresNameTheFileAndLeaveNothingOpen) {
  struct Case {
    const char* what;
    std::string registrationDbPath;
    std::string blockedPath;  // made a folder first, so that no database can take its place
    std::string reported;
  };
  const std::string reg = (dir_ / "qeldb.mdb").string();
  // The first two cases fail on the registration database. The third lets that one be made and
  // fails on the owner-site database, so the report must name the second file and not the path the
  // caller gave.
  const Case cases[] = {
      {"missing folder", (dir_ / "none" / "qeldb.mdb").string(), "", (dir_ / "none" / "qeldb.mdb").string()},
      {"folder at the registration path", reg, reg, reg},
      {"folder at the owner-site path", reg, (dir_ / "pylorak.mdb").string(),
       (dir_ / "pylorak.mdb").string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // remove_all takes a file or a folder and accepts a missing path, so each case starts clean
    // whatever the one before left, such as the folder put in a database's place.
    fs::remove_all(dir_ / "qeldb.mdb");
    fs::remove_all(dir_ / "pylorak.mdb");
    if (!c.blockedPath.empty()) fs::create_directory(c.blockedPath);
    g_.RegistrationDbPath = c.registrationDbPath;
    try {
      MakeRegistrationDatabases();
      // Reached when Load returns without throwing. It records the failure and goes on, so the
      // state checks below still run.
      ADD_FAILURE() << "no failure reported";
    } catch (const RunError& e) {
      EXPECT_EQ(e.File(), c.reported);
      EXPECT_NE(std::string(e.what()).find(c.reported), std::string::npos) << e.what();
      EXPECT_NE(e.Description(), "");
    }
    EXPECT_EQ(g_.TheDatabase, nullptr);
    EXPECT_FALSE(ports_.IsVisible(NewRegistrationDatabases::kForm));
    // True for the second case alone. In the third, a folder stands at this path on purpose.
    if (c.reported == reg) {
      EXPECT_FALSE(fs::is_regular_file(dir_ / "pylorak.mdb"));
    }
  }
  // Once the way is clear the same paths work.
  fs::remove_all(dir_ / "pylorak.mdb");
  // The same g_ has been through three failed runs by now, so this also shows that a failure
  // leaves no state that blocks a later creation.
  g_.RegistrationDbPath = reg;
  MakeRegistrationDatabases();
  ExpectEngineSees(dir_ / "pylorak.mdb", Specs(OwnerSiteTables()));
}

TEST_F(Creation, TowerDatabasesAreMadeAnewEachTime) {
  SetTowerPaths();
  MakeTowerDatabases();
  AddRow(g_.TowerDbPaths[0], "AntSite_A");
  AddRow(g_.TowerDbPaths[4], "AntSite_E");
  MakeTowerDatabases();
  for (int i = 0; i < 5; ++i)
    ExpectEngineSees(g_.TowerDbPaths[i], {&TowerTables()[static_cast<std::size_t>(i)]});
  EXPECT_EQ(g_.TheDatabase, nullptr);
  EXPECT_EQ(g_.TheWorkspace, nullptr);
  EXPECT_FALSE(ports_.IsVisible(NewTowerDatabases::kForm));
}

TEST_F(Creation, TwoTowerLettersOnOnePathLeaveTheLaterTable) {
  SetTowerPaths();
  // The databases are made in letter order, so D, at index 3, comes after B, at index 1, and
  // replaces its file. C is checked as well to show that its own file is not touched by this.
  g_.TowerDbPaths[3] = g_.TowerDbPaths[1];  // D on B's path
  MakeTowerDatabases();
  ExpectEngineSees(g_.TowerDbPaths[1], {FindTableSpec("AntSite_D")});
  ExpectEngineSees(g_.TowerDbPaths[2], {FindTableSpec("AntSite_C")});
}

TEST_F(Creation, TowerLabelsForEachDatabase) {
  SetTowerPaths();
  MakeTowerDatabases();
  const std::string f = "Caption frmAntSite.";
  const char* labels[] = {"Ant Site A Table", "Tower B Table", "Tower C Table", "Tower D Table",
                          "Tower E Table"};
  for (int i = 0; i < 5; ++i) {
    const std::vector<std::string> steps = {f + "lblAction=Creating Database . . . .",
                                            f + "lblDataBaseName=" + g_.TowerDbPaths[i],
                                            f + "lblTableName=" + labels[i],
                                            f + "lblAction=",
                                            f + "lblAction=Creating Tables . . . .",
                                            f + "lblAction=",
                                            f + "lblTableName=",
                                            "Refresh frmAntSite"};
    EXPECT_NE(std::search(ports_.calls.begin(), ports_.calls.end(), steps.begin(), steps.end()),
              ports_.calls.end())
        << labels[i];
  }
  EXPECT_EQ(ports_.calls.front(), "Show frmAntSite");
  EXPECT_EQ(ports_.calls.back(), "DoEvents");
  // With DoEvents as the last call and a count of 1, no tower table yields while it is made; each
  // repaints with Refresh instead.
  EXPECT_EQ(std::count(ports_.calls.begin(), ports_.calls.end(), "DoEvents"), 1);
}

TEST_F(Creation, FailedTowerDatabaseStopsTheLaterOnes) {
  SetTowerPaths();
  // The folder "none" is not made, so the third of the five databases cannot be created.
  g_.TowerDbPaths[2] = (dir_ / "none" / "AntSite_C.mdb").string();
  try {
    MakeTowerDatabases();
    ADD_FAILURE() << "no failure reported";
  } catch (const RunError& e) {
    EXPECT_EQ(e.File(), g_.TowerDbPaths[2]);
  }
  // A and B were finished before the failure and stay on disk; D and E were not begun. There is no
  // rollback of the earlier files.
  EXPECT_TRUE(fs::is_regular_file(g_.TowerDbPaths[0]));
  EXPECT_TRUE(fs::is_regular_file(g_.TowerDbPaths[1]));
  EXPECT_FALSE(fs::exists(g_.TowerDbPaths[3]));
  EXPECT_FALSE(fs::exists(g_.TowerDbPaths[4]));
  EXPECT_EQ(g_.TheDatabase, nullptr);
  EXPECT_EQ(g_.TheWorkspace, nullptr);
  EXPECT_FALSE(ports_.IsVisible(NewTowerDatabases::kForm));
}

}  // namespace
}  // namespace pylorak
