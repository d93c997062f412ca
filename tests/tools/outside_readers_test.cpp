// The outside-reader helper: its parsers on small hand-made outputs, and both readers on the
// Access-made files, where they must agree with each other and with what Access stored.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../support/outside_readers.h"
#include "../support/prerequisites.h"
#include "../support/temp_dir.h"

namespace pylorak::outside {
namespace {

// Checks the helper that runs outside programs and turns their output into tables, schemas and
// dumps. The parser, RunTool and TempDir tests bring their own input. The AccessFiles tests ask
// for the fixture folder in SetUp and then for the tools they use, before they touch a database.
// They pin exact values for known files, reader by reader, and the last of them runs Disagreements
// over the whole folder.
const std::filesystem::path kFixtures = PYLORAK_FIXTURES_DIR;

std::filesystem::path Fixture(const char* name) { return kFixtures / name; }

TEST(ParseExportCsv, QuotingNullsAndLineBreaks) {
  struct Case {
    const char* csv;
    std::vector<Row> rows;  // header is always "a,b"
  };
  // Each input pairs with the rows it must give. A header with nothing after it gives no rows, not
  // one empty row, and a missing line break at the end must not lose the last row.
  const std::vector<Case> cases = {
      {"a,b\n", {}},
      {"a,b\n1,\"x\"\n", {{"1", "x"}}},
      {"a,b\n,\"\"\n", {{std::nullopt, ""}}},  // Null vs empty text
      {"a,b\n\"he said \"\"hi\"\"\",2\n", {{"he said \"hi\"", "2"}}},
      {"a,b\n\"one, two\",\"line\nbreak\"\n", {{"one, two", "line\nbreak"}}},
      {"a,b\r\n3,\r\n", {{"3", std::nullopt}}},  // CR LF and a trailing Null
      {"a,b\n4,5", {{"4", "5"}}},                // no final line break
  };
  for (const Case& c : cases) {
    Table t = ParseExportCsv(c.csv);
    EXPECT_EQ(t.ColumnNames(), (std::vector<std::string>{"a", "b"})) << c.csv;
    EXPECT_EQ(t.rows, c.rows) << c.csv;
  }
  // Three cells under two columns must throw, and so must a quote that is still open when the text
  // ends. Neither may come back as a partly filled table.
  EXPECT_THROW(ParseExportCsv("a,b\n1,2,3\n"), OutsideReaderError);
  EXPECT_THROW(ParseExportCsv("a,b\n\"open,2\n"), OutsideReaderError);
}

TEST(ParseReaderJson, TablesColumnsRowsAndEscapes) {
  Dump d = ParseReaderJson(
      R"({"tables":[{"name":"T","system":false,"error":null,)"
      R"("columns":[{"name":"A","type":"text","size":100},{"name":"B","type":"long","size":4}],)"
      R"("rows":[["caf\u00e9 \"q\"\n",null],["\ud83d\ude00","7"]]},)"
      R"({"name":"MSysX","system":true,"error":"Unsupported column type","columns":[],"rows":[]}]})");
  // An ASSERT, because the lines below take tables out of the dump and mean nothing if the count
  // is wrong.
  ASSERT_EQ(d.tables.size(), 2u);
  EXPECT_EQ(d.TableNames(false), std::vector<std::string>{"T"});
  const Table& t = d.Get("T");
  EXPECT_EQ(t.columns[0].type, "text");
  EXPECT_EQ(t.columns[0].size, 100);
  // U+00E9 must come out as UTF-8, the two bytes C3 A9.
  EXPECT_EQ(t.At(0, "A"), Cell("caf\xc3\xa9 \"q\"\n"));
  EXPECT_EQ(t.At(0, "B"), std::nullopt);
  // The surrogate pair D83D DE00 is one character: 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600, which
  // is F0 9F 98 80 in UTF-8. Decoding the halves one by one would give two invalid sequences.
  EXPECT_EQ(t.At(1, "A"), Cell("\xf0\x9f\x98\x80"));
  // A table that the reader could not read stays in the dump and carries its message, so one bad
  // table does not hide the others.
  EXPECT_EQ(d.Get("MSysX").error, "Unsupported column type");
  EXPECT_EQ(d.Find("None"), nullptr);
  // In turn: no text, a cut-off object, a name that is not a string, text after a complete
  // document, and an array at the top.
  for (const char* bad : {"", "{", R"({"tables":[{"name":1}]})", R"({"tables":[]} x)", "[1,2]"}) {
    EXPECT_THROW(ParseReaderJson(bad), OutsideReaderError) << bad;
  }
}

