// Engine write benchmarks: committed single-row transactions per second into a table with two
// text indexes (the import's pattern: one transaction per line), the checkpoint that follows,
// and compaction throughput.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/dao.h"

namespace {

namespace fs = std::filesystem;

std::string TempFolder() {
  // mkdtemp writes the chosen name over the six X characters, so the pattern has to be a writable
  // string.
  std::string pattern = (fs::temp_directory_path() / "pylorak-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return fs::temp_directory_path().string();
  return pattern;
}

// Each text field gets an index of its own, named after it, so a row costs two index entries. The
// table is appended to the database once all fields and indexes are in place.
void CreateTable(dao::Database& db) {
  dao::TableDef& td = db.CreateTableDef("RegHs");
  dao::Field& seq = td.CreateField("Seq", dao::dbLong);
  td.Fields.Append(seq);
  for (const char* name : {"FileNumber", "CallSign"}) {
    dao::Field& f = td.CreateField(name, dao::dbText, 20);
    f.AllowZeroLength = true;
    td.Fields.Append(f);
    dao::Index& x = td.CreateIndex(std::string("idx") + name);
    x.Fields = name;
    td.Indexes.Append(x);
  }
  db.TableDefs.Append(td);
}

// Writes the rows numbered from first up to, but not including, first + count, each in its own
// transaction. The caller passes in the fields, so they are not looked up again for each row; they
// must belong to rs, because AddNew and Update act on that recordset.
void AppendRows(dao::DBEngine& engine, dao::Recordset& rs, dao::Field& seq, dao::Field& a, dao::Field& b,
                std::int32_t first, std::int32_t count) {
  for (std::int32_t i = first; i < first + count; ++i) {
    engine.BeginTrans();
    rs.AddNew();
    seq = dao::Value(i);
    a = dao::Value("A" + std::to_string((i * 7919) % 1000003));
    // The number is not padded, so call signs are distinct but do not arrive in text order: W10
    // sorts before W9.
    b = dao::Value("W" + std::to_string(i));
    rs.Update();
    engine.CommitTrans();
  }
}

void BM_CommittedSingleRowTransactions(benchmark::State& state) {
  const std::string dir = TempFolder();
  const std::string path = dir + "/txn.mdb";
  dao::DBEngine engine;
  auto db = engine.Workspaces(0).CreateDatabase(path, dao::dbLangGeneral);
  CreateTable(*db);
  auto rs = db->OpenRecordset("RegHs", dao::dbOpenTable);
  dao::Field& seq = rs->Fields("Seq");
  dao::Field& a = rs->Fields("FileNumber");
  dao::Field& b = rs->Fields("CallSign");
  std::int32_t next = 0;
  for (auto _ : state) {
    // One iteration is one committed row. The counter carries on between iterations, so Seq and
    // CallSign do not repeat while the table grows.
    AppendRows(engine, *rs, seq, a, b, next, 1);
    ++next;
  }
  state.SetItemsProcessed(state.iterations());
  rs->Close();
  db->Close();  // the checkpoint is not part of the per-row rate
  fs::remove_all(dir);
}
// The library picks the number of iterations, running for at least two seconds. Each time it calls
// the function, the work starts again with a new table.
BENCHMARK(BM_CommittedSingleRowTransactions)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// Rows per second including the closing checkpoint, for a fixed number of rows.
void BM_AppendAndClose(benchmark::State& state) {
  const std::int32_t rows = static_cast<std::int32_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    const std::string dir = TempFolder();
    const std::string path = dir + "/txn.mdb";
    dao::DBEngine engine;
    auto db = engine.Workspaces(0).CreateDatabase(path, dao::dbLangGeneral);
    CreateTable(*db);
    auto rs = db->OpenRecordset("RegHs", dao::dbOpenTable);
    state.ResumeTiming();
    // The three field lookups fall inside the timed part, but they happen once for the whole run,
    // so they weigh nothing against the rows.
    AppendRows(engine, *rs, rs->Fields("Seq"), rs->Fields("FileNumber"), rs->Fields("CallSign"), 0, rows);
    rs->Close();
    db->Close();
    // Deleting the files is kept off the clock. Timing has to be resumed before the body ends,
    // because the next pass begins by pausing it.
    state.PauseTiming();
    fs::remove_all(dir);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_AppendAndClose)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Compaction of a database of range(0) rows; bytes/s is the source size per second.
void BM_CompactDatabase(benchmark::State& state) {
  const std::string dir = TempFolder();
  const std::string src = dir + "/src.mdb";
  dao::DBEngine engine;
  {
    // The block closes the source and releases its handles before the file is measured and
    // compacted. The engine is declared outside it because the loop uses the same one.
    auto db = engine.Workspaces(0).CreateDatabase(src, dao::dbLangGeneral);
    CreateTable(*db);
    auto rs = db->OpenRecordset("RegHs", dao::dbOpenTable);
    AppendRows(engine, *rs, rs->Fields("Seq"), rs->Fields("FileNumber"), rs->Fields("CallSign"), 0,
               static_cast<std::int32_t>(state.range(0)));
    rs->Close();
    db->Close();
  }
  const auto size = static_cast<std::int64_t>(fs::file_size(src));
  for (auto _ : state) {
    const std::string dst = dir + "/dst.mdb";
    engine.CompactDatabase(src, dst, dao::dbLangGeneral);
    state.PauseTiming();
    // The destination is removed after each pass, so the next compaction finds its path free.
    fs::remove(dst);
    state.ResumeTiming();
  }
  // The rate uses the size of the source, not of the smaller or larger result.
  state.SetBytesProcessed(state.iterations() * size);
  state.counters["source_MB"] = static_cast<double>(size) / 1e6;
  fs::remove_all(dir);
}
BENCHMARK(BM_CompactDatabase)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
