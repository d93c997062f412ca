// The tower-site population end to end: AntSiteInfo rows in, AntSite_A rows, status texts and
// the log row out; a second run; missing files; a tower site database that Access made.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "common/run_error.h"
#include "derive_fixture.h"
#include "schema/table_recipe.h"
#include "schema/tables.h"
#include "support/outside_readers.h"
#include "support/prerequisites.h"

namespace pylorak {
namespace {

// Builds one AntSiteInfo row from text values. The texts go in untouched, blanks included, so a
// test can pass untrimmed positions and registration numbers; the flag is "T" unless the test
// names another.
Record SiteRow(const char* key, const char* lat, const char* lon, const char* reg, const char* flag = "T") {
  return {{"AntSiteKey", key}, {"TowerArrayFlag", flag}, {"LatDMS", lat}, {"LonDMS", lon}, {"TowerReg", reg}};
}

class TowerSitePopulation : public DeriveFixture {
 protected:
  // Leaves an empty AntSite_A table in its own database and closes it, since the run opens the
  // file by its path.
  TowerSitePopulation() {
    g.TowerDbPaths[0] = (dir_ / "AntSite_A.mdb").string();
    auto db = g.DBEngine.Workspaces(0).CreateDatabase(g.TowerDbPaths[0], dao::dbLangGeneral);
    DefineTable(*db, *FindTableSpec("AntSite_A"));
    db->Close();
    g.OwnerSiteDbPath.clear();  // the run finds it itself
  }
  // As the run driver leaves the globals for this run.
  void Populate() {
    // Set again before every run, so that two runs in one test start alike and their log rows can
    // be held to the same values.
    g.StepCounter = 0;
    g.ActionText = "Start Pylorak";
    g.CurrentFileSize = 0;
    g.RecordsRead = 0;
    // The one recording object serves as all three ports, so their calls land in a single list in
    // the order made. The Code object is new each time: between runs, only the globals, the ports
    // and the databases carry anything over.
    Code(g, ports, ports, ports).PopulateTowerSiteA();
  }
  std::string OwnerSitePath() const { return (dir_ / "pylorak.mdb").string(); }
  std::vector<RowValues> TowerSites() { return Rows(g.TowerDbPaths[0], "AntSite_A"); }
};

TEST_F(TowerSitePopulation, AddsEachNewRegistrationOnceAndASecondRunNothing) {
  // Four rows but three registration numbers: "2000002  " and "  2000002" are equal once trimmed.
  // The rows go in with the highest key first, so a run that simply kept the first row met would
  // store A2000002 instead of A1999999.
  AddTo(OwnerSitePath(), "AntSiteInfo",
        {SiteRow("A3000003", "S0100000.0", "E0200000.0", "3000003", "B"),  // an array site
         SiteRow("A2000002", "N0382530.5", "W0770215.3", "2000002  "),
         SiteRow("A1999999", "N010203.4 ", " W050607.8", "  2000002"),  // same number, lower key
         SiteRow("A1000001", "N0382530.5", "W0770215.3", "1000001")});
  Populate();

  const auto rows = TowerSites();
  // Stops the test on a wrong count, because the loop below indexes the three expected entries by
  // row number.
  ASSERT_EQ(rows.size(), 3u);
  const char* const expected[][3] = {
      {"A1000001", "N0382530.5|W0770215.3|NAD83", "1000001"},
      {"A1999999", "N010203.4|W050607.8|NAD83", "2000002"},
      {"A3000003", "S0100000.0|E0200000.0|NAD83", "3000003"},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(Text(rows[i], "TowerSiteKeyA"), expected[i][0]);
    EXPECT_EQ(Text(rows[i], "TowerSiteInfoA"), expected[i][1]);
    EXPECT_EQ(Text(rows[i], "TowerRegA"), expected[i][2]);
    EXPECT_TRUE(rows[i].at("AntSite_CountA").IsNull());
  }
  EXPECT_EQ(g.OwnerSiteDbPath, OwnerSitePath());
  EXPECT_EQ(ports.Caption("frmStatus", "lblStatus"),
            "Finished processing  <  " + g.TowerDbPaths[0] + "  >  data !\r\n  Step  1  of  12");

  // Drops the first run's calls, so that the checks on the list below see the second run alone.
  ports.calls.clear();
  Populate();
  EXPECT_EQ(TowerSites().size(), 3u);
  const auto log = Log();
  // One log row per run, the second included although it adds no site.
  ASSERT_EQ(log.size(), 2u);
  for (const RowValues& row : log) {
    EXPECT_EQ(Text(row, "ActionCounter"), "0");
    EXPECT_EQ(Text(row, "ActionText"), "Start Pylorak");
    EXPECT_EQ(Text(row, "InputFileSize"), "0");
    EXPECT_EQ(Text(row, "RecordsProcessed"), "4");  // rows read, added or not
  }
  // The status window: reset, the two texts, the total, the end.
  const std::vector<std::string> head(ports.calls.begin(), ports.calls.begin() + 4);
  // Only these first four calls are held to their exact order; the later ones are looked up
  // anywhere in the list.
  EXPECT_EQ(head,
            (std::vector<std::string>{
                "Refresh frmPylorak", "Show frmStatus", "Refresh frmStatus",
                "Caption frmStatus.lblStatus=Processing 'LO - Ant Site A' data !  Please wait . . . ."}));
  // Matches a whole recorded call, so the control's name and its full text must both agree.
  auto has = [&](const std::string& call) {
    return std::find(ports.calls.begin(), ports.calls.end(), call) != ports.calls.end();
  };
  EXPECT_TRUE(has("Caption frmStatus.lblStatus=Populating Ant Site A Database"));
  EXPECT_TRUE(has("Frame frmStatus.fraTotalRecords=0"));
  EXPECT_TRUE(has("Caption frmStatus.lblTotalRecords=4"));
  EXPECT_TRUE(has("Caption frmStatus.lblStatus=FINISHED processing 'LO - Ant Site A' data !"));
  EXPECT_EQ(ports.Caption("frmStatus", "lblAmtProcessed"), "4");
  EXPECT_EQ(ports.Caption("frmStatus", "lblRecordCount"), "4");
  EXPECT_EQ(ports.Caption("frmStatus", "lblPercentCompleted"), "  100.0");
  // The run must leave none of its databases or its recordset behind in the globals.
  EXPECT_FALSE(g.TheDatabase || g.OwnerSiteDatabase || g.TowerSiteDatabase || g.TowerSiteRecordset);
}

// With no rows there is no ratio to work out, yet the window must still end at 100.0 percent and
// the run must still write its log row, with 0 records.
TEST_F(TowerSitePopulation, EmptySiteTableFinishesWithNoRows) {
  Populate();
  EXPECT_TRUE(TowerSites().empty());
  EXPECT_EQ(ports.Caption("frmStatus", "lblRecordCount"), "0");
  EXPECT_EQ(ports.Caption("frmStatus", "lblPercentCompleted"), "  100.0");
  ASSERT_EQ(Log().size(), 1u);
  EXPECT_EQ(Text(Log()[0], "RecordsProcessed"), "0");
}

TEST_F(TowerSitePopulation, MissingDatabaseStopsNamingTheFile) {
  struct Case {
    const char* what;
    std::string remove;  // the file taken away before the run
  };
  // The owner and site path comes from the fixture, because the global is cleared for the run to
  // fill in.
  const Case cases[] = {
      {"registration database", g.RegistrationDbPath},
      {"owner and site database", OwnerSitePath()},
      {"tower site database A", g.TowerDbPaths[0]},
  };
  for (const Case& c : cases) {
    const std::string moved = c.remove + ".away";
    // Renamed rather than deleted, so that the file can be put back below and each case lacks
    // exactly one database.
    std::filesystem::rename(c.remove, moved);
    try {
      Populate();
      ADD_FAILURE() << "ran without the " << c.what;
    } catch (const RunError& e) {
      // The error must carry the missing file's own path, both as a field and inside its message,
      // with the DAO number for a file not found.
      EXPECT_EQ(e.File(), c.remove) << c.what;
      EXPECT_EQ(e.Number(), dao::kErrFileNotFound) << c.what;
      EXPECT_NE(std::string(e.what()).find(c.remove), std::string::npos) << e.what();
    }
    // Databases opened before the missing one was reached must be released on the failure path
    // too.
    EXPECT_FALSE(g.TheDatabase || g.OwnerSiteDatabase || g.TowerSiteDatabase) << c.what;
    std::filesystem::rename(moved, c.remove);
  }
  // None of the three stopped runs may have left a log row.
  EXPECT_TRUE(Log().empty());
}

TEST_F(TowerSitePopulation, AppendsToATowerDatabaseAccessMadeAndKeepsItsContent) {
  const std::filesystem::path fixture = std::filesystem::path(PYLORAK_FIXTURES_DIR) / "V2000_test2V2000.mdb";
  PYLORAK_NEED(pylorak::MissingFixture(fixture));
  PYLORAK_NEED(pylorak::MissingOutsideReaders());
  // A copy of the Access-made file, with AntSite_A defined inside it.
  std::filesystem::remove(g.TowerDbPaths[0]);
  // The fixture's own database had to be removed first: copy_file without options fails when the
  // target exists.
  std::filesystem::copy_file(fixture, g.TowerDbPaths[0]);
  // The copy can take over a read-only mode from its source; this adds the owner's write bit and
  // keeps the others.
  std::filesystem::permissions(g.TowerDbPaths[0], std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);
  // Listed and exported before AntSite_A is defined, so the comparison at the end covers just the
  // tables that came with the file.
  const std::vector<std::string> tablesBefore = outside::MdbTables(g.TowerDbPaths[0], false);
  std::vector<std::pair<std::string, outside::Table>> before;
  for (const std::string& t : tablesBefore) before.emplace_back(t, outside::MdbExport(g.TowerDbPaths[0], t));
  // With an empty list the last loop would pass without checking anything.
  ASSERT_FALSE(before.empty());
  {
    auto db = g.DBEngine.Workspaces(0).OpenDatabase(g.TowerDbPaths[0]);
    DefineTable(*db, *FindTableSpec("AntSite_A"));
    db->Close();
  }
  AddTo(OwnerSitePath(), "AntSiteInfo",
        {SiteRow("A1000001", "N0382530.5", "W0770215.3", "1000001"),
         SiteRow("A1000002", "N0010203.4", "W0050607.8", "1000002")});
  Populate();

  // Adding a table and rows must leave the file's format version as it was.
  EXPECT_EQ(outside::MdbVer(g.TowerDbPaths[0]), "JET4");
  const std::vector<outside::Cell> keys{"A1000001", "A1000002"};
  const std::vector<outside::Cell> info{"N0382530.5|W0770215.3|NAD83", "N0010203.4|W0050607.8|NAD83"};
  const outside::Dump dump = outside::ReaderDump(g.TowerDbPaths[0]);
  // Two outside readers must agree on the new rows, so the check does not lean on the engine that
  // wrote them.
  for (const outside::Table& t :
       {outside::MdbExport(g.TowerDbPaths[0], "AntSite_A"), dump.Get("AntSite_A")}) {
    EXPECT_EQ(t.ColumnValues("TowerSiteKeyA"), keys);
    EXPECT_EQ(t.ColumnValues("TowerSiteInfoA"), info);
    // The count is a null cell in both rows, not a zero or an empty text.
    EXPECT_EQ(t.ColumnValues("AntSite_CountA"), (std::vector<outside::Cell>{std::nullopt, std::nullopt}));
  }
  // The earlier tables are compared cell by cell through the export; the second reader has to read
  // each without an error and find the same number of rows.
  for (const auto& [name, table] : before) {
    EXPECT_EQ(outside::MdbExport(g.TowerDbPaths[0], name).rows, table.rows) << name;
    EXPECT_TRUE(dump.Get(name).error.empty()) << name << ": " << dump.Get(name).error;
    EXPECT_EQ(dump.Get(name).rows.size(), table.rows.size()) << name;
  }
}

}  // namespace
}  // namespace pylorak
