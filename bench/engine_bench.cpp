// Engine speed: rows appended per second into a 7-field table (with and without two text
// indexes, the checkpoint that writes the index trees included), committed single-row
// transactions per second, seeks per second on a text index, and compaction throughput.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "engine/dao.h"

namespace {

// The folder carries the process id, so two runs at the same time do not touch each other's files.
// Any file left under the name is deleted, and the caller starts with a free path.
std::string TempPath(const char* name) {
  auto dir = std::filesystem::temp_directory_path() / ("pylorak-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto path = dir / name;
  std::filesystem::remove(path);
  return path.string();
}

// Makes the table "Reg" used by the append and seek benchmarks. The definition is completed first,
// fields and then indexes, and only then appended to the database.
void DefineTable(dao::Database& db, bool indexes) {
  dao::TableDef& td = db.CreateTableDef("Reg");
  auto add = [&](const char* name, dao::DataType type, int size = 0) {
    dao::Field& f = td.CreateField(name, type, size);
    // Set to true for the text columns and to false for the numeric ones.
    f.AllowZeroLength = type == dao::dbText;
    td.Fields.Append(f);
  };
  add("RecordType", dao::dbText, 2);
  add("FileNumber", dao::dbText, 12);
  add("CallSign", dao::dbText, 10);
  add("Sequence", dao::dbLong);
  add("Degrees", dao::dbInteger);
  add("Seconds", dao::dbSingle);
  add("Total", dao::dbDouble);
  if (indexes) {
    // Yields idxFileNumber and idxCallSign; the seek benchmark selects the first by that name, so
    // the prefix must stay the same in both places.
    for (const char* field : {"FileNumber", "CallSign"}) {
      dao::Index& ix = td.CreateIndex(std::string("idx") + field);
      ix.Fields = field;
      td.Indexes.Append(ix);
    }
  }
  db.TableDefs.Append(td);
}

// Appends state.range(0) rows per iteration; transactions wrap each row when asked.
void Append(benchmark::State& state, bool indexes, bool transactions) {
  const auto rows = static_cast<int>(state.range(0));
  std::string file = TempPath("append.mdb");
  for (auto _ : state) {
    // Creating the database, defining the table and looking up the fields are left out of the
    // time.
    state.PauseTiming();
    std::filesystem::remove(file);
    dao::DBEngine engine;
    auto db = engine.Workspaces(0).CreateDatabase(file, dao::dbLangGeneral);
    DefineTable(*db, indexes);
    auto rs = db->OpenRecordset("Reg", dao::dbOpenTable);
    // The field references are fetched once and reused for every row, so the loop measures
    // appending and not the lookup of names. They belong to rs and are used only while it is open.
    dao::Field& type = rs->Fields("RecordType");
    dao::Field& number = rs->Fields("FileNumber");
    dao::Field& call = rs->Fields("CallSign");
    dao::Field& seq = rs->Fields("Sequence");
    dao::Field& deg = rs->Fields("Degrees");
    dao::Field& sec = rs->Fields("Seconds");
    dao::Field& total = rs->Fields("Total");
    // The two texts are templates with their final length. The loop overwrites digits in place,
    // which avoids building a new string for every row.
    dao::Value typeValue("CO"), numberValue(std::string("A0000000000")), callValue(std::string("WXY1234"));
    state.ResumeTiming();
    for (int i = 0; i < rows; ++i) {
      std::string& n = const_cast<std::string&>(numberValue.AsText());
      for (int k = 10, v = i * 7919 % 100000000; k > 2; --k, v /= 10)
        n[static_cast<std::size_t>(k)] = static_cast<char>('0' + v % 10);
      // The cast reaches the text held inside callValue; this works because AsText returns a
      // reference to it and callValue itself is not const.
      std::string& c = const_cast<std::string&>(callValue.AsText());
      // Writes the last four digits of i over positions 3 to 6: row 12345 gives "WXY2345". The
      // call signs repeat every 10,000 rows, so a million rows put each one into the index 100
      // times.
      for (int k = 6, v = i; k > 2; --k, v /= 10)
        c[static_cast<std::size_t>(k)] = static_cast<char>('0' + v % 10);
      // With transactions on, each row is begun and committed by itself, so the result counts
      // single-row commits.
      if (transactions) engine.BeginTrans();
      rs->AddNew();
      type = typeValue;
      number = numberValue;
      call = callValue;
      // The casts here and below match the declared column types: Long, Integer, Single and
      // Double.
      seq = dao::Value(std::int32_t{i});
      deg = dao::Value(static_cast<std::int16_t>(i % 90));
      sec = dao::Value(static_cast<float>(i % 60) + 0.5f);
      total = dao::Value(i * 1.25);
      rs->Update();
      if (transactions) engine.CommitTrans();
    }
    rs->Close();
    db->Close();  // the final checkpoint: index trees, maps, sync
  }
  // Rows over all iterations, from which the library derives rows per second.
  state.SetItemsProcessed(state.iterations() * rows);
  std::filesystem::remove(file);
}

// The two flags are indexes, then transactions; the three benchmarks differ in nothing else.
void BM_AppendNoIndexes(benchmark::State& s) { Append(s, false, false); }
void BM_AppendTwoTextIndexes(benchmark::State& s) { Append(s, true, false); }
void BM_CommittedTransactionsTwoTextIndexes(benchmark::State& s) { Append(s, true, true); }
// Wall-clock time is used because waiting for the disk does not show up in CPU time.
BENCHMARK(BM_AppendNoIndexes)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AppendTwoTextIndexes)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CommittedTransactionsTwoTextIndexes)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Fills a table of 200,000 rows, reopens it and looks up keys that all exist, so the figure is for
// successful seeks only.
void BM_SeekTextIndex(benchmark::State& state) {
  std::string file = TempPath("seek.mdb");
  constexpr int kRows = 200000;
  {
    // The block ends the life of the writing engine and its handles before a second engine opens
    // the same file.
    dao::DBEngine engine;
    auto db = engine.Workspaces(0).CreateDatabase(file, dao::dbLangGeneral);
    DefineTable(*db, true);
    auto rs = db->OpenRecordset("Reg");
    for (int i = 0; i < kRows; ++i) {
      rs->AddNew();
      // Only the file number and the sequence are set; the other columns of the new row get no
      // value.
      rs->Fields("FileNumber") = "F" + std::to_string(i);
      rs->Fields("Sequence") = std::int32_t{i};
      rs->Update();
    }
  }
  dao::DBEngine engine;
  auto db = engine.Workspaces(0).OpenDatabase(file);
  auto rs = db->OpenRecordset("Reg");
  rs->SetIndex("idxFileNumber");
  // The keys are made ahead of the loop, so that no string building is timed.
  std::vector<dao::Value> keys;
  // The factor spreads neighbouring keys over the table: 0, 1, 2 and 5 give F0, F48271, F96542 and
  // F41355. The remainder stays below kRows, so each key names a stored row, and the largest
  // product, about 198 million, fits an int.
  for (int i = 0; i < 4096; ++i) keys.emplace_back("F" + std::to_string(i * 48271 % kRows));
  std::size_t k = 0, found = 0;
  for (auto _ : state) {
    // 4096 is a power of two, so the mask wraps the counter to the first key after the last one.
    // The size of keys and the mask must change together.
    rs->Seek("=", keys[k++ & 4095]);
    found += rs->NoMatch() ? 0 : 1;
  }
  // Keeps the compiler from dropping the count, and with it the check of each seek.
  benchmark::DoNotOptimize(found);
  state.SetItemsProcessed(state.iterations());
  rs->Close();
  db->Close();
  std::filesystem::remove(file);
}
BENCHMARK(BM_SeekTextIndex);

