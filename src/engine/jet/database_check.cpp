// Database: the strict structure check. It reads the file as it stands and lists what a sound
// file would not have; it changes nothing, in memory or on disk.
#include "engine/jet/database.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "engine/jet/byte_order.h"
#include "engine/jet/data_page.h"
#include "engine/jet/index_tree.h"

namespace jet {
namespace {

// Gives pages to owners while walking the header, the global map, table definitions, usage maps,
// data pages, long values and index trees, and notes clashes and mismatches as lines of text.
// PageOwners keeps the labels and writes into the same problem list as CheckStructure. The last
// pass compares those labels with the global map's free pages, so it has to come after the claims.
// CheckFileStructure does this for a path: it opens the file read-only and turns an engine error
// into a list entry.
constexpr PageNumber kGlobalMapPage = 1;

// Who owns each page: one label per page, "" for none.
class PageOwners {
 public:
  // The problem list is held by reference and must outlive this object.
  PageOwners(PageNumber pageCount, std::vector<std::string>& problems)
      : owners_(pageCount), problems_(problems) {}

  // Gives page n to owner. Usage-map rows of several maps may share a page (shared = true).
  void Claim(PageNumber n, const std::string& owner, bool shared = false) {
    // A page number past the end is reported and gets no label, so a bad map entry cannot index
    // outside owners_.
    if (n >= owners_.size()) {
      problems_.push_back(owner + " names page " + std::to_string(n) + ", beyond the end of the file (" +
                          std::to_string(owners_.size()) + " pages)");
      return;
    }
    std::string& current = owners_[n];
    if (current.empty()) {
      current = owner;
      // shared_ starts empty and gets its full size with the first claim; later calls leave the
      // size alone. It is read only for a page that already has an owner, so the index is in range
      // by then.
      shared_.resize(owners_.size());
      shared_[n] = shared;
      return;
    }
    // Two tables may keep map rows on one page; both claims then carry the same label and shared =
    // true. Any other second claim is a clash, even by the same owner, and the first owner keeps
    // the page.
    if (shared && shared_[n] && current == owner) return;
    problems_.push_back("page " + std::to_string(n) + " belongs to " + current + " and to " + owner);
  }
  bool Owned(PageNumber n) const { return n < owners_.size() && !owners_[n].empty(); }

