// Compaction support: the bulk row copy between two databases, and the test whether a file
// holds anything compaction would drop.
#include "engine/jet/table_copy.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <exception>
#include <system_error>
#include <thread>
#include <unordered_set>

#include "engine/jet/byte_order.h"
#include "engine/jet/data_page.h"
#include "engine/jet/errors.h"
#include "engine/jet/index_key.h"
#include "engine/jet/index_tree.h"
#include "engine/jet/row_codec.h"
#include "engine/jet/text_codec.h"
#include "engine/jet/value_codec.h"

namespace jet {
namespace {

constexpr unsigned kTrimInterval = 1024;  // rows (or index pages) between cache trims

[[noreturn]] void IndexRefusal(dao::ErrorNumber number, const Table& t) {
  dao::ThrowError(number, dao::ErrorText(number), {.table = t.name});
}

// Walks the live rows of a table in storage order, reading its data pages straight from the
// file: each owned data page in page order, its slots in slot order, an overflow slot standing
// for the row it points at; deleted slots are passed over. visit(bytes, page) gets each row.
// Safe to run on several threads over one file (reads only).
class RowWalker {
 public:
  RowWalker(PageFile& file, const Table& table) : file_(file), table_(table) {}

  template <class Visit>
  void Run(const Visit& visit, const std::atomic<bool>* stop = nullptr) {
    const PageNumber pageCount = file_.PageCount();
    const std::vector<PageNumber>& owned = table_.owned.Pages();  // ascending
    // Runs of consecutive pages are read in one call each.
    for (std::size_t i = 0; i < owned.size();) {
      if (stop && stop->load(std::memory_order_relaxed)) return;
      const PageNumber first = owned[i];
      if (first >= pageCount) {
        ++i;
        continue;
      }
      std::size_t run = 1;
      while (run < kRunPages && i + run < owned.size() && owned[i + run] == first + run &&
             first + run < pageCount)
        ++run;
      file_.ReadPages(first, run, std::span<std::uint8_t>(run_.data(), run * kPageSize));
      for (std::size_t k = 0; k < run; ++k)
        VisitPage(first + static_cast<PageNumber>(k), run_.data() + k * kPageSize, pageCount, visit);
      i += run;
    }
  }

 private:
  static constexpr std::size_t kRunPages = 64;

  template <class Visit>
  void VisitPage(PageNumber n, const std::uint8_t* p, PageNumber pageCount, const Visit& visit) {
    if (p[0] != 0x01 || Get32(p + 4) != table_.tdefPage) return;
    const unsigned slots = RowCount(p);
    if (slots > kMaxRowsPerPage + 1 || kDataHeaderSize + 2 * slots > kPageSize)
      ThrowCorrupt(n, "too many rows on a page");
    // A row ends where the nearest row above it starts (slots need not be in page order).
    sortedStarts_.clear();
    for (unsigned r = 0; r < slots; ++r)
      sortedStarts_.push_back(Get16(p + kDataHeaderSize + 2 * r) & kRowOffsetMask);
    std::sort(sortedStarts_.begin(), sortedStarts_.end());
    for (unsigned r = 0; r < slots; ++r) {
      const std::uint16_t raw = static_cast<std::uint16_t>(Get16(p + kDataHeaderSize + 2 * r));
      if (raw & kRowDeleted) continue;
      std::span<const std::uint8_t> bytes = Row(p, n, slots, raw & kRowOffsetMask, sortedStarts_);
      if (raw & kRowOverflow) {
        if (bytes.size() < 4) ThrowCorrupt(n, "overflow row too short");
        const RowPointer target = Get32(bytes.data());
        const PageNumber t = PointerPage(target);
        if (t == 0 || t >= pageCount) ThrowCorrupt(t, "row pointer beyond the file");
        file_.ReadPage(t, overflowPage_);
        if (overflowPage_[0] != 0x01) ThrowCorrupt(t, "row on a page that is not a data page");
        StoredRow row = GetRow(overflowPage_.data(), t, PointerRow(target));
        visit(row.bytes, t);
        continue;
      }
      visit(bytes, n);
    }
  }

