// Database: loading tables and indexes, reading rows, appending rows (long values: long_value.cpp).
#include "engine/jet/database.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/jet/byte_order.h"
#include "engine/jet/catalog.h"
#include "engine/jet/collation.h"
#include "engine/jet/data_page.h"
#include "engine/jet/errors.h"
#include "engine/jet/index_key.h"
#include "engine/jet/index_tree.h"
#include "engine/jet/row_codec.h"
#include "engine/jet/row_encoder.h"
#include "engine/jet/text_codec.h"
#include "engine/jet/value_codec.h"

namespace jet {
namespace {

constexpr std::size_t kShortUcs2Max = 8;  // characters of an uncompressed text decoded on the quick path

// Rows can be added only when every index's keys can be written in the order the file sorts
// them (see IndexData::otherSortOrder).
void RequireWritableIndexes(const Table& t) {
  for (const IndexData& ix : t.indexes) {
    if (!ix.otherSortOrder) continue;
    dao::ThrowError(dao::kErrReadOnly,
                    "Cannot update. Table '" + t.name +
                        "' has an index this engine cannot keep up to date (" + ix.reason + ").",
                    {.table = t.name});
  }
}

}  // namespace

// ---------------------------------------------------------------------------------- loading

void Database::ReadMap(RowPointer where, UsageMap& map) {
  map.Clear();
  if (where == 0) return;
  PageNumber page = PointerPage(where);
  if (page >= pager_->PageCount()) Corrupt(page, "usage map beyond the end of the file");
  const std::uint8_t* p = pager_->Read(page);
  if (p[0] != 0x01) Corrupt(page, "usage map on a page that is not a data page");
  try {
    StoredRow row = GetRow(p, page, PointerRow(where));
    std::vector<std::uint8_t> copy(row.bytes.begin(), row.bytes.end());
    map.Decode(copy, page, [this](PageNumber n, std::span<std::uint8_t> out) {
      if (n >= pager_->PageCount()) ThrowCorrupt(n, "usage bitmap beyond the end of the file");
      std::memcpy(out.data(), pager_->Read(n), kPageSize);
    });
  } catch (dao::EngineError& e) {
    e.NameFile(path_);
    throw;
  }
  if (!map.Pages().empty() && map.Pages().back() >= pager_->PageCount())
    Corrupt(page, "a usage map names page " + std::to_string(map.Pages().back()) +
                      " beyond the end of the file (" + std::to_string(pager_->PageCount()) + " pages)");
}

namespace {

// The first page two sorted page lists share, or 0.
PageNumber Shared(const std::vector<PageNumber>& a, const std::vector<PageNumber>& b) {
  for (std::size_t i = 0, j = 0; i < a.size() && j < b.size();) {
    if (a[i] == b[j]) return a[i];
    if (a[i] < b[j])
      ++i;
    else
      ++j;
  }
  return 0;
}

}  // namespace

void Database::LoadTable(Table& t) {
  if (t.loaded) return;
  ReadMap(t.def.ownedMap, t.owned);
  ReadMap(t.def.freeMap, t.free);
  t.indexes.clear();
  t.shape.reset();
  for (std::size_t i = 0; i < t.def.realIndexes.size(); ++i) {
    IndexData ix;
    ix.realIndex = i;
    for (const auto& col : t.def.realIndexes[i].columns) {
      std::size_t pos = t.def.columns.size();
      for (std::size_t k = 0; k < t.def.columns.size(); ++k)
        if (t.def.columns[k].number == col.number) pos = k;
      if (pos == t.def.columns.size()) {
        ix.usable = false;
        ix.reason = "the index names a column that does not exist";
        continue;
      }
      ix.columnPositions.push_back(pos);
      ix.ascending.push_back(col.ascending);
      const ColumnDef& c = t.def.columns[pos];
      const std::uint16_t order = c.sortOrder == 0 ? defaultSortOrder_ : c.sortOrder;
      if ((c.type == ColumnType::Text || c.type == ColumnType::Memo) &&
          !IsGeneralSortOrder(order, c.sortVersion)) {
        char code[8];
        std::snprintf(code, sizeof code, "0x%04X", order);
        ix.otherSortOrder = true;
        ix.reason = "column '" + c.name + "' sorts in sort order " + code + " version " +
                    std::to_string(c.sortVersion) + ", not General";
      }
    }
    ReadMap(t.def.realIndexes[i].usageMap, ix.pages);
    ix.pages.Add(t.def.realIndexes[i].rootPage);
    t.indexes.push_back(std::move(ix));
  }
  t.longColumns.clear();
  for (std::size_t i = 0; i < t.def.columns.size(); ++i) {
    const ColumnDef& c = t.def.columns[i];
    if (!c.IsLong()) continue;
    LongValueColumn lc;
    lc.position = i;
    ReadMap(c.lvOwnedMap, lc.owned);
    ReadMap(c.lvFreeMap, lc.free);
    t.longColumns.push_back(std::move(lc));
  }
  // No page may belong to two of the table's maps: writing one would overwrite the other. (A
  // free-space map lists pages its owned map lists too.)
  std::vector<const std::vector<PageNumber>*> maps{&t.owned.Pages()};
  for (const IndexData& ix : t.indexes) maps.push_back(&ix.pages.Pages());
  for (const LongValueColumn& lc : t.longColumns) maps.push_back(&lc.owned.Pages());
  for (std::size_t a = 0; a < maps.size(); ++a) {
    for (std::size_t b = a + 1; b < maps.size(); ++b) {
      if (const PageNumber both = Shared(*maps[a], *maps[b]); both != 0) {
        Corrupt(both,
                "page " + std::to_string(both) + " is named by two usage maps of table '" + t.name + "'");
      }
    }
  }
  // A row count the data pages cannot hold is not taken: callers size buffers by it.
  if (t.def.rowCount > t.owned.Pages().size() * std::size_t{kMaxRowsPerPage}) {
    Corrupt(t.tdefPage, "table '" + t.name + "' counts " + std::to_string(t.def.rowCount) + " rows on " +
                            std::to_string(t.owned.Pages().size()) + " data pages");
  }
  t.lastDataPage = t.owned.Pages().empty() ? 0 : t.owned.Pages().back();
  if (t.lastDataPage != 0) {
    const std::uint8_t* p = pager_->Read(t.lastDataPage);
    if (p[0] != 0x01 || Get32(p + 4) != t.tdefPage) t.lastDataPage = 0;
  }
  t.loaded = true;
}

void Database::CheckIndexMap(const Table& t, const IndexData& ix, const std::vector<PageNumber>& known) {
  for (PageNumber n : ix.pages.Pages()) {
    if (std::binary_search(known.begin(), known.end(), n)) continue;
    const std::uint8_t* p = pager_->Read(n);
    if ((p[0] != kIndexLeafPage && p[0] != kIndexNodePage) || Get32(p + 4) != t.tdefPage) {
      Corrupt(n, "the usage map of an index of table '" + t.name + "' names page " + std::to_string(n) +
                     ", which is not one of its index pages");
    }
  }
}

void Database::LoadIndex(Table& t, IndexData& ix) {
  if (ix.loaded) return;
  ix.Clear();
  if (!ix.usable) {
    ix.loaded = true;
    return;
  }
  // The stored tree is the quick source; it is taken only when it holds one entry per row (or
  // fewer when nulls are left out) and its keys are the ones this engine computes.
  const RealIndexDef& real = t.def.realIndexes[ix.realIndex];
  // The tree is rewritten into the pages its map names, so those must be its own (the pages of
  // the tree just read are index pages already), and a page of the tree that its map does not
  // name would be left behind, owned by nothing.
  std::vector<PageNumber> treePages;
  // A tree in another sort order has keys ours would never match: the rows are the only source.
  std::vector<IndexEntry> entries;
  bool treeRead = false;
  if (!ix.otherSortOrder) {
    try {
      entries = ReadIndexTree(pager_->File(), real.rootPage, &treePages);
      treeRead = true;
    } catch (const dao::EngineError&) {
      treePages.clear();  // the rows are the source
    }
  }
  std::sort(treePages.begin(), treePages.end());
  for (PageNumber n : treePages) {
    if (!ix.pages.Contains(n)) {
      Corrupt(n, "page " + std::to_string(n) + " of an index tree of table '" + t.name +
                     "' is missing from the index's usage map");
    }
  }
  CheckIndexMap(t, ix, treePages);
  ix.loaded = true;
  // Entries pointing at pages the table's owned map does not name mean the map lost a page (or
  // the tree points elsewhere): rows that scans and the map no longer see.
  PageNumber unowned = 0;
  if (treeRead) {
    try {
      bool complete =
          entries.size() == t.def.rowCount || ((real.flags & 0x02) && entries.size() <= t.def.rowCount);
      if (complete && !entries.empty()) {
        // Spot-check a few keys against the rows they point at.
        std::vector<dao::Value> values;
        std::string key;
        for (std::size_t k = 0; k < entries.size(); k += std::max<std::size_t>(1, entries.size() / 8)) {
          ReadRow(t, MakeRowPointer(entries[k].dataPage, entries[k].row), values);
          key.clear();
          for (std::size_t c = 0; c < ix.columnPositions.size(); ++c)
            AppendIndexKey(key, t.def.columns[ix.columnPositions[c]].type, values[ix.columnPositions[c]],
                           ix.ascending[c]);
          if (key != entries[k].key) complete = false;
        }
      }
      if (complete) {
        std::vector<bool> owned(pager_->PageCount(), false);
        for (PageNumber n : t.owned.Pages()) owned[n] = true;  // the map names pages in the file
        for (const IndexEntry& e : entries)
          if (e.dataPage >= owned.size() || !owned[e.dataPage]) unowned = e.dataPage;
      }
      if (complete && unowned == 0) {
        for (const auto& e : entries) ix.Add(e.key, MakeRowPointer(e.dataPage, e.row));
        ix.Sort();
        ix.dirty = false;
        return;
      }
    } catch (const dao::EngineError&) {
      // fall back to the rows
    }
  }
  if (unowned != 0) {
    ix.loaded = false;
    Corrupt(unowned, "an index of table '" + t.name + "' has rows on page " + std::to_string(unowned) +
                         ", which the table's usage map does not name");
  }
  ix.Clear();
  std::vector<RowPointer> rows;
  ScanRows(t, rows);
  std::vector<std::uint8_t> bytes;
  std::vector<Cell> cells;
  std::string key;
  try {
    for (RowPointer r : rows) {
      const PageNumber page = ReadRowCells(t, r, bytes, cells);  // only the key columns are decoded
      key.clear();
      for (std::size_t k = 0; k < ix.columnPositions.size(); ++k) {
        const std::size_t pos = ix.columnPositions[k];
        AppendIndexKey(key, t.def.columns[pos].type, DecodeCell(t, pos, cells[pos], page), ix.ascending[k]);
      }
      if ((real.flags & 0x02) && key.find_first_not_of('\0') == std::string::npos) continue;
      ix.Add(key, r);
    }
  } catch (const dao::EngineError& e) {
    ix.Clear();
    ix.usable = false;
    ix.reason = e.Description();
  }
  ix.Sort();
  // The stored tree is rewritten from these entries as soon as the table changes.
  ix.dirty = false;
}

IndexData& Database::Index(Table& t, std::size_t realIndex) {
  IndexData& ix = UnsortedIndex(t, realIndex);
  ix.Sort();
  return ix;
}

IndexData& Database::UnsortedIndex(Table& t, std::size_t realIndex) {
  LoadTable(t);
  if (realIndex >= t.indexes.size())
    dao::ThrowError(dao::kErrIndexNotFound, "The index does not exist in table '" + t.name + "'.");
  IndexData& ix = t.indexes[realIndex];
  LoadIndex(t, ix);
  if (!ix.usable) {
    dao::ThrowError(dao::kErrOperationNotSupported,
                    "The index of table '" + t.name + "' cannot be used: " + ix.reason, {.table = t.name});
  }
  return ix;
}

std::string Database::KeyFor(const Table& t, const IndexData& ix, std::span<const dao::Value> values) const {
  std::string key;
  KeyFor(t, ix, values, key);
  return key;
}

void Database::KeyFor(const Table& t, const IndexData& ix, std::span<const dao::Value> values,
                      std::string& key) const {
  key.clear();
  for (std::size_t k = 0; k < ix.columnPositions.size() && k < values.size(); ++k) {
    const ColumnDef& c = t.def.columns[ix.columnPositions[k]];
    AppendIndexKey(key, c.type, values[k], ix.ascending[k]);
  }
}

// ---------------------------------------------------------------------------------- reading

void Database::ScanRows(Table& t, std::vector<RowPointer>& out) {
  LoadTable(t);
  out.clear();
  for (PageNumber page : t.owned.Pages()) {
    // Every page the owned map names holds rows of the table: one that does not was taken from
    // the table by a damage, and its rows would be missed without a word.
    const std::uint8_t* p = pager_->Read(page);
    if (p[0] != 0x01 || Get32(p + 4) != t.tdefPage)
      Corrupt(page,
              "page " + std::to_string(page) + " of table '" + t.name + "' is not one of its data pages");
    unsigned slots = RowCount(p);
    if (slots > kMaxRowsPerPage + 1 || kDataHeaderSize + 2 * slots > kPageSize)
      Corrupt(page, "too many rows on a page");
    for (unsigned r = 0; r < slots; ++r) {
      // Deleted rows and the new homes of moved rows (both flagged deleted) are skipped; a moved
      // row keeps its original slot as its address, as the table's index entries do.
      const auto raw = static_cast<std::uint16_t>(Get16(p + kDataHeaderSize + 2 * r));
      if (raw & kRowDeleted) continue;
      if ((raw & kRowOffsetMask) < kDataHeaderSize + 2 * slots || (raw & kRowOffsetMask) > kPageSize)
        Corrupt(page, "row offset outside the page");
      out.push_back(MakeRowPointer(page, r));
    }
  }
  // The definition's count is what readers report and size their work by; rows it does not
  // count, or counted rows that are gone, mean pages were lost or taken over. (Access leaves the
  // counts of some system tables behind, so those are not held to it.)
  if (!t.system && out.size() != t.def.rowCount) {
    Corrupt(t.tdefPage, "table '" + t.name + "' counts " + std::to_string(t.def.rowCount) +
                            " rows, but its data pages hold " + std::to_string(out.size()));
  }
}

namespace {

// The stored bytes of a row, following a moved row's forwarding pointer; page and pageBytes
// receive the page the row lives on.
StoredRow LocateRow(Pager& pager, RowPointer rp, PageNumber& page, const std::uint8_t*& pageBytes) {
  // A moved row's slot holds a 4-byte pointer to where the row lives now; that place is never
  // itself moved again by Access, but a few hops are allowed before the chain counts as corrupt.
  constexpr int kMaxHops = 4;
  page = PointerPage(rp);
  for (int hop = 0;; ++hop) {
    if (page == 0 || page >= pager.PageCount()) ThrowCorrupt(page, "row pointer beyond the file");
    const std::uint8_t* p = pager.Read(page);
    if (p[0] != 0x01 || std::memcmp(p + 4, "LVAL", 4) == 0)
      ThrowCorrupt(page, "row on a page that is not a data page");
    StoredRow row = GetRow(p, page, PointerRow(rp));
    if ((row.flags & kRowOverflow) && !(row.flags & kRowDeleted)) {
      if (row.bytes.size() < 4) ThrowCorrupt(page, "moved row's forwarding pointer is too short");
      if (hop == kMaxHops) ThrowCorrupt(page, "moved row's forwarding pointers loop");
      rp = Get32(row.bytes.data());
      page = PointerPage(rp);
      continue;
    }
    pageBytes = p;
    return row;
  }
}

}  // namespace

PageNumber Database::ReadRowCells(Table& t, RowPointer rp, std::vector<std::uint8_t>& bytes,
                                  std::vector<Cell>& cells) {
  PageNumber page = 0;
  const std::uint8_t* pageBytes = nullptr;
  const StoredRow row = LocateRow(*pager_, rp, page, pageBytes);
  // A copy: the cells must stay valid however the cache changes.
  bytes.assign(row.bytes.begin(), row.bytes.end());
  DecodeRow(t.def, bytes, page, cells);
  return page;
}

const std::uint8_t* Database::ReadRowInPlace(Table& t, RowPointer rp, RowLayout& layout, PageNumber& page) {
  const std::uint8_t* pageBytes = nullptr;
  const StoredRow row = LocateRow(*pager_, rp, page, pageBytes);
  layout = RowLayout(t.def, row.bytes, page);
  return pageBytes;
}

dao::Value Database::DecodeCell(const Table& t, std::size_t i, const Cell& cell, PageNumber page,
                                bool* undecodable) {
  dao::Value out;
  DecodeCellInto(t, i, cell, page, out, undecodable);
  return out;
}

void Database::DecodeCellInto(const Table& t, std::size_t i, const Cell& cell, PageNumber page,
                              dao::Value& out, bool* undecodable) {
  const ColumnDef& c = t.def.columns[i];
  if (undecodable) *undecodable = false;
  if (!CanDecode(c.type)) {
    if (undecodable) *undecodable = true;
    out = dao::Value();
    return;
  }
  if (!c.IsLong()) {
    DecodeInRowCell(c, cell, page, out);
    return;
  }
  if (!cell.present) {
    out = dao::Value();
    return;
  }
  if (cell.bytes.size() < 12) {
    if (!cell.bytes.empty()) ThrowCorrupt(page, "long value header of column '" + c.name + "' is too short");
    out = dao::Value();
    return;
  }
  auto data = ReadLongValue(cell.bytes, page);
  if (c.type == ColumnType::Memo)
    out = dao::Value(DecodeText(data));
  else
    out.SetText(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

void DecodeInRowCell(const ColumnDef& c, const Cell& cell, PageNumber page, dao::Value& out) {
  if (c.IsBoolean()) {
    out = dao::Value(static_cast<std::int16_t>(cell.present ? -1 : 0));
    return;
  }
  if (!cell.present) {
    out = dao::Value();
    return;
  }
  if (c.type == ColumnType::Text && !c.IsFixed()) {
    // Most stored text is compressed and plain ASCII (FF FE, then one byte per character, no 00
    // mode switch): those bytes are already the UTF-8 text.
    const std::span<const std::uint8_t> b = cell.bytes;
    if (b.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
      if (std::all_of(b.begin() + 2, b.end(), [](std::uint8_t x) { return x != 0 && x < 0x80; })) {
        out.SetText(std::string_view(reinterpret_cast<const char*>(b.data()) + 2, b.size() - 2));
        return;
      }
    } else if (b.size() <= 2 * kShortUcs2Max && b.size() % 2 == 0) {
      // Texts too short to gain from compression (codes of a character or two) are stored as
      // UTF-16 units; plain ASCII ones are their low bytes.
      char text[kShortUcs2Max];
      std::size_t n = 0;
      for (; n < b.size() / 2; ++n) {
        const std::uint8_t low = b[2 * n], high = b[2 * n + 1];
        if (high != 0 || low == 0 || low >= 0x80) break;
        text[n] = static_cast<char>(low);
      }
      if (n == b.size() / 2) {
        out.SetText(std::string_view(text, n));
        return;
      }
    }
  }
  out = DecodeStoredValue(c, cell.bytes, page);
}

void Database::ReadRow(Table& t, RowPointer rp, std::vector<dao::Value>& out,
                       std::vector<bool>* undecodable) {
  std::vector<std::uint8_t> bytes;
  std::vector<Cell> cells;
  const PageNumber page = ReadRowCells(t, rp, bytes, cells);
  const std::size_t n = t.def.columns.size();
  out.resize(n);
  if (undecodable) undecodable->assign(n, false);
  for (std::size_t i = 0; i < n; ++i) {
    bool cannot = false;
    out[i] = DecodeCell(t, i, cells[i], page, &cannot);
    if (undecodable && cannot) (*undecodable)[i] = true;
  }
}

// ---------------------------------------------------------------------------------- writing

const RowShape& Database::ShapeOf(Table& t) {
  LoadTable(t);
  for (auto& ix : t.indexes) LoadIndex(t, ix);
  RequireWritableIndexes(t);
  // Indexes only turn unusable while they load: the shape made after that stays right.
  if (!t.shape) t.shape = MakeRowShape(t);
  return *t.shape;
}

std::shared_ptr<const RowShape> Database::RowShapeOf(Table& t) {
  RequireWritable();
  ShapeOf(t);
  return t.shape;
}

void Database::AppendRow(Table& t, std::span<const dao::Value> values,
                         const std::vector<std::uint8_t>* assigned) {
  RequireWritable();
  // Encoded here as a preparing thread encodes, so that both ways store the same bytes.
  const RowShape& shape = ShapeOf(t);
  encoder_.Encode(shape, values, assigned);
  encoder_.Finish(shape, newRow_);
  AppendPreparedRow(t, newRow_);
}

void Database::AppendPreparedRow(Table& t, const PreparedRow& row) {
  RequireWritable();
  if (ShapeOf(t).id != row.shape)
    dao::ThrowError(dao::kErrOperationNotSupported,
                    "Row prepared for another form of table '" + t.name + "'.");
  CheckNewKeys(t, row.keys, row.keyEnds, row.keyHasNull);
  std::span<const std::uint8_t> bytes = row.bytes;
  if (!row.asides.empty()) {
    // Long values first, as AppendRow stores them; their headers go into a copy of the row.
    rowBytes_.assign(row.bytes.begin(), row.bytes.end());
    for (const PreparedRow::Aside& aside : row.asides) {
      LongValueColumn* lc = t.LongColumn(aside.column);
      if (lc == nullptr || aside.headerAt + kLongValueHeaderSize > rowBytes_.size() ||
          aside.from + aside.size > row.longBytes.size())
        dao::ThrowError(dao::kErrOperationNotSupported,
                        "Row prepared for another form of table '" + t.name + "'.");
      StoreLongValue(t, *lc, std::span<const std::uint8_t>(row.longBytes).subspan(aside.from, aside.size),
                     rowBytes_.data() + aside.headerAt);
    }
    bytes = rowBytes_;
  }
  PlaceRow(t, bytes, row.keys, row.keyEnds);
}

void Database::CheckNewKeys(const Table& t, std::string_view keys, std::span<const std::size_t> keyEnds,
                            std::span<const std::uint8_t> keyHasNull) const {
  // Unique and required indexes (only tables made elsewhere have them) refuse what they forbid.
  for (std::size_t k = 0, from = 0; k < t.indexes.size(); from = keyEnds[k], ++k) {
    const IndexData& ix = t.indexes[k];
    std::uint8_t flags = t.def.realIndexes[k].flags;
    if (!ix.usable || !(flags & 0x09)) continue;
    const bool anyNull = keyHasNull[k] != 0;
    if ((flags & 0x08) && anyNull) {
      dao::ThrowError(dao::kErrNullInIndex, dao::ErrorText(dao::kErrNullInIndex), {.table = t.name});
    }
    if ((flags & 0x01) && !anyNull && ix.ContainsKey(keys.substr(from, keyEnds[k] - from))) {
      dao::ThrowError(dao::kErrDuplicateKey, dao::ErrorText(dao::kErrDuplicateKey), {.table = t.name});
    }
  }
}

void Database::PlaceRow(Table& t, std::span<const std::uint8_t> rowBytes, std::string_view keys,
                        std::span<const std::size_t> keyEnds) {
  if (t.lastDataPage == 0 || !RowFits(pager_->Read(t.lastDataPage), rowBytes.size())) {
    if (t.lastDataPage != 0) t.free.Remove(t.lastDataPage);
    t.lastDataPage = pager_->Allocate();
    InitDataPage(pager_->Write(t.lastDataPage), t.tdefPage);
    t.owned.Add(t.lastDataPage);
    t.free.Add(t.lastDataPage);
  }
  std::uint8_t* page = pager_->Write(t.lastDataPage);
  unsigned r = AppendRowToPage(page, rowBytes);
  if (FreeSpace(page) < kFreeMapThreshold) t.free.Remove(t.lastDataPage);
  RowPointer ptr = MakeRowPointer(t.lastDataPage, r);
  std::size_t from = 0;
  for (std::size_t k = 0; k < t.indexes.size(); ++k) {
    std::string_view key = keys.substr(from, keyEnds[k] - from);
    from = keyEnds[k];
    // An ignore-nulls index has no entry for a row whose key columns are all Null.
    bool skip = (t.def.realIndexes[k].flags & 0x02) && key.find_first_not_of('\0') == std::string_view::npos;
    if (t.indexes[k].usable && !skip) {
      IndexData& ix = t.indexes[k];
      ix.Add(key, ptr);
      if ((t.def.realIndexes[k].flags & 0x01) &&
          ix.UnsortedCount() > std::max<std::size_t>(4096, ix.Size() / 8))
        ix.Sort();
    }
  }
  ++t.def.rowCount;
  t.dirty = true;
  MaybeCheckpoint();
}

}  // namespace jet
