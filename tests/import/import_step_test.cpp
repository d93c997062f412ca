// The import step skeleton, run on the HS step (the smallest map): finding the file, blank
// lines, repeats, counters, progress cadence, the process-log row and the closing texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "import_fixture.h"

namespace pylorak {
namespace {

// Builds one HS record of seven pieces without its line end, so each test chooses the terminator.
// The byte counts below rest on its length: HsLine("F1") is 27 characters and a five-character
// file number makes it 30. A longer default description would break the fixed "8,000" further
// down.
std::string HsLine(const std::string& file, const std::string& description = "d") {
  return "HS|A|" + file + "|R1|123|03/14/1999|" + description;
}

// Keeps the order of the rows, so comparing the result with a list checks the order of storing as
// well as the values.
std::vector<std::string> Column(const std::vector<Row>& rows, const std::string& field) {
  std::vector<std::string> out;
  for (const Row& row : rows) out.push_back(row.at(field).ToText());
  return out;
}

TEST(ImportStep, AMissingFileOnlySaysSo) {
  ImportFixture f;
  f.code.ImportHsData();
  EXPECT_EQ(f.ports.Caption("frmStatus", "lblStatus"), " 'HS' data not found!  Exiting subroutine! ");
  EXPECT_TRUE(f.Rows("ProcessLog").empty());
  // The step gives up before datafile.tmp exists, whereas a step that finds its file leaves one
  // behind.
  EXPECT_FALSE(f.Exists("datafile.tmp"));
  // The reset of the status window, then the message: nothing else.
  EXPECT_EQ(f.ports.calls, (std::vector<std::string>{
                               "Caption frmStatus.lblStatus=",
                               "Caption frmStatus.lblTotalRecords=",
                               "Frame frmStatus.fraTotalRecords=0",
                               "Caption frmStatus.lblRecordCount=",
                               "Caption frmStatus.lblPercentCompleted=",
                               "Progress frmStatus=0.0",
                               "Caption frmStatus.lblFileSize=",
                               "Caption frmStatus.lblAmtProcessed=",
                               "Refresh frmStatus",
                               "Caption frmStatus.lblStatus= 'HS' data not found!  Exiting subroutine! ",
                           }));
}

TEST(ImportStep, SkipsBlankLinesAndImmediateRepeats) {
  // For F1 this is 27 + 2 = 29. The cast matters: an unsigned size would be a narrowing error in
  // the braces of the table below.
  const auto n = static_cast<std::int32_t>(HsLine("F1").size()) + 2;  // bytes per counted line
  const struct {
    const char* name;
    int repairLines;
    std::string input;
    std::vector<std::string> stored;  // FileNumber of each stored row
    // Counts repeats too, so it can exceed the stored rows: F1 twice gives 2 records but one row.
    std::int32_t records;
    // Each counted line adds its trimmed length plus 2; skipped blank lines add nothing. In the
    // last case the joined record is 34 characters, 27 from its first line, 1 for the "y" and 6
    // that joining adds, hence 36 = n + 7. The line after it then differs from the record before
    // it and is stored again.
    std::int32_t bytes;
  } cases[] = {
      {"blank and space-only lines are not counted",
       1,
       HsLine("F1") + "\r\n\r\n     \r\n" + HsLine("F2") + "\r\n",
       {"F1", "F2"},
       2,
       2 * n},
      {"a repeat is counted but stored once",
       1,
       HsLine("F1") + "\r\n" + HsLine("F1") + "\r\n",
       {"F1"},
       2,
       2 * n},
      {"a blank line between the copies stores both",
       0,
       HsLine("F1") + "\r\n\r\n" + HsLine("F1") + "\r\n",
       {"F1", "F1"},
       2,
       2 * n},
      {"spaces around a line do not count and do not hide a repeat",
       0,
       "  " + HsLine("F1") + "  \r\n" + HsLine("F1") + "\r\n",
       {"F1"},
       2,
       2 * n},
      {"a line repeated across a broken record is no repeat",
       1,
       HsLine("F1", "x") + "\r\ny\r\n" + HsLine("F1", "x") + "\r\n",
       {"F1", "F1"},
       2,
       (n + 7) + n},
  };
  for (const auto& c : cases) {
    // A new fixture for each case, so rows and counters start afresh.
    ImportFixture f;
    f.g.RepairLines = static_cast<std::int16_t>(c.repairLines);
    f.Write("hs.dat", c.input);
    f.code.ImportHsData();
    EXPECT_EQ(Column(f.Rows("RegHs"), "FileNumber"), c.stored) << c.name;
    EXPECT_EQ(f.g.RecordsRead, c.records) << c.name;
    EXPECT_EQ(f.g.BytesRead, c.bytes) << c.name;
    const auto log = f.Rows("ProcessLog");
    // Guards log[0] below; a failure here ends the whole test, so the remaining cases do not run.
    ASSERT_EQ(log.size(), 1u) << c.name;
    EXPECT_EQ(log[0].at("RecordsProcessed").ToDouble(), c.records) << c.name;
  }
}

TEST(ImportStep, FindsAFileNamedInCapitalsAndNamesItsOwnFileAtTheEnd) {
  ImportFixture f;
  f.Write("HS.DAT", HsLine("F1") + "\r\n");
  f.code.ImportHsData();
  EXPECT_EQ(f.Rows("RegHs").size(), 1u);
  EXPECT_EQ(f.ports.Caption("frmStatus", "lblStatus"),
            "Finished processing  <  " + f.g.DataFolder + "hs.dat  >  data !\r\n  Step  1  of  12");
  EXPECT_TRUE(f.Exists("datafile.tmp"));  // the run driver removes it after the last step
  const auto log = f.Rows("ProcessLog");
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].at("ActionText").ToText(), "Market:  HS Reg data!");
  EXPECT_EQ(log[0].at("ActionCounter").ToDouble(), 1);
  // The input is 29 bytes and this expects 31, so the size logged must be that of the repaired
  // file.
  EXPECT_EQ(log[0].at("InputFileSize").ToDouble(), 2 + HsLine("F1").size() + 2);  // repaired file
  // The step must let go of the shared database and recordset handles when it ends.
  EXPECT_FALSE(f.g.TheDatabase);
  EXPECT_FALSE(f.g.HsRecordset);
}

