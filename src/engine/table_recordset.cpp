#include "engine/table_recordset.h"

#include <utility>

#include "engine/jet/errors.h"
#include "engine/jet/text_codec.h"
#include "engine/jet/value_codec.h"
#include "engine/row_preparer.h"

namespace dao {
namespace {

[[noreturn]] void NoCurrentRecord() { ThrowError(kErrNoCurrentRecord); }

// Rows added since the index was last sorted that a Seek which finds nothing looks at one by one.
constexpr std::size_t kUnsortedScanMax = 64;

}  // namespace

// AllowZeroLength is looked up by name in the database's TableDefs and counts as false when the
// table or field is not found there.
TableRecordset::TableRecordset(Database& db, jet::Table& table) : db_(&db), table_(&table) {
  TableDef* td = db.TableDefs.Find(table.name);
  const auto& cols = table.def.columns;
  std::vector<ColumnTarget> targets;
  std::vector<std::string> names;
  for (std::size_t i = 0; i < cols.size(); ++i) {
    bool azl = false;
    if (td) {
      if (Field* f = td->Fields.Find(cols[i].name)) azl = f->AllowZeroLength;
    }
    targets.push_back(TargetOf(cols[i], azl));
    names.push_back(cols[i].name);
    inRow_.push_back(!cols[i].IsLong() && jet::CanDecode(cols[i].type));
    // A text column's length is in bytes, two to a character, so a length of 100 gives a field
    // size of 50.
    int size = cols[i].type == jet::ColumnType::Text ? cols[i].length / 2 : cols[i].length;
    auto f = std::make_unique<Field>(cols[i].name, ToDataType(cols[i].type), size);
    f->AllowZeroLength = azl;
    f->ordinal_ = static_cast<int>(i);
    f->owner_ = this;
    fields_.push_back(std::move(f));
  }
  newRow_ = NewRow(std::move(targets), std::move(names));
}

void TableRecordset::Require() const {
  if (closed_ || !db_->IsOpen()) ThrowError(kErrOperationNotSupported);
}

void TableRecordset::AddNew() {
  Require();
  editing_ = true;
  newRow_.Clear();
}

// Fills in only what is still empty, so a name set deeper down is kept. Callers catch by reference
// and rethrow with a bare throw, which passes on the same exception with these names added.
void TableRecordset::NameInRefusal(EngineError& e) const {
  if (e.table.empty()) e.table = table_->name;
  if (e.file.empty()) e.file = db_->Name();
}

template <class Convert>
void TableRecordset::Assign(int ordinal, Convert convert) {
  Require();
  if (!editing_) ThrowError(kErrUpdateWithoutAddNew);
  try {
    convert(newRow_, static_cast<std::size_t>(ordinal));
  } catch (EngineError& e) {
    NameInRefusal(e);  // a conversion's refusal names only the field
    throw;
  }
}

void TableRecordset::SetFieldValue(int ordinal, const Value& v) {
  Assign(ordinal, [&](NewRow& row, std::size_t i) { row.Set(i, v); });
}

void TableRecordset::SetFieldText(int ordinal, std::string_view text) {
  Assign(ordinal, [&](NewRow& row, std::size_t i) { row.SetText(i, text); });
}

void TableRecordset::AppendFieldChunk(int ordinal, std::string_view text) {
  Require();
  if (!editing_) ThrowError(kErrUpdateWithoutAddNew);
  try {
    newRow_.AppendChunk(static_cast<std::size_t>(ordinal), text);
  } catch (EngineError& e) {
    e.table = table_->name;
    throw;
  }
}

void TableRecordset::Update() {
  Require();
  if (!editing_) ThrowError(kErrUpdateWithoutAddNew);
  editing_ = false;
  Database::Impl& impl = *db_->impl_;
  try {
    if (impl.InTransaction()) {
      // Hand the new row's buffers to the transaction and take the slot's old ones (their
      // values are stale but unassigned): no copy and no allocation per row.
      PendingRow& row = impl.NextPending(*table_);
      const std::size_t n = newRow_.Size();
      row.values.swap(newRow_.Values());
      row.assigned.swap(newRow_.Assigned());
      newRow_.Values().resize(n);
      newRow_.Assigned().assign(n, 0);
    } else {
      impl.jet->AppendRow(*table_, newRow_.Values(), &newRow_.Assigned());
    }
  } catch (EngineError& e) {
    NameInRefusal(e);
    throw;
  }
}

// The preparer gets its own cleared copy of the new row, so an AddNew in progress here is not
// disturbed.
std::unique_ptr<RowPreparer> TableRecordset::MakeRowPreparer() {
  Require();
  try {
    NewRow row = newRow_;
    row.Clear();
    return std::make_unique<RowPreparer>(std::move(row), db_->impl_->jet->RowShapeOf(*table_));
  } catch (EngineError& e) {
    NameInRefusal(e);
    throw;
  }
}

// Needs no AddNew before it; one in progress is given up, and its values are not stored.
void TableRecordset::AddPreparedRow(PreparedRow& prepared) {
  Require();
  editing_ = false;
  Database::Impl& impl = *db_->impl_;
  try {
    if (impl.InTransaction()) {
      // The row's buffers go to the transaction, and the slot's old ones to the caller.
      PendingRow& row = impl.NextPending(*table_);
      row.prepared.swap(prepared);
      row.isPrepared = true;
    } else {
      impl.jet->AppendPreparedRow(*table_, prepared);
    }
  } catch (EngineError& e) {
    NameInRefusal(e);
    throw;
  }
}

// Does the positioning that MoveFirst and SetIndex ask for by clearing positioned_. In storage
// order the row pointers are gathered once per positioning, so rows appended later are not in
// rows_ until the next MoveFirst.
void TableRecordset::EnsurePositioned() const {
  if (positioned_) return;
  positioned_ = true;
  loaded_ = false;
  if (realIndex_ < 0) {
    db_->impl_->jet->ScanRows(*table_, rows_);
  }
  pos_ = 0;
}

void TableRecordset::MoveFirst() {
  Require();
  editing_ = false;
  positioned_ = false;
  deferred_ = false;
  matchEnd_ = 0;
  EnsurePositioned();
}

void TableRecordset::MoveLast() {
  MoveFirst();
  std::size_t n = realIndex_ >= 0
                      ? db_->impl_->jet->Index(*table_, static_cast<std::size_t>(realIndex_)).Size()
                      : rows_.size();
  pos_ = n == 0 ? 0 : n - 1;
}

void TableRecordset::MoveNext() {
  Require();
  EnsurePositioned();
  if (Eof()) NoCurrentRecord();
  // A deferred position has no final place in index order yet, so it must be settled before one
  // can be added to it.
  Settle();
  ++pos_;
  loaded_ = false;
}

bool TableRecordset::Eof() const {
  if (closed_) return true;
  EnsurePositioned();
  if (realIndex_ >= 0) {
    if (noMatch_) return true;
    // A deferred Seek did find a row, so the answer is known without asking for the index.
    if (deferred_) return false;
    return pos_ >= db_->impl_->jet->Index(*table_, static_cast<std::size_t>(realIndex_)).Size();
  }
  return pos_ >= rows_.size();
}

std::int64_t TableRecordset::RecordCount() const { return closed_ ? 0 : table_->def.rowCount; }

void TableRecordset::SetIndex(std::string_view indexName) {
  Require();
  // The index already set, named as the table spells it (a walk sets it before every Seek),
  // needs no search of the table's indexes.
  if (realIndex_ < 0 || indexName != indexName_) {
    const jet::LogicalIndexDef* l = table_->FindIndex(indexName);
    if (!l) {
      ThrowError(kErrIndexNotFound, ErrorText(kErrIndexNotFound, std::string(indexName)),
                 {.table = table_->name});
    }
    realIndex_ = static_cast<int>(l->realIndex);
    indexName_ = l->name;
  }
  noMatch_ = false;
  deferred_ = false;
  positioned_ = false;
  loaded_ = false;
  matchEnd_ = 0;
  // Reports an index that cannot be used now.
  db_->impl_->jet->UnsortedIndex(*table_, static_cast<std::size_t>(realIndex_));
}

std::string TableRecordset::Index() const { return indexName_; }

void TableRecordset::Seek(std::string_view comparison, const Value& key) {
  Require();
  if (realIndex_ < 0) ThrowError(kErrNoCurrentIndex);
  editing_ = false;
  jet::IndexData& ix = db_->impl_->jet->UnsortedIndex(*table_, static_cast<std::size_t>(realIndex_));
  std::size_t col = ix.columnPositions.empty() ? 0 : ix.columnPositions[0];
  // The converted key and its index key go into buffers kept from seek to seek.
  ConvertForColumn(key, newRow_.Target(col), table_->def.columns[col].name, seekValue_);
  db_->impl_->jet->KeyFor(*table_, ix, std::span<const Value>(&seekValue_, 1), seekKey_);
  const std::string& k = seekKey_;
  positioned_ = true;
  loaded_ = false;
  matchEnd_ = 0;
  std::size_t n = ix.Size();
  deferred_ = false;
  // Rows added since the index was last sorted are left unsorted when the key is not among
  // them: a look-up before each new row, as the derived tables make, would otherwise sort the
  // index every time.
  if (comparison == "=" && ix.UnsortedCount() > 0 && ix.UnsortedCount() <= kUnsortedScanMax) {
    bool inAdded = false;
    const std::size_t at = ix.FindKeyPrefix(k, inAdded);
    if (!inAdded) {
      noMatch_ = at >= n;
      pos_ = at;
      if (!noMatch_) {
        deferred_ = true;
        deferredRow_ = ix.At(at).row;
        deferredKey_ = k;
      }
      return;
    }
  }
  ix.Sort();
  auto keyAt = [&](std::size_t i) { return ix.Key(ix.At(i)).substr(0, k.size()); };
  std::size_t lo = ix.LowerBound(k, seekHint_);
  seekHint_ = lo;
  noMatch_ = true;
  matchEnd_ = 0;
  if (comparison == "=") {
    if (lo < n && keyAt(lo) == k) {
      noMatch_ = false;
      pos_ = lo;
      matchEnd_ = lo + 1;
      while (matchEnd_ < n && keyAt(matchEnd_) == k) ++matchEnd_;
      matchIndexSize_ = n;
    }
  } else if (comparison == ">=" || comparison == ">") {
    std::size_t i = lo;
    if (comparison == ">")
      while (i < n && keyAt(i) == k) ++i;
    if (i < n) {
      noMatch_ = false;
      pos_ = i;
    }
  } else if (comparison == "<" || comparison == "<=") {
    std::size_t i = lo;
    if (comparison == "<=")
      while (i < n && keyAt(i) == k) ++i;
    if (i > 0) {
      noMatch_ = false;
      pos_ = i - 1;
    }
  } else {
    ThrowError(kErrInvalidArgument);
  }
  if (noMatch_) pos_ = n;
}

bool TableRecordset::NoMatch() const { return noMatch_; }

// GetFieldValue runs first so that the row is loaded and the value decoded. Resetting decoded_ is
// what makes the next read decode again instead of returning the moved-from value. The new row's
// values are copied, since Update still needs them.
Value TableRecordset::TakeFieldValue(int ordinal) {
  const Value& v = GetFieldValue(ordinal);
  if (editing_) return v;
  const auto i = static_cast<std::size_t>(ordinal);
  decoded_[i] = 0;
  return std::move(row_[i]);
}

std::size_t TableRecordset::MatchesLeft() const {
  if (closed_ || !positioned_ || realIndex_ < 0 || noMatch_ || deferred_ || pos_ >= matchEnd_) return 0;
  if (db_->impl_->jet->Index(*table_, static_cast<std::size_t>(realIndex_)).Size() != matchIndexSize_)
    return 0;
  return matchEnd_ - pos_;
}

void TableRecordset::Close() { closed_ = true; }

// Finds the deferred row's place again. Several entries can share the key, so the search starts at
// the first of them and goes on until the row pointer matches.
void TableRecordset::Settle() const {
  if (!deferred_) return;
  deferred_ = false;
  jet::IndexData& ix = db_->impl_->jet->Index(*table_, static_cast<std::size_t>(realIndex_));
  std::size_t i = ix.LowerBound(deferredKey_);
  while (i < ix.Size() && ix.At(i).row != deferredRow_) ++i;
  pos_ = i;
}

jet::RowPointer TableRecordset::Current() const {
  EnsurePositioned();
  // Must come before the index look-up: pos_ was taken before sorting and may no longer name this
  // row.
  if (deferred_) return deferredRow_;
  if (realIndex_ >= 0) {
    jet::IndexData& ix = db_->impl_->jet->Index(*table_, static_cast<std::size_t>(realIndex_));
    if (noMatch_ || pos_ >= ix.Size()) NoCurrentRecord();
    return ix.At(pos_).row;
  }
  if (pos_ >= rows_.size()) NoCurrentRecord();
  return rows_[pos_];
}

void TableRecordset::LoadRow() const {
  jet::RowPointer r = Current();
  loadedIndex_ = nullptr;
  if (realIndex_ >= 0) {
    loadedIndex_ = &db_->impl_->jet->UnsortedIndex(*table_, static_cast<std::size_t>(realIndex_));
    loadedIndexSize_ = loadedIndex_->Size();
  }
  // The index has grown but the position still names the same row, so the values decoded so far
  // are kept.
  if (loaded_ && loadedRow_ == r) return;
  loaded_ = false;
  loadedBytes_ = db_->impl_->jet->ReadRowInPlace(*table_, r, layout_, loadedPage_);
  const std::size_t n = table_->def.columns.size();
  decoded_.assign(n, 0);
  if (row_.size() != n) row_.resize(n);
  loaded_ = true;
  loadedRow_ = r;
}

// LoadRow resets decoded_, so it is set aside and put back; row_ keeps its values because the
// column count is the same. Clearing loaded_ is what forces the row to be located again.
void TableRecordset::LoadCurrentCached() const {
  LoadCurrent();
  if (db_->impl_->jet->PageStillCached(loadedPage_, loadedBytes_)) return;
  // The cache let the page go since the row was located: locate it again (the values decoded
  // so far stay).
  std::vector<std::uint8_t> decoded(std::move(decoded_));
  loaded_ = false;
  LoadCurrent();
  decoded_ = std::move(decoded);
}

jet::Cell TableRecordset::CurrentCell(int ordinal, jet::PageNumber& page) const {
  if (closed_) ThrowError(kErrOperationNotSupported);
  LoadCurrentCached();
  page = loadedPage_;
  return layout_.Split(table_->def.columns[static_cast<std::size_t>(ordinal)]);
}

const Value& TableRecordset::GetFieldValue(int ordinal) const {
  static const Value kNull;
  auto i = static_cast<std::size_t>(ordinal);
  if (editing_) return newRow_.Assigned()[i] ? newRow_.Values()[i] : kNull;
  if (closed_) ThrowError(kErrOperationNotSupported);
  LoadCurrent();
  if (decoded_[i] == 1) return row_[i];
  if (decoded_[i] == 0) {
    jet::Database& jet = *db_->impl_->jet;
    if (!jet.PageStillCached(loadedPage_, loadedBytes_)) LoadCurrentCached();
    const jet::ColumnDef& c = table_->def.columns[i];
    bool undecodable = false;
    if (inRow_[i])
      jet::DecodeInRowCell(c, layout_.Split(c), loadedPage_, row_[i]);
    else
      jet.DecodeCellInto(*table_, i, layout_.Split(c), loadedPage_, row_[i], &undecodable);
    decoded_[i] = undecodable ? 2 : 1;
  }
  if (decoded_[i] == 2) {
    const auto& c = table_->def.columns[i];
    ThrowError(
        kErrOperationNotSupported,
        "Field '" + c.name + "' has a data type this engine cannot read (" + jet::TypeName(c.type) + ").",
        {.table = table_->name, .field = c.name});
  }
  return row_[i];
}

}  // namespace dao