TEST(RunTool, ExitStatusOutputsAndNoShell) {
  // The shell runs here because the test names it as the program. A non-zero exit is handed back
  // in the result, while a program that cannot be started throws, as the last check shows.
  ToolRun run = RunTool({"sh", "-c", "printf out; printf err >&2; exit 3"});
  EXPECT_EQ(run.exitStatus, 3);
  EXPECT_EQ(run.out, "out");
  EXPECT_EQ(run.err, "err");
  // Arguments reach the program as they are: no shell expands them.
  EXPECT_EQ(RunTool({"printf", "%s", "$HOME;*"}).out, "$HOME;*");
  EXPECT_THROW(RunTool({"no-such-program-here"}), OutsideReaderError);
}

class AccessFiles : public ::testing::Test {
 protected:
  // Runs before the body of each AccessFiles test, so the bodies ask just for the tools they need.
  void SetUp() override { PYLORAK_NEED(MissingFixture(kFixtures)); }
};

TEST_F(AccessFiles, MdbToolsSeeTablesSchemaAndValues) {
  PYLORAK_NEED(MissingMdbTools());
  const std::filesystem::path file = Fixture("V2000_testV2000.mdb");
  EXPECT_EQ(MdbVer(file), "JET4");
  EXPECT_EQ(MdbTables(file, false), (std::vector<std::string>{"Table1", "Table2", "Table3", "Table4"}));
  std::vector<std::string> all = MdbTables(file, true);
  EXPECT_EQ(all.front(), "MSysObjects");
  // The four user tables above and five system tables.
  EXPECT_EQ(all.size(), 9u);

  SchemaTable t1 = MdbSchemaTable(file, "Table1");
  struct Expect {
    const char* column;
    const char* type;
    bool notNull;
  };
  for (const Expect& e : std::vector<Expect>{{"A", "Text (50)", false},
                                             {"C", "Byte", false},
                                             {"E", "Long Integer", false},
                                             {"G", "DateTime", false},
                                             {"H", "Currency", false},
                                             {"I", "Boolean", true}}) {
    const SchemaColumn* c = t1.FindColumn(e.column);
    // Stops the test before the null pointer would be used below.
    ASSERT_NE(c, nullptr) << e.column;
    EXPECT_EQ(c->type, e.type) << e.column;
    EXPECT_EQ(c->notNull, e.notNull) << e.column;
  }

  Table rows = MdbExport(file, "Table1");
  EXPECT_EQ(rows.ColumnNames(), (std::vector<std::string>{"A", "B", "C", "D", "E", "F", "G", "H", "I"}));
  ASSERT_EQ(rows.rows.size(), 2u);
  // Cells are compared as text, so the form counts too: a currency value has four decimals, a true
  // boolean is 1 and a date carries its time.
  EXPECT_EQ(rows.rows[0], (Row{"abcdefg", "hijklmnop", "2", "222", "333333333", "444.555",
                               "1974-09-21 00:00:00", "3.5000", "1"}));
  EXPECT_THROW(MdbExport(file, "NoSuchTable"), OutsideReaderError);
}