TEST(ImportStep, UpdatesProgressEveryHundredLinesAndAtTheEnd) {
  ImportFixture f;
  f.g.RepairLines = 0;
  std::string input;
  // Starting at 10000 gives every line the same 30 characters, and distinct numbers keep any line
  // from being dropped as a repeat.
  for (int i = 0; i < 250; ++i) input += HsLine(std::to_string(10000 + i)) + "\r\n";
  f.Write("hs.dat", input);
  f.code.ImportHsData();
  std::vector<std::string> counts;
  for (const auto& call : f.ports.calls) {
    const std::string prefix = "Caption frmStatus.lblRecordCount=";
    // True only when the call begins with the prefix.
    if (call.rfind(prefix, 0) == 0) counts.push_back(call.substr(prefix.size()));
  }
  // The empty text comes from the reset of the status window, and 250 from the closing update,
  // which falls between two hundreds.
  EXPECT_EQ(counts, (std::vector<std::string>{"", "100", "200", "250"}));
  EXPECT_EQ(f.ports.Caption("frmStatus", "lblAmtProcessed"), "8,000");  // 250 x (30 + 2)
  EXPECT_EQ(f.ports.Caption("frmStatus", "lblPercentCompleted"), "  100.0");
  EXPECT_EQ(f.ports.Caption("frmStatus", "lblFileSize"), "8,000");
}

TEST(ImportStep, CapsThePercentageAtAHundred) {
  ImportFixture f;
  f.g.RepairLines = 0;
  // The file holds 2 x 28 = 56 bytes but 2 x 29 = 58 are counted, which would show about 103.6
  // percent without the cap.
  f.Write("hs.dat", HsLine("F1") + "\r" + HsLine("F2") + "\r");  // single CRs count 2 bytes
  f.code.ImportHsData();
  EXPECT_EQ(f.g.PercentDone, 100.0F);
  EXPECT_EQ(f.ports.Caption("frmStatus", "lblPercentCompleted"), "  100.0");
}

TEST(ImportStep, AnEmptyFileLogsNoRecords) {
  ImportFixture f;
  f.Write("hs.dat", "");
  f.code.ImportHsData();
  EXPECT_TRUE(f.Rows("RegHs").empty());
  const auto log = f.Rows("ProcessLog");
  // Unlike a missing file, an empty one still gets its process-log row.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].at("RecordsProcessed").ToDouble(), 0);
}

// Yields while the lines are read: after every stored line, except in EN, which yields only at
// progress updates and after its message boxes.
TEST(ImportStep, YieldsAfterEachStoredLineExceptInEn) {
  const struct {
    void (Code::*step)();
    const char* file;
    std::string lines;
    // HS has three lines but its third repeats the second, so two are stored and two yields
    // follow. Three lines are too few for a progress update at a hundred.
    int yields;
  } cases[] = {
      {&Code::ImportHsData, "hs.dat", "HS|A|F1|R|U|d|x\r\nHS|A|F2|R|U|d|x\r\nHS|A|F2|R|U|d|x\r\n", 2},
      {&Code::ImportEnData, "en.dat",
       "EN|A|F1|R|U|O" + std::string(15, '|') + "\r\nEN|A|F2|R|U|R" + std::string(15, '|') +
           "\r\nEN|A|F3|R|U|X" + std::string(15, '|') + "\r\n",
       1},  // only the message box
  };
  for (const auto& c : cases) {
    ImportFixture f;
    f.g.RepairLines = 0;
    f.Write(c.file, c.lines);
    (f.code.*c.step)();
    const auto& calls = f.ports.calls;
    // Only yields between the two captions count, leaving out those before reading starts or after
    // it ends. If this caption never appears, the range is empty and the count of 0 fails the
    // check.
    auto from = std::find_if(calls.begin(), calls.end(), [](const std::string& call) {
      return call.find("lblStatus=Processing") != std::string::npos;
    });
    // Searching onward from the first caption keeps the range valid for std::count.
    auto to = std::find_if(from, calls.end(), [](const std::string& call) {
      return call.find("lblStatus=FINISHED") != std::string::npos;
    });
    EXPECT_EQ(std::count(from, to, std::string("DoEvents")), c.yields) << c.file;
  }
}

}  // namespace
}  // namespace pylorak