 private:
  std::vector<std::string> owners_;
  std::vector<bool> shared_;
  std::vector<std::string>& problems_;
};

const char* const kMapRows = "the usage maps";

}  // namespace

std::vector<std::string> Database::CheckStructure() {
  std::vector<std::string> problems;
  const PageNumber pageCount = pager_->PageCount();
  std::error_code error;
  const auto bytes = std::filesystem::file_size(path_, error);
  // If the size cannot be read, this test is skipped and the check goes on.
  if (!error && bytes % kPageSize != 0)
    problems.push_back("the file is " + std::to_string(bytes) + " bytes long, not a whole number of pages");
  PageOwners owners(pageCount, problems);
  owners.Claim(0, "the header");
  owners.Claim(kGlobalMapPage, "the global map");

  // The global map: which pages are in use.
  std::vector<bool> free(pageCount, false);
  try {
    const std::uint8_t* p1 = pager_->Read(kGlobalMapPage);
    StoredRow row = GetRow(p1, kGlobalMapPage, 0);
    // Decoding can read bitmap pages through the same pager, so it works on a copy that does not
    // depend on the cache.
    std::vector<std::uint8_t> copy(row.bytes.begin(), row.bytes.end());
    UsageMap freeMap;
    freeMap.Decode(
        copy, kGlobalMapPage,
        [this](PageNumber n, std::span<std::uint8_t> out) {
          std::memcpy(out.data(), pager_->Read(n), kPageSize);
        },
        true, pageCount);
    // The pages in this map are the free ones. If decoding fails before this point, free stays
    // false throughout and the last pass takes each page as in use.
    for (PageNumber n : freeMap.Pages()) free[n] = true;
    for (PageNumber n : freeMap.BitmapPages()) owners.Claim(n, "the global map");
  } catch (const dao::EngineError& e) {
    problems.push_back("the global map cannot be read: " + e.Description());
  }

  for (auto& table : tables_) {
    Table& t = *table;
    const std::string name = "table '" + t.name + "'";
    for (PageNumber n : t.tdefPages) owners.Claim(n, "the definition of " + name);
    try {
      LoadTable(t);
    } catch (const dao::EngineError& e) {
      problems.push_back(name + ": " + e.Description());
      // Without its maps this table has nothing to compare; the next table is still checked.
      continue;
    }
    // The pages of the map rows, and the bitmap pages of maps in their reference form.
    auto claimMap = [&](RowPointer where, const UsageMap& map) {
      // Pointer 0 means there is no such map.
      if (where != 0) owners.Claim(PointerPage(where), kMapRows, true);
      for (PageNumber n : map.BitmapPages()) owners.Claim(n, kMapRows, true);
    };
    claimMap(t.def.ownedMap, t.owned);
    claimMap(t.def.freeMap, t.free);
    for (PageNumber n : t.owned.Pages()) {
      owners.Claim(n, "the data of " + name);
      const std::uint8_t* p = pager_->Read(n);
      // A data page starts with 0x01 and carries its table's definition page number at offset 4.
      if (p[0] != 0x01 || Get32(p + 4) != t.tdefPage)
        problems.push_back("page " + std::to_string(n) + " in the owned map of " + name +
                           " is not one of its data pages");
    }
    // These pages are not claimed again: a page with free space belongs in the owned map too,
    // which has claimed it above.
    for (PageNumber n : t.free.Pages())
      if (!t.owned.Contains(n))
        problems.push_back("page " + std::to_string(n) + " is in the free-space map of " + name + " only");
    for (const LongValueColumn& lc : t.longColumns) {
      const ColumnDef& c = t.def.columns[lc.position];
      claimMap(c.lvOwnedMap, lc.owned);
      claimMap(c.lvFreeMap, lc.free);
      for (PageNumber n : lc.owned.Pages()) {
        owners.Claim(n, "the long values of " + name + ", column '" + c.name + "'");
        // Long-value pages hold the letters LVAL at offset 4, where the table's other data pages
        // hold the definition page number.
        if (std::memcmp(pager_->Read(n) + 4, "LVAL", 4) != 0)
          problems.push_back("page " + std::to_string(n) + " of the long values of " + name +
                             " is not a long-value page");
      }
    }
    std::size_t rows = 0;
    try {
      std::vector<RowPointer> pointers;
      ScanRows(t, pointers);
      rows = pointers.size();
    } catch (const dao::EngineError& e) {
      problems.push_back(name + ": " + e.Description());
    }
    for (std::size_t i = 0; i < t.indexes.size(); ++i) {
      IndexData& ix = t.indexes[i];
      const RealIndexDef& real = t.def.realIndexes[i];
      const std::string index = "index " + std::to_string(i) + " of " + name;
      claimMap(real.usageMap, ix.pages);
      for (PageNumber n : ix.pages.Pages()) {
        owners.Claim(n, index);
        const std::uint8_t* p = pager_->Read(n);
        if ((p[0] != kIndexLeafPage && p[0] != kIndexNodePage) || Get32(p + 4) != t.tdefPage)
          problems.push_back("page " + std::to_string(n) + " in the map of " + index +
                             " is not one of its index pages");
      }
      try {
        std::vector<PageNumber> treePages;
        const auto entries = ReadIndexTree(pager_->File(), real.rootPage, &treePages);
        for (PageNumber n : treePages)
          if (!ix.pages.Contains(n))
            problems.push_back("page " + std::to_string(n) + " of " + index + " is not in its map");
        // With flag 0x02, rows whose key is all Null have no entry: for 10 rows, 7 entries are
        // accepted but 11 are not. Without it the two counts must be equal.
        const bool skipsNulls = (real.flags & 0x02) != 0;
        if (!t.system && (skipsNulls ? entries.size() > rows : entries.size() != rows))
          problems.push_back(index + " holds " + std::to_string(entries.size()) + " entries for " +
                             std::to_string(rows) + " rows");
      } catch (const dao::EngineError& e) {
        problems.push_back(index + ": " + e.Description());
      }
    }
  }

  // Every page in use has an owner, every owned page is in use, and the file ends with a page
  // in use: free pages after it lie beyond what any checkpoint committed.
  PageNumber lastInUse = 0;
  for (PageNumber n = 0; n < pageCount; ++n) {
    if (!free[n]) lastInUse = n;
    if (!free[n] && !owners.Owned(n))
      problems.push_back("page " + std::to_string(n) + " is in use, but no map or definition owns it");
    if (free[n] && owners.Owned(n))
      problems.push_back("page " + std::to_string(n) + " is owned, but the global map has it free");
  }
  // With 100 pages and page 97 the last in use, this reports pages 98 to 99 beyond a committed
  // length of 98 pages.
  if (pageCount > 0 && lastInUse + 1 < pageCount) {
    problems.push_back("pages " + std::to_string(lastInUse + 1) + " to " + std::to_string(pageCount - 1) +
                       " lie beyond the committed length (" + std::to_string(lastInUse + 1) + " pages)");
  }
  return problems;
}

std::vector<std::string> CheckFileStructure(const std::string& path) {
  try {
    // An empty list means nothing was found. An engine error from opening, or one CheckStructure
    // does not catch itself, becomes the sole entry.
    return Database::OpenReadOnly(path)->CheckStructure();
  } catch (const dao::EngineError& e) {
    return {e.Description()};
  }
}

}  // namespace jet
