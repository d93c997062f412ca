// The table-type recordset: rows of one table in storage order, or in the order of an index
// after SetIndex; AddNew / assignment / Update append rows (held back until CommitTrans while a
// transaction is open); Seek finds the first row of a key in index order.
//
// Owned by the caller; it refers to its Database, which must stay open while it is used.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/dao.h"
#include "engine/database_impl.h"
#include "engine/new_row.h"

namespace dao {

class TableRecordset final : public Recordset {
 public:
  TableRecordset(Database& db, jet::Table& table);

  void AddNew() override;
  void Update() override;
  void MoveFirst() override;
  void MoveNext() override;
  void MoveLast() override;
  bool Eof() const override;
  std::int64_t RecordCount() const override;
  void SetIndex(std::string_view indexName) override;
  std::string Index() const override;
  void Seek(std::string_view comparison, const Value& key) override;
  bool NoMatch() const override;
  void Close() override;
  const Value& GetFieldValue(int ordinal) const override;
  void SetFieldValue(int ordinal, const Value& v) override;
  void SetFieldText(int ordinal, std::string_view text) override;
  void AppendFieldChunk(int ordinal, std::string_view text) override;
  std::unique_ptr<RowPreparer> MakeRowPreparer() override;
  void AddPreparedRow(PreparedRow& row) override;

  // Engine internals (the query executor): after a Seek "=" that found its key, how many rows
  // from the current one on still have that key in the index (0 once MoveNext has passed them,
  // after a Seek that found nothing, or when the position came from elsewhere).
  std::size_t MatchesLeft() const;
  // Engine internals (the query executor): the current row's value of a column, moved out of
  // the recordset instead of copied (reading it again decodes it again).
  Value TakeFieldValue(int ordinal);
  // Engine internals (the query executor): the current row's stored cell of a column and the
  // page it lies on, undecoded. It points into the page cache: it is good until the recordset
  // moves, another row is read through this database, or the database changes.
  jet::Cell CurrentCell(int ordinal, jet::PageNumber& page) const;
  const jet::ColumnDef& ColumnDefinition(int ordinal) const {
    return table_->def.columns[static_cast<std::size_t>(ordinal)];
  }

 private:
  void Require() const;
  // Stores field `ordinal` of the new row through convert(newRow_, column), naming the table and
  // file in a refusal.
  template <class Convert>
  void Assign(int ordinal, Convert convert);
  // Names the table and file in a refusal of a new row.
  void NameInRefusal(EngineError& e) const;
  void EnsurePositioned() const;
  jet::RowPointer Current() const;
  void LoadCurrent() const {
    if (loaded_ && (loadedIndex_ == nullptr || loadedIndex_->Size() == loadedIndexSize_)) return;
    LoadRow();
  }
  void LoadRow() const;  // LoadCurrent's work when the row is not loaded or the index has grown
  // LoadCurrent, and the row located again when the cache has let its page go.
  void LoadCurrentCached() const;

  Database* db_;
  jet::Table* table_;
  std::vector<std::uint8_t> inRow_;  // per column: 1 when its values lie in the row and can be decoded
  bool closed_ = false;
  // Position: in storage order (rows_) or in index order (entries of the index).
  mutable bool positioned_ = false;
  mutable std::vector<jet::RowPointer> rows_;
  mutable std::size_t pos_ = 0;
  int realIndex_ = -1;
  std::string indexName_;
  bool noMatch_ = false;
  std::size_t matchEnd_ = 0;                // after a Seek "=" that matched: the end of its run of the key
  std::size_t matchIndexSize_ = 0;          // the index's size then (a grown index may have shifted)
  std::size_t seekHint_ = ~std::size_t{0};  // where the last Seek landed (seeks often go in key order)
  Value seekValue_;                         // the last Seek's key, converted for the column
  std::string seekKey_;                     // and as the index stores it
  // After a Seek "=" that found its key among the entries sorted so far and in none added
  // since: the row found, whose place in index order is settled (by sorting) only when the
  // position moves on from it.
  mutable bool deferred_ = false;
  mutable jet::RowPointer deferredRow_ = 0;
  mutable std::string deferredKey_;
  void Settle() const;
  // The current row, read on demand: its stored bytes (in the page cache), each column's cell
  // split out and decoded the first time it is asked for (decoded_: 0 not yet, 1 decoded,
  // 2 undecodable).
  // Every move clears loaded_; rows added to the index walked may shift its entries, so the row
  // is looked up again when the index has grown since (loadedIndex_, loadedIndexSize_).
  mutable bool loaded_ = false;
  mutable const jet::IndexData* loadedIndex_ = nullptr;
  mutable std::size_t loadedIndexSize_ = 0;
  mutable jet::RowPointer loadedRow_ = 0;
  mutable jet::PageNumber loadedPage_ = 0;
  // The row's layout in the cached page (loadedBytes_); the row is located again when the cache
  // has let the page go.
  mutable const std::uint8_t* loadedBytes_ = nullptr;
  mutable jet::RowLayout layout_;
  mutable std::vector<Value> row_;
  mutable std::vector<std::uint8_t> decoded_;
  // The new row between AddNew and Update.
  bool editing_ = false;
  NewRow newRow_;
};

}  // namespace dao
