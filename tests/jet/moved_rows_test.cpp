// Moved rows: a row that grew too big for its page lives elsewhere, and its original slot holds a
// forwarding pointer (slot flag 0x4000) to its new place (flagged deleted, so scans skip it).
// Index entries point at the original slot, so that slot is the row's address: a scan lists it
// there and reading it gives the data of the new place. Forwarding that loops or leaves the file
// is reported as damage, never followed without end.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/base/engine_error.h"
#include "engine/jet/byte_order.h"
#include "engine/jet/data_page.h"
#include "engine/jet/database.h"
#include "support/prerequisites.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Table1 of the Access-made overflow fixture: rows 2 and 4 of page 27 were moved to row 0 of
// pages 28 and 31.
TEST(MovedRows, AccessMadeFileListsTheOriginalSlotsWithTheMovedData) {
  const fs::path file = fs::path(PYLORAK_FIXTURES_DIR) / "V2000_overflowTestV2000.mdb";
  PYLORAK_NEED(pylorak::MissingFixture(file));
  auto db = jet::Database::OpenReadOnly(file.string());
  jet::Table* t = db->FindTable("Table1");
  ASSERT_NE(t, nullptr);
  std::vector<jet::RowPointer> rows;
  db->ScanRows(*t, rows);
  std::vector<jet::RowPointer> expected;
  for (unsigned r = 0; r < 7; ++r) expected.push_back(jet::MakeRowPointer(27, r));
  EXPECT_EQ(rows, expected);
  struct Case {
    unsigned slot;
    std::size_t column;
    const char* text;
  };
  for (const Case& c : {Case{2, 1, "row3col3"}, Case{2, 7, "row3col9"}, Case{4, 1, "row5col2"}}) {
    SCOPED_TRACE(c.slot);
    std::vector<dao::Value> values;
    db->ReadRow(*t, jet::MakeRowPointer(27, c.slot), values);
    ASSERT_GT(values.size(), c.column);
    ASSERT_TRUE(values[c.column].IsText());
    EXPECT_EQ(values[c.column].AsText(), c.text);
  }
}

// A database of our own whose page is then edited as Access would leave it after moving a row.
class ForwardedRow : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = (dir_ / "moved.mdb").string();
    fs::remove(path_);
    auto db = jet::Database::Create(path_);
    jet::Table& t = db->CreateTable(
        "T", {{"N", jet::ColumnType::Long, 0, false}, {"S", jet::ColumnType::Text, 40, false}}, {});
    // Row 2 holds the same values as row 1: it becomes row 1's new place.
    for (auto [n, s] : {std::pair{1, "one"}, {2, "two, moved"}, {2, "two, moved"}, {3, "three"}}) {
      std::vector<dao::Value> v{dao::Value(std::int32_t{n}), dao::Value(std::string(s))};
      db->AppendRow(t, v);
    }
    db->Close();
    auto reader = jet::Database::OpenReadOnly(path_);
    std::vector<jet::RowPointer> rows;
    reader->ScanRows(*reader->FindTable("T"), rows);
    ASSERT_EQ(rows.size(), 4u);
    page_ = jet::PointerPage(rows[0]);
    tdef_ = reader->FindTable("T")->tdefPage;
  }

  // Slot 1 forwards to target; slot 2 is flagged as a moved row's new place.
  void Forward(jet::RowPointer target) {
    std::fstream f(path_, std::ios::in | std::ios::out | std::ios::binary);
    std::vector<std::uint8_t> page(jet::kPageSize);
    f.seekg(static_cast<std::streamoff>(page_) * jet::kPageSize);
    f.read(reinterpret_cast<char*>(page.data()), jet::kPageSize);
    std::uint8_t* slots = page.data() + jet::kDataHeaderSize;
    const std::uint32_t slot1 = jet::Get16(slots + 2) & jet::kRowOffsetMask;
    jet::Put16(slots + 2, slot1 | jet::kRowOverflow);
    jet::Put16(slots + 4, (jet::Get16(slots + 4) & jet::kRowOffsetMask) | jet::kRowDeleted);
    jet::Put32(page.data() + slot1, target);
    f.seekp(static_cast<std::streamoff>(page_) * jet::kPageSize);
    f.write(reinterpret_cast<const char*>(page.data()), jet::kPageSize);
    // The definition counts the rows left: the new place is not a row of its own.
    std::uint8_t count[4];
    jet::Put32(count, 3);
    f.seekp(static_cast<std::streamoff>(tdef_) * jet::kPageSize + 16);
    f.write(reinterpret_cast<const char*>(count), 4);
  }

  pylorak::TempDir dir_{"pylorak-moved-rows"};
  std::string path_;
  jet::PageNumber page_ = 0;
  jet::PageNumber tdef_ = 0;
};

TEST_F(ForwardedRow, ScanGivesTheOriginalSlotAndReadingFollowsThePointer) {
  Forward(jet::MakeRowPointer(page_, 2));
  auto db = jet::Database::OpenReadOnly(path_);
  jet::Table& t = *db->FindTable("T");
  std::vector<jet::RowPointer> rows;
  db->ScanRows(t, rows);
  const std::vector<jet::RowPointer> expected{jet::MakeRowPointer(page_, 0), jet::MakeRowPointer(page_, 1),
                                              jet::MakeRowPointer(page_, 3)};
  ASSERT_EQ(rows, expected);
  std::vector<dao::Value> values;
  db->ReadRow(t, rows[1], values);
  EXPECT_EQ(values[0], dao::Value(std::int32_t{2}));
  EXPECT_EQ(values[1], dao::Value(std::string("two, moved")));
  db->ReadRow(t, rows[2], values);
  EXPECT_EQ(values[1], dao::Value(std::string("three")));
}

TEST_F(ForwardedRow, ForwardingThatLoopsOrLeavesTheFileIsReportedAsDamage) {
  for (jet::RowPointer target :
       {jet::MakeRowPointer(page_, 1), jet::MakeRowPointer(0x7FFFFF, 0), jet::MakeRowPointer(page_, 200)}) {
    SCOPED_TRACE(target);
    SetUp();
    Forward(target);
    auto db = jet::Database::OpenReadOnly(path_);
    jet::Table& t = *db->FindTable("T");
    std::vector<jet::RowPointer> rows;
    db->ScanRows(t, rows);
    ASSERT_EQ(rows.size(), 3u);
    std::vector<dao::Value> values;
    try {
      db->ReadRow(t, rows[1], values);
      ADD_FAILURE() << "a damaged forwarding pointer was read";
    } catch (const dao::EngineError& e) {
      EXPECT_EQ(e.Number(), dao::kErrCorrupt);
    }
  }
}

}  // namespace
