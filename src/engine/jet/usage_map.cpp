/*
 * Keeps a set of page numbers as a sorted list without duplicates and converts it to and from the
 * map row stored in the file. A row holds either a start page with a short bitmap, or references
 * to separate bitmap pages that each cover a fixed range of page numbers. Decode fills the list
 * from either form; Encode chooses the form by how far apart the first and last page lie. The
 * bitmap page numbers are remembered between the two, so that a rewrite reuses those pages before
 * it allocates others.
 */
#include "engine/jet/usage_map.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>

#include "engine/jet/byte_order.h"
#include "engine/jet/errors.h"

namespace jet {
namespace {

constexpr std::uint8_t kInline = 0x00;
constexpr std::uint8_t kReference = 0x01;
constexpr std::uint8_t kBitmapPageType = 0x05;
// One byte of the row is the type, and each reference takes 4 of those that remain.
constexpr std::size_t kMaxBitmapPages = (kMapRowSize - 1) / 4;  // 17

}  // namespace

bool UsageMap::Contains(PageNumber p) const { return std::binary_search(pages_.begin(), pages_.end(), p); }

// Pages added in ascending order take the short path and are appended at constant cost. Others are
// inserted in place, moving the tail: 5 goes between 3 and 7, and a page already listed changes
// nothing.
void UsageMap::Add(PageNumber p) {
  if (pages_.empty() || pages_.back() < p) {
    pages_.push_back(p);
    return;
  }
  auto it = std::lower_bound(pages_.begin(), pages_.end(), p);
  if (it == pages_.end() || *it != p) it = pages_.insert(it, p);
  assert((it == pages_.begin() || *(it - 1) < p) && (it + 1 == pages_.end() || p < *(it + 1)) &&
         "the page list stays sorted and unique");
}

void UsageMap::Remove(PageNumber p) {
  auto it = std::lower_bound(pages_.begin(), pages_.end(), p);
  if (it != pages_.end() && *it == p) pages_.erase(it);
}

// Leaves out the zero slots, which stand for ranges without a bitmap page, so a position in the
// result is not a slot number.
std::vector<PageNumber> UsageMap::BitmapPages() const {
  std::vector<PageNumber> out;
  for (PageNumber p : bitmapPages_)
    if (p != 0) out.push_back(p);
  return out;
}

// Replaces the previous contents. When globalMap is set, bits at or above pageCount are ignored;
// otherwise pageCount has no effect.
void UsageMap::Decode(std::span<const std::uint8_t> row, PageNumber page, const PageReader& readPage,
                      bool globalMap, PageNumber pageCount) {
  pages_.clear();
  bitmapPages_.clear();
  ByteView v(row, page);
  std::uint8_t type = v.U8(0);
  // Pages() lists the pages whose bit is set: owned pages, or for the global map free pages
  // (below pageCount).
  auto take = [&](PageNumber p, bool bit) {
    if (bit && (!globalMap || p < pageCount)) pages_.push_back(p);
  };
  if (type == kInline) {
    PageNumber start = v.U32(1);
    std::size_t bytes = row.size() - 5;
    for (std::size_t i = 0; i < bytes; ++i) {
      std::uint8_t b = row[5 + i];
      if (b == 0) continue;
      for (int bit = 0; bit < 8; ++bit) {
        // Computed in 64 bits so that a start page near the 32-bit limit cannot wrap to a low
        // number. With start 16, a value of 0x05 in bitmap byte 1 gives pages 24 and 26.
        std::uint64_t p = std::uint64_t{start} + i * 8 + static_cast<std::uint64_t>(bit);
        // A row pointer keeps the page in its upper 24 bits, so larger numbers cannot be
        // addressed.
        if (p > 0xFFFFFFu) break;
        take(static_cast<PageNumber>(p), (b >> bit) & 1);
      }
    }
  } else if (type == kReference) {
    std::array<std::uint8_t, kPageSize> buf{};
    std::size_t slots = (row.size() - 1) / 4;
    bitmapPages_.assign(slots, 0);
    for (std::size_t j = 0; j < slots; ++j) {
      PageNumber bp = v.U32(1 + 4 * j);
      // Zero slots are stored too, because the slot number determines the page range: bit 3 of
      // byte 2 in slot 1 is page kPagesPerBitmapPage + 19.
      bitmapPages_[j] = bp;
      if (bp == 0) continue;
      readPage(bp, buf);
      if (buf[0] != kBitmapPageType) ThrowCorrupt(bp, "usage bitmap page has the wrong type");
      for (std::size_t i = 0; i < kPageSize - 4; ++i) {
        std::uint8_t b = buf[4 + i];
        if (b == 0) continue;
        for (int bit = 0; bit < 8; ++bit)
          take(static_cast<PageNumber>(j * kPagesPerBitmapPage + i * 8 + static_cast<std::size_t>(bit)),
               (b >> bit) & 1);
      }
    }
  } else {
    ThrowCorrupt(page, "unknown usage map type " + std::to_string(type));
  }
  // Contains, Add, Remove and Encode all rely on this order and on there being no duplicates.
  std::sort(pages_.begin(), pages_.end());
  pages_.erase(std::unique(pages_.begin(), pages_.end()), pages_.end());
}

void UsageMap::Encode(std::span<std::uint8_t> row, const PageAllocator& allocate, const PageWriter& write) {
  assert(row.size() > 5 && "a map row holds its type and start page before the bitmap");
  std::memset(row.data(), 0, row.size());
  // The zeroed row is already a valid empty map, since kInline is 0, and front() below needs at
  // least one page.
  if (pages_.empty()) return;
  // Rounding down to a multiple of 8 aligns the start with a bitmap byte: a first page of 21 gives
  // start 16 and sets bit 5 of byte 0. The rounding counts against the capacity, so a 64-byte
  // bitmap starting at 16 reaches page 527.
  PageNumber start = pages_.front() & ~PageNumber{7};
  std::size_t bitmapBytes = row.size() - 5;
  if (pages_.back() - start < bitmapBytes * 8) {
    row[0] = kInline;
    Put32(&row[1], start);
    for (PageNumber p : pages_) {
      PageNumber k = p - start;
      row[5 + k / 8] |= static_cast<std::uint8_t>(1u << (k % 8));
    }
    return;
  }
  row[0] = kReference;
  // Slots known from an earlier Decode or Encode keep their page numbers; new ones start at 0,
  // meaning none allocated yet.
  bitmapPages_.resize(kMaxBitmapPages, 0);
  std::array<std::uint8_t, kPageSize> buf{};
  // The index next moves through the sorted list once across all slots, so each slot begins with
  // the first page not yet written.
  std::size_t next = 0;
  for (std::size_t j = 0; j < kMaxBitmapPages; ++j) {
    PageNumber lo = static_cast<PageNumber>(j * kPagesPerBitmapPage);
    PageNumber hi = lo + kPagesPerBitmapPage;
    if (next >= pages_.size() || pages_[next] >= hi) {
      if (bitmapPages_[j] != 0) {  // keep an existing bitmap page, now empty
        // The page is cleared on disk as well as kept in the row, otherwise the bits from its last
        // use would be read back as members.
        buf.fill(0);
        buf[0] = kBitmapPageType;
        buf[1] = 0x01;
        write(bitmapPages_[j], buf);
        Put32(&row[1 + 4 * j], bitmapPages_[j]);
      }
      continue;
    }
    if (bitmapPages_[j] == 0) bitmapPages_[j] = allocate();
    buf.fill(0);
    buf[0] = kBitmapPageType;
    buf[1] = 0x01;
    while (next < pages_.size() && pages_[next] < hi) {
      PageNumber k = pages_[next] - lo;
      buf[4 + k / 8] |= static_cast<std::uint8_t>(1u << (k % 8));
      ++next;
    }
    write(bitmapPages_[j], buf);
    Put32(&row[1 + 4 * j], bitmapPages_[j]);
  }
  assert(next == pages_.size() && "the bitmap pages cover every page of the file");
}

}  // namespace jet
