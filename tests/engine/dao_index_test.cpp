// Indexes: a table of 300,000 rows with four text indexes, Seek on every indexed value (first
// match in index order, equal keys in row order, MoveNext going on in index order), the stored
// B-trees holding exactly one entry per row with the key of that row, and outside readers seeing
// every row.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "engine/dao.h"
#include "engine/jet/database.h"
#include "engine/jet/index_key.h"
#include "engine/jet/index_tree.h"
#include "engine/jet/page_file.h"
#include "support/outside_readers.h"
#include "support/prerequisites.h"
#include "support/temp_dir.h"

namespace {

using dao::Value;

// Must share no factor with 7919 (300000 is 2^5 * 3 * 5^5), or the values of column A would
// repeat.
constexpr int kRows = 300000;

// Four columns with different key spreads: unique, 1,000 values, 7 values differing only in
// letter case and accents' neighbours, and a column with Nulls and empty texts.
std::string ColumnValue(int column, int row) {
  switch (column) {
    // Multiplying by 7919 modulo kRows permutes the row numbers, so the keys are unique but arrive
    // out of order: row 1 gives U7919, row 38 gives U922. The product is taken as long long
    // because the last row's, 2,375,692,081, does not fit in 32 signed bits.
    case 0: return "U" + std::to_string(static_cast<long long>(row) * 7919 % kRows);
    case 1: return "group " + std::to_string(row % 1000);
    case 2: {
      static const char* kWords[] = {"alpha", "Alpha", "ALPHA", "beta", "b\xC3\xA9ta", "Gamma", "zeta"};
      return kWords[row % 7];
    }
    // Callers ask IsNullAt first, since a Null row gets a text here too: row 0 would be empty but
    // is stored as Null, so the first empty text is in row 5.
    default: return row % 5 == 0 ? "" : "v" + std::to_string(row % 3);
  }
}
bool IsNullAt(int column, int row) { return column == 3 && row % 11 == 0; }

// The position of a name is the column number that ColumnValue and IsNullAt take. The fields are
// appended in this order, ahead of N, because the stored tree test passes the column number from
// the table definition straight to those functions.
const char* kFields[] = {"A", "B", "C", "D"};

// Builds the large table once for the whole suite. The tests share the file through the static
// path and add no rows, so they can run in any order.
class BigTable : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new pylorak::TempDir("jetcore-big");
    path_ = (*dir_ / "big.mdb").string();
    dao::DBEngine engine;
    auto db = engine.Workspaces(0).CreateDatabase(path_, dao::dbLangGeneral);
    dao::TableDef& td = db->CreateTableDef("Big");
    for (const char* name : kFields) {
      dao::Field& f = td.CreateField(name, dao::dbText, 20);
      f.AllowZeroLength = true;
      td.Fields.Append(f);
    }
    dao::Field& n = td.CreateField("N", dao::dbLong);
    td.Fields.Append(n);
    for (const char* name : kFields) {
      dao::Index& ix = td.CreateIndex(std::string("idx") + name);
      ix.Fields = name;
      td.Indexes.Append(ix);
    }
    db->TableDefs.Append(td);
    auto rs = db->OpenRecordset("Big");
    dao::Field* fields[4];
    // The field references are looked up once and reused for every row, which spares five lookups
    // by name per row.
    for (int c = 0; c < 4; ++c) fields[c] = &rs->Fields(kFields[c]);
    dao::Field& number = rs->Fields("N");
    for (int row = 0; row < kRows; ++row) {
      engine.BeginTrans();
      rs->AddNew();
      // A Null is made by leaving the field unassigned in the new record.
      for (int c = 0; c < 4; ++c)
        if (!IsNullAt(c, row)) *fields[c] = ColumnValue(c, row);
      // N records the insertion order, so a test can tell which of several rows with equal keys it
      // has landed on.
      number = std::int32_t{row};
      rs->Update();
      engine.CommitTrans();
    }
    rs->Close();
    db->Close();
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static pylorak::TempDir* dir_;
  static std::string path_;
};

pylorak::TempDir* BigTable::dir_ = nullptr;
std::string BigTable::path_;

