// One table of an open database as the engine keeps it in memory: its definition, the pages it
// owns (data pages, long-value pages per memo/OLE column), and its indexes as sorted arrays of
// (key, row pointer) that are written out as B-trees at each checkpoint.
//
// Tables are owned by jet::Database; the Database does all page work on them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/jet/grow_buffer.h"
#include "engine/jet/index_tree.h"
#include "engine/jet/table_definition.h"
#include "engine/jet/usage_map.h"

namespace jet {

struct RowShape;

// Index entries of one real index. Keys live in one byte arena (no allocation per row); entries
// are appended in row order and sorted on demand, equal keys keeping row order.
class IndexData {
 public:
  struct Entry {
    std::uint64_t prefix;   // the key's first 8 bytes, big-endian: most comparisons end here
    std::uint64_t prefix2;  // bytes 8..15
    std::uint32_t keyOffset;
    std::uint32_t keyLength;
    RowPointer row;
  };

  std::size_t realIndex = 0;
  std::vector<std::size_t> columnPositions;  // positions in TableDefinition::columns
  std::vector<bool> ascending;
  bool loaded = false;  // entries reflect every stored row
  bool dirty = false;   // entries changed since the tree was written
  bool usable = true;   // false when a key cannot be encoded (reason says why)
  // A text column of the index sorts in an order other than General, whose keys this engine
  // does not compute: the stored tree is not used (the entries are made from the rows, with
  // General keys, for lookups of this session only) and the table refuses new rows, which would
  // need keys in the file's own order (reason says why).
  bool otherSortOrder = false;
  std::string reason;
  UsageMap pages;  // pages of the tree on disk

  void Add(std::string_view key, RowPointer row);
  void Clear();
  void Sort();  // entries in (key, row) order
  std::size_t UnsortedCount() const { return entries_.size() - sorted_; }
  std::size_t Size() const { return entries_.size(); }
  const Entry& At(std::size_t i) const { return entries_[i]; }
  std::string_view Key(const Entry& e) const { return {keys_.data() + e.keyOffset, e.keyLength}; }
  // Whether an entry has exactly this key (sorts first when needed).
  bool ContainsKey(std::string_view key) const;
  // Without sorting: the first of the entries sorted so far whose key starts with prefix (Size()
  // when none does), and in added whether one of the entries added since the last sort does
  // (they are looked at one by one).
  std::size_t FindKeyPrefix(std::string_view prefix, bool& added) const;
  // First entry with key >= key (after Sort()). hint, when given, is where the search starts
  // (the last answer, for lookups that go forward in key order); any value gives the same answer.
  std::size_t LowerBound(std::string_view key, std::size_t hint = ~std::size_t{0}) const;
  std::uint32_t DistinctKeys() const;  // after Sort()
  // Sorts and lays the entries out as the tree writer takes them (kept in treeEntries until the
  // tree is written); pure, so checkpoints run it for several indexes at once. The entries
  // refer to this index's key bytes: they are good until the next Add or Clear.
  void PrepareTree();
  std::vector<IndexEntryRef> treeEntries;
  std::uint32_t treeDistinct = 0;

 private:
  GrowBuffer<char> keys_;
  GrowBuffer<Entry> entries_;
  std::size_t sorted_ = 0;
};

struct LongValueColumn {
  std::size_t position = 0;  // in TableDefinition::columns
  UsageMap owned;
  UsageMap free;
  PageNumber current = 0;  // LVAL page receiving short values
};

class Table {
 public:
  std::string name;
  PageNumber tdefPage = 0;
  std::vector<PageNumber> tdefPages;
  TableDefinition def;
  std::int32_t catalogFlags = 0;
  bool system = false;     // a system object (flags or an MSys name)
  std::string properties;  // the catalog's property blob (LvProp), raw

  // Filled by Database::LoadTable.
  bool loaded = false;
  UsageMap owned;
  UsageMap free;
  std::vector<IndexData> indexes;  // one per real index
  std::vector<LongValueColumn> longColumns;
  PageNumber lastDataPage = 0;
  bool dirty = false;  // definition, maps or rows changed since the last checkpoint
  // What encoding a new row takes (row_encoder.h), made once the indexes are loaded.
  std::shared_ptr<const RowShape> shape;

  // Position of a column by name (letter case ignored), or -1.
  int ColumnPosition(std::string_view columnName) const;
  // Logical index by name (letter case ignored), or nullptr.
  const LogicalIndexDef* FindIndex(std::string_view indexName) const;
  LongValueColumn* LongColumn(std::size_t position);
};

}  // namespace jet
