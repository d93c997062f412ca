// Snapshot query benchmark: the owner and site build's four-table join over a registration
// database of range(0) registrations, each with an entity row, a registration row and tower and
// array coordinates for most of them.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>

#include "engine/dao.h"

namespace {

namespace fs = std::filesystem;

// Creates a table whose columns are all text of up to 20 characters, with one index named "idx"
// plus its column. The indexed column must be among the fields.
void Table(dao::Database& db, const char* name, std::initializer_list<const char*> fields,
           const char* indexed) {
  dao::TableDef& td = db.CreateTableDef(name);
  for (const char* f : fields) {
    dao::Field& field = td.CreateField(f, dao::dbText, 20);
    field.AllowZeroLength = true;
    td.Fields.Append(field);
  }
  dao::Index& x = td.CreateIndex(std::string("idx") + indexed);
  x.Fields = indexed;
  td.Indexes.Append(x);
  db.TableDefs.Append(td);
}

// Pads to seven digits: 42 gives "A0000042". The min keeps the unsigned subtraction from wrapping
// for longer numbers, which get no padding: 12345678 gives "A12345678".
std::string FileNumber(int i) {
  std::string digits = std::to_string(i);
  return "A" + std::string(7 - std::min<std::size_t>(7, digits.size()), '0') + digits;
}

void BM_OwnerSiteQuery(benchmark::State& state) {
  std::string dir = (fs::temp_directory_path() / "pylorak-sqlbench-XXXXXX").string();
  if (::mkdtemp(dir.data()) == nullptr) {
    // Returns before the timing loop; the benchmark is then reported with this error instead of a
    // time.
    state.SkipWithError("no temporary folder");
    return;
  }
  const int count = static_cast<int>(state.range(0));
  dao::DBEngine engine;
  auto db = engine.Workspaces(0).CreateDatabase(dir + "/q.mdb", dao::dbLangGeneral);
  Table(*db, "RegEnO",
        {"ContentIndicator", "FileNumber", "EntityName", "LastName", "Frn", "State", "City", "PoBox",
         "StreetAddress"},
        "FileNumber");
  Table(*db, "RegRa", {"FileNumber", "StatusCode", "ArchiveFlagCode", "StructureStateCode", "StructureCity"},
        "FileNumber");
  Table(*db, "RegCoArray",
        {"FileNumberA", "RegistrationNumberA", "CoordinateTypeA", "LatTotalSecA", "LonTotalSecA"},
        "FileNumberA");
  Table(*db, "RegCoTower",
        {"FileNumberT", "RegistrationNumberT", "CoordinateTypeT", "LatTotalSecT", "LonTotalSecT"},
        "FileNumberT");
  using Pairs = std::initializer_list<std::pair<const char*, const char*>>;
  auto fill = [&](const char* table, const char* key, Pairs values, int every) {
    auto rs = db->OpenRecordset(table, dao::dbOpenTable);
    for (int i = count - 1; i >= 0; --i) {  // reverse order: the sort has work to do
      // Keeps the multiples of every: 1 stores all registrations, 3 stores 0, 3, 6 and so on.
      if (i % every != 0) continue;
      engine.BeginTrans();
      rs->AddNew();
      rs->Fields(key) = dao::Value(FileNumber(i));
      // The same values go into every row; only the key differs.
      for (const auto& [field, value] : values) rs->Fields(field) = dao::Value(value);
      rs->Update();
      engine.CommitTrans();
    }
    rs->Close();
  };
  fill("RegEnO", "FileNumber", {{"ContentIndicator", "REG"}, {"EntityName", "Tower Company"}}, 1);
  // These codes pass the Where clause below, so no registration is filtered out.
  fill("RegRa", "FileNumber", {{"StatusCode", "C"}, {"ArchiveFlagCode", "C"}}, 1);
  fill("RegCoTower", "FileNumberT", {{"CoordinateTypeT", "T"}, {"RegistrationNumberT", "1000001"}}, 1);
  // A third of the registrations, 50,000 of 150,000, get an array row. For the others the left
  // join has to supply an empty right side.
  fill("RegCoArray", "FileNumberA", {{"CoordinateTypeA", "A"}, {"RegistrationNumberA", "1000001"}}, 3);
  db->Close();
  // The file is closed and opened again, so the query runs on a database read back from the file
  // and not on the handle that wrote it.
  db = engine.Workspaces(0).OpenDatabase(dir + "/q.mdb");
  // A double quote, which encloses the text literals of the query.
  const std::string q = "\"";
  // The conditions on RegRa columns also drop entity rows without a RegRa match, since a null is
  // equal to neither code. File numbers are unique within each table, so the joins multiply no
  // rows and the result has one row for each registration.
  const std::string sql =
      "SELECT RegEnO.FileNumber, RegEnO.ContentIndicator, RegEnO.EntityName, RegRa.StatusCode, "
      "RegRa.ArchiveFlagCode, RegCoArray.RegistrationNumberA, RegCoTower.RegistrationNumberT "
      "FROM ((RegEnO LEFT JOIN RegRa ON RegEnO.FileNumber = RegRa.FileNumber) LEFT JOIN RegCoArray ON "
      "RegRa.FileNumber = RegCoArray.FileNumberA) LEFT JOIN RegCoTower ON RegRa.FileNumber = "
      "RegCoTower.FileNumberT "
      "Where (((RegEnO.ContentIndicator) = " +
      q + "REG" + q + ") And ((RegRa.StatusCode) = " + q + "C" + q + " Or (RegRa.StatusCode) = " + q + "G" +
      q + ") And ((RegRa.ArchiveFlagCode) = " + q + "C" + q +
      ")) "
      "ORDER BY RegEnO.FileNumber";
  std::int64_t rows = 0;
  for (auto _ : state) {
    auto rs = db->OpenRecordset(sql, dao::dbOpenSnapshot);
    // A DAO snapshot counts the rows reached so far, so the move to the last row must come before
    // RecordCount. It also makes the timing cover the whole result and not just its first rows.
    rs->MoveLast();
    rows = rs->RecordCount();
    rs->Close();
  }
  state.counters["rows"] = static_cast<double>(rows);
  // Closed first, because the folder with the database file is deleted next.
  db->Close();
  fs::remove_all(dir);
}
// The query has no parameter besides the row count; three iterations are enough for one that
// returns 150,000 rows.
BENCHMARK(BM_OwnerSiteQuery)->Arg(150000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