TEST_F(BigTable, SeekFindsEveryValueFirstInRowOrderAndMoveNextFollowsTheIndex) {
  dao::DBEngine engine;
  auto db = engine.Workspaces(0).OpenDatabase(path_);
  auto rs = db->OpenRecordset("Big");
  ASSERT_EQ(rs->RecordCount(), kRows);
  for (int c = 0; c < 4; ++c) {
    // Rows of each key (the index's equality ignores letter case).
    std::map<std::string, std::vector<int>> rows;
    // Rows are added in ascending order, so the front of each list is the row Seek must reach
    // first. Grouping by index key rather than by text puts alpha, Alpha and ALPHA in one list:
    // rows 0, 1, 2, 7, 8, 9 and so on.
    for (int row = 0; row < kRows; ++row)
      if (!IsNullAt(c, row))
        rows[jet::IndexKey(jet::ColumnType::Text, Value(ColumnValue(c, row)))].push_back(row);
    // The indexes were created with a lower-case idx prefix, so this also requires that index
    // names match whatever their case.
    rs->SetIndex(std::string("IDX") + kFields[c]);
    std::size_t checked = 0;
    for (const auto& [key, expected] : rows) {
      std::string value = ColumnValue(c, expected.front());
      rs->Seek("=", value);
      ASSERT_FALSE(rs->NoMatch()) << kFields[c] << " " << value;
      ASSERT_EQ(rs->Fields("N").Value().AsLong(), expected.front()) << kFields[c] << " " << value;
      // The few keys with many rows: walk them all in index order.
      if (expected.size() > 1 && checked++ < 20) {
        // Starts at 1 because Seek has already checked the first row. A key of column B has 300
        // rows and is walked to its end; the cap of 2000 cuts short the far longer lists of C and
        // D.
        for (std::size_t k = 1; k < std::min<std::size_t>(expected.size(), 2000); ++k) {
          rs->MoveNext();
          ASSERT_FALSE(rs->Eof());
          ASSERT_EQ(rs->Fields("N").Value().AsLong(), expected[k]) << kFields[c] << " " << value;
        }
      }
    }
    rs->Seek("=", "no such value");
    EXPECT_TRUE(rs->NoMatch());
  }
  rs->SetIndex("idxC");
  rs->Seek("=", "ALPHA");  // letter case ignored: the first "alpha" row
  ASSERT_FALSE(rs->NoMatch());
  EXPECT_EQ(rs->Fields("N").Value().AsLong(), 0);
  EXPECT_THROW(rs->SetIndex("idxNone"), dao::EngineError);
}

TEST_F(BigTable, StoredTreesHoldOneEntryPerRowWithItsKey) {
  std::vector<jet::PageNumber> roots;
  std::vector<std::uint16_t> columns;
  {
    // The roots and column numbers are copied out so that the trees can be read from the page file
    // after this database object is gone.
    auto db = jet::Database::Open(path_);
    jet::Table* t = db->FindTable("Big");
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->def.rowCount, static_cast<std::uint32_t>(kRows));
    for (const auto& r : t->def.realIndexes) {
      roots.push_back(r.rootPage);
      columns.push_back(r.columns.at(0).number);
      // The expected count is of distinct keys, not texts: spellings that differ only in case
      // count once, and Null rows contribute a key as well.
      EXPECT_EQ(r.uniqueCount,
                0u + static_cast<std::uint32_t>([&] {
                  std::set<std::string> distinct;
                  for (int row = 0; row < kRows; ++row)
                    distinct.insert(jet::IndexKey(jet::ColumnType::Text,
                                                  IsNullAt(r.columns[0].number, row)
                                                      ? Value()
                                                      : Value(ColumnValue(r.columns[0].number, row))));
                  return distinct.size();
                }()));
    }
  }
  ASSERT_EQ(roots.size(), 4u);
  auto file = jet::OpenDiskPageFile(path_, jet::OpenMode::ReadOnly);
  for (std::size_t i = 0; i < roots.size(); ++i) {
    auto entries = jet::ReadIndexTree(*file, roots[i]);
    ASSERT_EQ(entries.size(), static_cast<std::size_t>(kRows)) << "index " << i;
    std::vector<std::string> keys, stored;
    // Null rows are included here, unlike in the Seek test, because the index holds an entry for
    // them too.
    for (int row = 0; row < kRows; ++row)
      keys.push_back(jet::IndexKey(
          jet::ColumnType::Text, IsNullAt(columns[i], row) ? Value() : Value(ColumnValue(columns[i], row))));
    for (const auto& e : entries) stored.push_back(e.key);
    // Only the expected keys are sorted. The stored ones stay in the order the tree gave them, so
    // the comparison checks their order as well as their content.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(stored, keys) << "index " << i;
    // Entries with equal keys must follow each other by data page, then by row within the page.
    EXPECT_TRUE(std::is_sorted(
        entries.begin(), entries.end(), [](const jet::IndexEntry& a, const jet::IndexEntry& b) {
          return a.key != b.key ? a.key < b.key
                                : (a.dataPage != b.dataPage ? a.dataPage < b.dataPage : a.row < b.row);
        }));
  }
}

TEST_F(BigTable, OutsideReadersSeeEveryRow) {
  PYLORAK_NEED(pylorak::MissingOutsideReaders());
  auto exported = pylorak::outside::MdbExport(path_, "Big");
  ASSERT_EQ(exported.rows.size(), static_cast<std::size_t>(kRows));
  // Samples 301 rows. As 997 shares no factor with 1000, each sampled row has a different value in
  // column B. Using the row number as the position also requires the export to keep insertion
  // order.
  for (int row = 0; row < kRows; row += 997) {
    EXPECT_EQ(exported.At(static_cast<std::size_t>(row), "N"), std::to_string(row));
    if (!IsNullAt(1, row)) {
      EXPECT_EQ(exported.At(static_cast<std::size_t>(row), "B"), ColumnValue(1, row));
    }
  }
  auto dump = pylorak::outside::ReaderDump(path_);
  const auto& t = dump.Get("Big");
  ASSERT_TRUE(t.error.empty()) << t.error;
  EXPECT_EQ(t.rows.size(), static_cast<std::size_t>(kRows));
  auto schema = pylorak::outside::MdbSchemaTable(path_, "Big");
  EXPECT_EQ(schema.indexes.size(), 4u);
}

}  // namespace