// Compaction of a table shaped like the registration tables (two text indexes, a memo column
// holding short, page-sized and multi-page values) of range(0) rows; bytes/s is the source file
// size per second, the figure the "1 GB in under 5 seconds" goal is stated in.
void BM_CompactDatabase(benchmark::State& state) {
  // The source is written and closed once, untimed; each iteration then compacts it into a new
  // destination.
  const auto rows = static_cast<int>(state.range(0));
  const std::string src = TempPath("compact-src.mdb"), dst = TempPath("compact-dst.mdb");
  {
    dao::DBEngine engine;
    auto db = engine.Workspaces(0).CreateDatabase(src, dao::dbLangGeneral);
    dao::TableDef& td = db->CreateTableDef("RegRe");
    auto add = [&](const char* name, dao::DataType type, int size = 0) {
      dao::Field& f = td.CreateField(name, type, size);
      f.AllowZeroLength = type == dao::dbText || type == dao::dbMemo;
      td.Fields.Append(f);
    };
    add("RecordType", dao::dbText, 2);
    add("RegistrationNumber", dao::dbText, 7);
    add("FileNumber", dao::dbText, 8);
    add("Sequence", dao::dbLong);
    add("RemarkText", dao::dbMemo);
    for (const char* field : {"RegistrationNumber", "FileNumber"}) {
      dao::Index& ix = td.CreateIndex(std::string("idx") + field);
      ix.Fields = field;
      td.Indexes.Append(ix);
    }
    db->TableDefs.Append(td);
    auto rs = db->OpenRecordset("RegRe");
    for (int i = 0; i < rows; ++i) {
      rs->AddNew();
      rs->Fields("RecordType") = "RE";
      // Five rows in a row share a number: rows 0 to 4 have 1000000, rows 5 to 9 have 1000001. A
      // million rows end at 1199999, which still fits the seven-character column.
      rs->Fields("RegistrationNumber") = std::to_string(1000000 + i / 5);
      rs->Fields("FileNumber") = "A" + std::to_string(i * 7919 % 9000000);
      rs->Fields("Sequence") = std::int32_t{i};
      // The test for 50 has to come first, since multiples of 50 are multiples of 10 too. Of 50
      // rows, one holds 9000 characters, four hold 600 and 45 hold 40, an average of 264 a row.
      const std::size_t length = i % 50 == 0 ? 9000 : i % 10 == 0 ? 600 : 40;  // chain, one page, in the row
      rs->Fields("RemarkText") = std::string(length, static_cast<char>('a' + i % 26));
      rs->Update();
    }
    rs->Close();
    db->Close();
  }
  // Taken after the source is closed, so that the size is that of the finished file.
  const auto size = static_cast<std::int64_t>(std::filesystem::file_size(src));
  for (auto _ : state) {
    state.PauseTiming();
    // Each iteration starts without a destination file and with a new engine, neither of which is
    // timed.
    std::filesystem::remove(dst);
    dao::DBEngine engine;
    state.ResumeTiming();
    engine.CompactDatabase(src, dst, dao::dbLangGeneral);
  }
  state.SetBytesProcessed(state.iterations() * size);
  state.counters["source_MB"] = static_cast<double>(size) / 1e6;
  std::filesystem::remove(src);
  std::filesystem::remove(dst);
}
BENCHMARK(BM_CompactDatabase)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
