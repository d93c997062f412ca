#include "engine/jet/row_codec.h"

#include <cstring>

#include "engine/jet/byte_order.h"
#include "engine/jet/errors.h"

namespace jet {

std::size_t EncodedRowSize(const TableDefinition& def, std::span<const Cell> cells) {
  std::size_t size = 2 + def.FixedAreaSize() + (def.maxColumns + 7u) / 8u;
  if (def.variableColumns == 0) return size;
  size += 2 + 2u * def.variableColumns + 2;
  for (std::size_t i = 0; i < def.columns.size(); ++i)
    if (!def.columns[i].IsFixed() && cells[i].present) size += cells[i].bytes.size();
  return size;
}

void EncodeRow(const TableDefinition& def, std::span<const Cell> cells, std::vector<std::uint8_t>& out) {
  EncodeRow(def, def.FixedAreaSize(), cells, out);
}

void EncodeRow(const TableDefinition& def, std::size_t fixedSize, std::span<const Cell> cells,
               std::vector<std::uint8_t>& out) {
  const std::size_t base = out.size();
  const std::size_t maskBytes = (def.maxColumns + 7u) / 8u;
  const std::size_t v = def.variableColumns;
  // Variable data goes in var-index order; columns are few, so a table per row is cheap.
  std::uint16_t slotColumn[256];
  std::size_t varBytes = 0;
  if (v > 0) {
    for (std::size_t k = 0; k < v; ++k) slotColumn[k] = 0xFFFF;
    for (std::size_t i = 0; i < def.columns.size(); ++i) {
      const ColumnDef& c = def.columns[i];
      if (c.IsFixed() || c.varIndex >= v) continue;
      slotColumn[c.varIndex] = static_cast<std::uint16_t>(i);
      if (cells[i].present) varBytes += cells[i].bytes.size();
    }
  }
  // The whole row is sized once and filled in place (new bytes are zero).
  const std::size_t trailer = 2 + fixedSize + varBytes;  // end of the variable data
  const std::size_t total = trailer + (v > 0 ? 2 + 2 * v + 2 : 0) + maskBytes;
  out.resize(base + total);
  std::uint8_t* row = out.data() + base;
  std::uint8_t* mask = row + total - maskBytes;
  // The mask is gathered in a local buffer and copied once: setting its bits one by one in the
  // row just zeroed stalls on every byte (the read waits for the zeroing stores to complete).
  std::uint8_t localMask[64] = {};
  const bool maskIsLocal = maskBytes <= sizeof localMask;
  std::uint8_t* bits = maskIsLocal ? localMask : mask;
  Put16(row, def.maxColumns);
  for (std::size_t i = 0; i < def.columns.size(); ++i) {
    const ColumnDef& c = def.columns[i];
    if (!cells[i].present) continue;
    if (c.number / 8u < maskBytes) bits[c.number / 8] |= static_cast<std::uint8_t>(1u << (c.number % 8));
    if (c.IsFixed() && !c.IsBoolean()) {
      std::size_t n = std::min<std::size_t>(cells[i].bytes.size(), c.length);
      if (n > 0) std::memcpy(row + 2 + c.fixedOffset, cells[i].bytes.data(), n);
    }
  }
  if (v > 0) {
    std::size_t at = 2 + fixedSize;
    for (std::size_t k = 0; k < v; ++k) {
      Put16(row + trailer + 2 + 2 * (v - 1 - k), static_cast<std::uint32_t>(at));
      const std::uint16_t i = slotColumn[k];
      if (i != 0xFFFF && cells[i].present && !cells[i].bytes.empty()) {
        std::memcpy(row + at, cells[i].bytes.data(), cells[i].bytes.size());
        at += cells[i].bytes.size();
      }
    }
    Put16(row + trailer, static_cast<std::uint32_t>(trailer));
    Put16(row + trailer + 2 + 2 * v, static_cast<std::uint32_t>(v));
  }
  if (maskIsLocal) std::memcpy(mask, localMask, maskBytes);
}

std::size_t VariableCellOffset(const TableDefinition& def, std::size_t fixedAreaSize, std::span<const Cell> cells,
                               std::size_t column) {
  // Variable data lies in var-index order after the fixed area.
  const std::size_t slot = def.columns[column].varIndex;
  std::size_t at = 2 + fixedAreaSize;
  for (std::size_t i = 0; i < def.columns.size(); ++i) {
    const ColumnDef& c = def.columns[i];
    if (!c.IsFixed() && c.varIndex < slot && c.varIndex < def.variableColumns && cells[i].present)
      at += cells[i].bytes.size();
  }
  return at;
}

RowLayout::RowLayout(const TableDefinition& def, std::span<const std::uint8_t> row, PageNumber page)
    : row_(row), page_(page) {
  ByteView v(row, page);
  columnCount_ = v.U16(0);
  const std::size_t maskBytes = (columnCount_ + 7) / 8;
  if (maskBytes + 2 > row.size()) ThrowCorrupt(page, "row shorter than its null mask");
  maskAt_ = row.size() - maskBytes;
  hasVar_ = def.variableColumns > 0;
  if (hasVar_) {
    if (maskAt_ < 2 + 2) ThrowCorrupt(page, "row too short for its variable columns");
    varCount_ = v.U16(maskAt_ - 2);
    if (4 + 2 * varCount_ > maskAt_) ThrowCorrupt(page, "row's variable table does not fit");
    tableAt_ = maskAt_ - 2;
    eod_ = v.U16(maskAt_ - 4 - 2 * varCount_);
    if (eod_ > maskAt_) ThrowCorrupt(page, "row's variable data overruns it");
  }
}

Cell RowLayout::Split(const ColumnDef& c) const {
  Cell cell;
  cell.present = c.number < columnCount_ && ((row_[maskAt_ + c.number / 8] >> (c.number % 8)) & 1) != 0;
  if (c.IsBoolean() || !cell.present) return cell;
  if (c.IsFixed()) {
    const std::size_t at = 2 + std::size_t{c.fixedOffset};
    if (at > row_.size() || c.length > row_.size() - at) ThrowCorrupt(page_, "field beyond the end of its data");
    cell.bytes = row_.subspan(at, c.length);
    return cell;
  }
  if (!hasVar_ || c.varIndex >= varCount_) {
    cell.present = false;
    return cell;
  }
  // The constructor checked that the whole offset table lies inside the row.
  const std::uint8_t* slot = row_.data() + tableAt_ - 2 - 2 * std::size_t{c.varIndex};
  const std::size_t start = Get16(slot);
  const std::size_t end = c.varIndex + 1u < varCount_ ? Get16(slot - 2) : eod_;
  if (start > end || end > maskAt_) ThrowCorrupt(page_, "row's variable offsets are out of order");
  cell.bytes = row_.subspan(start, end - start);
  return cell;
}

namespace {

// Splits the columns that positions names (all of them when positions is null).
void SplitRow(const TableDefinition& def, std::span<const std::uint8_t> row, PageNumber page,
              const std::span<const std::size_t>* positions, std::vector<Cell>& cells) {
  const RowLayout layout(def, row, page);
  cells.assign(def.columns.size(), Cell{});
  if (positions == nullptr) {
    for (std::size_t i = 0; i < def.columns.size(); ++i) cells[i] = layout.Split(def.columns[i]);
  } else {
    for (std::size_t i : *positions) cells[i] = layout.Split(def.columns[i]);
  }
}

}  // namespace

void DecodeRow(const TableDefinition& def, std::span<const std::uint8_t> row, PageNumber page,
               std::vector<Cell>& cells) {
  SplitRow(def, row, page, nullptr, cells);
}

void DecodeColumns(const TableDefinition& def, std::span<const std::uint8_t> row, PageNumber page,
                   std::span<const std::size_t> positions, std::vector<Cell>& cells) {
  SplitRow(def, row, page, &positions, cells);
}

}  // namespace jet
