#include "engine/jet/data_page.h"

#include <cstring>

#include "engine/jet/byte_order.h"
#include "engine/jet/errors.h"

namespace jet {
namespace {
constexpr std::size_t kOffFree = 2, kOffOwner = 4, kOffExtra = 8, kOffSlots = 12;
}

void InitDataPage(std::uint8_t* page, PageNumber owner, bool lval) {
  std::memset(page, 0, kPageSize);
  page[0] = 0x01;
  page[1] = 0x01;
  Put16(page + kOffFree, kPageSize - kDataHeaderSize);
  if (lval)
    std::memcpy(page + kOffOwner, "LVAL", 4);
  else
    Put32(page + kOffOwner, owner);
  Put32(page + kOffExtra, 0);
  Put16(page + kOffSlots, 0);
}

unsigned RowCount(const std::uint8_t* page) { return Get16(page + kOffSlots); }
std::size_t FreeSpace(const std::uint8_t* page) { return Get16(page + kOffFree); }

static std::size_t LowestRowStart(const std::uint8_t* page, unsigned slots) {
  return slots == 0 ? kPageSize : (Get16(page + kDataHeaderSize + 2 * (slots - 1)) & kRowOffsetMask);
}

bool RowFits(const std::uint8_t* page, std::size_t rowSize) {
  unsigned slots = RowCount(page);
  if (slots >= kMaxRowsPerPage) return false;
  std::size_t lowest = LowestRowStart(page, slots);
  // The slot table must also grow by one entry. With 2 rows it would end at 14 + 2 * 3 = 20, so a
  // 10-byte row needs the lowest row to start at 30 or higher.
  std::size_t needEnd = kDataHeaderSize + 2 * (slots + 1);
  return lowest >= needEnd + rowSize;
}

unsigned AppendRowToPage(std::uint8_t* page, std::span<const std::uint8_t> row) {
  unsigned slots = RowCount(page);
  std::size_t start = LowestRowStart(page, slots) - row.size();
  std::memcpy(page + start, row.data(), row.size());
  Put16(page + kDataHeaderSize + 2 * slots, static_cast<std::uint32_t>(start));
  Put16(page + kOffSlots, slots + 1);
  Put16(page + kOffFree, static_cast<std::uint32_t>(start - (kDataHeaderSize + 2 * (slots + 1))));
  return slots;
}

StoredRow GetRow(const std::uint8_t* page, PageNumber n, unsigned r) {
  unsigned slots = RowCount(page);
  if (r >= slots || kDataHeaderSize + 2 * slots > kPageSize)
    ThrowCorrupt(n, "row number beyond the page's rows");
  std::uint16_t raw = Get16(page + kDataHeaderSize + 2 * r);
  std::size_t start = raw & kRowOffsetMask;
  std::size_t end = kPageSize;
  // The row ends where the nearest row above it starts (slots are not always in order).
  for (unsigned k = 0; k < slots; ++k) {
    std::size_t s = Get16(page + kDataHeaderSize + 2 * k) & kRowOffsetMask;
    if (s > start && s < end) end = s;
  }
  if (start < kDataHeaderSize + 2 * slots || start > kPageSize)
    ThrowCorrupt(n, "row offset outside the page");
  StoredRow out;
  out.flags = raw & (kRowDeleted | kRowOverflow);
  out.bytes = std::span<const std::uint8_t>(page + start, end - start);
  return out;
}

std::span<std::uint8_t> RowForUpdate(std::uint8_t* page, PageNumber n, unsigned r) {
  StoredRow row = GetRow(page, n, r);
  return std::span<std::uint8_t>(page + (row.bytes.data() - page), row.bytes.size());
}

}  // namespace jet
