// New rows of one table assembled and encoded away from its recordset, possibly on another
// thread than the one writing the database: fields are assigned with the recordset's own
// conversions and refusals (NewRow), and Finish encodes the row as the table stores it. The
// recordset's AddPreparedRow then only has to place it.
//
// Made by Recordset::MakeRowPreparer. It touches no database and may outlive the recordset; a
// row it prepared is taken only by a recordset of the same table in the same form.
#pragma once

#include <memory>
#include <string_view>

#include "engine/dao.h"
#include "engine/jet/row_encoder.h"
#include "engine/new_row.h"

namespace dao {

// Rows prepared on another core are placed by this one: each first touch of a row would wait
// for the other core's cache. A caller that knows which rows it places next starts loading them
// some rows ahead: the row itself far ahead (LoadRowSoon), then, nearer, the buffers it points
// to (LoadRowBuffersSoon) and any text it reads with the row (LoadTextSoon). Only hints: they
// never fault and change nothing.
inline void LoadRowSoon(const PreparedRow& row) {
  const auto* bytes = reinterpret_cast<const char*>(&row);
  for (std::size_t off = 0; off < sizeof(PreparedRow); off += 64) jet::PrefetchLine(bytes + off);
}
inline void LoadRowBuffersSoon(const PreparedRow& row) { jet::PrefetchPreparedRow(row); }
inline void LoadTextSoon(std::string_view text) {
  for (std::size_t off = 0; off < text.size(); off += 64) jet::PrefetchLine(text.data() + off);
}

class RowPreparer {
 public:
  RowPreparer(NewRow row, std::shared_ptr<const jet::RowShape> shape)
      : row_(std::move(row)), shape_(std::move(shape)) {}

  // As the recordset's AddNew and field assignments, by column number; refusals throw.
  void AddNew() { row_.Clear(); }
  void SetValue(int ordinal, const Value& v) { row_.Set(static_cast<std::size_t>(ordinal), v); }
  void SetText(int ordinal, std::string_view text) { row_.SetText(static_cast<std::size_t>(ordinal), text); }
  void AppendChunk(int ordinal, std::string_view text) {
    row_.AppendChunk(static_cast<std::size_t>(ordinal), text);
  }

  // The new row as the table stores it (but for the place of its long values kept aside).
  // Throws what Update would refuse it for.
  void Finish(PreparedRow& out);

 private:
  NewRow row_;
  std::shared_ptr<const jet::RowShape> shape_;
  jet::RowEncoder encoder_;
};

}  // namespace dao
