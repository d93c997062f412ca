// Database: checkpoints (index trees, usage maps, definitions, the global map) and Close.
#include "engine/jet/database.h"

#include <thread>

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/jet/byte_order.h"
#include "engine/jet/catalog.h"
#include "engine/jet/data_page.h"
#include "engine/jet/errors.h"
#include "engine/jet/index_key.h"
#include "engine/jet/index_tree.h"
#include "engine/jet/journal.h"
#include "engine/jet/row_codec.h"
#include "engine/jet/text_codec.h"
#include "engine/jet/value_codec.h"

namespace jet {
namespace {

// Brings the file up to date with the tables in memory. Checkpoint sorts changed indexes, has
// WriteTableMetadata write each dirty table's trees, maps and definition, then writes the global
// map and lets the pager commit. That order matters, because writing trees and maps allocates and
// frees pages, which the global map must reflect. freePages_ links the steps: trees take pages
// from it and return leftovers to it, and WriteGlobalMap stores it. MaybeCheckpoint paces this
// during appends, and Close runs it a last time.
constexpr PageNumber kGlobalMapPage = 1;
// Bitmap sizes are multiples of 64 bytes, so the largest one kept inline is 3968 bytes, enough for
// 31744 pages.
constexpr std::size_t kGlobalInlineMaxBytes = 4000;

}  // namespace

// ---------------------------------------------------------------------------------- checkpoints

void Database::CheckFreePages() {
  // With nothing to reuse there is no risk of overwriting, and the cost of loading each table is
  // saved.
  if (freePages_.empty()) return;
  // A page the global map has free but a structure owns would be overwritten by reuse.
  auto refuse = [&](PageNumber n, const std::string& owner) {
    if (freePages_.count(n) == 0) return;
    Corrupt(n, "the global map has page " + std::to_string(n) + " free, but " + owner + " owns it");
  };
  for (auto& table : tables_) {
    Table& t = *table;
    LoadTable(t);
    const std::string name = "table '" + t.name + "'";
    for (PageNumber n : t.tdefPages) refuse(n, name);
    for (const UsageMap* map : {&t.owned, &t.free}) {
      for (PageNumber n : map->Pages()) refuse(n, name);
      for (PageNumber n : map->BitmapPages()) refuse(n, name);
    }
    for (RowPointer where : {t.def.ownedMap, t.def.freeMap}) refuse(PointerPage(where), name);
    for (std::size_t i = 0; i < t.indexes.size(); ++i) {
      refuse(PointerPage(t.def.realIndexes[i].usageMap), name);
      for (PageNumber n : t.indexes[i].pages.Pages()) refuse(n, name);
      for (PageNumber n : t.indexes[i].pages.BitmapPages()) refuse(n, name);
    }
    for (const LongValueColumn& lc : t.longColumns) {
      const ColumnDef& c = t.def.columns[lc.position];
      for (RowPointer where : {c.lvOwnedMap, c.lvFreeMap}) refuse(PointerPage(where), name);
      for (PageNumber n : lc.owned.Pages()) refuse(n, name);
      for (PageNumber n : lc.owned.BitmapPages()) refuse(n, name);
    }
  }
}

// Takes a freed page before growing the file. The page keeps its old content, so the caller has to
// fill it completely.
PageNumber Database::AllocateReusable() {
  if (!freePages_.empty()) {
    PageNumber n = *freePages_.begin();
    freePages_.erase(freePages_.begin());
    pager_->Write(n);
    return n;
  }
  return pager_->Allocate();
}

void Database::WriteMap(RowPointer where, UsageMap& map) {
  if (where == 0) return;
  PageNumber page = PointerPage(where);
  std::uint8_t* p = pager_->Write(page);
  auto row = RowForUpdate(p, page, PointerRow(where));
  // The map is encoded into a buffer of exactly the stored row's size, so the row is overwritten
  // in place and its slot does not move.
  std::vector<std::uint8_t> bytes(row.size());
  map.Encode(
      bytes, [this] { return pager_->Allocate(); },
      [this](PageNumber n, std::span<const std::uint8_t> data) {
        std::memcpy(pager_->Write(n), data.data(), kPageSize);
      });
  // Encode may have allocated and written other pages, so the page pointer is fetched again
  // instead of using the earlier one.
  p = pager_->Write(page);
  std::memcpy(RowForUpdate(p, page, PointerRow(where)).data(), bytes.data(), bytes.size());
}

void Database::WriteTableMetadata(Table& t) {
  for (std::size_t i = 0; i < t.indexes.size(); ++i) {
    IndexData& ix = t.indexes[i];
    // A clean or unusable index keeps its stored tree and root page.
    if (!ix.dirty || !ix.usable) continue;
    // Checkpoint has normally prepared the entries already; a differing count means that has not
    // happened for the present content.
    if (ix.treeEntries.size() != ix.Size()) ix.PrepareTree();
    std::vector<IndexEntryRef> entries;
    // The swap leaves treeEntries empty, so the memory goes at the end of this round and the next
    // write of a non-empty index prepares it afresh.
    entries.swap(ix.treeEntries);
    std::vector<PageNumber> old = ix.pages.Pages();
    std::size_t reuse = 0;
    UsageMap used;
    IndexPageSink sink;
    sink.allocatePage = [&]() -> PageNumber {
      // The index's own old pages are used first. With 5 old pages, a tree of 7 takes 2 more from
      // AllocateReusable, while a tree of 3 leaves 2 for freePages_.
      PageNumber n = reuse < old.size() ? old[reuse++] : AllocateReusable();
      used.Add(n);
      return n;
    };
    sink.writePage = [&](PageNumber n, std::span<const std::uint8_t> data) {
      std::memcpy(pager_->Write(n), data.data(), kPageSize);
    };
    PageNumber root = WriteIndexTree(entries, t.tdefPage, sink);
    for (std::size_t k = reuse; k < old.size(); ++k) freePages_.insert(old[k]);
    ix.pages.TakePages(used);
    // The new root must be in the definition before it is encoded below.
    t.def.realIndexes[i].rootPage = root;
    t.def.realIndexes[i].uniqueCount = ix.treeDistinct;
    t.def.realIndexes[i].rowCountField = 0;
    ix.dirty = false;
  }
  WriteMap(t.def.ownedMap, t.owned);
  WriteMap(t.def.freeMap, t.free);
  for (std::size_t i = 0; i < t.indexes.size(); ++i)
    WriteMap(t.def.realIndexes[i].usageMap, t.indexes[i].pages);
  for (auto& lc : t.longColumns) {
    const ColumnDef& c = t.def.columns[lc.position];
    WriteMap(c.lvOwnedMap, lc.owned);
    WriteMap(c.lvFreeMap, lc.free);
  }
  // The definition comes last because it stores the root pages set above. If it has outgrown its
  // pages, new ones are added at the end of the list, so the first page stays the same.
  auto logical = EncodeTableDefinition(t.def);
  std::size_t need = TdefPageCount(logical.size());
  while (t.tdefPages.size() < need) t.tdefPages.push_back(pager_->Allocate());
  WriteTdefPages(logical, std::span<const PageNumber>(t.tdefPages.data(), need),
                 [this](PageNumber n, std::span<const std::uint8_t> data) {
                   std::memcpy(pager_->Write(n), data.data(), kPageSize);
                 });
  t.dirty = false;
}

void Database::WriteGlobalMap() {
  // Bit 1 = free. Pages past the end are free; freed pages keep their content but are free.
  for (int attempt = 0; attempt < 3; ++attempt) {
    PageNumber count = pager_->PageCount();
    // Whole bytes, rounded up to 64: 1000 pages need 125 bytes and get 128. The spare bits 1000 to
    // 1023 stay set, meaning free.
    std::size_t bytes = ((count + 7) / 8 + 63) / 64 * 64;
    std::uint8_t* p1 = pager_->Write(kGlobalMapPage);
    // Keep the second map row as it is.
    std::vector<std::uint8_t> second(kMapRowSize, 0);
    if (p1[0] == 0x01 && RowCount(p1) >= 2) {
      StoredRow r1 = GetRow(p1, kGlobalMapPage, 1);
      second.assign(r1.bytes.begin(), r1.bytes.end());
    }
    std::vector<std::uint8_t> row;
    if (bytes <= kGlobalInlineMaxBytes) {
      // Byte 0 is the form, bytes 1 to 4 the first page (0), then the bits. Page 10 in use clears
      // bit 2 of row[6].
      row.assign(5 + bytes, 0xFF);
      row[0] = 0x00;
      Put32(&row[1], 0);
      for (PageNumber n = 0; n < count; ++n)
        if (!freePages_.count(n)) row[5 + n / 8] &= static_cast<std::uint8_t>(~(1u << (n % 8)));
    } else {
      // Counts 4096 pages beyond the present end, so the file can grow for a while before another
      // bitmap page is needed.
      std::size_t needPages = (count + 4096 + kPagesPerBitmapPage - 1) / kPagesPerBitmapPage;
      if (needPages > 17) ThrowDiskIo(path_, "the database has reached its largest size");
      bool grew = false;
      // Each page allocated here lengthens the file and must itself be marked in use, so the bits
      // are worked out only once the list is long enough.
      while (globalBitmapPages_.size() < needPages) {
        globalBitmapPages_.push_back(pager_->Allocate());
        grew = true;
      }
      if (grew) continue;  // page count changed: recompute
      row.assign(kMapRowSize, 0);
      row[0] = 0x01;
      for (std::size_t j = 0; j < globalBitmapPages_.size(); ++j) {
        PageNumber bp = globalBitmapPages_[j];
        Put32(&row[1 + 4 * j], bp);
        std::uint8_t* b = pager_->Write(bp);
        // Starts with everything free, then clears the bits of pages in use; pages past the end
        // thus stay free. The bits begin after the 4 header bytes.
        std::memset(b, 0xFF, kPageSize);
        b[0] = 0x05;
        b[1] = 0x01;
        b[2] = b[3] = 0;
        PageNumber lo = static_cast<PageNumber>(j * kPagesPerBitmapPage);
        for (PageNumber k = 0; k < kPagesPerBitmapPage; ++k) {
          PageNumber n = lo + k;
          if (n < count && !freePages_.count(n)) b[4 + k / 8] &= static_cast<std::uint8_t>(~(1u << (k % 8)));
        }
      }
    }
    p1 = pager_->Write(kGlobalMapPage);
    // This resets the page, which is why the second row was copied out first. The order of the
    // appends matters: the global map is read from row 0.
    InitDataPage(p1, 1);
    AppendRowToPage(p1, row);
    AppendRowToPage(p1, second);
    return;
  }
}

void Database::Checkpoint() {
  if (!open_ || readOnly_) return;
  auto start = std::chrono::steady_clock::now();
  // Sorting the index arrays is the bulk of a checkpoint's work and touches nothing shared:
  // sort them side by side, then write the trees one after the other.
  {
    std::vector<IndexData*> toSort;
    for (auto& t : tables_)
      if (t->dirty)
        for (auto& ix : t->indexes)
          if (ix.dirty && ix.usable) toSort.push_back(&ix);
    std::vector<std::thread> workers;
    // Indexes above 50000 entries get their own thread, except the first, which this thread sorts
    // along with the small ones. Sizes 80000, 60000 and 300 start one worker, for the 60000.
    for (std::size_t i = 1; i < toSort.size(); ++i)
      if (toSort[i]->Size() > 50000) workers.emplace_back([ix = toSort[i]] { ix->PrepareTree(); });
    for (std::size_t i = 0; i < toSort.size(); ++i)
      if (i == 0 || toSort[i]->Size() <= 50000) toSort[i]->PrepareTree();
    // The trees are written from the prepared entries, so the workers must have finished.
    for (auto& w : workers) w.join();
  }
  bool any = false;
  for (auto& t : tables_) {
    if (!t->dirty) continue;
    WriteTableMetadata(*t);
    any = true;
  }
  if (any || pager_->HasDirtyPages()) {
    WriteGlobalMap();
    pager_->Checkpoint();
  }
  // Set even when nothing was written, so the next interval counts from here.
  lastCheckpoint_ = std::chrono::steady_clock::now();
  lastCheckpointCost_ = std::chrono::duration_cast<std::chrono::milliseconds>(lastCheckpoint_ - start);
}

void Database::MaybeCheckpoint() {
  // Looks at the clock once in 1024 calls, which keeps the cost per appended row low.
  if (++appendsSinceClockCheck_ < 1024) return;
  appendsSinceClockCheck_ = 0;
  pager_->Trim();
  auto now = std::chrono::steady_clock::now();
  // Writing the indexes costs more as tables grow: never spend more than a third of the time on it.
  auto interval = std::max(checkpointInterval, 2 * lastCheckpointCost_);
  // If the last checkpoint took 4 seconds, at least 8 must pass after it: 4 out of 12 is a third.
  if (now - lastCheckpoint_ >= interval) Checkpoint();
}

void Database::Close() {
  // A second Close does nothing, even after a failed one.
  if (!open_) return;
  try {
    Checkpoint();
  } catch (...) {
    // A failed checkpoint still releases the file and the lock before the error goes on to the
    // caller. The pager goes first, so the lock is held for as long as the file is in use.
    open_ = false;
    pager_.reset();
    lock_.reset();
    throw;
  }
  open_ = false;
  pager_.reset();
  lock_.reset();
}

}  // namespace jet
