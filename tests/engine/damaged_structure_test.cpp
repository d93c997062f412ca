// Damage that leaves every page readable but the structure untrue: a file cut short, a data page
// given to another owner or left out of its table's map, a row count that is wrong or absurd, usage maps of
// an index that name a page of something else, one past the end, or leave out a page of the tree. Reading
// through the engine refuses each with 3049 in DAO's words, naming the file, before anything is written; the
// file stays byte for byte as it was; and the strict structure check finds each one, while it finds nothing
// in the sound file.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "engine/dao.h"
#include "engine/jet/database.h"
#include "support/fault_files.h"
#include "support/temp_dir.h"

namespace {

using pylorak::TempDir;
namespace faults = pylorak::faults;

// A table of 3,000 rows with an index of several pages.
void MakeDatabase(const std::string& path) {
  dao::DBEngine engine;
  auto db = engine.Workspaces(0).CreateDatabase(path, dao::dbLangGeneral);
  dao::TableDef& td = db->CreateTableDef("T");
  dao::Field& a = td.CreateField("A", dao::dbText, 40);
  td.Fields.Append(a);
  dao::Index& ix = td.CreateIndex("idxA");
  ix.Fields = "A";
  td.Indexes.Append(ix);
  db->TableDefs.Append(td);
  auto rs = db->OpenRecordset("T", dao::dbOpenTable);
  for (int i = 0; i < 3000; ++i) {
    rs->AddNew();
    rs->Fields("A") = dao::Value("key number " + std::to_string(i * 7919 % 3000));
    rs->Update();
  }
  rs->Close();
  db->Close();
}

// What the update does with a table: open it, count it, walk it, seek in its index, add a row.
void UseTable(const std::string& path) {
  dao::DBEngine engine;
  auto db = engine.Workspaces(0).OpenDatabase(path);
  auto rs = db->OpenRecordset("T", dao::dbOpenTable);
  rs->MoveLast();
  rs->MoveFirst();
  while (!rs->Eof()) rs->MoveNext();
  rs->SetIndex("idxA");
  rs->Seek("=", dao::Value("key number 17"));
  engine.BeginTrans();
  rs->AddNew();
  rs->Fields("A") = dao::Value("one more");
  rs->Update();
  engine.CommitTrans();
  rs->Close();
  db->Close();
}

TEST(DamagedStructure, EachIsRefusedNamingTheFileAndFoundByTheStrictCheck) {
  TempDir dir("damaged-structure");
  const std::string sound = (dir / "sound.mdb").string();
  MakeDatabase(sound);
  EXPECT_EQ(jet::CheckFileStructure(sound), std::vector<std::string>{});
  const faults::TablePlace place = faults::PlaceOf(sound, "T");
  ASSERT_GT(place.indexPages.size(), 2u) << "the index should span several pages";
  jet::PageNumber treePage = 0;  // a page of the tree other than the root (named by the definition)
  for (jet::PageNumber n : place.indexPages)
    if (n != place.indexRoot) treePage = n;

  using P = const std::filesystem::path&;
  const struct {
    const char* name;
    std::function<void(P)> damage;
  } cases[] = {
      {"cut to three quarters",
       [](P f) { faults::TruncateFile(f, std::filesystem::file_size(f) / 4096 * 3 / 4 * 4096); }},
      {"a data page with another owner",
       [&](P f) { faults::FlipBits(f, std::uintmax_t{place.firstDataPage} * 4096 + 4, 0x01); }},
      {"a row count one too high",
       [&](P f) { faults::FlipBits(f, std::uintmax_t{place.definition} * 4096 + 16, 0x01); }},
      {"a row count of 0xFFFFFFFF",
       [&](P f) {
         for (unsigned b = 0; b < 4; ++b)
           faults::PatchByte(f, std::uintmax_t{place.definition} * 4096 + 16 + b, 0xFF);
       }},
      {"a data page left out of the table's map",
       [&](P f) { faults::FlipMapBit(f, place.ownedMapRow, place.firstDataPage); }},
      {"a data page in the index's map",
       [&](P f) { faults::FlipMapBit(f, place.indexMapRow, place.firstDataPage); }},
      {"a page past the end in the index's map",
       [&](P f) {
         faults::FlipMapBit(f, place.indexMapRow,
                            static_cast<std::uint32_t>(std::filesystem::file_size(f) / 4096 + 1));
       }},
      {"a page of the index tree left out of its map",
       [&](P f) { faults::FlipMapBit(f, place.indexMapRow, treePage); }},
      {"a data page free in the global map",
       [&](P f) { faults::FlipMapBit(f, faults::GlobalMapRow(f), place.firstDataPage); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path file = dir / "damaged.mdb";
    // Removed first: MinGW's copy_file refuses to overwrite, whatever the options say.
    std::filesystem::remove(file);
    std::filesystem::copy_file(sound, file);
    c.damage(file);
    const std::string before = TempDir::Read(file);
    EXPECT_FALSE(jet::CheckFileStructure(file.string()).empty()) << "the strict check finds nothing";
    try {
      UseTable(file.string());
      ADD_FAILURE() << "the damaged file was used";
    } catch (const dao::EngineError& e) {
      EXPECT_EQ(e.Number(), dao::kErrCorrupt) << e.Description();
      EXPECT_EQ(e.file, file.string()) << e.Description();
      EXPECT_EQ(e.Description().rfind(dao::CorruptFileText(file.string()), 0), 0u) << e.Description();
    }
    EXPECT_TRUE(TempDir::Read(file) == before) << "the damaged file was written";
    EXPECT_FALSE(std::filesystem::exists(file.string() + "-journal"));
  }
}

}  // namespace
