// Data pages (type 0x01): table rows, usage-map rows and long-value (LVAL) rows. Rows are packed
// downward from the end of the page; the row-offset table grows upward from offset 14. At most
// 255 rows a page.
//
//   offset  size  meaning
//   0       1     page type 0x01
//   1       1     0x01
//   2       2     free bytes: between the end of the row-offset table and the lowest row
//   4       4     owner: the table's definition (TDEF) page; "LVAL" on a long-value page; 0 on a
//                 page of usage-map rows
//   8       4     0
//   12      2     number of rows (slots in the row-offset table)
//   14      2*n   row-offset table, one 16-bit entry a row, in row-number order:
//                   bits 0-12  offset of the row's first byte in the page
//                   bit 14     0x4000: the row moved; its bytes are a 4-byte row pointer to it
//                   bit 15     0x8000: the row is deleted
//   ...           rows, row 0 at the end of the page, each next row below the one before; a row
//                 ends where the row above it begins (the page's end for the highest)
// A row pointer names a row as page << 8 | row number.
#pragma once

#include <cstdint>
#include <span>

#include "engine/jet/page_file.h"

namespace jet {

inline constexpr std::size_t kDataHeaderSize = 14;
inline constexpr unsigned kMaxRowsPerPage = 255;
inline constexpr std::uint16_t kRowDeleted = 0x8000;
inline constexpr std::uint16_t kRowOverflow = 0x4000;
inline constexpr std::uint16_t kRowOffsetMask = 0x1FFF;
// A table's (or long-value column's) page with less room than this leaves its free-space map.
inline constexpr std::size_t kFreeMapThreshold = 64;

// owner: the TDEF page for table rows, 0 for usage-map pages; lval writes "LVAL".
void InitDataPage(std::uint8_t* page, PageNumber owner, bool lval = false);
// Room for a row of rowSize bytes (and its slot)?
bool RowFits(const std::uint8_t* page, std::size_t rowSize);
// Appends the row; returns its row number. The caller checked RowFits.
unsigned AppendRowToPage(std::uint8_t* page, std::span<const std::uint8_t> row);
unsigned RowCount(const std::uint8_t* page);
std::size_t FreeSpace(const std::uint8_t* page);

struct StoredRow {
  std::span<const std::uint8_t> bytes;
  std::uint16_t flags = 0;  // kRowDeleted / kRowOverflow bits of the slot
};
// Row r of the page, bounds-checked (EngineError for a slot pointing outside the page).
StoredRow GetRow(const std::uint8_t* page, PageNumber n, unsigned r);
// Writable span of row r (same length), for rewriting a usage-map row in place.
std::span<std::uint8_t> RowForUpdate(std::uint8_t* page, PageNumber n, unsigned r);

}  // namespace jet
