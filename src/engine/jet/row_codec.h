// Rows of a data page: column count, fixed area, variable data, end-of-data offset, the reversed
// variable-offset table, variable count and null mask. The codec turns per-column stored bytes
// into one row and back; value encodings (numbers, text, long-value headers) are the caller's.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/jet/long_value.h"  // a long value's cell in the row
#include "engine/jet/table_definition.h"

namespace jet {

// Largest row the engine writes (Access refuses longer ones).
inline constexpr std::size_t kMaxRowSize = 4060;

// One column's stored value inside a row. For Boolean columns, present is the value itself.
struct Cell {
  bool present = false;
  std::span<const std::uint8_t> bytes;
};

// What assembling a table's rows takes from its definition, packed so that a row's columns are
// read from a few cache lines rather than from the full column definitions.
struct RowPlan {
  static constexpr std::uint16_t kNoColumn = 0xFFFF;
  RowPlan() = default;
  explicit RowPlan(const TableDefinition& def);

  std::vector<std::uint16_t> numbers;      // as def.columns: each column's number
  std::vector<std::uint16_t> slotColumns;  // by variable slot: the column stored there, or kNoColumn
  // Every slot holds a column, and the slots follow the columns' order.
  bool slotsInColumnOrder = true;
  // Every column number is below 64: the null mask fits one 64-bit word.
  bool maskInOneWord = true;
  std::size_t fixedAreaSize = 0;
  std::size_t maskBytes = 0;
  std::uint16_t maxColumns = 0;
};

// A row's values as AssembleRow takes them: the fixed area, whole (fixedAreaSize bytes, zero for
// the columns that are Null); and per column whether it is present (for a Boolean column, the
// value itself) and, for a present variable column, its stored bytes at offset and length in
// bytes. When variableInSlotOrder is set, those bytes are the present variable columns' bytes
// one after the other from the start of bytes, in slot order.
struct RowCells {
  const std::uint8_t* fixedArea;
  const std::uint8_t* present;
  const std::uint8_t* bytes;
  const std::size_t* offset;
  const std::size_t* length;
  bool variableInSlotOrder;
};

// Appends the row of cells to out, and sets variableAt[i], for each present column i stored in
// the variable area, to where its bytes begin in the row.
void AssembleRow(const RowPlan& plan, const RowCells& cells, std::size_t* variableAt,
                 std::vector<std::uint8_t>& out);

// The layout of one stored row, its header read (and checked as DecodeRow checks it) once, for
// splitting columns one at a time. The cells point into the row, which must outlive their use.
class RowLayout {
 public:
  RowLayout() = default;
  RowLayout(const TableDefinition& def, std::span<const std::uint8_t> row, PageNumber page);
  // The cell of a column of the row's table.
  Cell Split(const ColumnDef& column) const;
  // Every variable offset lies at or after the one before it, and the data ends before the
  // mask: no column's Split can find its variable cell out of order.
  bool VariableOffsetsInOrder() const;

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

// Checks stored rows of one table as DecodeRow does (it throws where DecodeRow would), without
// splitting them into cells: a row whose fixed area is whole and whose variable offsets are in
// order is sound for every column, whichever are present; only another row is split column by
// column to find out.
class RowChecker {
 public:
  explicit RowChecker(const TableDefinition& def);
  void Check(std::span<const std::uint8_t> row, PageNumber page) const;

 private:
  const TableDefinition& def_;
  std::size_t fixedEnd_ = 2;  // where the last fixed column's bytes end in a row
};

}  // namespace jet