  static std::span<const std::uint8_t> Row(const std::uint8_t* p, PageNumber n, unsigned slots,
                                           std::size_t start,
                                           const std::vector<std::uint16_t>& sortedStarts) {
    if (start < kDataHeaderSize + 2 * slots || start > kPageSize)
      ThrowCorrupt(n, "row offset outside the page");
    auto above =
        std::upper_bound(sortedStarts.begin(), sortedStarts.end(), static_cast<std::uint16_t>(start));
    const std::size_t end =
        above == sortedStarts.end() ? kPageSize : std::min<std::size_t>(*above, kPageSize);
    return {p + start, end - start};
  }

  PageFile& file_;
  const Table& table_;
  std::vector<std::uint8_t> run_ = std::vector<std::uint8_t>(kRunPages * kPageSize);
  std::array<std::uint8_t, kPageSize> overflowPage_{};
  std::vector<std::uint16_t> sortedStarts_;
};

// The keys of one index for the rows of a table, added in row order (ordinal 0, 1, ...), then
// sorted as the index orders its entries: by key, equal keys by ordinal. Kept lean (a key's
// bytes, 4 bytes of row offset and 12 of sort entry), as a table's indexes are all held at once.
class KeyList {
 public:
  struct Slot {
    std::uint32_t high, low;  // the key's first 8 bytes, big-endian: most comparisons end here
    RowPointer ordinal;
  };

  void Reserve(std::size_t rows) {
    ends_.reserve(rows);
    order_.reserve(rows);
  }
  // The next row's key; entry false: the row has no entry (its key is not kept).
  void Add(std::string_view key, bool entry) {
    const auto ordinal = static_cast<RowPointer>(ends_.size());
    if (entry) {
      keys_.insert(keys_.end(), key.begin(), key.end());
      std::uint64_t prefix = 0;
      for (std::size_t i = 0; i < 8; ++i)
        prefix = (prefix << 8) | (i < key.size() ? static_cast<std::uint8_t>(key[i]) : 0u);
      order_.push_back(
          Slot{static_cast<std::uint32_t>(prefix >> 32), static_cast<std::uint32_t>(prefix), ordinal});
    }
    if (keys_.size() > UINT32_MAX)
      dao::ThrowError(dao::kErrOperationNotSupported, "The index keys of a table exceed 4 GB.");
    ends_.push_back(static_cast<std::uint32_t>(keys_.size()));
  }
  std::string_view Key(RowPointer ordinal) const {
    const std::size_t from = ordinal == 0 ? 0 : ends_[ordinal - 1];
    return {keys_.data() + from, ends_[ordinal] - from};
  }
  std::size_t Rows() const { return ends_.size(); }
  // By prefix and ordinal first (no key bytes read), then each run of equal prefixes by whole
  // key, unless its keys are all equal (the common case: a repeated key), when it is in order.
  void Sort() {
    std::sort(order_.begin(), order_.end(), [](const Slot& a, const Slot& b) {
      if (a.high != b.high) return a.high < b.high;
      if (a.low != b.low) return a.low < b.low;
      return a.ordinal < b.ordinal;
    });
    for (std::size_t i = 0, n = order_.size(); i < n;) {
      std::size_t j = i + 1;
      while (j < n && order_[j].high == order_[i].high && order_[j].low == order_[i].low) ++j;
      const std::string_view first = Key(order_[i].ordinal);
      bool same = true;
      for (std::size_t k = i + 1; k < j && same; ++k) same = Key(order_[k].ordinal) == first;
      if (!same) {
        std::sort(order_.begin() + static_cast<std::ptrdiff_t>(i),
                  order_.begin() + static_cast<std::ptrdiff_t>(j), [this](const Slot& a, const Slot& b) {
                    const int c = Key(a.ordinal).compare(Key(b.ordinal));
                    return c < 0 || (c == 0 && a.ordinal < b.ordinal);
                  });
      }
      i = j;
    }
  }
  const std::vector<Slot>& Order() const { return order_; }

