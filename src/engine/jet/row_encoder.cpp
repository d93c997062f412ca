#include "engine/jet/row_encoder.h"

#include <atomic>
#include <cstring>

#include "engine/engine_error.h"
#include "engine/jet/byte_order.h"
#include "engine/jet/errors.h"
#include "engine/jet/index_key.h"
#include "engine/jet/text_codec.h"
#include "engine/jet/value_codec.h"

namespace jet {
namespace {

constexpr std::size_t kInlineLongValueMax = 64;
constexpr std::size_t kCompressMemoMaxChars = 1024;

dao::EngineError FieldError(int number, const std::string& text, const RowShape& shape, const ColumnDef& c) {
  dao::EngineError e(number, text);
  e.table = shape.tableName;
  e.field = c.name;
  return e;
}

[[noreturn]] void TooSmall(const RowShape& shape, const ColumnDef& c) {
  throw FieldError(dao::kErrFieldTooSmall,
                   "The field is too small to accept the amount of data you attempted to add.", shape, c);
}

}  // namespace

std::shared_ptr<const RowShape> MakeRowShape(const Table& t) {
  static std::atomic<std::uint64_t> lastId{0};
  auto shape = std::make_shared<RowShape>();
  shape->id = ++lastId;
  shape->tableName = t.name;
  shape->def = t.def;
  shape->fixedAreaSize = t.def.FixedAreaSize();
  for (const LongValueColumn& lc : t.longColumns) shape->longColumns.push_back(lc.position);
  for (std::size_t k = 0; k < t.indexes.size(); ++k) {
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
  const auto& cols = shape.def.columns;
  const std::size_t n = cols.size();
  if (values.size() != n)
    ThrowError(dao::kErrOperationNotSupported, "Wrong number of values for table '" + shape.tableName + "'.");
  cellBytes.clear();
  // Offsets and lengths are read only for present cells, which set them.
  cellOffsets.resize(n);
  cellLengths.resize(n);
  if (longData.size() < n) longData.resize(n);
  cells.assign(n, Cell{});
  static const dao::Value kNull;
  auto valueAt = [&](std::size_t i) -> const dao::Value& {
    return assigned && !(*assigned)[i] ? kNull : values[i];
  };
  // 1. Each column's stored bytes; long values aside.
  std::size_t rowSize = 2 + shape.fixedAreaSize + (shape.def.maxColumns + 7u) / 8u +
                        (shape.def.variableColumns ? 4u + 2u * shape.def.variableColumns : 0u);
  for (std::size_t i = 0; i < n; ++i) {
    const ColumnDef& c = cols[i];
    const dao::Value& v = valueAt(i);
    if (c.IsBoolean()) {
      cells[i].present = BooleanValue(v);
      continue;
    }
    if (v.IsNull()) continue;
    cells[i].present = true;
    cellOffsets[i] = cellBytes.size();
    if (c.IsFixed()) {
      cellBytes.resize(cellBytes.size() + c.length);
      EncodeFixedValue(c, v, cellBytes.data() + cellOffsets[i]);
    } else if (c.type == ColumnType::Text) {
      if (!v.IsText()) throw FieldError(dao::kErrDataTypeConversion, "Data type conversion error.", shape, c);
      const std::string& s = v.AsText();
      // UTF-16 units never outnumber UTF-8 bytes: only a long text needs counting.
      if (s.size() * 2 > c.length && Utf16Length(s) * 2 > c.length) TooSmall(shape, c);
      EncodeText(s, c.Compressible(), cellBytes);
    } else if (c.IsLong()) {
      auto& data = longData[i];
      data.clear();
      if (v.IsText()) {
        const std::string& s = v.AsText();
        if (c.type == ColumnType::Memo) {
          bool compress = c.Compressible() && (s.size() <= kCompressMemoMaxChars || Utf16Length(s) <= kCompressMemoMaxChars);
          EncodeText(s, compress, data);
        } else {
          const auto* bytes = reinterpret_cast<const std::uint8_t*>(s.data());
          data.assign(bytes, bytes + s.size());
        }
      }
      if (data.size() >= (1u << 24)) TooSmall(shape, c);
    } else {  // binary
      if (!v.IsText()) throw FieldError(dao::kErrDataTypeConversion, "Data type conversion error.", shape, c);
      const std::string& s = v.AsText();
      if (s.size() > c.length) TooSmall(shape, c);
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(s.data());
      cellBytes.insert(cellBytes.end(), bytes, bytes + s.size());
    }
    cellLengths[i] = cellBytes.size() - cellOffsets[i];
    if (!c.IsFixed() && !c.IsLong()) rowSize += cellLengths[i];
  }
  // 2. Long values: inline when short and the row has room, else on long-value pages.
  std::size_t inlineBytes = 0;
  goesInline.assign(n, 0);
  for (const std::size_t i : shape.longColumns) {
    if (!cells[i].present) continue;
    rowSize += kLongValueHeaderSize;
    if (longData[i].size() <= kInlineLongValueMax) {
      inlineBytes += longData[i].size();
      goesInline[i] = 1;
    }
  }
  while (rowSize + inlineBytes > kMaxRowSize && inlineBytes > 0) {
    std::size_t best = n;
    for (const std::size_t i : shape.longColumns) {
      if (goesInline[i] && (best == n || longData[i].size() > longData[best].size())) best = i;
    }
    goesInline[best] = 0;
    inlineBytes -= longData[best].size();
  }
  if (rowSize + inlineBytes > kMaxRowSize) {
    dao::EngineError e(3047, "Record is too large.");
    e.table = shape.tableName;
    throw e;
  }
  // 3. Index keys, before anything is stored, so that a key that cannot be encoded stores nothing.
  keyBytes.clear();
  keyEnds.clear();
  keyHasNull.clear();
  for (const RowShape::Key& key : shape.keys) {
    bool anyNull = false;
    if (key.usable) {
      for (std::size_t k = 0; k < key.columns.size(); ++k) {
        const dao::Value& v = valueAt(key.columns[k]);
        anyNull = anyNull || v.IsNull();
        AppendIndexKey(keyBytes, cols[key.columns[k]].type, v, key.ascending[k]);
      }
    }
    keyEnds.push_back(keyBytes.size());
    keyHasNull.push_back(anyNull ? 1 : 0);
  }
}

void RowEncoder::AppendInline(std::size_t column) {
  const auto& data = longData[column];
  cellOffsets[column] = cellBytes.size();
  cellBytes.resize(cellBytes.size() + kLongValueHeaderSize);
  std::uint8_t* header = cellBytes.data() + cellOffsets[column];
  std::memset(header, 0, kLongValueHeaderSize);
  Put24(header, static_cast<std::uint32_t>(data.size()));
  header[3] = kLvInline;
  cellBytes.insert(cellBytes.end(), data.begin(), data.end());
  cellLengths[column] = cellBytes.size() - cellOffsets[column];
}

void RowEncoder::Finish(const RowShape& shape, PreparedRow& out) {
  for (const std::size_t i : shape.longColumns) {
    if (!cells[i].present) continue;
    if (goesInline[i]) {
      AppendInline(i);
      continue;
    }
    cellOffsets[i] = cellBytes.size();
    cellBytes.resize(cellBytes.size() + kLongValueHeaderSize);  // zero: filled in where stored
    cellLengths[i] = kLongValueHeaderSize;
  }
  BindCells(shape.def, *this);
  out.shape = shape.id;
  out.bytes.clear();
  EncodeRow(shape.def, shape.fixedAreaSize, cells, out.bytes);
  out.asides.clear();
  out.longBytes.clear();
  for (const std::size_t i : shape.longColumns) {
    if (!cells[i].present || goesInline[i]) continue;
    out.asides.push_back({i, VariableCellOffset(shape.def, shape.fixedAreaSize, cells, i), out.longBytes.size(),
                          longData[i].size()});
    out.longBytes.insert(out.longBytes.end(), longData[i].begin(), longData[i].end());
  }
  out.keys = keyBytes;
  out.keyEnds = keyEnds;
  out.keyHasNull = keyHasNull;
}

void BindCells(const TableDefinition& def, RowEncoder& e) {
  for (std::size_t i = 0; i < def.columns.size(); ++i)
    if (e.cells[i].present && !def.columns[i].IsBoolean())
      e.cells[i].bytes = std::span<const std::uint8_t>(e.cellBytes.data() + e.cellOffsets[i], e.cellLengths[i]);
}

}  // namespace jet
