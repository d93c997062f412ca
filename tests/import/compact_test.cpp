// Compaction of the registration database: the copy replaces the original only when complete,
// every row survives, the compaction logs itself, and no temporary copy is left either way.
#include <filesystem>

#include "common/formats.h"
#include "common/run_error.h"
#include "import/process_log.h"
#include "process_log_fixture.h"

namespace pylorak {
namespace {

namespace fs = std::filesystem;

// Both tests start from a registration database that holds three log rows and is closed again, so
// the compaction is the first thing to touch it afterwards.
class Compaction : public ProcessLogFixture {
 protected:
  void SetUp() override {
    ProcessLogFixture::SetUp();
    g_.TempDbPath = g_.DataFolder + "tmpQel.mdb";
    g_.RunTitle = "Market:  ";
    g_.CompactMessage = "Compacting QEL database !";
    // Comes back as the action counter of the row the compaction logs.
    g_.StepCounter = 6;
    OpenLog();
    // Text, size and count differ from row to row (sizes 100, 101, 102), so a lost or reordered
    // row shows up after the copy.
    for (std::int32_t i = 0; i < 3; ++i) {
      g_.ActionText = "row " + std::to_string(i);
      g_.CurrentFileSize = 100 + i;
      g_.RecordsRead = i;
      code().WriteProcessLog();
    }
    CloseLog();
  }

  // Undoes the thousands separators: "1,234,567" gives 1234567. Text without a digit makes
  // std::stoll throw, which fails the test.
  static std::int64_t Number(const std::string& digits) {
    std::string plain;
    for (char ch : digits)
      if (ch != ',') plain += ch;
    return std::stoll(plain);
  }
};

TEST_F(Compaction, ReplacesTheDatabaseKeepingEveryRowAndLogsItself) {
  const auto sizeBefore = static_cast<std::int64_t>(fs::file_size(g_.RegistrationDbPath));
  // A stale file already sits at TempDbPath; the compaction has to succeed despite it.
  dir_.Write("tmpQel.mdb", "left by an earlier run");
  // Nonzero on purpose: the zeros expected below, here and in the logged row, then prove a reset.
  g_.CurrentFileSize = 55;
  g_.RecordsRead = 66;

  code().CompactRegistrationDb();

  EXPECT_FALSE(fs::exists(g_.TempDbPath));
  EXPECT_NE(g_.TheWorkspace, nullptr);
  EXPECT_EQ(g_.TheDatabase, nullptr);
  EXPECT_EQ(g_.LogRecordset, nullptr);
  EXPECT_EQ(g_.ActionText, "Market:  Compressing database !");
  EXPECT_EQ(g_.CurrentFileSize, 0);
  EXPECT_EQ(g_.RecordsRead, 0);

  // The status texts before and after, with the sizes in "###,###,##0".
  const std::string after = ports_.Caption("frmStatus", "lblStatus");
  const auto& calls = ports_.calls;
  // The later status text replaces this one in the caption, so it is looked up in the recorded
  // calls; rfind with position 0 tests for a prefix.
  const auto first = std::find_if(calls.begin(), calls.end(), [](const std::string& s) {
    return s.rfind("Caption frmStatus.lblStatus=Compacting QEL database !", 0) == 0;
  });
  ASSERT_NE(first, calls.end());
  EXPECT_EQ(*first,
            "Caption frmStatus.lblStatus=Compacting QEL database !\r\n"
            "Current database size (bytes):   " +
                FormatCount(sizeBefore) + "\r\nPlease wait . . . . ");
  const std::string head =
      "Uncompressed file size: " + FormatCount(sizeBefore) + "\r\nCompressed file size: ";
  const std::string middle = "  |  Compression ratio: ";
  ASSERT_EQ(after.rfind(head, 0), 0u) << after;
  // The compressed size is not known beforehand, so it is cut out of the text between head and
  // middle.
  const std::size_t cut = after.find(middle);
  ASSERT_NE(cut, std::string::npos) << after;
  const std::int64_t sizeAfter = Number(after.substr(head.size(), cut - head.size()));
  // Number ignores where the commas stand, so "9,8304" would also parse as 98304; formatting the
  // value again catches that.
  EXPECT_EQ(FormatCount(sizeAfter), after.substr(head.size(), cut - head.size()));
  EXPECT_EQ(after.substr(cut + middle.size()), CompressionRatioText(static_cast<std::int32_t>(sizeBefore),
                                                                    static_cast<std::int32_t>(sizeAfter)));

  const std::vector<LogRow> rows = LogRows();
  // Fatal, because rows[3] is read below: three seeded rows, then the compaction's own.
  ASSERT_EQ(rows.size(), 4u);
  for (std::int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(rows[static_cast<std::size_t>(i)].actionText, "row " + std::to_string(i));
    EXPECT_EQ(rows[static_cast<std::size_t>(i)].inputFileSize, 100 + i);
  }
  EXPECT_EQ(rows[3].actionCounter, 6);
  EXPECT_EQ(rows[3].actionText, "Market:  Compressing database !");
  EXPECT_EQ(rows[3].mdbSize, sizeAfter);
  EXPECT_EQ(rows[3].inputFileSize, 0);
  EXPECT_EQ(rows[3].recordsProcessed, 0);
}

TEST_F(Compaction, FailureLeavesTheOriginalAndNoCopy) {
  // The whole content is kept, so even a change that leaves the size alone is noticed.
  const std::string original = TempDir::Read(g_.RegistrationDbPath);
  // A database still open elsewhere cannot be compacted.
  auto holder = g_.DBEngine.Workspaces(0).OpenDatabase(g_.RegistrationDbPath);
  try {
    code().CompactRegistrationDb();
    // Not fatal, so the holder is still closed and the remaining checks run.
    ADD_FAILURE() << "no failure reported";
  } catch (const RunError& e) {
    EXPECT_EQ(e.File(), g_.RegistrationDbPath);
  }
  holder->Close();
  EXPECT_FALSE(fs::exists(g_.TempDbPath));
  EXPECT_EQ(TempDir::Read(g_.RegistrationDbPath), original);
  EXPECT_EQ(g_.TheDatabase, nullptr);
  // A failed compaction adds no log row of its own.
  EXPECT_EQ(LogRows().size(), 3u);
}

}  // namespace
}  // namespace pylorak