 private:
  std::vector<char> keys_;
  std::vector<std::uint32_t> ends_;  // by ordinal: end of the row's key in keys_
  std::vector<Slot> order_;
};

bool HasLongColumn(const Table& t, const IndexData& ix) {
  for (std::size_t pos : ix.columnPositions)
    if (t.def.columns[pos].IsLong()) return true;
  return false;
}

}  // namespace

bool SameRowLayout(const TableDefinition& a, const TableDefinition& b) {
  if (a.maxColumns != b.maxColumns || a.variableColumns != b.variableColumns ||
      a.columns.size() != b.columns.size())
    return false;
  for (std::size_t i = 0; i < a.columns.size(); ++i) {
    const ColumnDef& x = a.columns[i];
    const ColumnDef& y = b.columns[i];
    // sortOrder: a text column's collation, a numeric column's precision and scale.
    if (x.type != y.type || x.number != y.number || x.IsFixed() != y.IsFixed() || x.sortOrder != y.sortOrder)
      return false;
    if (x.IsFixed() ? (x.fixedOffset != y.fixedOffset || x.length != y.length) : x.varIndex != y.varIndex)
      return false;
  }
  return a.FixedAreaSize() == b.FixedAreaSize();
}

// Friend of Database: works on both databases' pagers and tables directly.
//
// Index entries are gathered with the row's ordinal (its place in storage order) instead of its
// new row pointer: rows are placed in that order, so ordinals sort as the pointers do, and they
// let indexes be keyed on threads of their own, each walking the source rows once more while
// the rows are copied here. The ordinals become pointers when the trees are written.
class TableCopier {
 public:
  TableCopier(Database& src, Table& from, Database& dst, Table& to)
      : src_(src), from_(from), dst_(dst), to_(to) {}

  static void CheckRows(Database& db, std::span<Table* const> tables) {
    for (Table* t : tables) db.LoadTable(*t);
    PageFile& file = db.pager_->File();  // read by both threads from here on
    std::vector<std::exception_ptr> failures(tables.size());
    // The largest tables first, so that the threads end together.
    std::vector<std::size_t> order(tables.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return tables[a]->owned.Pages().size() > tables[b]->owned.Pages().size();
    });
    std::atomic<std::size_t> next{0};
    auto work = [&] {
      for (std::size_t n; (n = next.fetch_add(1)) < tables.size();) {
        const std::size_t i = order[n];
        const Table& table = *tables[i];
        try {
          const RowChecker checker(table.def);
          RowWalker walker(file, table);
          walker.Run(
              [&](std::span<const std::uint8_t> bytes, PageNumber page) { checker.Check(bytes, page); });
        } catch (...) {
          failures[i] = std::current_exception();
        }
      }
    };
    std::thread second;
    try {
      if (tables.size() > 1) second = std::thread(work);
    } catch (const std::system_error&) {
      // No second thread: this one checks every table.
    }
    work();
    if (second.joinable()) second.join();
    for (const std::exception_ptr& failure : failures)
      if (failure) std::rethrow_exception(failure);
  }

