// The column properties a new table stores in its catalog property blob: AllowZeroLength where
// the field allows it and UnicodeCompression wherever the definition stores the column with the
// compression flag, both as Access's own tables carry them (Boolean True, DDL flag), read back by
// our reader and by mdb-prop, in files the outside readers still read.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/dao.h"
#include "engine/jet/catalog.h"
#include "engine/jet/database.h"
#include "support/outside_readers.h"
#include "support/prerequisites.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
namespace out = pylorak::outside;

struct FieldCase {
  const char* name;
  dao::DataType type;
  int size;
  bool allowZeroLength;
};

// One field of each kind the program writes, with and without AllowZeroLength.
constexpr FieldCase kFields[] = {
    {"Code", dao::dbText, 10, true},  {"Plain", dao::dbText, 255, false},  {"Remark", dao::dbMemo, 0, true},
    {"Count", dao::dbLong, 0, false}, {"Small", dao::dbInteger, 0, false}, {"Ratio", dao::dbDouble, 0, false},
};

std::string MakeTable(const pylorak::TempDir& dir) {
  const std::string path = (dir / "props.mdb").string();
  dao::DBEngine engine;
  auto db = engine.Workspaces(0).CreateDatabase(path, dao::dbLangGeneral);
  dao::TableDef& td = db->CreateTableDef("T");
  for (const FieldCase& c : kFields) {
    dao::Field& f =
        c.type == dao::dbText ? td.CreateField(c.name, c.type, c.size) : td.CreateField(c.name, c.type);
    if (c.allowZeroLength) f.AllowZeroLength = true;
    td.Fields.Append(f);
  }
  db->TableDefs.Append(td);
  auto rs = db->OpenRecordset("T", dao::dbOpenTable);
  rs->AddNew();
  rs->Fields("Code") = dao::Value(std::string("K7"));
  rs->Fields("Plain") = dao::Value(std::string("plain text"));
  rs->Fields("Remark") = dao::Value(std::string("a remark"));
  rs->Fields("Count") = dao::Value(std::int32_t{3});
  rs->Update();
  rs->Close();
  db->Close();
  return path;
}

// Property names as the blob stores them: a 16-bit byte length, then UTF-16LE.
std::string StoredName(const std::string& ascii) {
  std::string s;
  s.push_back(static_cast<char>(2 * ascii.size()));
  s.push_back('\0');
  for (char ch : ascii) {
    s.push_back(ch);
    s.push_back('\0');
  }
  return s;
}

std::vector<std::string> CompressedColumns(const jet::Table& t) {
  std::vector<std::string> names;
  for (const jet::ColumnDef& c : t.def.columns)
    if (c.Compressible()) names.push_back(c.name);
  return names;
}

std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// Column name -> property name -> value, as mdb-prop prints them.
std::map<std::string, std::map<std::string, std::string>> MdbProp(const std::string& file,
                                                                  const std::string& table) {
  const out::ToolRun run = out::RunTool({"mdb-prop", file, table});
  EXPECT_TRUE(run.Ok()) << run.err;
  std::map<std::string, std::map<std::string, std::string>> result;
  std::istringstream lines(run.out);
  std::string line, column;
  while (std::getline(lines, line)) {
    if (line.rfind("name: ", 0) == 0) {
      column = line.substr(6);
      continue;
    }
    const std::size_t tab = line.find_first_not_of('\t'), colon = line.find(": ");
    if (tab == 1 && colon != std::string::npos)
      result[column][line.substr(1, colon - 1)] = line.substr(colon + 2);
  }
  return result;
}

TEST(ColumnProperties, EveryCompressedColumnCarriesUnicodeCompression) {
  pylorak::TempDir dir("pylorak-props");
  const std::string path = MakeTable(dir);
  auto db = jet::Database::OpenReadOnly(path);
  const jet::Table* t = db->FindTable("T");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(CompressedColumns(*t), (std::vector<std::string>{"Code", "Plain", "Remark"}));
  EXPECT_EQ(Sorted(jet::ColumnsWithProperty(t->properties, "UnicodeCompression")),
            Sorted(CompressedColumns(*t)));
  EXPECT_EQ(Sorted(jet::ColumnsAllowingZeroLength(t->properties)),
            (std::vector<std::string>{"Code", "Remark"}));

  // Both entries as Access writes them: length 9, DDL flag, Boolean, name index, length 1, True;
  // AllowZeroLength first in the name list and in each column's entries.
  const std::string azl("\x09\x00\x01\x01\x00\x00\x01\x00\x01", 9),
      uc("\x09\x00\x01\x01\x01\x00\x01\x00\x01", 9);
  EXPECT_NE(t->properties.find(azl + uc), std::string::npos);
  EXPECT_NE(t->properties.find(StoredName("AllowZeroLength") + StoredName("UnicodeCompression")),
            std::string::npos);
}

