// Line repair: records broken across lines are joined with " {/n} " into "datafile.tmp",
// behind one empty first line, with the counters and status texts of the repair.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/code.h"
#include "common/global.h"
#include "common/run_error.h"
#include "import/repaired_file.h"
#include "support/recording_ports.h"
#include "support/temp_dir.h"

namespace pylorak {
namespace {

struct Repair {
  TempDir dir;
  Global g;
  RecordingPorts ports;
  Code code{g, ports, ports, ports};

  // Repairs bytes as the CO file and returns the repaired file.
  std::string Run(const std::string& bytes, const std::string& recordType = "CO") {
    g.DataFolder = dir.Path().string() + "/";
    g.InputFilePath = dir.Write("co.dat", bytes).string();
    g.CurrentFileSize = static_cast<std::int32_t>(bytes.size());
    g.RecordTypeCode = recordType;
    code.FixNewLineChar();
    return TempDir::Read(dir / "datafile.tmp");
  }
};

TEST(FixNewLineChar, JoinsBrokenRecords) {
  const struct {
    const char* name;
    std::string input;
    std::string output;
    std::int32_t records;  // record starts plus the final write
    std::int32_t bytes;
  } cases[] = {
      {"the example", "CO|1|2|remark begins\r\ncontinued here\r\nCO|3|4|x\r\n",
       "\r\nCO|1|2|remark begins {/n} continued here\r\nCO|3|4|x\r\n", 3, 20 + 8 + 8},
      {"two markers, blank line leaves no trace", "CO|a\r\nb\r\n   \r\n\r\nc\r\nCO|d",
       "\r\nCO|a {/n} b {/n} c\r\nCO|d\r\n", 3, 4 + 4 + 4},
      {"continuation trimmed", "CO|a\r\n  word  \r\n", "\r\nCO|a {/n} word\r\n", 2, 4 + 8},
      {"a start preceded by spaces is joined", "CO|a\r\n  CO|b\r\n", "\r\nCO|a {/n} CO|b\r\n", 2, 4 + 6},
      {"lower-case code is no start", "CO|a\r\nco|b\r\n", "\r\nCO|a {/n} co|b\r\n", 2, 4 + 4},
      {"code without separator is no start", "CO|a\r\nCOb\r\n", "\r\nCO|a {/n} COb\r\n", 2, 4 + 3},
      {"lines before the first start", "x\r\ny\r\nCO|a\r\n", "{/n} x {/n} y\r\nCO|a\r\n", 2, 4 + 4},
      {"no record start at all", "x\r\ny\r\n", " {/n} x {/n} y\r\n", 1, 1},
      {"ends with blank lines", "CO|a\r\n\r\n   ", "\r\nCO|a\r\n", 2, 4 + 3},
      {"clean file copied behind an empty line", "CO|a  \r\nCO|b\r\nCO|c", "\r\nCO|a\r\nCO|b\r\nCO|c\r\n", 4,
       4 + 4 + 4 + 4},
      {"lone LF stays, CR alone ends", "CO|a\nb\rCO|c\r\n", "\r\nCO|a\nb\r\nCO|c\r\n", 3, 6 + 4 + 4},
      {"empty file", "", "\r\n", 1, 0},
  };
  for (const auto& c : cases) {
    Repair repair;
    EXPECT_EQ(repair.Run(c.input), c.output) << c.name;
    EXPECT_EQ(repair.g.RecordsRead, c.records) << c.name;
    EXPECT_EQ(repair.g.BytesRead, c.bytes) << c.name;
  }
}

TEST(FixNewLineChar, ShowsItsTextsAndUpdatesEveryHundredRecords) {
  Repair repair;
  std::string input;
  for (int i = 0; i < 250; ++i) input += "CO|" + std::to_string(1000 + i) + "\r\n";
  repair.Run(input);
  const auto& calls = repair.ports.calls;
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front(),
            "Caption frmStatus.lblStatus=Removing erriant NewLine characters from the CO data !");
  int countUpdates = 0;
  for (const auto& call : calls) {
    if (call.rfind("Caption frmStatus.lblRecordCount=", 0) == 0) ++countUpdates;
  }
  EXPECT_EQ(countUpdates, 1 + 2 + 1);  // start, 100, 200, end
  EXPECT_EQ(repair.ports.Caption("frmStatus", "lblRecordCount"), "251");
  EXPECT_EQ(repair.ports.Caption("frmStatus", "lblFileSize"), "2,250");
  // 250 starts of 7 characters, and the last line once more at the end
  EXPECT_EQ(repair.ports.Caption("frmStatus", "lblAmtProcessed"), "1,757");
}

TEST(FixNewLineChar, MapsRepairedLinesBackToTheirSourceLines) {
  Repair repair;
  repair.Run("CO|a\r\nmore\r\n\r\nCO|b\r\nCO|c\r\nx\r\nCO|d\r\n");
  // Repaired lines: 1 empty, 2 CO|a (source 1), 3 CO|b (4), 4 CO|c (5), 5 CO|d (7).
  EXPECT_EQ(SourceLineOf(repair.g, 2), 1);
  EXPECT_EQ(SourceLineOf(repair.g, 3), 4);
  EXPECT_EQ(SourceLineOf(repair.g, 4), 5);
  EXPECT_EQ(SourceLineOf(repair.g, 5), 7);
}

TEST(FixNewLineChar, AnUnwritableTemporaryFileIsAReportedFailure) {
  Repair repair;
  repair.g.DataFolder = (repair.dir / "missing-folder").string() + "/";
  repair.g.InputFilePath = repair.dir.Write("co.dat", "CO|a\r\n").string();
  repair.g.RecordTypeCode = "CO";
  try {
    repair.code.FixNewLineChar();
    FAIL() << "no failure";
  } catch (const RunError& error) {
    EXPECT_EQ(error.Heading(), "Error in FixNewLineChar");
    EXPECT_NE(std::string(error.what()).find("datafile.tmp"), std::string::npos);
  }
}

// Continuation lines join into one record: a record that would grow past the longest line a
// step can read is refused at the line that makes it too long, and no repaired file is left.
TEST(FixNewLineChar, ARecordJoinedPastTheLineLimitIsRefusedNamingItsLine) {
  const std::string megabyte(std::size_t{1} << 20, 'x');
  const struct {
    int continuations;       // lines of a megabyte after "CO|a"
    std::int64_t refusedAt;  // 0: repaired
  } cases[] = {{15, 0}, {16, 17}, {40, 17}};
  for (const auto& c : cases) {
    Repair repair;
    std::string bytes = "CO|a\r\n";
    for (int i = 0; i < c.continuations; ++i) bytes += megabyte + "\r\n";
    bytes += "CO|b\r\n";
    try {
      const std::string repaired = repair.Run(bytes);
      EXPECT_EQ(c.refusedAt, 0) << c.continuations;
      EXPECT_EQ(repaired.size(), 2 + 4 + c.continuations * (megabyte.size() + 6) + 2 + 6);
    } catch (const RunError& error) {
      EXPECT_EQ(error.Line(), c.refusedAt) << error.what();
      EXPECT_EQ(error.File(), repair.g.InputFilePath);
      EXPECT_EQ(error.Heading(), "Error in FixNewLineChar");
      EXPECT_EQ(error.Number(), kErrOutOfStringSpace);
      EXPECT_FALSE(std::filesystem::exists(repair.dir / "datafile.tmp"));
    }
  }
}

}  // namespace
}  // namespace pylorak

namespace pylorak {
namespace {

// The repaired file is written on a second thread: a write that fails, in the middle of a
// large file or in the last block, is still the repair's reported failure.
TEST(FixNewLineChar, AFailedWriteIsReportedWhereverItHappens) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const struct {
    const char* name;
    std::size_t records;
  } cases[] = {{"a few records", 3}, {"several blocks of records", 80000}};
  for (const auto& c : cases) {
    Repair repair;
    std::string bytes;
    for (std::size_t i = 0; i < c.records; ++i) bytes += "CO|" + std::to_string(i) + "|some text\r\n";
    std::filesystem::create_symlink("/dev/full", repair.dir / "datafile.tmp");
    try {
      repair.Run(bytes);
      ADD_FAILURE() << c.name << ": no failure";
    } catch (const RunError& error) {
      EXPECT_EQ(error.Heading(), "Error in FixNewLineChar") << c.name;
      EXPECT_EQ(error.Number(), kErrDiskFull) << c.name;
    }
  }
}

}  // namespace
}  // namespace pylorak