  std::uint64_t Run() {
    dst_.RequireWritable();
    src_.LoadTable(from_);
    dst_.LoadTable(to_);
    if (!SameRowLayout(from_.def, to_.def))
      dao::ThrowError(dao::kErrOperationNotSupported,
                      "Table '" + to_.name + "' is not laid out as its source.");
    if (to_.def.rowCount != 0 || !to_.owned.Pages().empty())
      dao::ThrowError(dao::kErrOperationNotSupported, "Table '" + to_.name + "' is not empty.");
    for (const IndexData& ix : to_.indexes) {
      // An index has an entry per row: none yet, for an empty table made in this session.
      if (ix.Size() != 0 || !ix.loaded)
        dao::ThrowError(dao::kErrOperationNotSupported,
                        "The indexes of table '" + to_.name + "' are not new.");
    }
    const std::size_t indexCount = to_.indexes.size();
    nullInKey_.assign(indexCount, false);
    lists_.assign(indexCount, {});
    rowsWithNulls_.assign(indexCount, {});
    // Keys that need a long value read it through the source's cache, so they are made here;
    // the others on a thread per index.
    std::vector<std::size_t> threaded;
    for (std::size_t k = 0; k < indexCount; ++k) {
      if (!to_.indexes[k].usable) continue;
      (HasLongColumn(to_, to_.indexes[k]) ? keyedHere_ : threaded).push_back(k);
    }
    // Every row is checked in full once: by the first index thread, or here when there is none.
    // Here, only the columns this thread reads are decoded otherwise.
    checkRowsHere_ = threaded.empty();
    for (std::size_t k : keyedHere_)
      for (std::size_t pos : to_.indexes[k].columnPositions) decodedHere_.push_back(pos);
    for (const LongValueColumn& lc : to_.longColumns) decodedHere_.push_back(lc.position);
    distinct_.assign(indexCount, 0);
    std::atomic<bool> stop{false};
    std::vector<std::exception_ptr> failures(indexCount);
    std::vector<std::thread> workers;
    auto joinAll = [&] {
      for (auto& w : workers)
        if (w.joinable()) w.join();
    };
    try {
      for (std::size_t k : threaded) {
        const bool checkRows = workers.empty();
        workers.emplace_back([this, k, checkRows, &stop, &failures] {
          try {
            KeyRows(k, checkRows, stop);
            SortAndCheck(k);
          } catch (...) {
            failures[k] = std::current_exception();
          }
        });
      }
      RowWalker walker(src_.pager_->File(), from_);
      walker.Run([this](std::span<const std::uint8_t> bytes, PageNumber page) { CopyRow(bytes, page); });
    } catch (...) {
      stop = true;
      joinAll();
      throw;
    }
    joinAll();
    for (const std::exception_ptr& failure : failures)
      if (failure) std::rethrow_exception(failure);
    for (std::size_t k : keyedHere_) SortAndCheck(k);
    to_.def.rowCount = static_cast<std::uint32_t>(placed_.size());
    to_.dirty = true;
    WriteIndexes();
    return placed_.size();
  }

 private:
  // Entries of index k for every row, walking the source on this (worker) thread.
  // checkRows: decode every column (the row's full check) rather than the key columns only.
  void KeyRows(std::size_t k, bool checkRows, const std::atomic<bool>& stop) {
    const IndexData& ix = to_.indexes[k];
    lists_[k].Reserve(from_.def.rowCount);
    const std::uint8_t flags = to_.def.realIndexes[k].flags;
    std::vector<Cell> cells;
    std::string key;
    RowPointer ordinal = 0;
    RowWalker walker(src_.pager_->File(), from_);
    walker.Run(
        [&](std::span<const std::uint8_t> bytes, PageNumber page) {
          if (checkRows)
            DecodeRow(from_.def, bytes, page, cells);
          else
            DecodeColumns(from_.def, bytes, page, ix.columnPositions, cells);
          key.clear();
          bool anyNull = false;
          for (std::size_t c = 0; c < ix.columnPositions.size(); ++c) {
            const std::size_t pos = ix.columnPositions[c];
            dao::Value v = StoredValue(from_.def.columns[pos], cells[pos], page);
            anyNull = anyNull || v.IsNull();
            AppendIndexKey(key, from_.def.columns[pos].type, v, ix.ascending[c]);
          }
          AddEntry(k, flags, key, anyNull, ordinal++);
        },
        &stop);
  }

