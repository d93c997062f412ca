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
  const std::size_t base = out.size();
  const std::size_t fixedSize = def.FixedAreaSize();
  const std::size_t maskBytes = (def.maxColumns + 7u) / 8u;
  out.resize(base + 2 + fixedSize, 0);
  Put16(&out[base], def.maxColumns);
  std::uint8_t mask[32] = {};
  for (std::size_t i = 0; i < def.columns.size(); ++i) {
    const ColumnDef& c = def.columns[i];
    if (!cells[i].present) continue;
    mask[c.number / 8] |= static_cast<std::uint8_t>(1u << (c.number % 8));
    if (c.IsFixed() && !c.IsBoolean()) {
      std::size_t n = std::min<std::size_t>(cells[i].bytes.size(), c.length);
      std::memcpy(&out[base + 2 + c.fixedOffset], cells[i].bytes.data(), n);
    }
  }
  if (def.variableColumns > 0) {
    std::uint16_t offsets[256];
    std::size_t v = def.variableColumns;
    // Variable data in var-index order; columns are few, so a scan per slot is cheap.
    std::uint16_t slotColumn[256];
    for (std::size_t k = 0; k < v; ++k) slotColumn[k] = 0xFFFF;
    for (std::size_t i = 0; i < def.columns.size(); ++i)
      if (!def.columns[i].IsFixed() && def.columns[i].varIndex < v)
        slotColumn[def.columns[i].varIndex] = static_cast<std::uint16_t>(i);
    for (std::size_t k = 0; k < v; ++k) {
      offsets[k] = static_cast<std::uint16_t>(out.size() - base);
      std::uint16_t i = slotColumn[k];
      if (i != 0xFFFF && cells[i].present) out.insert(out.end(), cells[i].bytes.begin(), cells[i].bytes.end());
    }
    std::size_t eod = out.size() - base;
    std::size_t trailer = out.size();
    out.resize(trailer + 2 + 2 * v + 2);
    Put16(&out[trailer], static_cast<std::uint32_t>(eod));
    for (std::size_t k = 0; k < v; ++k) Put16(&out[trailer + 2 + 2 * (v - 1 - k)], offsets[k]);
    Put16(&out[trailer + 2 + 2 * v], static_cast<std::uint32_t>(v));
  }
  out.insert(out.end(), mask, mask + maskBytes);
}

void DecodeRow(const TableDefinition& def, std::span<const std::uint8_t> row, PageNumber page,
               std::vector<Cell>& cells) {
  cells.assign(def.columns.size(), Cell{});
  ByteView v(row, page);
  std::size_t n = v.U16(0);
  std::size_t maskBytes = (n + 7) / 8;
  if (maskBytes + 2 > row.size()) ThrowCorrupt(page, "row shorter than its null mask");
  std::size_t maskAt = row.size() - maskBytes;
  auto present = [&](std::uint16_t number) {
    return number < n && ((row[maskAt + number / 8] >> (number % 8)) & 1) != 0;
  };
  std::size_t varCount = 0, eod = 0, tableAt = 0;
  bool hasVar = def.variableColumns > 0;
  if (hasVar) {
    if (maskAt < 2 + 2) ThrowCorrupt(page, "row too short for its variable columns");
    varCount = v.U16(maskAt - 2);
    if (4 + 2 * varCount > maskAt) ThrowCorrupt(page, "row's variable table does not fit");
    tableAt = maskAt - 2;  // offsets lie below, slot k at tableAt - 2 - 2k
    eod = v.U16(maskAt - 4 - 2 * varCount);
    if (eod > maskAt) ThrowCorrupt(page, "row's variable data overruns it");
  }
  for (std::size_t i = 0; i < def.columns.size(); ++i) {
    const ColumnDef& c = def.columns[i];
    Cell& cell = cells[i];
    cell.present = present(c.number);
    if (c.IsBoolean()) continue;
    if (!cell.present) continue;
    if (c.IsFixed()) {
      cell.bytes = v.Sub(2 + std::size_t{c.fixedOffset}, c.length);
      continue;
    }
    if (!hasVar || c.varIndex >= varCount) {
      cell.present = false;
      continue;
    }
    std::size_t start = v.U16(tableAt - 2 - 2 * std::size_t{c.varIndex});
    std::size_t end = c.varIndex + 1u < varCount ? v.U16(tableAt - 2 - 2 * (std::size_t{c.varIndex} + 1)) : eod;
    if (start > end || end > maskAt) ThrowCorrupt(page, "row's variable offsets are out of order");
    cell.bytes = row.subspan(start, end - start);
  }
}

}  // namespace jet
