// The ProcessLog row: what each field receives, the 50-character cut, the database size measured
// before the row, and a failed row leaving no transaction open.
#include <filesystem>

#include "import/process_log.h"
#include "process_log_fixture.h"
#include "text/utf8.h"

namespace pylorak {
namespace {

// Runs two text helpers over tables of cases, then writes rows through WriteProcessLog and reads
// them back from the database. The writing tests pass their input through the shared globals in
// g_, since the method takes no arguments. Rows are read only after CloseLog and are compared with
// the cases by position, so the order of writing matters. The fixture's ports_ keeps a list of
// calls, which shows how often the method yielded.
TEST(ProcessLogText, FirstCharacters) {
  const std::string sixty(60, 'x');
  struct Case {
    std::string text;
    std::size_t max;
    std::string expected;
  } const cases[] = {
      {sixty, 50, std::string(50, 'x')},
      {"short", 50, "short"},
      {"", 50, ""},
      {std::string(50, 'y'), 50, std::string(50, 'y')},
      {"\xC3\xA9"
       "abc",
       2,
       "\xC3\xA9"
       "a"},  // characters, not bytes
  };
  for (const Case& c : cases) EXPECT_EQ(txt::FirstChars(c.text, c.max), c.expected) << c.text;
}

// Expected texts are the saved share of the old size, (before - after) / before, in percent with
// one decimal. From 3 to 2 a third is saved, giving 33.3; from 1000 to 1100 the size grew by a
// tenth, giving -10.0.
TEST(ProcessLogText, CompressionRatio) {
  struct Case {
    std::int32_t before, after;
    const char* expected;
  } const cases[] = {
      {2000000, 500000, "75.0"},
      {1000, 1100, "-10.0"},
      {3, 2, "33.3"},
      {1000, 1000, "0.0"},
      {1000000, 1000001, "0.0"},  // a growth too small to show is not "-0.0"
      {0, 0, "0.0"},
      {0, 4096, "0.0"},  // nothing before: nothing saved, no division
      {8192, 0, "100.0"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CompressionRatioText(c.before, c.after), c.expected) << c.before << "->" << c.after;
}

using WriteProcessLog = ProcessLogFixture;

TEST_F(WriteProcessLog, EachCallAddsOneCommittedRowWithTheGlobals) {
  struct Case {
    std::int16_t step;
    std::string text;
    std::int32_t fileSize, records;
    std::string logged;
  } const cases[] = {
      {1, "Market:  CO data", 1234, 10, "Market:  CO data"},
      {-32768, std::string(60, 'a'), 0, 0, std::string(50, 'a')},
      {32767, "", 2147483647, 2147483647, ""},
      {32767, "same step twice", -1, -1, "same step twice"},
  };
  OpenLog();
  std::vector<std::int32_t> sizesBefore;
  for (const Case& c : cases) {
    g_.StepCounter = c.step;
    g_.ActionText = c.text;
    g_.CurrentFileSize = c.fileSize;
    g_.RecordsRead = c.records;
    // Measured right before the call, because writing the row can itself enlarge the file; both
    // the global and the stored row must hold this earlier size.
    sizesBefore.push_back(static_cast<std::int32_t>(std::filesystem::file_size(g_.RegistrationDbPath)));
    code().WriteProcessLog();
    EXPECT_FALSE(g_.DBEngine.InTransaction());
    EXPECT_EQ(g_.DatabaseSize, sizesBefore.back());
  }
  EXPECT_NE(g_.LogRecordset, nullptr);  // the caller closes
  CloseLog();

  const std::vector<LogRow> rows = LogRows();
  // Stops here on a wrong count, as the loop below indexes rows and cases with the same i.
  ASSERT_EQ(rows.size(), std::size(cases));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].actionCounter, cases[i].step);
    EXPECT_EQ(rows[i].actionText, cases[i].logged);
    EXPECT_FALSE(rows[i].currentDateTime.empty());
    EXPECT_LE(rows[i].currentDateTime.size(), 30u);
    EXPECT_EQ(rows[i].mdbSize, sizesBefore[i]);
    EXPECT_EQ(rows[i].inputFileSize, cases[i].fileSize);
    EXPECT_EQ(rows[i].recordsProcessed, cases[i].records);
  }
  // Yields before the measurement, after it, and after the row.
  EXPECT_EQ(std::count(ports_.calls.begin(), ports_.calls.end(), "DoEvents"),
            static_cast<long>(3 * std::size(cases)));
}

TEST_F(WriteProcessLog, FailedRowLeavesNoTransactionAndNoRow) {
  // Opens the handles by hand instead of with OpenLog, so that LogRecordset can be a table without
  // the log's fields and the write must throw.
  g_.TheWorkspace = &g_.DBEngine.Workspaces(0);
  g_.TheDatabase = g_.TheWorkspace->OpenDatabase(g_.RegistrationDbPath);
  g_.LogRecordset = g_.TheDatabase->OpenRecordset("RegHs", dao::dbOpenTable);  // no ActionCounter
  EXPECT_THROW(code().WriteProcessLog(), dao::EngineError);
  EXPECT_FALSE(g_.DBEngine.InTransaction());
  CloseLog();
  EXPECT_TRUE(LogRows().empty());
}

}  // namespace
}  // namespace pylorak