  void AddEntry(std::size_t k, std::uint8_t flags, std::string_view key, bool anyNull, RowPointer ordinal) {
    if ((flags & 0x08) && anyNull) IndexRefusal(dao::kErrNullInIndex, to_);
    // An ignore-nulls index has no entry for a row whose key columns are all Null.
    const bool entry = !((flags & 0x02) && key.find_first_not_of('\0') == std::string_view::npos);
    if (lists_[k].Rows() != ordinal)
      dao::ThrowError(dao::kErrOperationNotSupported, "Index keys out of step with the rows.");
    lists_[k].Add(key, entry);
    if (entry && anyNull && (flags & 0x01)) rowsWithNulls_[k].insert(ordinal);
  }

  // Sorts index k's keys, refuses duplicates in a unique index, counts its distinct keys.
  void SortAndCheck(std::size_t k) {
    KeyList& list = lists_[k];
    list.Sort();
    const bool unique = (to_.def.realIndexes[k].flags & 0x01) != 0;
    const auto& order = list.Order();
    std::uint32_t distinct = order.empty() ? 0 : 1;
    for (std::size_t i = 1; i < order.size(); ++i) {
      const RowPointer a = order[i - 1].ordinal, b = order[i].ordinal;
      if (list.Key(a) != list.Key(b)) {
        ++distinct;
        continue;
      }
      if (unique && !rowsWithNulls_[k].count(a) && !rowsWithNulls_[k].count(b))
        IndexRefusal(dao::kErrDuplicateKey, to_);
    }
    distinct_[k] = distinct;
  }

  void CopyRow(std::span<const std::uint8_t> bytes, PageNumber page) {
    if (checkRowsHere_)
      DecodeRow(from_.def, bytes, page, cells_);
    else if (!decodedHere_.empty())
      DecodeColumns(from_.def, bytes, page, decodedHere_, cells_);
    row_.assign(bytes.begin(), bytes.end());
    const auto& cols = from_.def.columns;
    // Keys first: a row an index refuses stores nothing.
    keys_.clear();
    keyEnds_.clear();
    for (std::size_t k : keyedHere_) {
      const IndexData& ix = to_.indexes[k];
      bool anyNull = false;
      for (std::size_t c = 0; c < ix.columnPositions.size(); ++c) {
        const std::size_t pos = ix.columnPositions[c];
        dao::Value v = cols[pos].IsLong() ? LongValue(pos, page) : StoredValue(cols[pos], cells_[pos], page);
        anyNull = anyNull || v.IsNull();
        AppendIndexKey(keys_, cols[pos].type, v, ix.ascending[c]);
      }
      if ((to_.def.realIndexes[k].flags & 0x08) && anyNull) IndexRefusal(dao::kErrNullInIndex, to_);
      keyEnds_.push_back(keys_.size());
      nullInKey_[k] = anyNull;
    }
    // Long values kept outside the row move to the destination; their headers point there.
    for (LongValueColumn& lc : to_.longColumns) {
      const Cell& cell = cells_[lc.position];
      if (!cell.present || cell.bytes.empty()) continue;
      if (cell.bytes.size() < kLongValueHeaderSize)
        ThrowCorrupt(page, "long value header of column '" + cols[lc.position].name + "' is too short");
      if (cell.bytes[3] == kLvInline) {
        if (Get24(cell.bytes.data()) > cell.bytes.size() - kLongValueHeaderSize)
          ThrowCorrupt(page, "long value of column '" + cols[lc.position].name + "' overruns its row");
        continue;
      }
      std::vector<std::uint8_t> data = src_.ReadLongValue(cell.bytes, page);
      const auto at = static_cast<std::size_t>(cell.bytes.data() - bytes.data());
      std::array<std::uint8_t, kLongValueHeaderSize> header{};
      dst_.StoreLongValue(to_, lc, data, header.data());
      std::memcpy(row_.data() + at, header.data(), kLongValueHeaderSize);
    }
    const auto ordinal = static_cast<RowPointer>(placed_.size());
    placed_.push_back(PlaceRow(page));
    for (std::size_t i = 0, from = 0; i < keyedHere_.size(); from = keyEnds_[i], ++i) {
      const std::size_t k = keyedHere_[i];
      const std::uint8_t flags = to_.def.realIndexes[k].flags;
      std::string_view key = std::string_view(keys_).substr(from, keyEnds_[i] - from);
      AddEntry(k, static_cast<std::uint8_t>(flags & ~0x08u), key, nullInKey_[k],
               ordinal);  // Null checked above
    }
    if (placed_.size() % kTrimInterval == 0) {
      dst_.pager_->Trim();
      src_.pager_->Trim();
    }
  }

