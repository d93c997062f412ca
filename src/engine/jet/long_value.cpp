// Database: storing and reading long values (memo and OLE data), as long_value.h lays them out.
#include <algorithm>
#include <cassert>
#include <cstring>

#include "engine/jet/byte_order.h"
#include "engine/jet/data_page.h"
#include "engine/jet/database.h"
#include "engine/jet/errors.h"
#include "engine/jet/long_value.h"

namespace jet {

// Decodes the header (3-byte length, storage kind, row pointer) and collects the bytes from the
// header's own tail, from one row, or by following a chain. The result is exactly the declared
// length; a value whose rows hold too little throws, naming the page at fault.
std::vector<std::uint8_t> Database::ReadLongValue(std::span<const std::uint8_t> stored, PageNumber page) {
  ByteView v(stored, page);
  std::uint32_t length = v.U24(0);
  std::uint8_t kind = v.U8(3);
  std::vector<std::uint8_t> out;
  if (kind == kLvInline) {
    auto data = v.Sub(kLongValueHeaderSize, length);
    out.assign(data.begin(), data.end());
    return out;
  }
  RowPointer ptr = v.U32(4);
  // Checks the page range, page type and LVAL mark before looking up the row, so a bad pointer
  // ends in an error. The bytes are copied out, so the result does not depend on the page buffer.
  auto readRow = [&](RowPointer p) {
    PageNumber pg = PointerPage(p);
    if (pg == 0 || pg >= pager_->PageCount()) ThrowCorrupt(page, "long value points beyond the file");
    const std::uint8_t* lp = pager_->Read(pg);
    if (lp[0] != 0x01 || std::memcmp(lp + 4, "LVAL", 4) != 0)
      ThrowCorrupt(pg, "long value on a page that is not a long-value page");
    StoredRow row = GetRow(lp, pg, PointerRow(p));
    return std::vector<std::uint8_t>(row.bytes.begin(), row.bytes.end());
  };
  if (kind == kLvSingle) {
    auto row = readRow(ptr);
    if (row.size() < length) ThrowCorrupt(PointerPage(ptr), "long value shorter than its length");
    row.resize(length);
    return row;
  }
  if (kind != kLvChain) ThrowCorrupt(page, "unknown long value storage type");
  out.reserve(length);
  std::size_t hops = 0;
  while (out.size() < length) {
    // A row holding only a pointer adds no data, so the length test alone would never end a loop
    // of such rows; the hop limit does.
    if (ptr == 0 || ++hops > length + 1) ThrowCorrupt(page, "long value chain ends early or loops");
    auto row = readRow(ptr);
    if (row.size() < 4) ThrowCorrupt(PointerPage(ptr), "long value chain row too short");
    std::size_t take = std::min(row.size() - 4, length - out.size());
    out.insert(out.end(), row.begin() + 4, row.begin() + 4 + static_cast<std::ptrdiff_t>(take));
    ptr = Get32(row.data());
  }
  return out;
}

// Appends one row and returns its pointer, moving to a newly allocated page when sharing is not
// allowed or the current page lacks room. The page left behind also leaves the free map.
RowPointer Database::PlaceLongValueRow(LongValueColumn& lc, std::span<const std::uint8_t> row,
                                       bool mayUseCurrent) {
  if (!(mayUseCurrent && lc.current != 0 && RowFits(pager_->Read(lc.current), row.size()))) {
    if (lc.current != 0) lc.free.Remove(lc.current);
    lc.current = pager_->Allocate();
    InitDataPage(pager_->Write(lc.current), 0, true);
    lc.owned.Add(lc.current);
    lc.free.Add(lc.current);
  }
  std::uint8_t* p = pager_->Write(lc.current);
  assert(RowFits(p, row.size()) && "a long-value row always fits a fresh page");
  unsigned r = AppendRowToPage(p, row);
  // A nearly full page leaves the free map but stays current, so a small enough row can still land
  // on it.
  if (FreeSpace(p) < kFreeMapThreshold) lc.free.Remove(lc.current);
  return MakeRowPointer(lc.current, r);
}

void Database::StoreLongValue(Table&, LongValueColumn& lc, std::span<const std::uint8_t> data,
                              std::uint8_t* header) {
  assert(data.size() < (1u << 24) && "the encoder refuses longer values");
  std::memset(header, 0, kLongValueHeaderSize);
  // Empty data comes this way too and gets a zero-length row.
  if (data.size() <= kLongValueRowMax) {
    RowPointer ptr = PlaceLongValueRow(lc, data, true);
    Put24(header, static_cast<std::uint32_t>(data.size()));
    header[3] = kLvSingle;
    Put32(header + 4, ptr);
    return;
  }
  // A chain: rows of (next pointer, up to 4,072 bytes), placed last chunk first so that each row
  // knows its successor.
  std::size_t chunks = (data.size() + kChainChunkData - 1) / kChainChunkData;
  RowPointer next = 0;
  std::vector<std::uint8_t> row;
  // For 10,000 bytes there are 3 chunks: 1,856 bytes from offset 8,144 go first with next 0, then
  // the full chunks at 4,072 and 0.
  for (std::size_t k = chunks; k-- > 0;) {
    std::size_t from = k * kChainChunkData;
    std::size_t n = std::min(kChainChunkData, data.size() - from);
    row.resize(4 + n);
    Put32(row.data(), next);
    std::memcpy(row.data() + 4, data.data() + from, n);
    // Only the value's last chunk can be short and share the current page; full chunks each take a
    // new one.
    next = PlaceLongValueRow(lc, row, n < kChainChunkData);
  }
  Put24(header, static_cast<std::uint32_t>(data.size()));
  header[3] = kLvChain;
  Put32(header + 4, next);
}

}  // namespace jet
