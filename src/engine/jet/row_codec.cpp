/*
 * Writes table rows to their stored bytes and reads them back. On the way out, RowPlan reduces a
 * table definition to what AssembleRow needs, and AssembleRow appends one finished row to a
 * buffer. On the way in, a RowLayout reads and checks the row's header once, then Split finds
 * single columns from the offsets it kept. DecodeRow, DecodeColumns and RowChecker all go through
 * RowLayout, so they refuse the same malformed headers. Offsets in a row count from the row's own
 * first byte.
 */
#include "engine/jet/row_codec.h"

#include <algorithm>
#include <cstring>

#include "engine/jet/byte_order.h"
#include "engine/jet/errors.h"

namespace jet {

// The mask takes one bit per possible column, rounded up to whole bytes: 9 columns need (9 + 7) /
// 8 = 2.
RowPlan::RowPlan(const TableDefinition& def)
    : fixedAreaSize(def.FixedAreaSize()), maskBytes((def.maxColumns + 7u) / 8u), maxColumns(def.maxColumns) {
  slotColumns.assign(def.variableColumns, kNoColumn);
  numbers.reserve(def.columns.size());
  std::size_t nextSlot = 0;
  for (std::size_t i = 0; i < def.columns.size(); ++i) {
    const ColumnDef& c = def.columns[i];
    numbers.push_back(c.number);
    if (c.number >= 64) maskInOneWord = false;
    if (c.IsFixed()) continue;
    // nextSlot advances for each variable column, matching or not, so after the loop it holds
    // their count; a count that differs from the table's slots also rules out the single copy in
    // AssembleRow.
    if (c.varIndex != nextSlot++) slotsInColumnOrder = false;
    if (c.varIndex < def.variableColumns) slotColumns[c.varIndex] = static_cast<std::uint16_t>(i);
  }
  if (nextSlot != slotColumns.size()) slotsInColumnOrder = false;
}

void AssembleRow(const RowPlan& plan, const RowCells& cells, std::size_t* variableAt,
                 std::vector<std::uint8_t>& out) {
  // Locals, so that the compiler need not read them again after every copy.
  const std::uint8_t* const present = cells.present;
  const std::size_t* const length = cells.length;
  const std::size_t v = plan.slotColumns.size();
  const std::uint16_t* const slots = plan.slotColumns.data();
  std::size_t varBytes = 0;
  for (std::size_t k = 0; k < v; ++k) {
    const std::uint16_t i = slots[k];
    if (i != RowPlan::kNoColumn && present[i]) varBytes += length[i];
  }
  // The whole row is sized once and filled in place.
  const std::size_t base = out.size();
  const std::size_t trailer = 2 + plan.fixedAreaSize + varBytes;  // end of the variable data
  // With 8 fixed bytes, variable cells of 3 and 5 bytes and 5 columns, the trailer starts at 2 + 8
  // + 8 = 18. End offset, two slot offsets and count take 8 bytes, the mask 1: 27 in all.
  const std::size_t total = trailer + (v > 0 ? 2 + 2 * v + 2 : 0) + plan.maskBytes;
  out.resize(base + total);
  std::uint8_t* row = out.data() + base;
  Put16(row, plan.maxColumns);
  if (plan.fixedAreaSize > 0) std::memcpy(row + 2, cells.fixedArea, plan.fixedAreaSize);
  // The mask is gathered away from the row and copied once: setting its bits one by one in the
  // row just zeroed stalls on every byte (the read waits for the zeroing stores to complete), and
  // so does a byte buffer, less: each column's bit waits for the one before in the same byte.
  std::uint8_t* mask = row + total - plan.maskBytes;
  const std::uint16_t* const numbers = plan.numbers.data();
  // One word is enough only because the plan found all numbers below 64; a larger shift would be
  // undefined.
  if (plan.maskInOneWord) {
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < plan.numbers.size(); ++i)
      word |= std::uint64_t{present[i] != 0} << numbers[i];
    // Bytes past the word's stay zero, as the row was sized.
    for (std::size_t b = 0; b < plan.maskBytes && b < 8; ++b)
      mask[b] = static_cast<std::uint8_t>(word >> (8 * b));
  } else {
    std::uint8_t localMask[64] = {};
    // 64 bytes cover 512 columns. A longer mask is set directly in the row, which resize has
    // zeroed.
    const bool maskIsLocal = plan.maskBytes <= sizeof localMask;
    std::uint8_t* bits = maskIsLocal ? localMask : mask;
    for (std::size_t i = 0; i < plan.numbers.size(); ++i) {
      if (present[i] && numbers[i] / 8u < plan.maskBytes) {
        bits[numbers[i] / 8] |= static_cast<std::uint8_t>(1u << (numbers[i] % 8));
      }
    }
    if (maskIsLocal) std::memcpy(mask, localMask, plan.maskBytes);
  }
  if (v > 0) {
    std::size_t at = 2 + plan.fixedAreaSize;
    if (cells.variableInSlotOrder && varBytes > 0) std::memcpy(row + at, cells.bytes, varBytes);
    for (std::size_t k = 0; k < v; ++k) {
      // Slots are stored last to first. An empty slot or absent column gets the current offset
      // too, and as at does not advance, the next slot repeats it: the cell reads back as zero
      // bytes long and the offsets never decrease.
      Put16(row + trailer + 2 + 2 * (v - 1 - k), static_cast<std::uint32_t>(at));
      const std::uint16_t i = slots[k];
      if (i == RowPlan::kNoColumn || !present[i]) continue;
      variableAt[i] = at;
      if (!cells.variableInSlotOrder && length[i] > 0) {
        std::memcpy(row + at, cells.bytes + cells.offset[i], length[i]);
      }
      at += length[i];
    }
    Put16(row + trailer, static_cast<std::uint32_t>(trailer));
    Put16(row + trailer + 2 + 2 * v, static_cast<std::uint32_t>(v));
  }
}