  // The value of a column that is not a long value, as Database::ReadRow gives it.
  static dao::Value StoredValue(const ColumnDef& c, const Cell& cell, PageNumber page) {
    if (!CanDecode(c.type)) return {};
    if (c.IsBoolean()) return dao::Value(static_cast<std::int16_t>(cell.present ? -1 : 0));
    if (!cell.present) return {};
    return DecodeStoredValue(c, cell.bytes, page);
  }

  // The value of long-value column pos of the row in cells_, as Database::ReadRow gives it.
  dao::Value LongValue(std::size_t pos, PageNumber page) {
    const ColumnDef& c = from_.def.columns[pos];
    const Cell& cell = cells_[pos];
    if (!CanDecode(c.type) || !cell.present) return {};
    if (cell.bytes.size() < kLongValueHeaderSize) {
      if (cell.bytes.empty()) return {};
      ThrowCorrupt(page, "long value header of column '" + c.name + "' is too short");
    }
    auto data = src_.ReadLongValue(cell.bytes, page);
    if (c.type == ColumnType::Memo) return dao::Value(DecodeText(data));
    return dao::Value(std::string(data.begin(), data.end()));
  }

  // Appends row_ to the table's last data page, or to a new one when it is full.
  RowPointer PlaceRow(PageNumber sourcePage) {
    if (row_.size() + 2 > kPageSize - kDataHeaderSize) ThrowCorrupt(sourcePage, "row longer than a page");
    Pager& pager = *dst_.pager_;
    if (to_.lastDataPage == 0 || !RowFits(pager.Read(to_.lastDataPage), row_.size())) {
      if (to_.lastDataPage != 0) to_.free.Remove(to_.lastDataPage);
      to_.lastDataPage = pager.Allocate();
      InitDataPage(pager.Write(to_.lastDataPage), to_.tdefPage);
      to_.owned.Add(to_.lastDataPage);
      to_.free.Add(to_.lastDataPage);
    }
    std::uint8_t* p = pager.Write(to_.lastDataPage);
    const unsigned r = AppendRowToPage(p, row_);
    if (FreeSpace(p) < kFreeMapThreshold) to_.free.Remove(to_.lastDataPage);
    return MakeRowPointer(to_.lastDataPage, r);
  }