TEST_F(AccessFiles, MdbSchemaIndexes) {
  PYLORAK_NEED(MissingMdbTools());
  SchemaTable t = MdbSchemaTable(Fixture("V2003_testIndexPropertiesV2003.mdb"), "TableIgnoreNulls1");
  ASSERT_EQ(t.indexes.size(), 2u);
  const SchemaIndex* data = t.FindIndex("DataIndex");
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->columns, std::vector<std::string>{"data"});
  EXPECT_FALSE(data->primary);
  const SchemaIndex* key = t.FindIndex("");
  ASSERT_NE(key, nullptr);
  EXPECT_TRUE(key->primary);
  EXPECT_EQ(key->columns, std::vector<std::string>{"row"});
}

TEST_F(AccessFiles, MdbReaderSeesSystemTablesAndTypedValues) {
  PYLORAK_NEED(MissingMdbReader());
  Dump d = ReaderDump(Fixture("V2000_testV2000.mdb"));
  const Table& objects = d.Get("MSysObjects");
  EXPECT_TRUE(objects.system);
  EXPECT_TRUE(objects.error.empty());
  EXPECT_FALSE(objects.rows.empty());
  EXPECT_EQ(d.TableNames(false), (std::vector<std::string>{"Table1", "Table2", "Table3", "Table4"}));

  const Table& t1 = d.Get("Table1");
  std::vector<std::string> types;
  for (const Column& c : t1.columns) types.push_back(c.type);
  // The reader has its own type names: column E, "Long Integer" in the mdb-tools schema, is "long"
  // here.
  EXPECT_EQ(types, (std::vector<std::string>{"text", "text", "byte", "integer", "long", "double", "datetime",
                                             "currency", "boolean"}));
  EXPECT_EQ(t1.columns[0].size, 100);  // 50 characters, 2 bytes each
  ASSERT_EQ(t1.rows.size(), 2u);
  // The same cells that the mdb-export test expects, so values of both readers can be compared
  // without converting them.
  EXPECT_EQ(t1.rows[0], (Row{"abcdefg", "hijklmnop", "2", "222", "333333333", "444.555",
                             "1974-09-21 00:00:00", "3.5000", "1"}));
  EXPECT_THROW(ReaderDump(kFixtures / "README.md"), OutsideReaderError);

  // One table, rows held back: the count still tells how many there are.
  Dump one = ReaderDump(Fixture("V2000_testV2000.mdb"), {{"Table1"}, 1});
  ASSERT_EQ(one.TableNames(), std::vector<std::string>{"Table1"});
  EXPECT_EQ(one.Get("Table1").rowCount, 2u);
  EXPECT_EQ(one.Get("Table1").rows.size(), 1u);
}

// Both readers over every Access-made file agree on the user tables. System tables are left
// out: there the readers differ (mdb-export cuts long binary values short and rounds some times
// down).
TEST_F(AccessFiles, ReadersAgreeOnEveryFixture) {
  PYLORAK_NEED(MissingOutsideReaders());
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kFixtures)) {
    if (entry.path().extension() != ".mdb") continue;
    ++files;
    std::vector<std::string> differences = Disagreements(entry.path());
    // The streamed message is evaluated just when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(differences.empty()) << entry.path().filename().string() << ": " << differences.front();
  }
  // Without this the test would pass on a folder that holds no .mdb file.
  EXPECT_GT(files, 0);
}

TEST(TempDir, OwnsItsFolder) {
  std::filesystem::path kept;
  {
    TempDir dir("pylorak-tempdir");
    kept = dir.Path();
    EXPECT_TRUE(std::filesystem::is_directory(kept));
    // The length is given because the text has a zero byte inside. That byte and the CR LF must
    // survive both Write and Read.
    std::filesystem::path f = dir.Write("sub/a.bin", std::string("x\0\r\n", 4));
    EXPECT_EQ(TempDir::Read(f), std::string("x\0\r\n", 4));
    // Both objects are destroyed at the end of the block, and the folder must outlive the move but
    // not the block.
    TempDir moved = std::move(dir);
    EXPECT_EQ(moved.Path(), kept);
  }
  EXPECT_FALSE(std::filesystem::exists(kept));
}

}  // namespace
}  // namespace pylorak::outside
