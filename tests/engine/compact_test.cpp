// Compaction: the copy holds every table, field property, index and row of the source, in the
// same order, its indexes find every row, outside readers accept it; and a compaction that
// must not run (destination present, source open or missing) leaves every file as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/dao.h"
#include "engine/engine_error.h"
#include "support/outside_readers.h"
#include "support/temp_dir.h"

namespace {

using dao::Value;

// Builds a database with two user tables of every field type the program uses.
void MakeSource(dao::DBEngine& engine, const std::string& path, int rows) {
  auto db = engine.Workspaces(0).CreateDatabase(path, dao::dbLangGeneral);
  {
    dao::TableDef& td = db->CreateTableDef("RegHs");
    struct Spec { const char* name; dao::DataType type; int size; bool zeroLength; };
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
      s.fields[td.Name()].push_back(f.Name() + "|" + std::to_string(f.Type()) + "|" + std::to_string(f.Size()) +
                                    "|" + std::to_string(f.AllowZeroLength));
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

// Every row is found through each index of RegHs by its own key.
void ExpectIndexesFindEveryRow(dao::DBEngine& engine, const std::string& path, const Snapshot& s) {
  auto db = engine.Workspaces(0).OpenDatabase(path);
  auto rs = db->OpenRecordset("RegHs", dao::dbOpenTable);
  struct Idx { const char* name; int column; };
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

TEST(CompactTest, CopyEqualsSourceAndPassesOutsideReaders) {
  pylorak::TempDir dir("compact");
  const std::string src = (dir / "qeldb.mdb").string(), dst = (dir / "tmpQel.mdb").string();
  dao::DBEngine engine;
  MakeSource(engine, src, 3000);
  const std::string sourceBytes = pylorak::TempDir::Read(src);

  engine.CompactDatabase(src, dst, dao::dbLangGeneral);
  EXPECT_EQ(pylorak::TempDir::Read(src), sourceBytes);  // the source is only read
  EXPECT_FALSE(std::filesystem::exists(dst + "-journal"));

  Snapshot before = Read(engine, src);
  Snapshot after = Read(engine, dst);
  ASSERT_EQ(before.tables, (std::vector<std::string>{"RegHs", "Empty Table"}));
  EXPECT_EQ(after, before);
  ExpectIndexesFindEveryRow(engine, dst, after);

  if (!pylorak::outside::Available()) GTEST_SKIP() << "outside readers not installed";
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
      pylorak::outside::Cell expected = v.IsNull() ? pylorak::outside::Cell() : pylorak::outside::Cell(v.AsText());
      EXPECT_EQ(read.At(i, column), expected) << "mdb-reader row " << i << " " << column;
      // mdb-export prints an empty value and Null alike.
      const pylorak::outside::Cell exportedExpected = expected && expected->empty() ? pylorak::outside::Cell() : expected;
      EXPECT_EQ(exported.At(i, column), exportedExpected) << "mdb-export row " << i << " " << column;
    }
  }
  EXPECT_EQ(dump.Get("Empty Table").rows.size(), 0u);
  pylorak::outside::SchemaTable schema = pylorak::outside::MdbSchemaTable(dst, "RegHs");
  EXPECT_NE(schema.FindIndex("idxFileNumber"), nullptr);
  EXPECT_NE(schema.FindIndex("idxBig"), nullptr);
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

}  // namespace
