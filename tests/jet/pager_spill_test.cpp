// Long writes with a small cache: new pages go to the file early (before their checkpoint), and
// the file still holds exactly the rows of the last checkpoint when the writer stops at any moment
// in between; after Close everything is there.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/jet/database.h"
#include "engine/jet/index_tree.h"
#include "support/outside_readers.h"
#include "support/prerequisites.h"
#include "support/temp_dir.h"

namespace {

std::string Memo(int row) {
  return std::string(static_cast<std::size_t>(3000 + row % 2000), static_cast<char>('a' + row % 26));
}

void Verify(const std::string& path, int rows) {
  auto db = jet::Database::OpenReadOnly(path);
  jet::Table* t = db->FindTable("T");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->def.rowCount, static_cast<std::uint32_t>(rows));
  std::vector<jet::RowPointer> pointers;
  db->ScanRows(*t, pointers);
  ASSERT_EQ(pointers.size(), static_cast<std::size_t>(rows));
  std::vector<dao::Value> values;
  for (int i = 0; i < rows; ++i) {
    db->ReadRow(*t, pointers[static_cast<std::size_t>(i)], values);
    ASSERT_EQ(values[1], dao::Value(std::int32_t{i}));
    if (i % 100 == 0) {
      ASSERT_EQ(values[2], dao::Value(Memo(i))) << i;
    }
  }
  auto file = jet::OpenDiskPageFile(path, jet::OpenMode::ReadOnly);
  EXPECT_EQ(jet::ReadIndexTree(*file, t->def.realIndexes[0].rootPage).size(), static_cast<std::size_t>(rows));
  if (pylorak::Have(pylorak::MissingOutsideReaders(), "the outside readers' row count")) {
    EXPECT_EQ(pylorak::outside::MdbExport(path, "T").rows.size(), static_cast<std::size_t>(rows));
    EXPECT_EQ(pylorak::outside::ReaderDump(path).Get("T").rows.size(), static_cast<std::size_t>(rows));
  }
}

TEST(PagerSpill, EarlyPagesNeverShowBeforeTheirCheckpoint) {
  pylorak::TempDir dir("jetcore-spill");
  std::string path = (dir / "s.mdb").string(), image = (dir / "image.mdb").string();
  // Up to about 280 new pages may still be cached when the image is taken (a spill in flight,
  // twice the dirty bound, the pages kept back), so the image is taken some 500 pages on.
  constexpr int kCheckpointed = 5000, kImageAt = 20000, kTotal = 30000;
  {
    auto db = jet::Database::Create(path);
    db->SetCacheLimits(32, 64);
    db->checkpointInterval = std::chrono::hours(1);
    jet::Table& t = db->CreateTable("T",
                                    {{"A", jet::ColumnType::Text, 20, true},
                                     {"N", jet::ColumnType::Long, 0, false},
                                     {"M", jet::ColumnType::Memo, 0, true}},
                                    {{"idxA", {"A"}}});
    std::vector<dao::Value> row(3);
    std::uintmax_t sizeAtCheckpoint = 0;
    for (int i = 0; i < kTotal; ++i) {
      row[0] = dao::Value("key " + std::to_string(i % 977));
      row[1] = dao::Value(std::int32_t{i});
      row[2] = i % 100 == 0 ? dao::Value(Memo(i)) : dao::Value();
      db->AppendRow(t, row);
      if (i + 1 == kCheckpointed) {
        db->Checkpoint();
        sizeAtCheckpoint = std::filesystem::file_size(path);
      }
      if (i + 1 == kImageAt) {  // the writer "dies" here: the file and its journal as they are
        std::filesystem::copy_file(path, image);
        ASSERT_TRUE(std::filesystem::exists(path + "-journal")) << "no committed length recorded";
        std::filesystem::copy_file(path + "-journal", image + "-journal");
      }
    }
    // The image holds pages written ahead of any checkpoint.
    EXPECT_GT(std::filesystem::file_size(image), sizeAtCheckpoint + 100 * 4096);
    db->Close();
    EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
    // The next open cuts the image back to what the checkpoint committed.
    jet::Database::Open(image);
    EXPECT_EQ(std::filesystem::file_size(image), sizeAtCheckpoint);
    EXPECT_FALSE(std::filesystem::exists(image + "-journal"));
  }
  Verify(path, kTotal);
  Verify(image, kCheckpointed);
  EXPECT_EQ(jet::CheckFileStructure(path), std::vector<std::string>{});
  EXPECT_EQ(jet::CheckFileStructure(image), std::vector<std::string>{});
}

}  // namespace
