/*
 * Turns a row's values into stored bytes and index keys in two steps. Encode fills the encoder's
 * buffers: column bytes first, then the choice of which long values stay in the row, then the
 * keys; refusals of a value or of the row's size come from here, before any output is touched.
 * Finish then adds the long values' cells, has AssembleRow lay out the row and hands over the
 * keys. The two calls share state through the buffers, so each Finish must follow its own Encode
 * with the same shape.
 */
#include "engine/jet/row_encoder.h"

#include <atomic>
#include <cassert>
#include <cstring>

#include "engine/base/engine_error.h"
#include "engine/jet/byte_order.h"
#include "engine/jet/errors.h"
#include "engine/jet/index_key.h"
#include "engine/jet/text_codec.h"
#include "engine/jet/value_codec.h"
#include "text/utf8.h"

namespace jet {
namespace {

constexpr std::size_t kInlineLongValueMax = 64;
// Counted in UTF-16 units; a longer memo is stored uncompressed.
constexpr std::size_t kCompressMemoMaxChars = 1024;

[[noreturn]] void FieldError(dao::ErrorNumber number, const RowShape& shape, const ColumnDef& c) {
  dao::ThrowError(number, dao::ErrorText(number), {.table = shape.tableName, .field = c.name});
}

// Has static lifetime so that ValueAt can return a reference to it.
const dao::Value kNull;

// The value of column i: a column not assigned counts as Null.
const dao::Value& ValueAt(std::span<const dao::Value> values, const std::vector<std::uint8_t>* assigned,
                          std::size_t i) {
  return assigned && !(*assigned)[i] ? kNull : values[i];
}

[[noreturn]] void TooSmall(const RowShape& shape, const ColumnDef& c) {
  FieldError(dao::kErrFieldTooSmall, shape, c);
}

}  // namespace

std::shared_ptr<const RowShape> MakeRowShape(const Table& t) {
  // Atomic, so shapes made on different threads still get distinct ids. The first id is 1, which
  // leaves 0, the default in PreparedRow, matching no shape made here.
  static std::atomic<std::uint64_t> lastId{0};
  auto shape = std::make_shared<RowShape>();
  shape->id = ++lastId;
  shape->tableName = t.name;
  shape->def = t.def;
  shape->plan = RowPlan(t.def);
  for (const LongValueColumn& lc : t.longColumns) shape->longColumns.push_back(lc.position);
  for (std::size_t k = 0; k < t.indexes.size(); ++k) {
    // Indexes and real index definitions are parallel: entry k of both describes the same index.
    const IndexData& ix = t.indexes[k];
    RowShape::Key& key = shape->keys.emplace_back();
    key.usable = ix.usable;
    key.flags = t.def.realIndexes[k].flags;
    key.columns = ix.columnPositions;
    key.ascending = ix.ascending;
  }
  return shape;
}

void RowEncoder::Encode(const RowShape& shape, std::span<const dao::Value> values,
                        const std::vector<std::uint8_t>* assigned) {
  const std::size_t n = shape.def.columns.size();
  if (values.size() != n)
    dao::ThrowError(dao::kErrOperationNotSupported, "Wrong number of values for table '" + shape.tableName + "'.");
  const std::size_t rowSize = EncodeColumns(shape, values, assigned);
  PlaceLongValues(shape, rowSize);
  EncodeKeys(shape, values, assigned);
  assert(keyEnds_.size() == shape.keys.size() && keyHasNull_.size() == shape.keys.size());
}

// 1. Each column's stored bytes; long values aside.
std::size_t RowEncoder::EncodeColumns(const RowShape& shape, std::span<const dao::Value> values,
                                      const std::vector<std::uint8_t>* assigned) {
  const auto& cols = shape.def.columns;
  const std::size_t n = cols.size();
  cellBytes_.clear();
  // Offsets and lengths are read only for present variable columns, which set them.
  cellOffsets_.resize(n);
  cellLengths_.resize(n);
  variableAt_.resize(n);
  // Only ever grown, so the inner buffers keep their capacity when shapes with fewer columns come
  // between.
  if (longData_.size() < n) longData_.resize(n);
  present_.assign(n, 0);
  fixedArea_.assign(shape.plan.fixedAreaSize, 0);
  // The same sum as in AssembleRow: column count, fixed area, mask, and for a table with variable
  // columns 4 bytes for end offset and count plus 2 per slot, used or not.
  std::size_t rowSize = 2 + shape.plan.fixedAreaSize + shape.plan.maskBytes +
                        (shape.def.variableColumns ? 4u + 2u * shape.def.variableColumns : 0u);
  for (std::size_t i = 0; i < n; ++i) {
    const ColumnDef& c = cols[i];
    const dao::Value& v = ValueAt(values, assigned, i);
    // Must come before the Null test: a Boolean has no stored bytes, and its present flag carries
    // the value.
    if (c.IsBoolean()) {
      present_[i] = BooleanValue(v) ? 1 : 0;
      continue;
    }
    if (v.IsNull()) continue;
    present_[i] = 1;
    if (c.IsFixed()) {
      EncodeFixedValue(c, v, fixedArea_.data() + c.fixedOffset);  // the area holds every fixed column
      continue;
    }
    cellOffsets_[i] = cellBytes_.size();
    if (c.type == ColumnType::Text) {
      if (!v.IsText()) FieldError(dao::kErrDataTypeConversion, shape, c);
      const std::string& s = v.AsText();
      // UTF-16 units never outnumber UTF-8 bytes: only a long text needs counting.
      if (s.size() * 2 > c.length && txt::Utf16Length(s) * 2 > c.length) TooSmall(shape, c);
      EncodeText(s, c.Compressible(), cellBytes_);
    } else if (c.IsLong()) {
      auto& data = longData_[i];
      data.clear();
      if (v.IsText()) {
        const std::string& s = v.AsText();
        if (c.type == ColumnType::Memo) {
          bool compress = c.Compressible() &&
                          (s.size() <= kCompressMemoMaxChars || txt::Utf16Length(s) <= kCompressMemoMaxChars);
          EncodeText(s, compress, data);
        } else {
          const auto* bytes = reinterpret_cast<const std::uint8_t*>(s.data());
          data.assign(bytes, bytes + s.size());
        }
      }
      // The header stores the length in three bytes, so 16,777,215 is the largest that fits.
      if (data.size() >= (1u << 24)) TooSmall(shape, c);
    } else {  // binary
      if (!v.IsText()) FieldError(dao::kErrDataTypeConversion, shape, c);
      const std::string& s = v.AsText();
      if (s.size() > c.length) TooSmall(shape, c);
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(s.data());
      cellBytes_.insert(cellBytes_.end(), bytes, bytes + s.size());
    }
    // For a long value this is 0 for now, as its data went to longData_; Finish sets its real
    // offset and length.
    cellLengths_[i] = cellBytes_.size() - cellOffsets_[i];
    if (!c.IsLong()) rowSize += cellLengths_[i];
  }
  return rowSize;
}

// 2. Long values: inline when short and the row has room, else on long-value pages. rowSize is
// the row's size without the inline long values.
void RowEncoder::PlaceLongValues(const RowShape& shape, std::size_t rowSize) {
  const std::size_t n = shape.def.columns.size();
  std::size_t inlineBytes = 0;
  goesInline_.assign(n, 0);
  for (const std::size_t i : shape.longColumns) {
    if (!present_[i]) continue;
    // The header stays in the row whether the data is inline or aside.
    rowSize += kLongValueHeaderSize;
    if (longData_[i].size() <= kInlineLongValueMax) {
      inlineBytes += longData_[i].size();
      goesInline_[i] = 1;
    }
  }
  // Moves the largest inline value out until the row fits. With 4000 bytes and inline values of 60
  // and 30, 4090 exceeds 4060, so the 60 goes and 4030 fits. As inlineBytes is above zero, the
  // largest is not empty and each pass makes progress; on a tie the earlier column goes.
  while (rowSize + inlineBytes > kMaxRowSize && inlineBytes > 0) {
    std::size_t best = n;
    for (const std::size_t i : shape.longColumns) {
      if (goesInline_[i] && (best == n || longData_[i].size() > longData_[best].size())) best = i;
    }
    assert(best != n && "some long value still goes inline");
    goesInline_[best] = 0;
    inlineBytes -= longData_[best].size();
  }
  // Reached with no inline data left to move: the headers and other columns alone are too large.
  if (rowSize + inlineBytes > kMaxRowSize) {
    dao::ThrowError(dao::kErrRecordTooLarge, dao::ErrorText(dao::kErrRecordTooLarge),
                    {.table = shape.tableName});
  }
}

// 3. Index keys, before anything is stored, so that a key that cannot be encoded stores nothing.
void RowEncoder::EncodeKeys(const RowShape& shape, std::span<const dao::Value> values,
                            const std::vector<std::uint8_t>* assigned) {
  keyBytes_.clear();
  keyEnds_.clear();
  keyHasNull_.clear();
  for (const RowShape::Key& key : shape.keys) {
    bool anyNull = false;
    if (key.usable) {
      for (std::size_t k = 0; k < key.columns.size(); ++k) {
        const dao::Value& v = ValueAt(values, assigned, key.columns[k]);
        anyNull = anyNull || v.IsNull();
        AppendIndexKey(keyBytes_, shape.def.columns[key.columns[k]].type, v, key.ascending[k]);
      }
    }
    // An unusable index still gets an entry, with an empty key, to keep both lists parallel to
    // shape.keys. Keys of 5 bytes, none and 9 give ends 5, 5 and 14; each key starts where the
    // previous one ends.
    keyEnds_.push_back(keyBytes_.size());
    keyHasNull_.push_back(anyNull ? 1 : 0);
  }
}

void RowEncoder::AppendInline(std::size_t column) {
  const auto& data = longData_[column];
  cellOffsets_[column] = cellBytes_.size();
  cellBytes_.resize(cellBytes_.size() + kLongValueHeaderSize);
  // Taken after the resize and used up before the insert below, since either may move the buffer.
  std::uint8_t* header = cellBytes_.data() + cellOffsets_[column];
  std::memset(header, 0, kLongValueHeaderSize);
  Put24(header, static_cast<std::uint32_t>(data.size()));
  header[3] = kLvInline;
  cellBytes_.insert(cellBytes_.end(), data.begin(), data.end());
  cellLengths_[column] = cellBytes_.size() - cellOffsets_[column];
}

// Call it once per Encode: it appends the long values' cells to cellBytes_ and swaps the keys
// away, so a second call would hand out the wrong keys.
void RowEncoder::Finish(const RowShape& shape, PreparedRow& out) {
  assert(present_.size() == shape.def.columns.size() && goesInline_.size() == present_.size() &&
         "Finish follows Encode of a row of the same shape");
  for (const std::size_t i : shape.longColumns) {
    if (!present_[i]) continue;
    if (goesInline_[i]) {
      AppendInline(i);
      continue;
    }
    cellOffsets_[i] = cellBytes_.size();
    cellBytes_.resize(cellBytes_.size() + kLongValueHeaderSize);  // zero: filled in where stored
    cellLengths_[i] = kLongValueHeaderSize;
  }
  out.shape = shape.id;
  // AssembleRow appends, so the buffer has to be empty for the offsets in variableAt_ to hold for
  // out.bytes as well.
  out.bytes.clear();
  // Without long values, the other variable columns' bytes lie in column order: in slot order
  // too when the table's slots follow its columns.
  const bool inSlotOrder = shape.plan.slotsInColumnOrder && shape.longColumns.empty();
  AssembleRow(shape.plan,
              {fixedArea_.data(), present_.data(), cellBytes_.data(), cellOffsets_.data(),
               cellLengths_.data(), inSlotOrder},
              variableAt_.data(), out.bytes);
  assert(out.bytes.size() <= kMaxRowSize && "Encode refused a larger row");
  out.asides.clear();
  out.longBytes.clear();
  for (const std::size_t i : shape.longColumns) {
    if (!present_[i] || goesInline_[i]) continue;
    assert(variableAt_[i] + kLongValueHeaderSize <= out.bytes.size() && "the header lies in the row");
    // The start in longBytes is read before the data is appended: values of 100 and 200 bytes
    // start at 0 and 100.
    out.asides.push_back({i, variableAt_[i], out.longBytes.size(), longData_[i].size()});
    out.longBytes.insert(out.longBytes.end(), longData_[i].begin(), longData_[i].end());
  }
  // The row takes the keys' buffers, and the encoder the row's earlier ones (Encode clears them).
  out.keys.swap(keyBytes_);
  out.keyEnds.swap(keyEnds_);
  out.keyHasNull.swap(keyHasNull_);
}

}  // namespace jet
