// A snapshot recordset: the fixed result of a query, held in memory and read forward or from
// either end. Read-only: AddNew, Update, Seek and assignments are refused (3251).
//
// It owns its values; nothing in it refers to the database it was made from.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/dao.h"
#include "engine/sql/executor.h"

namespace dao::sql {

class SnapshotRecordset : public dao::Recordset {
 public:
  explicit SnapshotRecordset(ResultSet result);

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

  // The texts of one column, from the current row to the last; the position stays where it is.
  std::vector<std::string> ColumnTextsFromCurrent(int ordinal) const;

  const Value& GetFieldValue(int ordinal) const override;
  void SetFieldValue(int ordinal, const Value& v) override;
  void AppendFieldChunk(int ordinal, std::string_view text) override;

 private:
  void RequireOpen() const;
  void RequireColumn(int ordinal) const;  // 3265 for a column it does not have

  ResultSet result_;
  // Per column, the value last decoded from a raw store (what GetFieldValue then answers: good
  // until that field is read again).
  mutable std::vector<Value> decoded_;
  std::size_t current_ = 0;
  bool open_ = true;
};

}  // namespace dao::sql
