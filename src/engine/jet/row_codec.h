// Rows of a data page: column count, fixed area, variable data, end-of-data offset, the reversed
// variable-offset table, variable count and null mask. The codec turns per-column stored bytes
// into one row and back; value encodings (numbers, text, long-value headers) are the caller's.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/jet/table_definition.h"

namespace jet {

// Largest row the engine writes (Access refuses longer ones).
inline constexpr std::size_t kMaxRowSize = 4060;

// A long value's cell is a 12-byte header: length (24 bits), kind, row pointer, and, for an
// inline value, the bytes themselves after it.
inline constexpr std::size_t kLongValueHeaderSize = 12;
inline constexpr std::uint8_t kLvInline = 0x80, kLvSingle = 0x40, kLvChain = 0x00;

// One column's stored value inside a row. For Boolean columns, present is the value itself.
struct Cell {
  bool present = false;
  std::span<const std::uint8_t> bytes;
};

// Appends the row for cells (one per entry of def.columns, same order) to out.
void EncodeRow(const TableDefinition& def, std::span<const Cell> cells, std::vector<std::uint8_t>& out);
// The same, with def.FixedAreaSize() known (callers appending many rows keep it).
void EncodeRow(const TableDefinition& def, std::size_t fixedAreaSize, std::span<const Cell> cells,
               std::vector<std::uint8_t>& out);
// Where column's bytes begin in the row EncodeRow makes of cells (column is a present
// variable-length column).
std::size_t VariableCellOffset(const TableDefinition& def, std::size_t fixedAreaSize, std::span<const Cell> cells,
                               std::size_t column);
// Size EncodeRow would produce.
std::size_t EncodedRowSize(const TableDefinition& def, std::span<const Cell> cells);

// The layout of one stored row, its header read (and checked as DecodeRow checks it) once, for
// splitting columns one at a time. The cells point into the row, which must outlive their use.
class RowLayout {
 public:
  RowLayout() = default;
  RowLayout(const TableDefinition& def, std::span<const std::uint8_t> row, PageNumber page);
  // The cell of a column of the row's table.
  Cell Split(const ColumnDef& column) const;

 private:
  std::span<const std::uint8_t> row_;
  PageNumber page_ = 0;
  std::size_t columnCount_ = 0;  // the row's own count
  std::size_t maskAt_ = 0;
  std::size_t varCount_ = 0;
  std::size_t eod_ = 0;
  std::size_t tableAt_ = 0;  // variable offset k lies at tableAt_ - 2 - 2k
  bool hasVar_ = false;
};

// Splits a stored row into cells (one per entry of def.columns); spans point into row.
void DecodeRow(const TableDefinition& def, std::span<const std::uint8_t> row, PageNumber page,
               std::vector<Cell>& cells);
// The same for the columns at positions only (indexes into def.columns); the others are left
// absent. The row's own layout is checked as DecodeRow checks it.
void DecodeColumns(const TableDefinition& def, std::span<const std::uint8_t> row, PageNumber page,
                   std::span<const std::size_t> positions, std::vector<Cell>& cells);

}  // namespace jet
