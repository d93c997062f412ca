// `pylorak-cli update` on databases that are not what it expects: cut short, with damaged bytes,
// not a database at all, a Jet 3 or ACE file, a database without the table or the index the
// update needs. Each run ends with a message naming the file and exit status 1, and leaves every
// database byte for byte as it was, with no journal beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/dao.h"
#include "faults_fixture.h"
#include "support/fault_files.h"
#include "support/prerequisites.h"
#include "support/temp_dir.h"

namespace pylorak::faults {
namespace {

const std::filesystem::path kFixtures = PYLORAK_FIXTURES_DIR;

// Page 2 holds the definition of the catalog table; offset 20 of page 0 the format version
// (0 Jet 3, 1 Jet 4, 2 and above ACE).
constexpr std::uintmax_t kCatalogPage = 2 * 4096;
constexpr std::uintmax_t kVersionByte = 20;

// A database made by our engine with one table of text fields, indexed or not.
void MakeDatabase(const std::filesystem::path& file, const std::string& table,
                  const std::vector<std::string>& fields, bool indexed) {
  // The damage cases call this with the path of an existing database, which has to make way for
  // the new one.
  std::filesystem::remove(file);
  dao::DBEngine engine;
  auto db = engine.Workspaces(0).CreateDatabase(file.string(), dao::dbLangGeneral);
  dao::TableDef& td = db->CreateTableDef(table);
  for (const std::string& name : fields) {
    dao::Field& f = td.CreateField(name, dao::dbText, 40);
    f.AllowZeroLength = true;
    td.Fields.Append(f);
  }
  // Each index covers a single field and is named after it, as idxTowerRegB for TowerRegB. Fields
  // and indexes are gathered in the table definition before it is appended to the database.
  if (indexed) {
    for (const std::string& name : fields) {
      dao::Index& ix = td.CreateIndex("idx" + name);
      ix.Fields = name;
      td.Indexes.Append(ix);
    }
  }
  db->TableDefs.Append(td);
  db->Close();
}

// One way to spoil one of the three files. The function changes the file in place and gets a
// freshly restored copy each time, so cases don't build on each other.
struct Damage {
  const char* name;
  char target;  // 'R' registration, 'O' owner and site, 'A' tower site A
  std::function<void(const std::filesystem::path&)> apply;
  bool needsFixtures = false;
};

TEST(BadDatabase, UpdateRefusesItNamingTheFileAndChangesNothing) {
  ExportScene scene = SmallScene("bad-db", 40);
  // The three steps must succeed on good files first; otherwise the exit status 1 expected later
  // could have a cause other than the damage.
  for (const auto& args : {std::vector<std::string>{"import", "--yes"}, {"towers"}, {"update"}}) {
    const ChildRun run = scene.Run(args);
    ASSERT_TRUE(run.end.Exited(0)) << args[0] << ": " << run.err;
  }
  // A second import so that the update has sites to add to A.
  faults::CopyFiles(kSample, scene.Export());
  ASSERT_TRUE(scene.Run({"import", "--yes"}).end.Exited(0));
  // The order matters: the target letter of a case is turned into an index into this list, 0 for
  // R, 1 for O and 2 for A.
  const std::vector<std::filesystem::path> files{scene.Registration(), scene.OwnerSite(), scene.Tower('A')};
  TempDir saved("bad-db-saved");
  for (const auto& f : files) std::filesystem::copy_file(f, saved / f.filename().string());

  using faults::FlipBits;
  using faults::FlipMapBit;
  using faults::PatchByte;
  using faults::PlaceOf;
  using faults::TablePlace;
  using faults::TruncateFile;
  using P = const std::filesystem::path&;
  const Damage cases[] = {
      {"registration cut to a quarter", 'R', [](P f) { TruncateFile(f, std::filesystem::file_size(f) / 4); }},
      {"owner and site with another owner on a data page of AntSiteInfo", 'O',
       [](P f) { FlipBits(f, std::uintmax_t{PlaceOf(f, "AntSiteInfo").firstDataPage} * 4096 + 4, 0x01); }},
      {"owner and site with a row count of 0xFFFFFFFF for AntSiteInfo", 'O',
       [](P f) {
         // The definition's page number times 4096 gives its place in the file, and the row count
         // takes the four bytes from offset 16. With all four set to 0xFF the order of the bytes
         // makes no difference.
         const std::uintmax_t at = std::uintmax_t{PlaceOf(f, "AntSiteInfo").definition} * 4096 + 16;
         for (unsigned b = 0; b < 4; ++b) PatchByte(f, at + b, 0xFF);
       }},
      {"tower A with its first data page added to an index's usage map", 'A',
       [](P f) {
         // The page then belongs to the table and to one of its indexes at once.
         const TablePlace place = PlaceOf(f, "AntSite_A");
         FlipMapBit(f, place.indexMapRow, place.firstDataPage);
       }},
      {"tower A with a page past its end added to an index's usage map", 'A',
       [](P f) {
         // Pages count from 0, so size / 4096 is already the first page past the end. In a file of
         // 50 pages, 0 to 49, this marks page 52.
         FlipMapBit(f, PlaceOf(f, "AntSite_A").indexMapRow,
                    static_cast<std::uint32_t>(std::filesystem::file_size(f) / 4096 + 2));
       }},
      {"tower A with its first data page left out of its table's map", 'A',
       [](P f) {
         // The same bit flip that adds a page to the index's map takes it out here, because the
         // table's own map already holds its data page.
         const TablePlace place = PlaceOf(f, "AntSite_A");
         FlipMapBit(f, place.ownedMapRow, place.firstDataPage);
       }},
      {"tower A with its first data page free in its global map", 'A',
       [](P f) { FlipMapBit(f, faults::GlobalMapRow(f), PlaceOf(f, "AntSite_A").firstDataPage); }},
      {"registration cut to 5000 bytes", 'R', [](P f) { TruncateFile(f, 5000); }},
      {"owner and site cut to 3 pages", 'O', [](P f) { TruncateFile(f, 3 * 4096); }},
      {"tower A cut to 5000 bytes", 'A', [](P f) { TruncateFile(f, 5000); }},
      {"tower A empty", 'A', [](P f) { TruncateFile(f, 0); }},
      {"registration with a flipped bit in its signature", 'R', [](P f) { FlipBits(f, 4, 0x10); }},
      {"tower A with a flipped bit in its signature", 'A', [](P f) { FlipBits(f, 5, 0x01); }},
      {"owner and site with its catalog page marked as data", 'O',
       [](P f) { PatchByte(f, kCatalogPage, 0x01); }},
      {"tower A with its catalog page's bytes inverted", 'A',
       [](P f) {
         // The first 8 bytes stay as they are, so the page still carries its type in byte 0 and
         // only what follows is wrong.
         for (std::uintmax_t i = 8; i < 64; ++i) FlipBits(f, kCatalogPage + i, 0xFF);
       }},
      {"registration as text", 'R',
       [](P f) { std::ofstream(f, std::ios::binary | std::ios::trunc) << "not a database\n"; }},
      {"tower A as a page of zeros", 'A',
       [](P f) {
         // Cutting to nothing first drops the old content; going straight to 4096 would keep the
         // real first page.
         TruncateFile(f, 0);
         TruncateFile(f, 4096);
       }},
      {"registration as a Jet 3 file", 'R', [](P f) { PatchByte(f, kVersionByte, 0x00); }},
      {"tower A as a Jet 3 file", 'A', [](P f) { PatchByte(f, kVersionByte, 0x00); }},
      {"owner and site as an ACE file", 'O', [](P f) { PatchByte(f, kVersionByte, 0x02); }},
      {"tower A as an ACE file", 'A', [](P f) { PatchByte(f, kVersionByte, 0x03); }},
      {"tower A without its table", 'A',
       [](P f) {
         // A sound database under tower A's file name, but holding the table and fields of tower
         // B.
         MakeDatabase(f, "AntSite_B", {"TowerSiteKeyB", "TowerSiteInfoB", "TowerRegB"}, true);
       }},
      {"tower A without its indexes", 'A',
       [](P f) {
         // Table and field names are the right ones here, so that only the indexes are missing.
         MakeDatabase(f, "AntSite_A", {"TowerSiteKeyA", "TowerSiteInfoA", "TowerRegA"}, false);
       }},
      {"owner and site without its tables", 'O', [](P f) { MakeDatabase(f, "Other", {"A"}, true); }},
      {"registration without its log table", 'R',
       [](P f) { MakeDatabase(f, "RegRa", {"Registration"}, true); }},
      {"tower A as an Access-made database of no tables", 'A',
       [](P f) {
         // copy_file without an overwrite option fails when the destination exists, so the old
         // file goes first.
         std::filesystem::remove(f);
         std::filesystem::copy_file(kFixtures / "emptyJet4.mdb", f);
       },
       true},
  };
  const bool fixtures =
      Have(MissingFixture(kFixtures / "emptyJet4.mdb"), "the damage cases made from an Access-made file");
  for (const Damage& c : cases) {
    if (c.needsFixtures && !fixtures) continue;
    // All three files are restored, not just the last target, so that nothing a failed run changed
    // reaches the next case.
    for (const auto& f : files) {
      std::filesystem::copy_file(saved / f.filename().string(), f,
                                 std::filesystem::copy_options::overwrite_existing);
    }
    const std::filesystem::path& target = files[c.target == 'R' ? 0 : c.target == 'O' ? 1 : 2];
    c.apply(target);
    // Read after the damage is done: the update must leave the damaged bytes as they are, neither
    // repaired nor made worse.
    std::vector<std::string> before;
    for (const auto& f : files) before.push_back(TempDir::Read(f));

    const ChildRun run = scene.Run({"update"});
    EXPECT_TRUE(run.end.Exited(1)) << c.name << ": signal " << run.end.signal << " status "
                                   << run.end.exitStatus << "\n"
                                   << run.err;
    // The message has to name the damaged file itself; naming another of the three fails the case.
    EXPECT_NE(run.err.find("File: " + target.string()), std::string::npos) << c.name << "\n" << run.err;
    EXPECT_NE(run.err.find("Error "), std::string::npos) << c.name << "\n" << run.err;
    // A damaged count or length must be refused as such, not by running out of memory while trying
    // to use it.
    EXPECT_EQ(run.err.find("bad_alloc"), std::string::npos) << c.name << "\n" << run.err;
    for (std::size_t i = 0; i < files.size(); ++i) {
      // Comparing inside EXPECT_TRUE keeps the contents of whole databases out of the failure
      // message.
      EXPECT_TRUE(TempDir::Read(files[i]) == before[i]) << c.name << ": " << files[i] << " changed";
    }
    // The names must match exactly, so a journal or temporary file left in either directory fails
    // the case.
    EXPECT_EQ(ExportScene::Names(scene.Databases()), Set({"qeldb.mdb", "pylorak.mdb"})) << c.name;
    EXPECT_EQ(ExportScene::Names(scene.Towers()),
              Set({"AntSite_A.mdb", "AntSite_B.mdb", "AntSite_C.mdb", "AntSite_D.mdb", "AntSite_E.mdb"}))
        << c.name;
  }
}

}  // namespace
}  // namespace pylorak::faults
