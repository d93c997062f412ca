// Compaction: the copy holds every table, field property, index and row of the source, in the
// same order, its indexes find every row, outside readers accept it; and a compaction that
// must not run (destination present, source open or missing) leaves every file as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/base/engine_error.h"
#include "engine/dao.h"
#include "engine/jet/database.h"
#include "support/outside_readers.h"
#include "support/prerequisites.h"
#include "support/temp_dir.h"

namespace {

using dao::Value;

// Builds a database with two user tables of every field type the program uses.
void MakeSource(dao::DBEngine& engine, const std::string& path, int rows) {
  auto db = engine.Workspaces(0).CreateDatabase(path, dao::dbLangGeneral);
  {
    dao::TableDef& td = db->CreateTableDef("RegHs");
    struct Spec {
      const char* name;
      dao::DataType type;
      int size;
      bool zeroLength;
    };
    for (const Spec& s : {Spec{"RecordType", dao::dbText, 2, true}, Spec{"FileNumber", dao::dbText, 8, true},
                          Spec{"Counter", dao::dbInteger, 0, false}, Spec{"Big", dao::dbLong, 0, false},
                          Spec{"Ratio", dao::dbSingle, 0, false}, Spec{"Exact", dao::dbDouble, 0, false},
                          Spec{"Notes", dao::dbMemo, 0, true}}) {
      dao::Field& f = td.CreateField(s.name, s.type, s.size);
      f.AllowZeroLength = s.zeroLength;
      td.Fields.Append(f);
    }
    for (const char* field : {"FileNumber", "Big"}) {
      dao::Index& x = td.CreateIndex(std::string("idx") + field);
      x.Fields = field;
      td.Indexes.Append(x);
    }
    db->TableDefs.Append(td);
  }
  {
    dao::TableDef& td = db->CreateTableDef("Empty Table");
    dao::Field& f = td.CreateField("Name", dao::dbText, 50);
    td.Fields.Append(f);
    db->TableDefs.Append(td);
  }
  auto rs = db->OpenRecordset("RegHs", dao::dbOpenTable);
  for (int i = 0; i < rows; ++i) {
    engine.BeginTrans();
    rs->AddNew();
    rs->Fields("RecordType") = Value("HS");
    rs->Fields("FileNumber") = Value("F" + std::to_string(i % 97));  // repeated keys
    if (i % 5 != 0) rs->Fields("Counter") = Value(static_cast<std::int16_t>(i % 30000));
    rs->Fields("Big") = Value(static_cast<std::int32_t>(i * 7919));
    rs->Fields("Ratio") = Value(static_cast<float>(i) / 3.0f);
    rs->Fields("Exact") = Value(i * 0.001);
    if (i % 3 == 0) rs->Fields("Notes") = Value(i % 2 ? std::string() : std::string(300 + i % 5000, 'm'));
    rs->Update();
    engine.CommitTrans();
  }
  rs->Close();
  db->Close();
}

struct Snapshot {
  std::vector<std::string> tables;
  std::map<std::string, std::vector<std::string>> fields;   // name|type|size|zero-length
  std::map<std::string, std::vector<std::string>> indexes;  // name|field|primary|unique
  std::map<std::string, std::vector<std::vector<Value>>> rows;
  bool operator==(const Snapshot&) const = default;
};

Snapshot Read(dao::DBEngine& engine, const std::string& path) {
  Snapshot s;
  auto db = engine.Workspaces(0).OpenDatabase(path);
  for (int t = 0; t < db->TableDefs.Count(); ++t) {
    dao::TableDef& td = db->TableDefs[t];
    if (td.IsSystem()) continue;
    s.tables.push_back(td.Name());
    for (int i = 0; i < td.Fields.Count(); ++i) {
      const dao::Field& f = td.Fields[i];
      s.fields[td.Name()].push_back(f.Name() + "|" + std::to_string(f.Type()) + "|" +
                                    std::to_string(f.Size()) + "|" + std::to_string(f.AllowZeroLength));
    }
    for (int i = 0; i < td.Indexes.Count(); ++i) {
      const dao::Index& x = td.Indexes[i];
      s.indexes[td.Name()].push_back(x.Name() + "|" + x.Fields + "|" + std::to_string(x.Primary) + "|" +
                                     std::to_string(x.Unique));
    }
    auto rs = db->OpenRecordset(td.Name(), dao::dbOpenTable);
    auto& rows = s.rows[td.Name()];
    while (!rs->Eof()) {
      std::vector<Value> row;
      for (int i = 0; i < rs->FieldCount(); ++i) row.push_back(rs->Fields(i).Value());
      rows.push_back(std::move(row));
      rs->MoveNext();
    }
    rs->Close();
  }
  db->Close();
  return s;
}

// Flags the rows of a table that `which` picks (by storage order) deleted where they lie, as a
// program that deletes rows leaves them: the slot flagged, the row's bytes and its long values
// left on their pages. expectedRows: the table's row count before.
void FlagRowsDeleted(const std::string& path, const std::string& table,
                     const std::function<bool(std::size_t)>& which, std::size_t expectedRows) {
  std::vector<jet::RowPointer> rows;
  jet::PageNumber tdef = 0;
  {
    auto j = jet::Database::OpenReadOnly(path);
    j->ScanRows(*j->FindTable(table), rows);
    tdef = j->FindTable(table)->tdefPage;
  }
  ASSERT_EQ(rows.size(), expectedRows);
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  // The definition counts the rows left, as a delete leaves it (offset 16 of its first page).
  std::uint32_t left = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) left += which(i) ? 0 : 1;
  char count[4];
  for (int b = 0; b < 4; ++b) count[b] = static_cast<char>(left >> (8 * b));
  f.seekp(static_cast<std::streamoff>(tdef) * 4096 + 16);
  f.write(count, 4);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (!which(i)) continue;
    const auto at =
        static_cast<std::streamoff>(jet::PointerPage(rows[i])) * 4096 + 14 + 2 * jet::PointerRow(rows[i]) + 1;
    char high = 0;
    f.seekg(at);
    f.read(&high, 1);
    high = static_cast<char>(high | 0x80);
    f.seekp(at);
    f.write(&high, 1);
  }
  ASSERT_TRUE(f.good());
}

