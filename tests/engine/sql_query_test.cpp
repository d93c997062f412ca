// Snapshot queries end to end, on small databases built with the engine: the two query texts
// the program runs return the rows it relies on; conditions, joins and ordering behave as Jet
// SQL does (three-valued logic, General sort order, left joins with and without partners).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/base/engine_error.h"
#include "engine/dao.h"
#include "sql_query_texts.h"
#include "support/temp_dir.h"

namespace {

using dao::Value;

// One column of a test table. The size matters for text columns; the tables here give 0 for the
// other types.
struct Col {
  const char* name;
  dao::DataType type;
  int size;
};

// Adds a table with one index per name in indexed, and its rows (Null where a Value is Null).
void MakeTable(dao::DBEngine& engine, dao::Database& db, const std::string& name,
               const std::vector<Col>& cols, const std::vector<const char*>& indexed,
               const std::vector<std::vector<Value>>& rows) {
  dao::TableDef& td = db.CreateTableDef(name);
  for (const Col& c : cols) {
    dao::Field& f = td.CreateField(c.name, c.type, c.size);
    f.AllowZeroLength = true;
    td.Fields.Append(f);
  }
  // Each index covers one column and is named after it, such as idxFileNumber. It is not marked
  // unique, since several tables repeat a key, as RegRa does with A0000006.
  for (const char* field : indexed) {
    dao::Index& x = td.CreateIndex(std::string("idx") + field);
    x.Fields = field;
    td.Indexes.Append(x);
  }
  // The definition is appended only once its fields and indexes are complete; the recordset below
  // then opens the table by name.
  db.TableDefs.Append(td);
  auto rs = db.OpenRecordset(name, dao::dbOpenTable);
  for (const auto& row : rows) {
    engine.BeginTrans();
    rs->AddNew();
    // The loop runs over the row, not the columns, so a row may be shorter than the column list
    // and the columns left over stay Null. {"A0000003", "3A2", "A"} leaves both coordinates Null
    // this way. A row must not be longer than cols, which is indexed by the same counter.
    for (std::size_t i = 0; i < row.size(); ++i)
      if (!row[i].IsNull()) rs->Fields(cols[i].name) = row[i];
    rs->Update();
    engine.CommitTrans();
  }
  rs->Close();
}

// Every row of a query: the named columns as text, "-" for Null.
std::vector<std::string> Rows(dao::Database& db, const std::string& sql,
                              const std::vector<std::string>& columns) {
  auto rs = db.OpenRecordset(sql, dao::dbOpenSnapshot);
  std::vector<std::string> out;
  while (!rs->Eof()) {
    std::string line;
    for (const std::string& c : columns) {
      const Value& v = rs->Fields(c).Value();
      if (!line.empty()) line += "|";
      // Numbers are cut to whole ones, so 1.0 reads as "1" and a fraction would not show in an
      // expected line. Tests that care about exact values read the recordset directly.
      line += v.IsNull()   ? "-"
              : v.IsText() ? v.AsText()
                           : std::to_string(static_cast<long long>(v.ToDouble()));
    }
    out.push_back(line);
    rs->MoveNext();
  }
  rs->Close();
  return out;
}

// Gives each test a fresh database in its own temporary directory, because GoogleTest builds a new
// fixture object for every test. Tests fill it with MakeTable or one of the two table builders
// below and mostly read results through Rows.
class SqlQueryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = engine_.Workspaces(0).CreateDatabase((dir_ / "q.mdb").string(), dao::dbLangGeneral);
  }
  void TearDown() override {
    // db_ is null when a test has closed and reset the database itself, as the one on snapshots
    // outliving the database does.
    if (db_) db_->Close();
  }

  // Builds the four tables of the owner query so that each rule of its filter and joins has a row
  // that depends on it. Rows are stored out of key order, so the sorted result cannot come from
  // storage order alone. The RegEnO rows fill only the first three columns.
  void MakeRegistrationTables() {
    const Value N;
    MakeTable(engine_, *db_, "RegEnO",
              {{"ContentIndicator", dao::dbText, 3},
               {"FileNumber", dao::dbText, 8},
               {"EntityName", dao::dbText, 50},
               {"LastName", dao::dbText, 20},
               {"Frn", dao::dbText, 10},
               {"State", dao::dbText, 2},
               {"City", dao::dbText, 20},
               {"PoBox", dao::dbText, 20},
               {"StreetAddress", dao::dbText, 60}},
              {"FileNumber"},
              {{"REG", "A0000006", "Six"},
               {"REG", "A0000003", "Three"},
               {"reg", "A0000001", "One"},    // the filter ignores letter case
               {"REG", "A0000002", "Two"},    // status X: dropped
               {"ASG", "A0000004", "Four"},   // not REG: dropped
               {"REG", "A0000005", "Five"},   // no RegRa row: dropped by the filter
               {"REG", "a0000007", "Seven"},  // joins A0000007, letter case ignored
               {"REG", N, "NoNumber"}});      // Null never joins
    // A0000001 has its codes in lower case and must still pass the filter. A0000005 has no row
    // here, so the left join gives it Null codes, which the filter then rejects.
    MakeTable(engine_, *db_, "RegRa",
              {{"FileNumber", dao::dbText, 8},
               {"StatusCode", dao::dbText, 1},
               {"ArchiveFlagCode", dao::dbText, 1},
               {"StructureStateCode", dao::dbText, 2},
               {"StructureCity", dao::dbText, 20}},
              {"FileNumber"},
              {{"A0000001", "g", "c"},
               {"A0000002", "X", "C"},
               {"A0000003", "C", "C"},
               {"A0000004", "C", "C"},
               {"A0000006", "C", "A"},  // archived: only the current one below passes
               {"A0000006", "G", "C"},
               {"A0000007", "C", "C"}});
    // The second A0000003 row has no coordinates: it shows that a matched row with Null values
    // differs from no match, as its registration number still comes through.
    MakeTable(
        engine_, *db_, "RegCoArray",
        {{"FileNumberA", dao::dbText, 8},
         {"RegistrationNumberA", dao::dbText, 20},
         {"CoordinateTypeA", dao::dbText, 1},
         {"LatTotalSecA", dao::dbDouble, 0},
         {"LonTotalSecA", dao::dbDouble, 0}},
        {"FileNumberA"},
        {{"A0000003", "3A1", "A", 1.0, 2.0}, {"A0000007", "7A", "A", 3.0, 4.0}, {"A0000003", "3A2", "A"}});
    MakeTable(engine_, *db_, "RegCoTower",
              {{"FileNumberT", dao::dbText, 8},
               {"RegistrationNumberT", dao::dbText, 20},
               {"CoordinateTypeT", dao::dbText, 1},
               {"LatTotalSecT", dao::dbDouble, 0},
               {"LonTotalSecT", dao::dbDouble, 0}},
              {"FileNumberT"},
              {{"A0000003", "3T1", "T", 5.0, 6.0}, {"A0000003", "3T2", "T"}, {"A0000006", "6T", "T"}});
  }

  // Five rows in a table without an index. One has a Null Name and another a Null N, so that
  // conditions on either column meet an unknown value, and apple and APPLE differ only in case.
  void MakeNumbers() {
    const Value N;
    MakeTable(engine_, *db_, "T", {{"Name", dao::dbText, 20}, {"N", dao::dbLong, 0}}, {},
              {{"apple", Value(1)}, {"Banana", Value(2)}, {"cherry", Value(3)}, {N, Value(4)}, {"APPLE", N}});
  }

  // Members are destroyed in reverse order, so the database goes before the engine, and both go
  // before the directory that holds the file. Keep this order when adding members.
  pylorak::TempDir dir_{"sql"};
  dao::DBEngine engine_;
  std::unique_ptr<dao::Database> db_;
};

