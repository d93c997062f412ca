// Long values: the data of memo and OLE columns. A row holds a 12-byte header for each; short
// values follow their header in the row, longer ones lie in rows of long-value (LVAL) pages of
// their own, one row or a chain of rows. The Database stores and reads them
// (long_value.cpp); this is their layout.
//
// The header in the row (the cell of a memo or OLE column):
//   offset  size  meaning
//   0       3     length of the value in bytes (little-endian, so at most 16 MiB - 1)
//   3       1     kind: 0x80 inline, 0x40 one row on a long-value page, 0x00 a chain of rows
//   4       4     inline: 0; otherwise the row pointer (page << 8 | row) of the first LVAL row
//   8       4     0
//   12      n     inline only: the value's bytes (the length above)
//
// A long-value page is a data page (data_page.h) whose owner field holds the bytes "LVAL".
// One row (kind 0x40) holds the value's bytes, up to kLongValueRowMax. A chain (kind 0x00) is
// rows of:
//   offset  size  meaning
//   0       4     row pointer of the next row of the chain (0 in the last)
//   4       n     the next bytes of the value, up to kLongValueRowMax - 4
// A memo's bytes are its text in the stored text form (text_codec.h); an OLE value's are its
// bytes as given.
#pragma once

#include <cstddef>
#include <cstdint>

namespace jet {

inline constexpr std::size_t kLongValueHeaderSize = 12;
inline constexpr std::uint8_t kLvInline = 0x80, kLvSingle = 0x40, kLvChain = 0x00;
inline constexpr std::size_t kLongValueRowMax = 4076;  // bytes of one LVAL row
inline constexpr std::size_t kChainChunkData = kLongValueRowMax - 4;

}  // namespace jet
