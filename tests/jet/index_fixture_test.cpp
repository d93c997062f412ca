// The keys the encoder computes for the rows of Access-made files equal the index entries
// Access stored, byte for byte, and trees rewritten from those entries match Access's pages.
// Rows are read by a small reader of the tests' own, independent of the engine's; it takes a
// moved row (an overflow pointer) at the address of its first slot, as Access's entries do.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "engine/base/engine_error.h"
#include "engine/jet/index_key.h"
#include "engine/jet/index_tree.h"
#include "index_fixture_reader.h"
#include "index_test_pages.h"
#include "support/prerequisites.h"

namespace jet {
namespace {

namespace fs = std::filesystem;
using testing::FixtureIndex;
using testing::FixtureReader;
using testing::FixtureTable;
using testing::VectorPageFile;

std::vector<fs::path> FixtureFiles() {
  std::vector<fs::path> files;
  const fs::path dir = PYLORAK_FIXTURES_DIR;
  if (!fs::is_directory(dir)) return files;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().extension() == ".mdb") files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

bool SameEntry(const IndexEntry& a, const IndexEntry& b) {
  return a.key == b.key && a.dataPage == b.dataPage && a.row == b.row;
}

std::string Describe(const IndexEntry& e) {
  static const char* kDigits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : e.key) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
    out.push_back(' ');
  }
  return out + "at " + std::to_string(e.dataPage) + ":" + std::to_string(e.row);
}

bool EntryLess(const IndexEntry& a, const IndexEntry& b) {
  if (a.key != b.key) return a.key < b.key;
  return a.dataPage != b.dataPage ? a.dataPage < b.dataPage : a.row < b.row;
}

// The entries Access should hold for the rows: one per row (rows whose columns are all null
// left out when the index ignores nulls), in (key, page, row) order.
std::vector<IndexEntry> ExpectedEntries(const FixtureTable& table, const FixtureIndex& index,
                                        const std::vector<testing::FixtureRow>& rows) {
  std::vector<IndexEntry> entries;
  for (const auto& row : rows) {
    IndexEntry e{"", row.page, row.row};
    bool allNull = true;
    for (const auto& [number, ascending] : index.columns) {
      const std::size_t position = table.Position(number);
      const dao::Value& v = row.values[position];
      allNull = allNull && v.IsNull() && table.columns[position].type != ColumnType::Boolean;
      AppendIndexKey(e.key, table.columns[position].type, v, ascending);
    }
    if (allNull && (index.flags & 0x02)) continue;
    entries.push_back(std::move(e));
  }
  std::sort(entries.begin(), entries.end(), EntryLess);
  return entries;
}

// Access's pages of the tree in the order the writer allocates: root, leaves, other nodes.
std::vector<PageNumber> AccessPages(VectorPageFile& file, PageNumber root) {
  std::vector<PageNumber> pages = {root}, nodes, leaves;
  std::vector<PageNumber> todo = {root};
  while (!todo.empty()) {
    const PageNumber n = todo.back();
    todo.pop_back();
    const IndexPageContents c = DecodeIndexPage(file.Page(n), n);
    if (c.type == kIndexLeafPage) {
      if (n != root) leaves.push_back(n);
      continue;
    }
    if (n != root) nodes.push_back(n);
    if (c.tail != 0) todo.push_back(c.tail);
    for (auto it = c.children.rbegin(); it != c.children.rend(); ++it) todo.push_back(*it);
  }
  pages.insert(pages.end(), leaves.begin(), leaves.end());
  pages.insert(pages.end(), nodes.begin(), nodes.end());
  return pages;
}

// Page bytes up to the end of the entry data; Access leaves stale bytes after it.
bool SamePageContent(std::span<const std::uint8_t> ours, std::span<const std::uint8_t> access) {
  const std::size_t used = kPageSize - testing::Le16(access, 2);
  return used <= kPageSize &&
         std::equal(ours.begin(), ours.begin() + static_cast<long>(used), access.begin());
}

TEST(IndexFixtureTest, KeysAndPagesMatchAccess) {
  const std::vector<fs::path> files = FixtureFiles();
  PYLORAK_NEED(pylorak::MissingFixture(PYLORAK_FIXTURES_DIR));
  ASSERT_FALSE(files.empty()) << "no .mdb fixtures in " << PYLORAK_FIXTURES_DIR;
  int compared = 0, nonEmpty = 0, entryCount = 0, textIndexes = 0, unencodable = 0;
  int identicalTrees = 0, multiPage = 0;
  for (const fs::path& path : files) {
    VectorPageFile file = VectorPageFile::Load(path.string());
    FixtureReader reader(file);
    for (const FixtureTable& table : reader.Tables()) {
      const auto rows = reader.Rows(table);
      for (std::size_t i = 0; i < table.indexes.size(); ++i) {
        const FixtureIndex& index = table.indexes[i];
        const std::string where = path.filename().string() + " " + table.name + " index " + std::to_string(i);
        std::vector<IndexEntry> expected;
        try {
          expected = ExpectedEntries(table, index, rows);
        } catch (const dao::EngineError& e) {
          ++unencodable;  // text outside code page 1252
          std::cout << where << ": " << e.Description() << "\n";
          continue;
        }
        const std::vector<IndexEntry> stored = ReadIndexTree(file, index.root);
        ++compared;
        bool hasText = false;
        for (const auto& column : index.columns) {
          hasText = hasText || table.columns[table.Position(column.first)].type == ColumnType::Text;
        }
        textIndexes += hasText ? 1 : 0;
        nonEmpty += stored.empty() ? 0 : 1;
        entryCount += static_cast<int>(stored.size());
        ASSERT_EQ(stored.size(), expected.size()) << where;
        for (std::size_t k = 0; k < stored.size(); ++k) {
          ASSERT_TRUE(SameEntry(stored[k], expected[k]))
              << where << " entry " << k << ": stored " << Describe(stored[k]) << ", computed "
              << Describe(expected[k]);
        }
        // Rewrite the tree onto Access's page numbers and compare the pages.
        const std::vector<PageNumber> pages = AccessPages(file, index.root);
        const std::vector<PageNumber> mapped = reader.MapPages(index.usageMap);
        EXPECT_EQ(std::set<PageNumber>(mapped.begin(), mapped.end()),
                  std::set<PageNumber>(pages.begin(), pages.end()))
            << where << ": the usage map lists other pages than the tree's";
        VectorPageFile ours;
        IndexPageSink sink = testing::SinkInto(ours, pages);
        const PageNumber root = WriteIndexTree(expected, table.tdefPage, sink);
        ASSERT_EQ(root, index.root) << where;
        ASSERT_EQ(ours.PageCount(), *std::max_element(pages.begin(), pages.end()) + 1) << where;
        bool same = true;
        for (PageNumber n : pages) same = same && SamePageContent(ours.Page(n), file.Page(n));
        EXPECT_TRUE(same) << where << ": rewritten pages differ";
        identicalTrees += same ? 1 : 0;
        multiPage += pages.size() > 1 ? 1 : 0;
      }
    }
  }
  std::cout << "compared " << compared << " real indexes (" << nonEmpty << " non-empty, " << textIndexes
            << " with text, " << entryCount << " entries, " << multiPage << " multi-page), " << identicalTrees
            << " rewritten identically; " << unencodable << " not encodable\n";
  EXPECT_GT(compared, 400);
}

}  // namespace
}  // namespace jet