  // Each index: its tree written from the sorted keys (the empty root page made with the table
  // is reused), its keys released.
  void WriteIndexes() {
    for (std::size_t k = 0; k < to_.indexes.size(); ++k) {
      IndexData& ix = to_.indexes[k];
      if (!ix.usable) continue;
      RealIndexDef& real = to_.def.realIndexes[k];
      // The entries as the tree writer takes them are built here, one index at a time: they
      // are the largest thing compaction holds.
      const KeyList& list = lists_[k];  // sorted (SortAndCheck)
      if (list.Rows() != placed_.size())
        dao::ThrowError(dao::kErrOperationNotSupported,
                        "The index keys of table '" + to_.name + "' are out of step with its rows.");
      std::vector<IndexEntryRef> entries;
      entries.reserve(list.Order().size());
      for (const KeyList::Slot& slot : list.Order()) {
        const RowPointer row = placed_[slot.ordinal];
        entries.push_back(IndexEntryRef{list.Key(slot.ordinal), PointerPage(row),
                                        static_cast<std::uint8_t>(PointerRow(row))});
      }
      const std::vector<PageNumber> old = ix.pages.Pages();
      std::size_t reuse = 0, written = 0;
      UsageMap used;
      IndexPageSink sink;
      sink.allocatePage = [&]() -> PageNumber {
        PageNumber n = reuse < old.size() ? old[reuse++] : dst_.AllocateReusable();
        used.Add(n);
        return n;
      };
      sink.writePage = [&](PageNumber n, std::span<const std::uint8_t> data) {
        std::memcpy(dst_.pager_->Write(n), data.data(), kPageSize);
        if (++written % kTrimInterval == 0) dst_.pager_->Trim();
      };
      const PageNumber root = WriteIndexTree(entries, to_.tdefPage, sink);
      for (std::size_t i = reuse; i < old.size(); ++i) dst_.freePages_.insert(old[i]);
      real.rootPage = root;
      real.uniqueCount = distinct_[k];
      real.rowCountField = 0;
      // The tree on disk is the index now; its entries are read back from it if ever needed.
      IndexData stored;
      stored.realIndex = ix.realIndex;
      stored.columnPositions = ix.columnPositions;
      stored.ascending = ix.ascending;
      stored.usable = ix.usable;
      stored.pages = used;
      stored.loaded = false;
      stored.dirty = false;
      ix = std::move(stored);
      lists_[k] = KeyList();
    }
  }

  Database& src_;
  Table& from_;
  Database& dst_;
  Table& to_;
  std::vector<std::size_t> keyedHere_;    // indexes keyed in CopyRow (a key column is a long value)
  std::vector<std::size_t> decodedHere_;  // columns CopyRow reads: their key columns, long values
  bool checkRowsHere_ = true;             // CopyRow decodes every column (no index thread does)
  std::vector<KeyList> lists_;            // per index: the keys of the copied rows
  std::vector<std::uint32_t> distinct_;   // per index: distinct keys
  std::vector<RowPointer> placed_;        // new row pointer of each row, by ordinal
  std::vector<std::uint8_t> row_;
  std::vector<Cell> cells_;
  std::string keys_;
  std::vector<std::size_t> keyEnds_;
  std::vector<bool> nullInKey_;  // per index: the current row's key has a Null column
  std::vector<std::unordered_set<RowPointer>>
      rowsWithNulls_;  // unique indexes: ordinals exempt from the check
};

std::uint64_t CopyTableRows(Database& src, Table& from, Database& dst, Table& to) {
  return TableCopier(src, from, dst, to).Run();
}

void CheckTableRows(Database& db, std::span<Table* const> tables) { TableCopier::CheckRows(db, tables); }

}  // namespace jet

namespace jet {

bool Database::HasNothingToReclaim() {
  if (!open_ || readOnly_ || !globalMapRead_ || !freePages_.empty() || pager_->HasDirtyPages()) return false;
  constexpr std::size_t kRunPages = 256;  // 1 MiB a read
  std::vector<std::uint8_t> run(kRunPages * kPageSize);
  PageFile& file = pager_->File();
  const PageNumber count = file.PageCount();
  for (PageNumber first = 0; first < count; first += kRunPages) {
    const std::size_t pages = std::min<std::size_t>(kRunPages, count - first);
    file.ReadPages(first, pages, run);
    for (std::size_t i = 0; i < pages; ++i) {
      const std::uint8_t* page = run.data() + i * kPageSize;
      if (page[0] != 0x01) continue;  // only data pages hold rows
      const unsigned slots = RowCount(page);
      if (slots > kMaxRowsPerPage) return false;  // not a page this check understands
      for (unsigned r = 0; r < slots; ++r)
        if (Get16(page + kDataHeaderSize + 2 * r) & (kRowDeleted | kRowOverflow)) return false;
    }
  }
  return true;
}

}  // namespace jet
