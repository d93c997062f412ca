// A libFuzzer target for the engine's reader. Each input is the bytes of a database file: it is
// written to a scratch file, opened through the DAO interface as the update command opens a
// database, and read completely: every table's definition (fields, indexes, row count), every row
// of every table in storage order and again in the order of each index, and a Seek on each index
// for a key taken from its first row.
//
// The engine may refuse any of it with a dao::EngineError: that is the expected answer to a bad
// file. Any other exception, a crash, a sanitizer report, a hang or an outsized allocation is a
// fault of the reader; the target aborts on a foreign exception so libFuzzer keeps the input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <system_error>

#include "engine/dao.h"

namespace {

std::filesystem::path& ScratchFolder() {
  static std::filesystem::path folder;
  return folder;
}

// Touches a value the way a caller uses it, so every decoded byte is read.
std::size_t Consume(const dao::Value& v) { return v.ToText().size() + (v.IsNull() ? 1 : 0); }

std::size_t ReadDefinition(const dao::TableDef& td) {
  std::size_t n = td.Name().size() + (td.IsSystem() ? 1 : 0) + static_cast<std::size_t>(td.RecordCount() & 1);
  for (int i = 0; i < td.Fields.Count(); ++i) {
    const dao::Field& f = td.Fields[i];
    n += f.Name().size() + static_cast<std::size_t>(f.Type()) + static_cast<std::size_t>(f.Size()) +
         (f.AllowZeroLength ? 1 : 0);
  }
  for (int i = 0; i < td.Indexes.Count(); ++i) {
    const dao::Index& ix = td.Indexes[i];
    n += ix.Name().size() + ix.Fields.size() + (ix.Primary ? 1 : 0) + (ix.Unique ? 1 : 0) +
         (ix.IgnoreNulls ? 1 : 0);
  }
  return n;
}

// Every row from the current order's first to its end; the row count is read too.
std::size_t ReadRows(dao::Recordset& rs) {
  std::size_t n = static_cast<std::size_t>(rs.RecordCount() & 1);
  for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
    for (int f = 0; f < rs.FieldCount(); ++f) n += Consume(rs.Fields(f).Value());
  return n;
}

// In the index's order, then a Seek for the first row's key (when the index has one field).
std::size_t ReadThroughIndex(dao::Recordset& rs, const dao::TableDef& td, const dao::Index& ix) {
  rs.SetIndex(ix.Name());
  std::size_t n = ReadRows(rs);
  const dao::Field* keyField = td.Fields.Find(ix.Fields);
  if (keyField == nullptr) return n;
  rs.MoveFirst();
  if (rs.Eof()) return n;
  const dao::Value key = rs.Fields(keyField->Name()).Value();
  rs.Seek("=", key);
  if (!rs.NoMatch()) n += Consume(rs.Fields(keyField->Name()).Value());
  return n;
}

std::size_t ReadTable(dao::Database& db, const dao::TableDef& td) {
  std::unique_ptr<dao::Recordset> rs = db.OpenRecordset(td.Name(), dao::dbOpenTable);
  std::size_t n = ReadRows(*rs);
  for (int i = 0; i < td.Indexes.Count(); ++i) {
    try {
      n += ReadThroughIndex(*rs, td, td.Indexes[i]);
    } catch (const dao::EngineError&) {
      // A damaged index is refused; the other indexes and tables are still read.
    }
  }
  rs->Close();
  return n;
}

void ReadDatabase(const std::string& path) {
  dao::DBEngine engine;
  std::unique_ptr<dao::Database> db = engine.Workspaces(0).OpenDatabase(path);
  std::size_t n = 0;
  for (int i = 0; i < db->TableDefs.Count(); ++i) n += ReadDefinition(db->TableDefs[i]);
  for (int i = 0; i < db->TableDefs.Count(); ++i) {
    try {
      n += ReadTable(*db, db->TableDefs[i]);
    } catch (const dao::EngineError&) {
      // One table refused: go on with the next, as a reader of the other tables would.
    }
  }
  db->Close();
  static volatile std::size_t sink = 0;
  sink = sink + n;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::random_device random;
  ScratchFolder() = std::filesystem::temp_directory_path() /
                    ("pylorak-fuzz-" + std::to_string(random()) + "-" + std::to_string(random()));
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(ScratchFolder(), ec);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A fresh folder for every input, so no lock or journal of an earlier input is seen.
  const std::filesystem::path& folder = ScratchFolder();
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  std::filesystem::create_directories(folder, ec);
  const std::filesystem::path file = folder / "input.mdb";
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) {
      std::fprintf(stderr, "cannot write the scratch file %s\n", file.c_str());
      std::abort();
    }
  }
  try {
    ReadDatabase(file.string());
  } catch (const dao::EngineError&) {
    // The expected answer to a file the engine cannot read.
  } catch (const std::exception& e) {
    std::fprintf(stderr, "engine_read_fuzz: exception other than EngineError: %s\n", e.what());
    std::abort();
  } catch (...) {
    std::fprintf(stderr, "engine_read_fuzz: unknown exception\n");
    std::abort();
  }
  return 0;
}
