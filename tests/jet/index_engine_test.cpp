// Indexes in files the engine writes: after rows are appended and the file closed, every index
// holds exactly the entries its rows give, in order, and its usage map lists exactly its pages.
// Read back with the tests' own small reader, not with the engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/jet/database.h"
#include "engine/jet/index_key.h"
#include "engine/jet/index_tree.h"
#include "index_fixture_reader.h"
#include "index_test_pages.h"
#include "support/temp_dir.h"

namespace jet {
namespace {

using testing::FixtureReader;
using testing::VectorPageFile;

// Writes a table with five indexes through the engine, then checks the closed file with the tests'
// reader. FixtureReader supplies the rows, IndexKey turns their values into the expected entries,
// and ReadIndexTree supplies the stored ones. TreePages walks a tree from its root through child
// and tail links and gathers the page numbers, which must equal those in the index's usage map.
// The database must be closed before the file is loaded, as the second half sees only what is on
// disk.
std::set<PageNumber> TreePages(VectorPageFile& file, PageNumber root) {
  std::set<PageNumber> pages;
  std::vector<PageNumber> todo = {root};
  while (!todo.empty()) {
    const PageNumber n = todo.back();
    todo.pop_back();
    pages.insert(n);
    const IndexPageContents c = DecodeIndexPage(file.Page(n), n);
    todo.insert(todo.end(), c.children.begin(), c.children.end());
    if (c.tail != 0) todo.push_back(c.tail);
  }
  return pages;
}

TEST(IndexEngineTest, WrittenIndexesMatchTheirRows) {
  pylorak::TempDir dir("index-engine");
  const std::string path = (dir / "indexed.mdb").string();
  const int kRows = 30000;  // enough for trees of three levels on the text column
  {
    auto db = Database::Create(path);
    Table& table = db->CreateTable("Sites",
                                   {{"Name", ColumnType::Text, 80},
                                    {"Code", ColumnType::Long},
                                    {"Height", ColumnType::Double},
                                    {"Rank", ColumnType::Integer},
                                    {"Note", ColumnType::Text, 10}},
                                   {{"idxName", {"Name"}},
                                    {"idxCode", {"Code"}},
                                    {"idxHeight", {"Height"}},
                                    {"idxRank", {"Rank"}},
                                    {"idxNote", {"Note"}}});
    // Stems that differ only in case and punctuation, or hold accented letters, put the text sort
    // order to work.
    const std::vector<std::string> stems = {"O'NEIL TOWER", "Smith-Jones",
                                            "\xC3\x9C"
                                            "BERLANDWERK",
                                            "smith jones",
                                            "TOUR \xC3\x89LEV\xC3\x89"
                                            "E"};
    for (int k = 0; k < kRows; ++k) {
      // As 7 and 30000 share no factor, k * 7 % kRows gives each row its own number but out of
      // order: row 1 gets 7, row 4286 gets 2. Code mixes signs (3 gives -3, 4 gives 4), Rank runs
      // from -100 to 99 with 150 rows for each value, and Note is Null in every fourth row.
      const std::vector<dao::Value> values = {
          dao::Value(stems[static_cast<std::size_t>(k) % stems.size()] + " " + std::string(40, 'x') +
                     std::to_string(k * 7 % kRows)),
          dao::Value(static_cast<std::int32_t>(k % 3 == 0 ? -k : k)),
          dao::Value(k % 10 == 0 ? -0.5 * k : 1.25 * k), dao::Value(static_cast<std::int16_t>(k % 200 - 100)),
          k % 4 == 0 ? dao::Value() : dao::Value(std::to_string(k % 50))};
      db->AppendRow(table, values);
    }
    db->Close();
  }

  VectorPageFile file = VectorPageFile::Load(path);
  FixtureReader reader(file);
  const auto tables = reader.Tables();
  const auto it = std::find_if(tables.begin(), tables.end(), [](const auto& t) { return t.name == "Sites"; });
  ASSERT_NE(it, tables.end());
  const auto rows = reader.Rows(*it);
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(kRows));
  ASSERT_EQ(it->indexes.size(), 5u);
  for (const auto& index : it->indexes) {
    ASSERT_EQ(index.columns.size(), 1u);
    // The index names its column by number, while row values are stored by position.
    const std::size_t position = it->Position(index.columns[0].first);
    std::vector<IndexEntry> expected;
    for (const auto& row : rows) {
      // Every row gives an entry, Null values included, so each index must hold 30000 entries.
      expected.push_back({IndexKey(it->columns[position].type, row.values[position]), row.page, row.row});
    }
    // Equal keys are common in Rank and Note; page and then row decide between them, which leaves
    // one possible order to compare with.
    std::sort(expected.begin(), expected.end(), [](const IndexEntry& a, const IndexEntry& b) {
      return a.key != b.key             ? a.key < b.key
             : a.dataPage != b.dataPage ? a.dataPage < b.dataPage
                                        : a.row < b.row;
    });
    const std::vector<IndexEntry> stored = ReadIndexTree(file, index.root);
    const std::string name = it->columns[position].name;
    ASSERT_EQ(stored.size(), expected.size()) << name;
    for (std::size_t k = 0; k < stored.size(); ++k) {
      ASSERT_TRUE(stored[k].key == expected[k].key && stored[k].dataPage == expected[k].dataPage &&
                  stored[k].row == expected[k].row)
          << name << " entry " << k;
    }
    if (name == "Name") {
      int levels = 1;
      // Follows the first child down to a leaf. A root, one middle page and a leaf raise the count
      // twice, from 1 to 3.
      for (PageNumber n = index.root;; ++levels) {
        const IndexPageContents c = DecodeIndexPage(file.Page(n), n);
        if (c.type == kIndexLeafPage) break;
        n = c.children.front();
      }
      EXPECT_EQ(levels, 3);
    }
    const std::vector<PageNumber> mapped = reader.MapPages(index.usageMap);
    // Equality of the sets catches both a tree page missing from the map and a mapped page the
    // tree does not reach.
    EXPECT_EQ(std::set<PageNumber>(mapped.begin(), mapped.end()), TreePages(file, index.root)) << name;
  }
}

}  // namespace
}  // namespace jet
