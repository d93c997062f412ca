// Rows prepared away from their recordset (RowPreparer) and added with AddPreparedRow are stored
// exactly as AddNew, assignment and Update store them: the two files come out byte for byte the
// same but for their creation times, whatever the values (Nulls, a yes/no column, numbers, texts, memos
// inline, on a long-value page or in a chain), inside a transaction or not. A preparer refuses what the
// recordset refuses, and a row prepared for one table is refused by another, leaving it as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "engine/dao.h"
#include "engine/row_preparer.h"
#include "support/temp_dir.h"

namespace {

using dao::Value;

struct Row {
  std::optional<std::string> key, memo;
  std::optional<double> amount;
  bool flag;
};

const std::vector<Row> kRows = {
    {"alpha", "short remark", 1.5, true},
    {std::nullopt, std::nullopt, std::nullopt, false},
    {"beta", std::string(3000, 'r'), -2, false},              // a long-value page of its own
    {"gamma", std::string(9000, 'c') + "\xC3\xA9", 0, true},  // a chain of long-value rows
    {"", "", 7.25, true},
    {"alpha", std::string(70, 'm'), 1e300, false},  // just too long to go inline
};

std::unique_ptr<dao::Database> MakeDatabase(dao::DBEngine& engine, const std::string& path) {
  auto db = engine.Workspaces(0).CreateDatabase(path, dao::dbLangGeneral);
  for (const char* name : {"T", "U"}) {
    dao::TableDef& td = db->CreateTableDef(name);
    dao::Field& key = td.CreateField("Key", dao::dbText, 20);
    key.AllowZeroLength = true;
    td.Fields.Append(key);
    dao::Field& memo = td.CreateField("Memo", dao::dbMemo);
    memo.AllowZeroLength = true;
    td.Fields.Append(memo);
    td.Fields.Append(td.CreateField("Amount", dao::dbDouble));
    td.Fields.Append(td.CreateField("Flag", dao::dbBoolean));
    dao::Index& ix = td.CreateIndex("idxKey");
    ix.Fields = "Key";
    td.Indexes.Append(ix);
    db->TableDefs.Append(td);
  }
  return db;
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The pages of two files that differ, leaving out those that hold creation times: the header
// page and the catalog's data pages (data pages, type 1, of the table defined on page 2).
std::vector<std::size_t> DifferingPages(const std::string& a, const std::string& b) {
  constexpr std::size_t kPage = 4096;
  std::vector<std::size_t> differ;
  for (std::size_t n = 1; n * kPage < std::min(a.size(), b.size()); ++n) {
    const char* p = a.data() + n * kPage;
    const bool catalog = p[0] == 1 && p[4] == 2 && p[5] == 0 && p[6] == 0 && p[7] == 0;
    if (!catalog && a.compare(n * kPage, kPage, b, n * kPage, kPage) != 0) differ.push_back(n);
  }
  return differ;
}

TEST(PreparedRow, IsStoredExactlyAsTheRowAssignedFieldByField) {
  pylorak::TempDir dir("pylorak-prepared-row");
  const std::string assignedPath = (dir / "assigned.mdb").string();
  const std::string preparedPath = (dir / "prepared.mdb").string();
  dao::DBEngine engine;
  {
    auto db = MakeDatabase(engine, assignedPath);
    auto rs = db->OpenRecordset("T");
    for (std::size_t i = 0; i < kRows.size(); ++i) {
      const Row& r = kRows[i];
      if (i % 2 == 0) engine.BeginTrans();
      rs->AddNew();
      if (r.key) rs->Fields("Key").SetText(*r.key);
      if (r.memo) {
        rs->Fields("Memo").SetText({});
        rs->Fields("Memo").AppendChunk(*r.memo);
      }
      if (r.amount) rs->Fields("Amount") = Value(*r.amount);
      rs->Fields("Flag") = Value(static_cast<std::int16_t>(r.flag ? -1 : 0));
      rs->Update();
      if (i % 2 == 0) engine.CommitTrans();
    }
    rs->Close();
    db->Close();
  }
  {
    auto db = MakeDatabase(engine, preparedPath);
    auto rs = db->OpenRecordset("T");
    std::unique_ptr<dao::RowPreparer> preparer = rs->MakeRowPreparer();
    const int key = rs->Fields("Key").OrdinalPosition(), memo = rs->Fields("Memo").OrdinalPosition();
    const int amount = rs->Fields("Amount").OrdinalPosition(), flag = rs->Fields("Flag").OrdinalPosition();
    dao::PreparedRow row;
    for (std::size_t i = 0; i < kRows.size(); ++i) {
      const Row& r = kRows[i];
      preparer->AddNew();
      if (r.key) preparer->SetText(key, *r.key);
      if (r.memo) {
        preparer->SetText(memo, {});
        preparer->AppendChunk(memo, *r.memo);
      }
      if (r.amount) preparer->SetValue(amount, Value(*r.amount));
      preparer->SetValue(flag, Value(static_cast<std::int16_t>(r.flag ? -1 : 0)));
      preparer->Finish(row);
      if (i % 2 == 0) engine.BeginTrans();
      rs->AddPreparedRow(row);
      if (i % 2 == 0) engine.CommitTrans();
    }
    rs->Close();
    db->Close();
  }
  const std::string assigned = FileBytes(assignedPath), prepared = FileBytes(preparedPath);
  ASSERT_EQ(assigned.size(), prepared.size());
  EXPECT_EQ(DifferingPages(assigned, prepared), std::vector<std::size_t>{});
}

TEST(PreparedRow, RefusesWhatTheRecordsetRefusesAndFitsOnlyItsOwnTable) {
  pylorak::TempDir dir("pylorak-prepared-row");
  dao::DBEngine engine;
  auto db = MakeDatabase(engine, (dir / "refusals.mdb").string());
  auto t = db->OpenRecordset("T");
  auto u = db->OpenRecordset("U");
  std::unique_ptr<dao::RowPreparer> preparer = t->MakeRowPreparer();
  const int key = t->Fields("Key").OrdinalPosition(), amount = t->Fields("Amount").OrdinalPosition();

  preparer->AddNew();
  try {
    preparer->SetText(key, std::string(21, 'k'));
    FAIL() << "a text longer than its field was taken";
  } catch (const dao::EngineError& e) {
    EXPECT_EQ(e.Number(), 3163);
    EXPECT_EQ(e.field, "Key");
  }
  try {
    preparer->SetText(amount, "twelve");
    FAIL() << "a text that is no number was taken by a number field";
  } catch (const dao::EngineError& e) {
    EXPECT_EQ(e.Number(), 3421);
  }

  preparer->AddNew();
  preparer->SetText(key, "k");
  dao::PreparedRow row;
  preparer->Finish(row);
  try {
    u->AddPreparedRow(row);
    FAIL() << "a row prepared for T was stored in U";
  } catch (const dao::EngineError& e) {
    EXPECT_EQ(e.table, "U");
  }
  t->AddPreparedRow(row);
  EXPECT_EQ(t->RecordCount(), 1);
  EXPECT_EQ(u->RecordCount(), 0);
  u->Close();
  t->Close();
  db->Close();
}

}  // namespace
