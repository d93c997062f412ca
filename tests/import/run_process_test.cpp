// The run driver: the start of every run, the selector branches, and a full import's step
// display, closing log row, temporary files and failure clean-up.
#include <filesystem>

#include "common/run_error.h"
#include "process_log_fixture.h"
#include "schema/new_tower_databases.h"

namespace pylorak {
namespace {

namespace fs = std::filesystem;

// Drives RunProcess with different values of ProcessSelector and checks what it leaves in the
// globals, on the status form, in the data folder and in the log. Tests plant stale state or files
// first, set the selector, run, then compare. Captions and other calls arrive in order in
// ports_.calls, which a test clears when only the calls of the coming run may count. Selector 1 is
// the full import, which needs at least one export file in the folder.
class RunProcess : public ProcessLogFixture {
 protected:
  // Values an earlier run might have left.
  void Dirty() {
    // Each value differs from the one a run starts with, so a skipped reset shows up: RepairLines
    // must go from 0 back to 1, and CurrentFileSize from 5 to 0.
    g_.RepairLines = 0;
    g_.StepCounter = 99;
    g_.ActionText = "old";
    g_.CurrentFileSize = 5;
    g_.RecordsRead = 6;
  }
  void ExpectStartValues() {
    EXPECT_EQ(g_.RepairLines, 1);
    EXPECT_EQ(g_.ActionText, "Start Pylorak");
    EXPECT_EQ(g_.CurrentFileSize, 0);
    EXPECT_EQ(g_.RecordsRead, 0);
  }
  // Searching with rfind from position 0 can match only at the very start, so this finds a caption
  // by its label whatever value follows the equals sign.
  bool Called(const std::string& prefix) const {
    return std::any_of(ports_.calls.begin(), ports_.calls.end(),
                       [&](const std::string& s) { return s.rfind(prefix, 0) == 0; });
  }
};

TEST_F(RunProcess, SelectorsWithoutImportChangeOnlyTheStart) {
  struct Case {
    std::int16_t selector;
    std::vector<std::string> tail;  // calls after the three of the start
  } const cases[] = {
      {0, {"Caption frmStatus.lblStatus=Process not selected!", "DoEvents"}},
      {2, {}},
      {7, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    ports_.calls.clear();
    Dirty();
    g_.ProcessSelector = c.selector;
    code().RunProcess();
    // The exact count also guards what follows: the fixed positions, and the std::equal from the
    // fourth call on, which reads as many calls as the tail holds.
    ASSERT_EQ(ports_.calls.size(), 3 + c.tail.size());
    EXPECT_EQ(ports_.calls[0], "Caption frmStatus.lblStatus=In Main");
    EXPECT_EQ(ports_.calls[1].rfind("Caption frmStatus.lblDateTimeStart=", 0), 0u);
    EXPECT_GT(ports_.calls[1].size(), std::string("Caption frmStatus.lblDateTimeStart=").size());
    EXPECT_EQ(ports_.calls[2], "Refresh frmStatus");
    EXPECT_TRUE(std::equal(c.tail.begin(), c.tail.end(), ports_.calls.begin() + 3));
    EXPECT_EQ(g_.StepCounter, 0);
    ExpectStartValues();
  }
}

TEST_F(RunProcess, TowerSitePopulationLeavesStepLabelsAndTitle) {
  for (int i = 0; i < 5; ++i) g_.TowerDbPaths[i] = g_.DataFolder + "AntSite_" + char('A' + i) + ".mdb";
  NewTowerDatabases(g_, ports_, ports_).Load();
  // Drops the calls made while loading, so that the checks for absent captions see only those of
  // the run.
  ports_.calls.clear();
  Dirty();
  g_.ProcessSelector = 3;
  code().RunProcess();
  EXPECT_FALSE(Called("Caption frmStatus.lblStepCurrent="));
  EXPECT_FALSE(Called("Caption frmStatus.lblStepTotal="));
  EXPECT_FALSE(Called("Title frmStatus"));
  EXPECT_EQ(g_.StepCounter, 0);
}

TEST_F(RunProcess, FullImportEndsWithStepSevenAndTheClosingRow) {
  // An empty export file is enough for the import to go ahead, while a folder with none makes it
  // fail.
  dir_.Write("sc.dat", "");
  dir_.Write("datafile.tmp", "CO|left over\r\n");
  dir_.Write("tmpQel.mdb", "stale copy");
  Dirty();
  g_.ProcessSelector = 1;
  code().RunProcess();

  EXPECT_FALSE(fs::exists(dir_ / "datafile.tmp"));
  EXPECT_FALSE(fs::exists(dir_ / "tmpQel.mdb"));
  EXPECT_EQ(g_.TempDbPath, g_.DataFolder + "tmpQel.mdb");
  EXPECT_EQ(g_.RunTitle, "Market:  ");
  EXPECT_EQ(g_.CompactMessage, "Compacting QEL database !");
  EXPECT_EQ(g_.StepCounter, 7);
  EXPECT_EQ(g_.RepairLines, 1);
  EXPECT_EQ(g_.CurrentFileSize, 0);
  EXPECT_EQ(g_.RecordsRead, 0);
  EXPECT_EQ(g_.TheDatabase, nullptr);
  EXPECT_EQ(g_.LogRecordset, nullptr);
  EXPECT_EQ(g_.TheWorkspace, nullptr);

  EXPECT_TRUE(Called("Title frmStatus=Processing the QEL Registration data set."));
  EXPECT_EQ(ports_.Caption("frmStatus", "lblStepTotal"), "6");
  EXPECT_EQ(ports_.Caption("frmStatus", "lblStepCurrent"), " 7");
  EXPECT_EQ(ports_.Caption("frmStatus", "lblStatus"),
            "Finished processing the Qel Market LICENSED data set!");
  std::vector<std::string> steps;
  for (const std::string& s : ports_.calls) {
    if (s.rfind("Caption frmStatus.lblStepCurrent=", 0) == 0) steps.push_back(s.substr(s.find('=') + 1));
  }
  // Steps without an export file still show their number, and the closing step goes one past the
  // displayed total of 6.
  EXPECT_EQ(steps, (std::vector<std::string>{" 1", " 2", " 3", " 4", " 5", " 6", " 7"}));

  // Only an empty SC file: its row of step 6; the build, compaction and closing rows end the log.
  const std::vector<LogRow> rows = LogRows();
  ASSERT_GE(rows.size(), 2u);
  // Absent export files leave no row, so nothing below step 6 may appear although the counter
  // passed through 1 to 5.
  for (const LogRow& r : rows) EXPECT_GE(r.actionCounter, 6);
  const LogRow& compaction = rows[rows.size() - 2];
  EXPECT_EQ(compaction.actionCounter, 6);
  EXPECT_EQ(compaction.actionText, "Market:  Compressing database !");
  const LogRow& closing = rows.back();
  EXPECT_EQ(closing.actionCounter, 7);
  EXPECT_EQ(closing.actionText, "Market:  Compacting database!");
  EXPECT_EQ(closing.inputFileSize, 0);
  EXPECT_EQ(closing.recordsProcessed, 0);
  EXPECT_GT(closing.mdbSize, 0);
}

// A run that fails, in an import step or later, leaves nothing open and no temporary file.
TEST_F(RunProcess, FailedFullImportLeavesNothingOpenAndNoTemporaryFile) {
  enum class Fault { BadLine, NoDatabase, NoExportFile };
  struct Case {
    const char* what;
    Fault fault;
    // StepCounter when the run stopped: 1 for a failure in the first import step, 6 when the
    // closing step 7 was never reached, 0 when no step had begun.
    std::int16_t stepReached;
  } const cases[] = {
      {"a CO line with too few pieces", Fault::BadLine, 1},
      {"the registration database gone before the last step", Fault::NoDatabase, 6},
      {"no export file at all", Fault::NoExportFile, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The framework calls SetUp once per test, so the loop repeats it to prepare each case.
    SetUp();
    // Either file may remain from an earlier case; without them each case sees only the export
    // files it writes, and the last sees none.
    fs::remove(dir_ / "co.dat");
    fs::remove(dir_ / "sc.dat");
    if (c.fault == Fault::BadLine) dir_.Write("co.dat", "CO|REG|too few pieces\r\n");
    if (c.fault == Fault::NoDatabase) {
      dir_.Write("sc.dat", "");
      fs::remove(g_.RegistrationDbPath);
    }
    dir_.Write("tmpQel.mdb", "stale copy");
    g_.ProcessSelector = 1;
    try {
      code().RunProcess();
      ADD_FAILURE() << "the run went on";
    } catch (const RunError& e) {
      // Nothing to read is a failure, not an import of an empty export.
      if (c.fault == Fault::NoExportFile) {
        EXPECT_EQ(e.File(), dir_.Path().string() + "/");
        EXPECT_NE(e.Description().find("none of the export files"), std::string::npos) << e.what();
      }
    }
    EXPECT_FALSE(fs::exists(dir_ / "datafile.tmp"));
    EXPECT_FALSE(fs::exists(dir_ / "tmpQel.mdb"));
    EXPECT_FALSE(g_.DBEngine.InTransaction());
    EXPECT_EQ(g_.TheDatabase, nullptr);
    EXPECT_EQ(g_.LogRecordset, nullptr);
    EXPECT_EQ(g_.CoTowerRecordset, nullptr);
    EXPECT_EQ(g_.OwnerSiteDatabase, nullptr);
    EXPECT_EQ(g_.StepCounter, c.stepReached);  // nothing after the failure ran
    EXPECT_NE(ports_.Caption("frmStatus", "lblStatus"),
              "Finished processing the Qel Market LICENSED data set!");
    if (c.fault == Fault::BadLine) {
      EXPECT_TRUE(LogRows().empty());  // the database still opens; the failed step logged nothing
    }
  }
}

}  // namespace
}  // namespace pylorak
