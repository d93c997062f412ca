// Read-only opens and the rollback journal: a read-only open cannot restore the pages a sealed
// journal saved, so a file whose checkpoint was interrupted is refused with a message naming the
// journal rather than read half-written; once an open with write access has restored it, it reads
// as before. A journal that was never sealed means the file was not touched, and one sealed
// without records only names the committed length (new pages were written ahead beyond it):
// neither stops a read-only open.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/base/engine_error.h"
#include "engine/jet/database.h"
#include "engine/jet/journal.h"
#include "support/temp_dir.h"

namespace {

class ReadOnlyJournal : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = (dir_ / "journal.mdb").string();
    auto db = jet::Database::Create(path_);
    jet::Table& t = db->CreateTable("T", {{"S", jet::ColumnType::Text, 20, false}}, {});
    for (const char* s : {"alpha", "beta", "gamma"}) {
      std::vector<dao::Value> v{dao::Value(std::string(s))};
      db->AppendRow(t, v);
    }
    db->Close();
  }

  std::vector<std::string> Rows() {
    auto db = jet::Database::OpenReadOnly(path_);
    jet::Table& t = *db->FindTable("T");
    std::vector<jet::RowPointer> rows;
    db->ScanRows(t, rows);
    std::vector<std::string> out;
    std::vector<dao::Value> values;
    for (auto r : rows) {
      db->ReadRow(t, r, values);
      out.push_back(values[0].AsText());
    }
    return out;
  }

  // A checkpoint that died after sealing its journal: the last page's original is in the
  // journal, and the file holds a half-written version of it.
  void InterruptCheckpoint() {
    std::fstream f(path_, std::ios::in | std::ios::out | std::ios::binary);
    f.seekg(0, std::ios::end);
    const auto pages = static_cast<jet::PageNumber>(f.tellg() / static_cast<std::streamoff>(jet::kPageSize));
    std::vector<std::uint8_t> page(jet::kPageSize);
    const jet::PageNumber last = pages - 1;
    f.seekg(static_cast<std::streamoff>(last) * jet::kPageSize);
    f.read(reinterpret_cast<char*>(page.data()), jet::kPageSize);
    {
      jet::RollbackJournal journal(path_, pages);
      journal.SaveOriginal(last, page);
      journal.Seal();
    }  // never finished: the journal stays
    std::vector<char> torn(jet::kPageSize, '\x5A');
    f.seekp(static_cast<std::streamoff>(last) * jet::kPageSize);
    f.write(torn.data(), static_cast<std::streamsize>(torn.size()));
  }

  pylorak::TempDir dir_{"pylorak-ro-journal"};
  std::string path_;
};

TEST_F(ReadOnlyJournal, SealedJournalIsRefusedNamingItUntilAWriterRestoresTheFile) {
  const std::vector<std::string> before = Rows();
  ASSERT_EQ(before.size(), 3u);
  InterruptCheckpoint();
  const std::string journal = jet::RollbackJournal::JournalPath(path_);
  try {
    jet::Database::OpenReadOnly(path_);
    ADD_FAILURE() << "a file with a sealed journal was opened read-only";
  } catch (const dao::EngineError& e) {
    EXPECT_EQ(e.Number(), 3051);
    EXPECT_NE(e.Description().find(journal), std::string::npos) << e.Description();
    EXPECT_EQ(e.file, path_);
  }
  jet::Database::Open(path_)->Close();  // restores the saved page and removes the journal
  EXPECT_FALSE(std::ifstream(journal).good());
  EXPECT_EQ(Rows(), before);
}

TEST_F(ReadOnlyJournal, UnsealedJournalDoesNotStopAReadOnlyOpen) {
  const std::vector<std::string> before = Rows();
  std::vector<char> header(512, '\0');
  std::copy_n("PYLJRNL1", 8, header.begin());
  std::ofstream(jet::RollbackJournal::JournalPath(path_), std::ios::binary)
      .write(header.data(), static_cast<std::streamsize>(header.size()));
  EXPECT_EQ(Rows(), before);
}

TEST_F(ReadOnlyJournal, JournalNamingOnlyTheCommittedLengthDoesNotStopAReadOnlyOpen) {
  const std::vector<std::string> before = Rows();
  const auto committed = std::filesystem::file_size(path_);
  {
    jet::RollbackJournal journal(path_, static_cast<jet::PageNumber>(committed / jet::kPageSize));
    journal.Seal();
  }  // a writer killed while pages lie beyond it
  std::ofstream(path_, std::ios::binary | std::ios::app) << std::string(3 * jet::kPageSize, 'w');
  EXPECT_EQ(Rows(), before);
  jet::Database::Open(path_)->Close();  // cuts the file back and removes the journal
  EXPECT_EQ(std::filesystem::file_size(path_), committed);
  EXPECT_FALSE(std::filesystem::exists(jet::RollbackJournal::JournalPath(path_)));
  EXPECT_EQ(Rows(), before);
}

}  // namespace