TEST(ColumnProperties, BlobListsOnlyThePropertiesItUses) {
  struct Case {
    std::vector<jet::ColumnProperties> columns;
    std::vector<std::string> zeroLength, compressed;
  };
  const Case cases[] = {
      {{{"A", false, false}, {"B", false, false}}, {}, {}},
      {{{"A", false, true}, {"N", false, false}}, {}, {"A"}},
      {{{"A", true, false}}, {"A"}, {}},
      {{{"A", true, true}, {"N", false, false}, {"B", false, true}}, {"A"}, {"A", "B"}},
  };
  for (const Case& c : cases) {
    const std::string blob = jet::ColumnPropertiesBlob(c.columns);
    EXPECT_EQ(blob.empty(), c.zeroLength.empty() && c.compressed.empty());
    EXPECT_EQ(jet::ColumnsAllowingZeroLength(blob), c.zeroLength);
    EXPECT_EQ(jet::ColumnsWithProperty(blob, "UnicodeCompression"), c.compressed);
    // A property no column uses is not in the name list.
    EXPECT_EQ(blob.find(StoredName("AllowZeroLength")) != std::string::npos, !c.zeroLength.empty());
    EXPECT_EQ(blob.find(StoredName("UnicodeCompression")) != std::string::npos, !c.compressed.empty());
  }
}

// How Access stores it: in every user table of the Access-made fixtures that carries the property,
// a text or memo column has UnicodeCompression True exactly when its definition has the flag.
TEST(ColumnProperties, AccessMadeTablesAgreeWithTheCompressionFlag) {
  int columnsSeen = 0;
  for (const char* name : {"V2000_testV2000.mdb", "V2003_testUnicodeCompV2003.mdb"}) {
    const fs::path file = fs::path(PYLORAK_FIXTURES_DIR) / name;
    PYLORAK_NEED(pylorak::MissingFixture(file));
    SCOPED_TRACE(name);
    auto db = jet::Database::OpenReadOnly(file.string());
    for (const auto& t : db->Tables()) {
      if (t->system || t->properties.empty()) continue;
      const auto compressed = jet::ColumnsWithProperty(t->properties, "UnicodeCompression");
      for (const jet::ColumnDef& c : t->def.columns) {
        if (c.type != jet::ColumnType::Text && c.type != jet::ColumnType::Memo) continue;
        const bool property = std::find(compressed.begin(), compressed.end(), c.name) != compressed.end();
        EXPECT_EQ(property, c.Compressible()) << t->name << "." << c.name;
        ++columnsSeen;
      }
    }
  }
  EXPECT_GT(columnsSeen, 2);
}

TEST(ColumnProperties, OutsideReadersSeeTheProperties) {
  PYLORAK_NEED(pylorak::MissingOutsideReaders());
  pylorak::TempDir dir("pylorak-props");
  const std::string path = MakeTable(dir);
  const auto props = MdbProp(path, "T");
  for (const FieldCase& c : kFields) {
    SCOPED_TRACE(c.name);
    const bool textual = c.type == dao::dbText || c.type == dao::dbMemo;
    const auto column = props.find(c.name);
    const auto value = [&](const char* property) -> std::string {
      if (column == props.end()) return "(not set)";
      const auto it = column->second.find(property);
      return it == column->second.end() ? "(not set)" : it->second;
    };
    EXPECT_EQ(value("UnicodeCompression"), textual ? "yes" : "(not set)");
    EXPECT_EQ(value("AllowZeroLength"), c.allowZeroLength ? "yes" : "(not set)");
  }
  EXPECT_EQ(out::Disagreements(path), std::vector<std::string>{});
  EXPECT_EQ(out::ReaderDump(path).Get("T").rows.size(), 1u);
}

}  // namespace
