// Owner and site derivation benchmarks: the owner and site build and the tower-site population
// over a registration database of 150,000 current registrations (one owner entity each, a tower
// record for most, an array record for every fiftieth), made once per run of the program. Each
// iteration starts from empty owner and site tables and an empty AntSite_A. Goals: the
// population under one second, the build a few seconds at most.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "common/code.h"
#include "schema/new_registration_databases.h"
#include "schema/table_recipe.h"
#include "schema/tables.h"

namespace {

namespace fs = std::filesystem;
using namespace pylorak;

// File numbers run from "A0000000" to "A0149999" and registration numbers from 1000000 to 1149999,
// so both keep a fixed width and sort as text in number order.
constexpr int kRegistrations = 150'000;

// One object stands in for the window, prompt and event ports. Window calls do nothing, every
// window counts as visible, and Ask answers OK at once, so no dialog can hold up a timed run.
struct QuietPorts : StatusWindow, Prompt, Pump {
  void Show(std::string_view) override {}
  void Hide(std::string_view) override {}
  void Unload(std::string_view) override {}
  bool IsVisible(std::string_view) const override { return true; }
  void SetTitle(std::string_view, std::string_view) override {}
  void SetCaption(std::string_view, std::string_view, std::string_view) override {}
  void SetFrameVisible(std::string_view, std::string_view, bool) override {}
  void SetProgress(std::string_view, float) override {}
  void Refresh(std::string_view) override {}
  Answer Ask(const MessageBoxSpec&) override { return Answer::OK; }
  void DoEvents() override {}
};

// The two coordinate tables share their column names but for a last letter: "LatDeg" with suffix
// "T" gives LatDegT, with "A" it gives LatDegA.
void Put(dao::Recordset& rs, const char* suffix, const char* name, const dao::Value& v) {
  rs.Fields(std::string(name) + suffix) = v;
}

// The registration database, filled once; the owner and site database beside it.
struct Registrations {
  std::string folder;
  std::string registrationDb;

  Registrations() {
    std::string pattern = (fs::temp_directory_path() / "pylorak-derive-bench-XXXXXX").string();
    folder = ::mkdtemp(pattern.data()) != nullptr ? pattern : fs::temp_directory_path().string();
    registrationDb = folder + "/qeldb.mdb";
    Global g;
    QuietPorts ports;
    g.RegistrationDbPath = registrationDb;
    // This must run before OpenDatabase, which expects the file and its four tables to exist
    // already.
    NewRegistrationDatabases(g, ports, ports).Load();
    auto db = g.DBEngine.Workspaces(0).OpenDatabase(registrationDb);
    auto ra = db->OpenRecordset("RegRa");
    auto en = db->OpenRecordset("RegEnO");
    auto towers = db->OpenRecordset("RegCoTower");
    auto arrays = db->OpenRecordset("RegCoArray");
    char file[16], reg[16];
    for (int i = 0; i < kRegistrations; ++i) {
      std::snprintf(file, sizeof file, "A%07d", i);
      std::snprintf(reg, sizeof reg, "%07d", 1'000'000 + i);
      // One transaction covers the three rows of a registration: its RegRa row, its RegEnO row and
      // one coordinate row.
      g.DBEngine.BeginTrans();
      ra->AddNew();
      // The first element spells out the pair type; the bare braces after it take their type from
      // there.
      for (auto [name, value] : {std::pair<const char*, dao::Value>{"RecordType", "RA"},
                                 {"ContentIndicator", "REG"},
                                 {"FileNumber", file},
                                 {"RegistrationNumber", reg},
                                 {"StatusCode", "C"},
                                 {"ArchiveFlagCode", "C"},
                                 {"StructureCity", "SPRINGFIELD"},
                                 {"StructureStateCode", "VA"},
                                 {"HeightOfStructure", 30.5f},
                                 {"GroundElevation", 120.0},
                                 {"OverallHeightAboveGround", 45.7}}) {
        ra->Fields(name) = value;
      }
      ra->Update();
      en->AddNew();
      en->Fields("ContentIndicator") = "REG";
      en->Fields("FileNumber") = file;
      en->Fields("EntityName") = "ACME TOWERS";
      en->Fields("ZipCode") = "232190001";
      // Every third number is empty and the others are shared within a block of ten: 30, 33, 36
      // and 39 get none, while 31, 32, 34, 35, 37 and 38 all get "3". The build so meets owners
      // with and without a number, and repeated ones.
      en->Fields("Frn") = i % 3 == 0 ? std::string() : std::to_string(i / 10);
      en->Update();
      // 0, 50, 100 and so on go to the array table: 3,000 rows, which leaves 147,000 for the tower
      // table.
      const bool array = i % 50 == 0;
      // The table and the suffix s must be chosen by the same test, or Put would name columns the
      // table does not have.
      dao::Recordset& co = array ? *arrays : *towers;
      const char* s = array ? "A" : "T";
      co.AddNew();
      Put(co, s, "FileNumber", file);
      Put(co, s, "CoordinateType", array ? "B" : "T");
      Put(co, s, "LatDeg", std::int16_t{38});
      Put(co, s, "LatMin", std::int16_t{25});
      Put(co, s, "LatSec", 30.5f);
      Put(co, s, "LatDir", "N");
      // Agrees with the parts above: 38 * 3600 + 25 * 60 + 30.5 = 138330.5.
      Put(co, s, "LatTotalSec", 138330.5);
      Put(co, s, "LonDeg", std::int16_t{77});
      Put(co, s, "LonMin", std::int16_t{2});
      Put(co, s, "LonSec", 15.3f);
      Put(co, s, "LonDir", "W");
      // 77 * 3600 + 2 * 60 + 15.3 = 277335.3, negative because the direction is west.
      Put(co, s, "LonTotalSec", -277335.3);
      co.Update();
      g.DBEngine.CommitTrans();
    }
    // The list holds pointers to the four handles, so that none is copied; the recordsets close
    // before their database does.
    for (auto* rs : {&ra, &en, &towers, &arrays}) (*rs)->Close();
    db->Close();
  }
  ~Registrations() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }

  // Replaces the file at path by a new database holding the given tables, empty.
  static void EmptyTables(const std::string& path, const std::vector<TableSpec>& tables) {
    // Removing a file that does not exist is no error, so the first call for a path works like the
    // later ones.
    fs::remove(path);
    dao::DBEngine engine;
    auto db = engine.Workspaces(0).CreateDatabase(path, dao::dbLangGeneral);
    for (const TableSpec& t : tables) DefineTable(*db, t);
    db->Close();
  }
};

// The static is built by the first benchmark that calls this and destroyed at program exit. Both
// benchmarks call it ahead of their timing loop, so filling the database is not part of any
// result.
Registrations& Shared() {
  static Registrations registrations;
  return registrations;
}

// Each iteration gets a new Global and a newly made owner and site database while the clock is
// stopped; the registration database is shared and is not rebuilt.
void BM_BuildOwnerAndSiteTables(benchmark::State& state) {
  Registrations& r = Shared();
  QuietPorts ports;
  for (auto _ : state) {
    state.PauseTiming();
    Global g;
    g.RegistrationDbPath = r.registrationDb;
    g.OwnerSiteDbPath = r.folder + "/pylorak.mdb";
    g.RunTitle = "Market:  ";
    Registrations::EmptyTables(g.OwnerSiteDbPath, OwnerSiteTables());
    state.ResumeTiming();
    Code(g, ports, ports, ports).BuildOwnerAndSiteTables();
    // Overwritten in each iteration, so the report shows the count of the last one.
    state.counters["rows"] = g.TotalRecords;
  }
}
// A fixed count keeps the library from choosing its own number of iterations for a build that may
// take seconds.
BENCHMARK(BM_BuildOwnerAndSiteTables)->Unit(benchmark::kMillisecond)->Iterations(2);

// The owner and site tables are built once, untimed, and serve all iterations; only AntSite_A is
// made anew for each.
void BM_PopulateTowerSiteA(benchmark::State& state) {
  Registrations& r = Shared();
  QuietPorts ports;
  {
    Global g;  // the owner and site tables the population reads
    g.RegistrationDbPath = r.registrationDb;
    g.OwnerSiteDbPath = r.folder + "/pylorak.mdb";
    Registrations::EmptyTables(g.OwnerSiteDbPath, OwnerSiteTables());
    Code(g, ports, ports, ports).BuildOwnerAndSiteTables();
  }
  // Arg(0) and Arg(1) below select the case.
  const bool secondRun = state.range(0) == 1;
  for (auto _ : state) {
    state.PauseTiming();
    Global g;
    g.RegistrationDbPath = r.registrationDb;
    g.TowerDbPaths[0] = r.folder + "/AntSite_A.mdb";
    g.ActionText = "Start Pylorak";
    // The lookup result is dereferenced unchecked, so the name has to be one that FindTableSpec
    // knows.
    Registrations::EmptyTables(g.TowerDbPaths[0], {*FindTableSpec("AntSite_A")});
    // Still untimed: this fills AntSite_A, so that the timed call below finds the rows of an
    // earlier run in place.
    if (secondRun) Code(g, ports, ports, ports).PopulateTowerSiteA();
    state.ResumeTiming();
    Code(g, ports, ports, ports).PopulateTowerSiteA();
    state.counters["rows"] = g.RecordsRead;
  }
}
// 0: into an empty AntSite_A; 1: a second run, which adds nothing.
BENCHMARK(BM_PopulateTowerSiteA)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
