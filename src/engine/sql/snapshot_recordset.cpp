// Snapshot recordset (see snapshot_recordset.h).
#include "engine/sql/snapshot_recordset.h"

#include "engine/base/engine_error.h"

namespace dao::sql {
namespace {

[[noreturn]] void NotSupported() { ThrowError(kErrOperationNotSupported); }
[[noreturn]] void NoCurrentRecord() { ThrowError(kErrNoCurrentRecord); }

}  // namespace

SnapshotRecordset::SnapshotRecordset(ResultSet result)
    : result_(std::move(result)), decoded_(result_.columns.size()) {
  for (std::size_t i = 0; i < result_.columns.size(); ++i) {
    const ResultColumn& c = result_.columns[i];
    auto field = std::make_unique<Field>(c.name, c.type, c.size);
    field->ordinal_ = static_cast<int>(i);
    field->owner_ = this;
    fields_.push_back(std::move(field));
  }
}

void SnapshotRecordset::RequireOpen() const {
  if (!open_) ThrowError(kErrOperationNotSupported, "Operation is not allowed when the object is closed.");
}

void SnapshotRecordset::AddNew() { NotSupported(); }
void SnapshotRecordset::Update() { NotSupported(); }
void SnapshotRecordset::SetIndex(std::string_view) { NotSupported(); }
std::string SnapshotRecordset::Index() const { NotSupported(); }
void SnapshotRecordset::Seek(std::string_view, const Value&) { NotSupported(); }
bool SnapshotRecordset::NoMatch() const { NotSupported(); }
void SnapshotRecordset::SetFieldValue(int, const Value&) { NotSupported(); }
void SnapshotRecordset::AppendFieldChunk(int, std::string_view) { NotSupported(); }

void SnapshotRecordset::MoveFirst() {
  RequireOpen();
  if (result_.rowCount == 0) NoCurrentRecord();
  current_ = 0;
}

// With three rows the position runs 0, 1, 2 and then 3, which is Eof; one more call throws instead
// of moving further.
void SnapshotRecordset::MoveNext() {
  RequireOpen();
  if (current_ >= result_.rowCount) NoCurrentRecord();
  ++current_;
}

void SnapshotRecordset::MoveLast() {
  RequireOpen();
  if (result_.rowCount == 0) NoCurrentRecord();
  // The test for an empty result has to come first: rowCount is unsigned, so 0 - 1 would wrap to a
  // huge position.
  current_ = result_.rowCount - 1;
}

bool SnapshotRecordset::Eof() const {
  RequireOpen();
  return current_ >= result_.rowCount;
}

std::int64_t SnapshotRecordset::RecordCount() const {
  RequireOpen();
  return static_cast<std::int64_t>(result_.rowCount);
}

// Drops the rows at once and may be called repeatedly; references got from GetFieldValue must not
// be used afterwards.
void SnapshotRecordset::Close() {
  open_ = false;
  result_ = ResultSet{};
  current_ = 0;
}

void SnapshotRecordset::RequireColumn(int ordinal) const {
  if (ordinal < 0 || static_cast<std::size_t>(ordinal) >= result_.columns.size()) {
    ThrowError(kErrItemNotFound);
  }
}

std::vector<std::string> SnapshotRecordset::ColumnTextsFromCurrent(int ordinal) const {
  RequireOpen();
  RequireColumn(ordinal);
  std::vector<std::string> texts;
  if (current_ >= result_.rowCount) return texts;
  texts.reserve(result_.rowCount - current_);
  Value scratch;  // not decoded_: what GetFieldValue answered stays as it was
  for (std::size_t row = current_; row < result_.rowCount; ++row) {
    texts.push_back(result_.At(row, static_cast<std::size_t>(ordinal), scratch).ToText());
  }
  return texts;
}

const Value& SnapshotRecordset::GetFieldValue(int ordinal) const {
  RequireOpen();
  if (current_ >= result_.rowCount) NoCurrentRecord();
  RequireColumn(ordinal);
  return result_.At(current_, static_cast<std::size_t>(ordinal), decoded_[static_cast<std::size_t>(ordinal)]);
}

}  // namespace dao::sql
