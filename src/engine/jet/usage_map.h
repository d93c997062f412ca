// Usage maps: the set of pages an object owns (or, for free-space maps, that still have room),
// stored as a 69-byte row on a usage-map page. Two forms: inline (type 0: start page + bitmap of
// the 512 pages from there) and reference (type 1: up to 17 pointers to bitmap pages of type 0x05,
// each covering 32,736 pages). The global map on page 1 works the other way round (bit 1 = free)
// and may be longer than 69 bytes.
//
// A UsageMap owns its sorted page list and remembers the bitmap pages of its reference form so
// that rewriting it reuses them.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "engine/jet/page_file.h"

namespace jet {

inline constexpr std::size_t kMapRowSize = 69;
inline constexpr std::size_t kMapBitmapBytes = kMapRowSize - 5;
inline constexpr PageNumber kPagesPerBitmapPage = (kPageSize - 4) * 8;  // 32,736

// Reads pages by number (through the cache).
using PageReader = std::function<void(PageNumber, std::span<std::uint8_t>)>;
// Gives a new page number for a bitmap page.
using PageAllocator = std::function<PageNumber()>;
// Stores a whole page.
using PageWriter = std::function<void(PageNumber, std::span<const std::uint8_t>)>;

class UsageMap {
 public:
  const std::vector<PageNumber>& Pages() const { return pages_; }
  bool Contains(PageNumber p) const;
  void Add(PageNumber p);
  void Remove(PageNumber p);
  void Clear() { pages_.clear(); }
  // Takes the pages of other (the bitmap pages of this map's reference form are kept, so that
  // writing it again reuses them rather than leaving them behind).
  void TakePages(UsageMap& other) { pages_.swap(other.pages_); }
  // Bitmap pages of the reference form (to be marked used in the global map).
  std::vector<PageNumber> BitmapPages() const;

  // Decodes a map row (any length); a reference map's bitmap pages are read through readPage.
  // For the global map (bit 1 = free) Pages() lists the free pages below pageCount.
  void Decode(std::span<const std::uint8_t> row, PageNumber page, const PageReader& readPage,
              bool globalMap = false, PageNumber pageCount = 0);
  // Encodes as a 69-byte row: inline when the pages fit in 512 pages from a multiple of 8,
  // otherwise as a reference map whose bitmap pages are allocated (once) and written here.
  void Encode(std::span<std::uint8_t> row, const PageAllocator& allocate, const PageWriter& write);

 private:
  std::vector<PageNumber> pages_;  // sorted, unique
  std::vector<PageNumber> bitmapPages_;
};

}  // namespace jet