RowLayout::RowLayout(const TableDefinition& def, std::span<const std::uint8_t> row, PageNumber page)
    : row_(row), page_(page) {
  ByteView v(row, page);
  columnCount_ = v.U16(0);
  const std::size_t maskBytes = (columnCount_ + 7) / 8;
  // The mask ends the row, so its position follows from the row's own column count; it must not
  // reach into the two bytes of that count.
  if (maskBytes + 2 > row.size()) ThrowCorrupt(page, "row shorter than its null mask");
  maskAt_ = row.size() - maskBytes;
  hasVar_ = def.variableColumns > 0;
  if (hasVar_) {
    if (maskAt_ < 2 + 2) ThrowCorrupt(page, "row too short for its variable columns");
    varCount_ = v.U16(maskAt_ - 2);
    // Before the mask must fit the column count, the end offset and the variable count (2 bytes
    // each) and 2 per slot, hence at least 4 + 2 * varCount_ with the count itself already allowed
    // for by the subtraction below.
    if (4 + 2 * varCount_ > maskAt_) ThrowCorrupt(page, "row's variable table does not fit");
    tableAt_ = maskAt_ - 2;
    eod_ = v.U16(maskAt_ - 4 - 2 * varCount_);
    if (eod_ > maskAt_) ThrowCorrupt(page, "row's variable data overruns it");
  }
}

Cell RowLayout::Split(const ColumnDef& c) const {
  Cell cell;
  // A row may count fewer columns than the table has now; a column numbered past its count is
  // absent, and the test also keeps the mask read in range.
  cell.present = c.number < columnCount_ && ((row_[maskAt_ + c.number / 8] >> (c.number % 8)) & 1) != 0;
  if (c.IsBoolean() || !cell.present) return cell;
  if (c.IsFixed()) {
    const std::size_t at = 2 + std::size_t{c.fixedOffset};
    // Testing at first keeps the subtraction from wrapping below zero.
    if (at > row_.size() || c.length > row_.size() - at)
      ThrowCorrupt(page_, "field beyond the end of its data");
    cell.bytes = row_.subspan(at, c.length);
    return cell;
  }
  // A set mask bit is not enough: a row with fewer variable slots than this column's index holds
  // nothing for it, so it reads as absent.
  if (!hasVar_ || c.varIndex >= varCount_) {
    cell.present = false;
    return cell;
  }
  // The constructor checked that the whole offset table lies inside the row.
  const std::uint8_t* slot = row_.data() + tableAt_ - 2 - 2 * std::size_t{c.varIndex};
  const std::size_t start = Get16(slot);
  // A cell ends where the next slot starts, and that slot lies two bytes lower as the table is
  // reversed; the last cell ends at the end offset.
  const std::size_t end = c.varIndex + 1u < varCount_ ? Get16(slot - 2) : eod_;
  if (start > end || end > maskAt_) ThrowCorrupt(page_, "row's variable offsets are out of order");
  cell.bytes = row_.subspan(start, end - start);
  return cell;
}

bool RowLayout::VariableOffsetsInOrder() const {
  if (!hasVar_) return true;
  if (eod_ > maskAt_) return false;
  // Offset k lies at tableAt_ - 2 - 2k; the data's end follows the last one.
  std::size_t previous = 0;
  for (std::size_t k = 0; k < varCount_; ++k) {
    const std::size_t at = Get16(row_.data() + tableAt_ - 2 - 2 * k);
    if (at < previous) return false;
    previous = at;
  }
  return previous <= eod_;
}

// Keeps a reference to def, which must outlive the checker. A column of 8 bytes at fixed offset 4
// puts fixedEnd_ at 2 + 4 + 8 = 14; Booleans are left out since Split reads only their mask bit.
RowChecker::RowChecker(const TableDefinition& def) : def_(def) {
  for (const ColumnDef& c : def.columns) {
    if (c.IsFixed() && !c.IsBoolean())
      fixedEnd_ = std::max(fixedEnd_, 2 + std::size_t{c.fixedOffset} + c.length);
  }
}

void RowChecker::Check(std::span<const std::uint8_t> row, PageNumber page) const {
  const RowLayout layout(def_, row, page);
  if (row.size() >= fixedEnd_ && layout.VariableOffsetsInOrder()) return;
  for (const ColumnDef& c : def_.columns) layout.Split(c);
}

namespace {

// Splits the columns that positions names (all of them when positions is null).
void SplitRow(const TableDefinition& def, std::span<const std::uint8_t> row, PageNumber page,
              const std::span<const std::size_t>* positions, std::vector<Cell>& cells) {
  const RowLayout layout(def, row, page);
  // Resetting the cells clears what an earlier row left, so columns not named by positions come
  // out absent.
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
