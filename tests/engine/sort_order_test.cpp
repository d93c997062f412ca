// Indexes on text in a sort order other than General: this engine computes General keys only, so
// the stored tree of such an index is never searched with them. Lookups work from entries made
// from the rows, and new rows are refused with a message naming the table and the column (their
// keys could not be written in the file's own order), leaving the file as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/base/engine_error.h"
#include "engine/dao.h"
#include "engine/jet/byte_order.h"
#include "engine/jet/database.h"
#include "support/temp_dir.h"

namespace {

constexpr std::size_t kFirstColumnBlock = 0x3F + 12;  // after the header and one index count block
constexpr std::size_t kSortOrderAt = 11, kSortVersionAt = 14;

class OtherSortOrder : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = (dir_ / "sorted.mdb").string();
    std::filesystem::remove(path_);
    auto db = jet::Database::Create(path_);
    jet::Table& t = db->CreateTable(
        "T", {{"S", jet::ColumnType::Text, 20, false}, {"N", jet::ColumnType::Long, 0, false}},
        {{"idxS", {"S"}, false, false, false}});
    tdef_ = t.tdefPage;
    int n = 0;
    for (const char* s : {"delta", "alpha", "charlie", "bravo"}) {
      std::vector<dao::Value> v{dao::Value(std::string(s)), dao::Value(std::int32_t{++n})};
      db->AppendRow(t, v);
    }
    db->Close();
  }

  // Gives column S the sort order (and version) in its column block.
  void SetSortOrder(std::uint16_t order, std::uint8_t version) {
    std::fstream f(path_, std::ios::in | std::ios::out | std::ios::binary);
    std::vector<std::uint8_t> page(jet::kPageSize);
    f.seekg(static_cast<std::streamoff>(tdef_) * jet::kPageSize);
    f.read(reinterpret_cast<char*>(page.data()), jet::kPageSize);
    ASSERT_EQ(page[kFirstColumnBlock], static_cast<std::uint8_t>(jet::ColumnType::Text));
    jet::Put16(page.data() + kFirstColumnBlock + kSortOrderAt, order);
    page[kFirstColumnBlock + kSortVersionAt] = version;
    f.seekp(static_cast<std::streamoff>(tdef_) * jet::kPageSize);
    f.write(reinterpret_cast<const char*>(page.data()), jet::kPageSize);
  }

  pylorak::TempDir dir_{"pylorak-sort-order"};
  std::string path_;
  jet::PageNumber tdef_ = 0;
};

TEST_F(OtherSortOrder, LookupsWorkAndNewRowsAreRefusedLeavingTheFileAsItWas) {
  struct Case {
    std::uint16_t order;
    std::uint8_t version;
    bool general;
  };
  for (const Case& c : {Case{0x0409, 0, true}, Case{0, 0, true}, Case{0x0407, 0, false},
                        Case{0x0409, 1, false}, Case{0x0804, 0, false}}) {
    SCOPED_TRACE(testing::Message() << std::hex << c.order << " v" << int{c.version});
    SetUp();
    SetSortOrder(c.order, c.version);
    dao::DBEngine engine;
    auto db = engine.Workspaces(0).OpenDatabase(path_);
    auto rs = db->OpenRecordset("T");
    rs->SetIndex("idxS");
    rs->Seek("=", dao::Value("charlie"));
    ASSERT_FALSE(rs->NoMatch());
    EXPECT_EQ(rs->Fields("N").Value(), dao::Value(std::int32_t{3}));
    rs->MoveFirst();
    EXPECT_EQ(rs->Fields("S").Value(), dao::Value("alpha"));  // index order
    rs->AddNew();
    rs->Fields("S") = dao::Value("echo");
    if (c.general) {
      EXPECT_NO_THROW(rs->Update());
    } else {
      try {
        rs->Update();
        ADD_FAILURE() << "a row was added to an index in another sort order";
      } catch (const dao::EngineError& e) {
        EXPECT_EQ(e.Number(), 3027);
        EXPECT_EQ(e.table, "T");
        EXPECT_NE(e.Description().find("'S'"), std::string::npos) << e.Description();
      }
    }
    rs->Close();
    db->Close();
    auto check = jet::Database::OpenReadOnly(path_);
    EXPECT_EQ(check->FindTable("T")->def.rowCount, c.general ? 5u : 4u);
  }
}

}  // namespace