TEST_F(SqlQueryTest, OwnerSiteQueryReturnsTheRowsTheBuildWalks) {
  MakeRegistrationTables();
  std::vector<std::string> rows = Rows(*db_, pylorak::sqltexts::OwnerSiteQueryText(),
                                       {"FileNumber", "EntityName", "StatusCode", "RegistrationNumberA",
                                        "RegistrationNumberT", "LatTotalSecA"});
  // A0000003: two array and two tower rows give four rows, in the order of the joins.
  const std::vector<std::string> expected = {
      "A0000001|One|g|-|-|-",       "A0000003|Three|C|3A1|3T1|1", "A0000003|Three|C|3A1|3T2|1",
      "A0000003|Three|C|3A2|3T1|-", "A0000003|Three|C|3A2|3T2|-", "A0000006|Six|G|-|6T|-",
      "a0000007|Seven|C|7A|-|3",
  };
  // Of the eight RegEnO rows four survive: A0000001, A0000006 and a0000007 give one row each and
  // A0000003 gives two times two, seven in all. A0000006 meets two RegRa rows, but only the one
  // with archive flag C passes.
  EXPECT_EQ(rows, expected);

  auto rs = db_->OpenRecordset(pylorak::sqltexts::OwnerSiteQueryText(), dao::dbOpenSnapshot);
  EXPECT_EQ(rs->FieldCount(), 21);
  // In DAO a snapshot's count is sure to be complete only after its last record has been visited,
  // so MoveLast comes before RecordCount.
  rs->MoveLast();
  EXPECT_EQ(rs->RecordCount(), 7);
  rs->MoveFirst();
  EXPECT_EQ(rs->Fields("FileNumber").Value(), Value("A0000001"));
  rs->Close();
}

