// Data pages (type 0x01): table rows, usage-map rows and long-value (LVAL) rows. Rows are packed
// downward from the end of the page; the row-offset table grows upward from offset 14. At most
// 255 rows a page.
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
