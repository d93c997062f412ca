// Damaged files: every page of a small database is damaged in turn (bytes flipped, fields set to
// extremes) and the file truncated at every page; opening and reading every table and index must
// either work or raise EngineError, never crash or read outside a buffer (the sanitizer build
// checks the latter). A page file that fails after N writes reports the full disk.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>

#include "engine/dao.h"
#include "engine/jet/database.h"
#include "engine/jet/page_file.h"
#include "support/temp_dir.h"

namespace {

std::string SampleDatabase(const pylorak::TempDir& dir) {
  std::string path = (dir / "sample.mdb").string();
  dao::DBEngine engine;
  auto db = engine.Workspaces(0).CreateDatabase(path, dao::dbLangGeneral);
  dao::TableDef& td = db->CreateTableDef("T");
  for (auto [name, type] : {std::pair{"A", dao::dbText}, {"B", dao::dbLong}, {"M", dao::dbMemo}}) {
    dao::Field& f = td.CreateField(name, type, type == dao::dbText ? 30 : 0);
    f.AllowZeroLength = true;
    td.Fields.Append(f);
  }
  dao::Index& ix = td.CreateIndex("idxA");
  ix.Fields = "A";
  td.Indexes.Append(ix);
  db->TableDefs.Append(td);
  auto rs = db->OpenRecordset("T");
  for (int i = 0; i < 400; ++i) {
    rs->AddNew();
    rs->Fields("A") = "row " + std::to_string(i);
    rs->Fields("B") = std::int32_t{i};
    if (i % 50 == 0) rs->Fields("M") = std::string(static_cast<std::size_t>(i * 40 + 10), 'm');
    rs->Update();
  }
  rs->Close();
  db->Close();
  return path;
}

// Opens and reads everything; true when it all worked.
bool ReadEverything(const std::string& path) {
  try {
    auto db = jet::Database::OpenReadOnly(path);
    for (const auto& t : db->Tables()) {
      std::vector<jet::RowPointer> rows;
      db->ScanRows(*t, rows);
      std::vector<dao::Value> values;
      for (auto r : rows) db->ReadRow(*t, r, values);
      for (std::size_t i = 0; i < t->def.realIndexes.size(); ++i) db->Index(*t, i);
    }
    return true;
  } catch (const dao::EngineError& e) {
    EXPECT_FALSE(e.Description().empty());
    return false;
  }
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST(PageFaults, DamagedPagesNeverCrashTheReader) {
  pylorak::TempDir dir("jetcore-corrupt");
  std::string original = pylorak::TempDir::Read(SampleDatabase(dir));
  ASSERT_TRUE(ReadEverything((dir / "sample.mdb").string()));
  const std::size_t pages = original.size() / jet::kPageSize;
  std::mt19937 random(12345);
  std::string damagedPath = (dir / "damaged.mdb").string();
  std::size_t refused = 0;
  const unsigned char extremes[] = {0x00, 0xFF, 0x7F, 0x80, 0x01};
  for (std::size_t p = 0; p < pages; ++p) {
    for (int trial = 0; trial < 24; ++trial) {
      std::string bytes = original;
      std::size_t base = p * jet::kPageSize;
      // Headers and row tables hold the offsets and counts; aim half the damage there.
      std::size_t at = trial % 2 == 0 ? random() % 64 : random() % jet::kPageSize;
      std::size_t span = 1 + random() % 4;
      for (std::size_t k = 0; k < span && at + k < jet::kPageSize; ++k)
        bytes[base + at + k] = static_cast<char>(trial % 3 == 0 ? extremes[random() % 5] : random() % 256);
      WriteFile(damagedPath, bytes);
      if (!ReadEverything(damagedPath)) ++refused;
    }
  }
  EXPECT_GT(refused, 0u);
}

TEST(PageFaults, TruncatedFilesAreRefusedCleanly) {
  pylorak::TempDir dir("jetcore-truncated");
  std::string original = pylorak::TempDir::Read(SampleDatabase(dir));
  std::string path = (dir / "short.mdb").string();
  for (std::size_t size : {std::size_t{0}, std::size_t{100}, jet::kPageSize, 2 * jet::kPageSize + 17}) {
    WriteFile(path, original.substr(0, size));
    EXPECT_FALSE(ReadEverything(path)) << size;
  }
  for (std::size_t p = 3; p < original.size() / jet::kPageSize; ++p) {
    WriteFile(path, original.substr(0, p * jet::kPageSize));
    ReadEverything(path);  // may work (the lost pages held nothing it needs) or be refused
  }
}

TEST(PageFaults, AFullDiskIsReportedAtEveryPoint) {
  int failures = 0;
  for (long n = 0; n < 40; ++n) {
    try {
      auto db = jet::Database::CreateOn(jet::MakeMemoryPageFile(n));
      db->CreateTable("T", {{"A", jet::ColumnType::Text, 10, true}}, {{"idxA", {"A"}}});
      std::vector<dao::Value> row{dao::Value("x")};
      for (int i = 0; i < 2000; ++i) db->AppendRow(*db->FindTable("T"), row);
      db->Close();
    } catch (const dao::EngineError& e) {
      EXPECT_EQ(e.Number(), dao::kErrDiskIo);
      ++failures;
    }
  }
  EXPECT_GT(failures, 10);
}

TEST(PageFaults, AppendsWriteNothingUntilTheCheckpoint) {
  // The new file takes 19 page writes; any further write would fail as a full disk.
  auto db = jet::Database::CreateOn(jet::MakeMemoryPageFile(19));
  db->checkpointInterval = std::chrono::hours(1);
  jet::Table& t = db->CreateTable("T", {{"A", jet::ColumnType::Text, 10, true}}, {{"idxA", {"A"}}});
  std::vector<dao::Value> row{dao::Value("some text")};
  for (int i = 0; i < 20000; ++i) db->AppendRow(t, row);
  EXPECT_EQ(t.def.rowCount, 20000u);
  try {
    db->Close();
    FAIL() << "the checkpoint wrote nothing";
  } catch (const dao::EngineError& e) {
    EXPECT_EQ(e.Number(), dao::kErrDiskIo);
  }
}

}  // namespace