TEST_F(SqlQueryTest, SiteQueryOrdersByKeyInTheGeneralSortOrder) {
  // The TowerReg values number the rows in the order expected back, R0 to R4, while the rows are
  // stored in another. The Null key comes first, and b-2 follows B1 because without its hyphen it
  // compares as b2.
  MakeTable(engine_, *db_, "AntSiteInfo",
            {{"AntSiteKey", dao::dbText, 20},
             {"LatDMS", dao::dbText, 10},
             {"LonDMS", dao::dbText, 10},
             {"TowerReg", dao::dbText, 10}},
            {"AntSiteKey"},
            {{"b-2", "N1", "W1", "R4"},
             {"B1", "N2", "W2", "R3"},
             {"a2", "N3", "W3", "R2"},
             {"A1", "N4", "W4", "R1"},
             {Value(), "N5", "W5", "R0"}});
  // Byte order would put B1 before a2; case is ignored and the hyphen only breaks ties.
  EXPECT_EQ(
      Rows(*db_, pylorak::sqltexts::SiteQueryText(), {"AntSiteKey", "LatDMS", "LonDMS", "TowerReg"}),
      (std::vector<std::string>{"-|N5|W5|R0", "A1|N4|W4|R1", "a2|N3|W3|R2", "B1|N2|W2|R3", "b-2|N1|W1|R4"}));
}