// Every row is found through each index of RegHs by its own key.
void ExpectIndexesFindEveryRow(dao::DBEngine& engine, const std::string& path, const Snapshot& s) {
  auto db = engine.Workspaces(0).OpenDatabase(path);
  auto rs = db->OpenRecordset("RegHs", dao::dbOpenTable);
  struct Idx {
    const char* name;
    int column;
  };
  for (const Idx& idx : {Idx{"idxFileNumber", 1}, Idx{"idxBig", 3}}) {
    rs->SetIndex(idx.name);
    std::map<std::string, int> expected;
    for (const auto& row : s.rows.at("RegHs")) ++expected[row[static_cast<std::size_t>(idx.column)].ToText()];
    for (const auto& row : s.rows.at("RegHs")) {
      const Value& key = row[static_cast<std::size_t>(idx.column)];
      rs->Seek("=", key);
      ASSERT_FALSE(rs->NoMatch()) << idx.name << " " << key.ToText();
      int found = 0;
      while (!rs->Eof() && rs->Fields(idx.column).Value() == key) {
        ++found;
        rs->MoveNext();
      }
      ASSERT_EQ(found, expected[key.ToText()]) << idx.name << " " << key.ToText();
    }
  }
  rs->Close();
  db->Close();
}

// Both ways of compacting: a source with nothing to drop is copied as it stands; one with a
// deleted row is rebuilt without it.
class CompactBothWays : public ::testing::TestWithParam<bool> {
 protected:
  bool WithDeletedRow() const { return GetParam(); }
  // The source: 3000 rows of RegHs, the sixth flagged deleted when it is to be rebuilt.
  void MakeTheSource() {
    MakeSource(engine, src, 3000);
    if (WithDeletedRow()) {
      ASSERT_NO_FATAL_FAILURE(FlagRowsDeleted(
          src, "RegHs", [](std::size_t i) { return i == 5; }, 3000));
    }
  }
  pylorak::TempDir dir{"compact"};
  const std::string src = (dir / "qeldb.mdb").string(), dst = (dir / "tmpQel.mdb").string();
  dao::DBEngine engine;
};
INSTANTIATE_TEST_SUITE_P(Sources, CompactBothWays, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Rebuilt" : "AsItStands"; });

TEST_P(CompactBothWays, CopyEqualsSourceAndPassesOutsideReaders) {
  ASSERT_NO_FATAL_FAILURE(MakeTheSource());
  const std::string sourceBytes = pylorak::TempDir::Read(src);

  engine.CompactDatabase(src, dst, dao::dbLangGeneral);
  EXPECT_EQ(pylorak::TempDir::Read(src), sourceBytes);  // the source is only read
  EXPECT_FALSE(std::filesystem::exists(dst + "-journal"));
  EXPECT_EQ(pylorak::TempDir::Read(dst) == sourceBytes, !WithDeletedRow());

  Snapshot before = Read(engine, src);
  ASSERT_EQ(before.rows.at("RegHs").size(), WithDeletedRow() ? 2999u : 3000u);
  Snapshot after = Read(engine, dst);
  ASSERT_EQ(before.tables, (std::vector<std::string>{"RegHs", "Empty Table"}));
  EXPECT_EQ(after, before);
  ExpectIndexesFindEveryRow(engine, dst, after);

  PYLORAK_NEED(pylorak::MissingOutsideReaders());
  EXPECT_EQ(pylorak::outside::MdbVer(dst), "JET4");
  pylorak::outside::Table exported = pylorak::outside::MdbExport(dst, "RegHs");
  pylorak::outside::Dump dump = pylorak::outside::ReaderDump(dst);
  const pylorak::outside::Table& read = dump.Get("RegHs");
  EXPECT_TRUE(read.error.empty()) << read.error;
  ASSERT_EQ(exported.rows.size(), before.rows["RegHs"].size());
  ASSERT_EQ(read.rows.size(), before.rows["RegHs"].size());
  for (std::size_t i = 0; i < read.rows.size(); i += 97) {
    for (const char* column : {"FileNumber", "Notes"}) {
      const Value& v = before.rows["RegHs"][i][std::string(column) == "FileNumber" ? 1 : 6];
      pylorak::outside::Cell expected =
          v.IsNull() ? pylorak::outside::Cell() : pylorak::outside::Cell(v.AsText());
      EXPECT_EQ(read.At(i, column), expected) << "mdb-reader row " << i << " " << column;
      // mdb-export prints an empty value and Null alike.
      const pylorak::outside::Cell exportedExpected =
          expected && expected->empty() ? pylorak::outside::Cell() : expected;
      EXPECT_EQ(exported.At(i, column), exportedExpected) << "mdb-export row " << i << " " << column;
    }
  }
  EXPECT_EQ(dump.Get("Empty Table").rows.size(), 0u);
  pylorak::outside::SchemaTable schema = pylorak::outside::MdbSchemaTable(dst, "RegHs");
  EXPECT_NE(schema.FindIndex("idxFileNumber"), nullptr);
  EXPECT_NE(schema.FindIndex("idxBig"), nullptr);
}

// For a caller that replaces the source with its copy: a copy that would repeat the source
// byte for byte is not written.
TEST_P(CompactBothWays, OnlyACopyThatChangesSomethingIsWrittenWhenAsked) {
  ASSERT_NO_FATAL_FAILURE(MakeTheSource());
  const std::string sourceBytes = pylorak::TempDir::Read(src);
  EXPECT_EQ(engine.CompactDatabaseIfItChanges(src, dst, dao::dbLangGeneral), WithDeletedRow());
  EXPECT_EQ(std::filesystem::exists(dst), WithDeletedRow());
  EXPECT_FALSE(std::filesystem::exists(dst + ".compacting"));
  EXPECT_EQ(pylorak::TempDir::Read(src), sourceBytes);
  if (WithDeletedRow()) {
    EXPECT_EQ(Read(engine, dst), Read(engine, src));
  }
}

TEST(CompactTest, RefusedCompactionTouchesNothing) {
  pylorak::TempDir dir("compact");
  const std::string src = (dir / "qeldb.mdb").string(), dst = (dir / "tmpQel.mdb").string();
  dao::DBEngine engine;
  MakeSource(engine, src, 10);
  const std::string sourceBytes = pylorak::TempDir::Read(src);

  auto expectRefused = [&](const std::string& from, int number) {
    const std::vector<std::filesystem::path> before(std::filesystem::directory_iterator(dir.Path()), {});
    try {
      engine.CompactDatabase(from, dst, dao::dbLangGeneral);
      ADD_FAILURE() << "compaction ran";
    } catch (const dao::EngineError& e) {
      EXPECT_EQ(e.Number(), number) << e.Description();
    }
    const std::vector<std::filesystem::path> after(std::filesystem::directory_iterator(dir.Path()), {});
    EXPECT_EQ(after.size(), before.size());
    EXPECT_EQ(pylorak::TempDir::Read(src), sourceBytes);
  };

  {
    SCOPED_TRACE("source missing");
    expectRefused((dir / "absent.mdb").string(), dao::kErrFileNotFound);
  }
  {
    SCOPED_TRACE("source open");
    auto open = engine.Workspaces(0).OpenDatabase(src);
    expectRefused(src, dao::kErrFileInUse);
    open->Close();
  }
  {
    SCOPED_TRACE("destination exists");
    dir.Write("tmpQel.mdb", "not mine");
    expectRefused(src, dao::kErrFileExists);
    EXPECT_EQ(pylorak::TempDir::Read(dst), "not mine");
  }
}

// A memo value of the given length (-1: Null), distinct per row; rows with a non-Latin letter
// are stored uncompressed.
Value MemoOf(int row, int length) {
  if (length < 0) return Value();
  std::string text = "r" + std::to_string(row) + ":";
  const char* pieces[] = {"abc ", "\xc3\xa9t\xc3\xa9 ", "\xe2\x82\xac ", "xyz "};
  for (std::size_t k = 0; static_cast<int>(text.size()) + 8 < length; ++k) text += pieces[(row + k) % 4];
  text.resize(static_cast<std::size_t>(length), 'x');  // bytes, cut within the ASCII tail only
  if (row % 7 == 0 && length > 0) text += "\xce\xa9";
  return Value(text);
}

TEST(CompactTest, LongValuesDeletedRowsAndManyPagesCarryOver) {
  pylorak::TempDir dir("compact");
  const std::string src = (dir / "qeldb.mdb").string(), dst = (dir / "tmpQel.mdb").string();
  dao::DBEngine engine;
  // Lengths cover values kept in the row, on one long-value page (up to a full page row) and on
  // chains of two and more pages.
  const int lengths[] = {-1, 0, 1, 40, 64, 65, 300, 2000, 4076, 4077, 8145, 30000};
  constexpr int kRows = 1200;
  {
    auto db = engine.Workspaces(0).CreateDatabase(src, dao::dbLangGeneral);
    dao::TableDef& td = db->CreateTableDef("RegRe");
    dao::Field& seq = td.CreateField("Seq", dao::dbLong);
    td.Fields.Append(seq);
    dao::Field& kind = td.CreateField("Kind", dao::dbText, 12);
    td.Fields.Append(kind);
    dao::Field& memo = td.CreateField("RemarkText", dao::dbMemo);
    memo.AllowZeroLength = true;
    td.Fields.Append(memo);
    for (const char* field : {"Seq", "Kind"}) {
      dao::Index& x = td.CreateIndex(std::string("idx") + field);
      x.Fields = field;
      td.Indexes.Append(x);
    }
    db->TableDefs.Append(td);
    auto rs = db->OpenRecordset("RegRe", dao::dbOpenTable);
    for (int i = 0; i < kRows; ++i) {
      rs->AddNew();
      rs->Fields("Seq") = Value(static_cast<std::int32_t>(i));
      if (i % 11 != 0) rs->Fields("Kind") = Value("K" + std::to_string(i % 13));
      const Value m = MemoOf(i, lengths[i % std::size(lengths)]);
      if (!m.IsNull()) rs->Fields("RemarkText") = m;
      rs->Update();
    }
    rs->Close();
    db->Close();
  }
  // Every third row deleted where it lies.
  ASSERT_NO_FATAL_FAILURE(FlagRowsDeleted(
      src, "RegRe", [](std::size_t i) { return i % 3 == 1; }, kRows));
  const Snapshot before = Read(engine, src);
  ASSERT_EQ(before.rows.at("RegRe").size(), static_cast<std::size_t>(kRows - kRows / 3));

  engine.CompactDatabase(src, dst, dao::dbLangGeneral);
  const Snapshot after = Read(engine, dst);
  EXPECT_EQ(after, before);
  // The deleted rows' space (many long-value pages among it) stays behind.
  EXPECT_LT(std::filesystem::file_size(dst), std::filesystem::file_size(src) * 4 / 5);

  {
    // Each index finds every live row, and only those.
    auto db = engine.Workspaces(0).OpenDatabase(dst);
    auto rs = db->OpenRecordset("RegRe", dao::dbOpenTable);
    rs->SetIndex("idxSeq");
    for (int i = 0; i < kRows; ++i) {
      rs->Seek("=", Value(static_cast<std::int32_t>(i)));
      ASSERT_EQ(rs->NoMatch(), i % 3 == 1) << i;
      if (!rs->NoMatch()) {
        ASSERT_EQ(rs->Fields("RemarkText").Value(), MemoOf(i, lengths[i % std::size(lengths)])) << i;
      }
    }
    rs->SetIndex("idxKind");
    std::map<std::string, int> expected;
    for (const auto& row : before.rows.at("RegRe")) ++expected[row[1].IsNull() ? "" : row[1].AsText()];
    for (const auto& [key, count] : expected) {
      if (key.empty()) continue;
      rs->Seek("=", Value(key));
      int found = 0;
      while (!rs->NoMatch() && !rs->Eof() && rs->Fields("Kind").Value() == Value(key)) {
        ++found;
        rs->MoveNext();
      }
      EXPECT_EQ(found, count) << key;
    }
    rs->Close();
    db->Close();
  }

  PYLORAK_NEED(pylorak::MissingOutsideReaders());
  const auto& rows = before.rows.at("RegRe");
  pylorak::outside::Dump dump = pylorak::outside::ReaderDump(dst);
  const pylorak::outside::Table& read = dump.Get("RegRe");
  EXPECT_TRUE(read.error.empty()) << read.error;
  pylorak::outside::Table exported = pylorak::outside::MdbExport(dst, "RegRe");
  ASSERT_EQ(read.rows.size(), rows.size());
  ASSERT_EQ(exported.rows.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Value& v = rows[i][2];
    const pylorak::outside::Cell expected =
        v.IsNull() ? pylorak::outside::Cell() : pylorak::outside::Cell(v.AsText());
    EXPECT_EQ(read.At(i, "RemarkText"), expected) << "mdb-reader row " << i;
    const pylorak::outside::Cell exportedExpected =
        expected && expected->empty() ? pylorak::outside::Cell() : expected;
    EXPECT_EQ(exported.At(i, "RemarkText"), exportedExpected) << "mdb-export row " << i;
  }
}

// Files Access made (rows it deleted, several tables, unique, ignore-nulls and compound
// indexes, memo columns) compact to copies that hold the same tables, fields, indexes and rows,
// and that the outside readers read as they read the source. A file whose columns the engine
// cannot define again as they are (a numeric scale) is refused, never copied with other values.
TEST(CompactTest, AccessMadeFilesCompactFaithfully) {
  namespace fs = std::filesystem;
  PYLORAK_NEED(pylorak::MissingFixture(PYLORAK_FIXTURES_DIR));
  struct Case {
    const char* file;
    bool copies;
  };
  for (const Case& c :
       {Case{"V2000_delTestV2000.mdb", true}, Case{"V2003_delTestV2003.mdb", true},
        Case{"V2000_testV2000.mdb", true}, Case{"V2000_testIndexPropertiesV2000.mdb", true},
        Case{"V2000_compIndexTestV2000.mdb", true}, Case{"V2000_test2V2000.mdb", true},
        Case{"V2003_queryTestV2003.mdb", true}, Case{"V2000_fixedNumericTestV2000.mdb", false}}) {
    SCOPED_TRACE(c.file);
    const fs::path fixture = fs::path(PYLORAK_FIXTURES_DIR) / c.file;
    if (!fs::exists(fixture)) continue;
    pylorak::TempDir dir("compact");
    const std::string src = dir.Write("source.mdb", pylorak::TempDir::Read(fixture)).string();
    const std::string dst = (dir / "copy.mdb").string();
    dao::DBEngine engine;
    if (!c.copies) {
      EXPECT_THROW(engine.CompactDatabase(src, dst, dao::dbLangGeneral), dao::EngineError);
      EXPECT_FALSE(fs::exists(dst));
      continue;
    }
    engine.CompactDatabase(src, dst, dao::dbLangGeneral);
    const Snapshot before = Read(engine, src);
    EXPECT_EQ(Read(engine, dst), before);
    if (!pylorak::Have(pylorak::MissingOutsideReaders(), "the outside readers' check of the copy")) continue;
    for (const std::string& table : before.tables) {
      EXPECT_EQ(pylorak::outside::MdbExport(dst, table).rows, pylorak::outside::MdbExport(src, table).rows)
          << table;
      const pylorak::outside::Dump dump = pylorak::outside::ReaderDump(dst);
      EXPECT_TRUE(dump.Get(table).error.empty()) << table << ": " << dump.Get(table).error;
    }
  }
}

// A damaged row in the middle of a table (its column count claims more columns than the row
// holds) fails the compaction with the damage named, whichever part of the copy meets it first,
// and leaves no copy, no temporary file and the source as it was.
TEST_P(CompactBothWays, DamagedRowFailsAndLeavesNoCopy) {
  ASSERT_NO_FATAL_FAILURE(MakeTheSource());
  std::vector<jet::RowPointer> rows;
  {
    auto j = jet::Database::OpenReadOnly(src);
    j->ScanRows(*j->FindTable("RegHs"), rows);
  }
  ASSERT_EQ(rows.size(), WithDeletedRow() ? 2999u : 3000u);
  {
    // The row's first two bytes (its column count), found through its slot.
    const jet::RowPointer victim = rows[1777];
    std::fstream f(src, std::ios::in | std::ios::out | std::ios::binary);
    const std::streamoff page = static_cast<std::streamoff>(jet::PointerPage(victim)) * 4096;
    unsigned char slot[2] = {};
    f.seekg(page + 14 + 2 * jet::PointerRow(victim));
    f.read(reinterpret_cast<char*>(slot), 2);
    const std::streamoff start = (slot[0] | (slot[1] << 8)) & 0x1FFF;
    f.seekp(page + start);
    f.write("\xff\xff", 2);
    ASSERT_TRUE(f.good());
  }
  const std::string sourceBytes = pylorak::TempDir::Read(src);
  for (bool ifItChanges : {false, true}) {
    try {
      if (ifItChanges) {
        engine.CompactDatabaseIfItChanges(src, dst, dao::dbLangGeneral);
      } else {
        engine.CompactDatabase(src, dst, dao::dbLangGeneral);
      }
      ADD_FAILURE() << "compaction ran";
    } catch (const dao::EngineError& e) {
      EXPECT_EQ(e.Number(), dao::kErrCorrupt) << e.Description();
    }
    EXPECT_FALSE(std::filesystem::exists(dst));
    EXPECT_FALSE(std::filesystem::exists(dst + ".compacting"));
    EXPECT_EQ(pylorak::TempDir::Read(src), sourceBytes);
  }
  // The engine is left ready for the next compaction.
  MakeSource(engine, (dir / "other.mdb").string(), 10);
  engine.CompactDatabase((dir / "other.mdb").string(), dst, dao::dbLangGeneral);
  EXPECT_TRUE(std::filesystem::exists(dst));
}

}  // namespace