// A row is kept only when its condition is true; false and unknown both drop it. That is why N > 1
// loses the APPLE row, whose N is Null, and why Not (Name = "apple") does not bring in the row
// with a Null name.
TEST_F(SqlQueryTest, Conditions) {
  MakeNumbers();
  struct Case {
    const char* where;
    std::vector<std::string> names;
  };
  // Names are listed in storage order, as no query here sorts. In Not (N = 1 And Name = "x") the
  // row with N = 4 and a Null name gives False And Null, which is False, so Not makes it true and
  // all five rows come back. The last case compares a Long column with a fractional literal by
  // value.
  const Case cases[] = {
      {"N > 1", {"Banana", "cherry", "-"}},
      {"Name = \"apple\"", {"apple", "APPLE"}},
      {"Name <> \"APPLE\"", {"Banana", "cherry"}},  // Null is neither equal nor unequal
      {"Not (Name = \"apple\")", {"Banana", "cherry"}},
      {"N >= 2 And N <= 3", {"Banana", "cherry"}},
      {"N < 2 Or Name = \"cherry\"", {"apple", "cherry"}},
      {"Name < \"b\"", {"apple", "APPLE"}},
      {"Not (N = 1 And Name = \"x\")",
       {"apple", "Banana", "cherry", "-", "APPLE"}},      // Null And False = False
      {"N = 9 Or Name = \"apple\"", {"apple", "APPLE"}},  // False Or True
      {"Name Is Null", {"-"}},
      {"N Is Not Null And Name >= \"B\"", {"Banana", "cherry"}},
      {"T.N = 2.0", {"Banana"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    EXPECT_EQ(Rows(*db_, std::string("SELECT T.Name FROM T WHERE ") + c.where, {"Name"}), c.names);
  }
}

TEST_F(SqlQueryTest, OrderingNullsAndDirections) {
  MakeNumbers();
  // Null ranks below every number, so descending order puts it last.
  EXPECT_EQ(Rows(*db_, "SELECT Name, N FROM T ORDER BY N DESC", {"N"}),
            (std::vector<std::string>{"4", "3", "2", "1", "-"}));
  // Ties keep storage order; Null first when ascending.
  EXPECT_EQ(Rows(*db_, "SELECT * FROM T ORDER BY Name, N DESC", {"Name", "N"}),
            (std::vector<std::string>{"-|4", "apple|1", "APPLE|-", "Banana|2", "cherry|3"}));
}

// Runs the same joins against two tables with equal rows, one indexed on the join column and one
// not. Both must give the same rows in the same order, so finding partners through an index must
// not change the result.
TEST_F(SqlQueryTest, JoinsWithAndWithoutIndexAgree) {
  const Value N;
  MakeTable(engine_, *db_, "L", {{"K", dao::dbText, 5}, {"V", dao::dbLong, 0}}, {},
            {{"x", Value(1)}, {"Y", Value(2)}, {"z", Value(3)}, {N, Value(4)}});
  // The Null key here and the one in L must not find each other: row "n" should appear in no
  // result.
  for (const char* name : {"RIdx", "RPlain"}) {
    MakeTable(engine_, *db_, name, {{"K", dao::dbText, 5}, {"W", dao::dbText, 5}},
              std::string(name) == "RIdx" ? std::vector<const char*>{"K"} : std::vector<const char*>{},
              {{"y", "y1"}, {"X", "x1"}, {"y", "y2"}, {N, "n"}});
  }
  for (const char* right : {"RIdx", "RPlain"}) {
    SCOPED_TRACE(right);
    const std::string r = right;
    // Y finds y1 and y2 in the order they were stored. z has no partner and the Null key matches
    // nothing, so V 3 and 4 keep their rows with a Null W.
    EXPECT_EQ(
        Rows(*db_, "SELECT L.V, " + r + ".W FROM L LEFT JOIN " + r + " ON L.K = " + r + ".K ORDER BY L.V",
             {"V", "W"}),
        (std::vector<std::string>{"1|x1", "2|y1", "2|y2", "3|-", "4|-"}));
    // The tables change sides and there is no ORDER BY, so the rows follow the left table's
    // storage order: y1, x1, y2. An inner join drops row "n" and the L rows without a partner. The
    // bare W is accepted because only one of the tables has such a column.
    EXPECT_EQ(Rows(*db_, "SELECT L.V, W FROM " + r + " INNER JOIN L ON L.K = " + r + ".K", {"V", "W"}),
              (std::vector<std::string>{"2|y1", "1|x1", "2|y2"}));
  }
  // A nested join on the right: L LEFT JOIN (RIdx INNER JOIN RPlain).
  EXPECT_EQ(
      Rows(*db_,
           "SELECT L.V, RIdx.W AS W1, RPlain.W AS W2 FROM L LEFT JOIN (RIdx INNER JOIN RPlain ON RIdx.W = "
           "RPlain.W) ON L.K = RIdx.K WHERE L.V < 3 ORDER BY L.V, RIdx.W",
           {"V", "W1", "W2"}),
      (std::vector<std::string>{"1|x1|x1", "2|y1|y1", "2|y2|y2"}));
  // Two columns of one name are told apart by their table.
  auto rs =
      db_->OpenRecordset("SELECT L.K, RIdx.K FROM L INNER JOIN RIdx ON L.K = RIdx.K", dao::dbOpenSnapshot);
  // The letter case shows which table each value came from: L stores "x" and RIdx stores "X". No
  // move is needed first, as the snapshot opens on its first row.
  EXPECT_EQ(rs->Fields("L.K").Value(), Value("x"));
  EXPECT_EQ(rs->Fields("RIdx.K").Value(), Value("X"));
}

// Looks up keys that do not fit the type or size of the indexed column. Such a key must not be
// shortened into one that matches by accident, nor may its row be lost from the left join.
TEST_F(SqlQueryTest, JoinKeysTheIndexedColumnCannotHold) {
  // Longer than the indexed text column, trailing spaces, a Long beyond an Integer's range.
  MakeTable(engine_, *db_, "Probe", {{"K", dao::dbText, 30}, {"N", dao::dbLong, 0}}, {},
            {{"a-key-much-longer-than-five", Value(70000)}, {"ab   ", Value(7)}, {"zz", Value(-40000)}});
  // 4464 is 70000 less 65536, so a lookup that cut the Long 70000 to 16 bits would wrongly find
  // the zz row.
  MakeTable(engine_, *db_, "Target", {{"K", dao::dbText, 5}, {"N", dao::dbInteger, 0}}, {"K", "N"},
            {{"AB", Value(std::int16_t{7})}, {"zz", Value(std::int16_t{4464})}});
  // "ab   " matches "AB" because neither trailing spaces nor case count, while the long key finds
  // no partner and keeps its row with a Null.
  EXPECT_EQ(Rows(*db_, "SELECT Probe.K, Target.K AS IK FROM Probe LEFT JOIN Target ON Probe.K = Target.K",
                 {"K", "IK"}),
            (std::vector<std::string>{"a-key-much-longer-than-five|-", "ab   |AB", "zz|zz"}));
  EXPECT_EQ(
      Rows(*db_, "SELECT Probe.N, Target.K FROM Probe LEFT JOIN Target ON Probe.N = Target.N", {"N", "K"}),
      (std::vector<std::string>{"70000|-", "7|AB", "-40000|-"}));
}

// Changes the database between opening the snapshot and reading it: a table is added, then a row
// with N = 9, which the condition would accept. A live result would then count three rows; the
// snapshot must still count two, those with N of 3 and 4.
TEST_F(SqlQueryTest, SnapshotIsFixedWhenOpened) {
  MakeNumbers();
  auto rs = db_->OpenRecordset("SELECT Name FROM T WHERE N > 2", dao::dbOpenSnapshot);
  MakeTable(engine_, *db_, "Other", {{"X", dao::dbText, 5}}, {}, {});
  auto table = db_->OpenRecordset("T", dao::dbOpenTable);
  engine_.BeginTrans();
  table->AddNew();
  table->Fields("N") = Value(9);
  table->Update();
  engine_.CommitTrans();
  table->Close();
  rs->MoveLast();
  EXPECT_EQ(rs->RecordCount(), 2);
  rs->MoveFirst();
  // Column names are found without regard to letter case: the query says Name.
  EXPECT_EQ(rs->Fields("name").Value(), Value("cherry"));
  rs->MoveNext();
  // The first move reaches the row with the Null name and the second passes the end, where there
  // is no record left to read.
  rs->MoveNext();
  EXPECT_TRUE(rs->Eof());
  EXPECT_THROW(rs->Fields("Name").Value(), dao::EngineError);
  // A snapshot is read-only, so a new row is refused at AddNew and not later at Update.
  EXPECT_THROW(rs->AddNew(), dao::EngineError);
}

// The snapshot keeps its own copy of every kind of value, from the driving table and from a
// joined one (text columns kept as stored bytes, memos decoded), and gives them back after the
// database is closed, read in any order and more than once.
TEST_F(SqlQueryTest, SnapshotValuesOfEveryKindOutliveTheDatabase) {
  const Value N;
  const std::string longText(120, 'x');
  // The memo is far longer than the one in row k1 and ends in a two-byte UTF-8 character, so a
  // wrong length or a missed decoding step would show.
  const std::string memo = std::string(3000, 'm') + " \xC3\xA9";
  const std::vector<Col> cols = {{"K", dao::dbText, 8},     {"T", dao::dbText, 200}, {"M", dao::dbMemo, 0},
                                 {"B", dao::dbBoolean, 0},  {"Y", dao::dbByte, 0},   {"I", dao::dbInteger, 0},
                                 {"L", dao::dbLong, 0},     {"S", dao::dbSingle, 0}, {"D", dao::dbDouble, 0},
                                 {"C", dao::dbCurrency, 0}, {"W", dao::dbDate, 0}};
  // Row k2 is Null in all its numeric columns, and k3 holds values at or near the limits, such as
  // 32767 and 1e300. The lowest Long is written as -2147483647 - 1 because 2147483648 does not fit
  // an int before the minus is applied. The Byte value 200 would turn negative if read as signed.
  const std::vector<std::vector<Value>> rows = {
      {"k1", "plain", "short memo", Value(std::int16_t{-1}), Value(std::int16_t{200}),
       Value(std::int16_t{-7}), Value(123456), Value(1.5f), Value(-2.25), Value(12.5), Value(45000.5)},
      {"k2", "caf\xC3\xA9 \xE2\x82\xAC", memo, N, N, N, N, N, N, N, N},
      {"k3", longText, N, Value(std::int16_t{0}), Value(std::int16_t{0}), Value(std::int16_t{32767}),
       Value(-2147483647 - 1), Value(-0.5f), Value(1e300), Value(-0.0001), Value(1.0)},
  };
  MakeTable(engine_, *db_, "V", cols, {"K"}, rows);
  // k1 has a partner whose PN is Null and k2 has no partner at all, so a Null from a stored value
  // and a Null from the left join are both tested.
  MakeTable(engine_, *db_, "P", {{"PK", dao::dbText, 8}, {"PT", dao::dbText, 50}, {"PN", dao::dbDouble, 0}},
            {"PK"}, {{"k3", "partner of three", Value(3.0)}, {"k1", "partner of one", N}});
  // What the table recordset reads, the snapshot must give back.
  std::vector<std::vector<Value>> expected;
  {
    // Expected values are read back through a table recordset, so the test need not assume which
    // type each column returns. They are compared by row number below, which works because the
    // rows are stored in key order, the order the query asks for.
    auto table = db_->OpenRecordset("V", dao::dbOpenTable);
    for (; !table->Eof(); table->MoveNext()) {
      expected.emplace_back();
      for (const Col& c : cols) expected.back().push_back(table->Fields(c.name).Value());
    }
    table->Close();
  }
  ASSERT_EQ(expected.size(), rows.size());
  auto rs = db_->OpenRecordset("SELECT V.*, P.PT, P.PN FROM V LEFT JOIN P ON V.K = P.PK ORDER BY V.K",
                               dao::dbOpenSnapshot);
  // Closed and released before the first read, so any value the snapshot still had to fetch from
  // the file would fail. The reset also keeps TearDown from closing it again.
  db_->Close();
  db_.reset();
  // The second pass starts from the end of the first and shows that reading a value does not use
  // it up.
  for (int pass = 0; pass < 2; ++pass) {
    rs->MoveFirst();
    for (std::size_t r = 0; r < expected.size(); ++r, rs->MoveNext()) {
      ASSERT_FALSE(rs->Eof());
      // Columns are read last to first, so no value may depend on an earlier one having been read.
      // The test comes before the decrement, which lets the unsigned counter run from 10 down to 0
      // and stop without wrapping.
      for (std::size_t c = cols.size(); c-- > 0;) {
        SCOPED_TRACE(std::string(cols[c].name) + " of row " + std::to_string(r));
        EXPECT_EQ(rs->Fields(cols[c].name).Value(), expected[r][c]);
      }
    }
    EXPECT_TRUE(rs->Eof());
  }
  rs->MoveFirst();
  EXPECT_EQ(rs->Fields("PT").Value(), Value("partner of one"));
  // Two Null values count as equal here, unlike in a query, where comparing Null with Null is
  // unknown.
  EXPECT_EQ(rs->Fields("PN").Value(), N);
  rs->MoveNext();
  EXPECT_EQ(rs->Fields("PT").Value(), N);
  rs->MoveNext();
  EXPECT_EQ(rs->Fields("PT").Value(), Value("partner of three"));
  EXPECT_EQ(rs->Fields("PN").Value(), Value(3.0));
  EXPECT_EQ(rs->Fields("T").Value(), Value(longText));
  rs->Close();
}

// A snapshot without rows opens at its end with a count of 0, and MoveLast raises an error instead
// of doing nothing. Callers that use MoveLast to get a count must therefore test Eof first.
TEST_F(SqlQueryTest, EmptyResult) {
  MakeNumbers();
  auto rs = db_->OpenRecordset("SELECT Name FROM T WHERE N > 100", dao::dbOpenSnapshot);
  EXPECT_TRUE(rs->Eof());
  EXPECT_EQ(rs->RecordCount(), 0);
  try {
    rs->MoveLast();
    FAIL();
  } catch (const dao::EngineError& e) {
    EXPECT_EQ(e.Number(), dao::kErrNoCurrentRecord);
  }
}

// Each query is well-formed text that fails once names and types are checked against the tables,
// which the parser alone cannot do. The message must quote the offending name or describe the
// mismatch.
TEST_F(SqlQueryTest, QueriesTheEngineCannotRunAreRefusedByName) {
  MakeNumbers();
  struct Case {
    const char* sql;
    int number;
    const char* named;
  };
  // Error numbers differ by cause: a missing table and a type mismatch have their own, while
  // unknown columns and a repeated table name share the syntax number. U.N is refused though T has
  // an N, because the qualifier must name a table of the query.
  const Case cases[] = {
      {"SELECT X FROM Missing", dao::kErrTableNotFound, "'Missing'"},
      {"SELECT T.Nope FROM T", dao::kErrSqlSyntax, "'T.Nope'"},
      {"SELECT U.N FROM T", dao::kErrSqlSyntax, "'U.N'"},
      {"SELECT Name FROM T WHERE Name = 5", 3464, "text compared with a number"},
      {"SELECT Name FROM T ORDER BY Missing", dao::kErrSqlSyntax, "'Missing'"},
      {"SELECT Name FROM T INNER JOIN T ON T.N = T.N", dao::kErrSqlSyntax, "'T' is used twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    try {
      // The refusal must come from opening the query; no row is ever read here.
      db_->OpenRecordset(c.sql, dao::dbOpenSnapshot);
      ADD_FAILURE() << "accepted";
    } catch (const dao::EngineError& e) {
      EXPECT_EQ(e.Number(), c.number);
      EXPECT_NE(e.Description().find(c.named), std::string::npos) << e.Description();
    }
  }
}

}  // namespace
