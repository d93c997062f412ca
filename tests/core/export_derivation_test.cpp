// A generated export, with the irregularities of real ones, through the whole program: full
// import, tower databases, update. The derived tables are checked against what mdbtools reads
// from the imported registration tables, joined here the plain way: owner and site per current
// registration in file-number order, the first record of a file number wherever the program
// fetches one.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "common/code.h"
#include "schema/new_registration_databases.h"
#include "schema/new_tower_databases.h"
#include "support/outside_readers.h"
#include "support/prerequisites.h"
#include "support/recording_ports.h"
#include "support/temp_dir.h"
#include "text/trim.h"
#include "text/utf8.h"

namespace pylorak {
namespace {

namespace fs = std::filesystem;
using outside::Table;

// A table's rows grouped by one column, each group in storage order (which is index order for
// rows with equal keys).
std::map<std::string, std::vector<std::size_t>> ByColumn(const Table& t, const std::string& column) {
  // The map sorts by key, so walking over the groups visits the file numbers in ascending order,
  // which the expected rows depend on.
  std::map<std::string, std::vector<std::size_t>> groups;
  const std::vector<outside::Cell> keys = t.ColumnValues(column);
  // A cell without a value is filed under the empty text, so no row is lost from the groups.
  for (std::size_t i = 0; i < keys.size(); ++i) groups[keys[i].value_or("")].push_back(i);
  return groups;
}

std::string At(const Table& t, std::size_t row, const std::string& column) {
  return t.At(row, column).value_or("");
}

std::vector<std::string> Texts(const Table& t, const std::string& column) {
  std::vector<std::string> values;
  for (const outside::Cell& c : t.ColumnValues(column)) values.push_back(c.value_or(""));
  return values;
}

// Builds the expected tables from the exported registration tables by a second, simpler way and
// compares them with what the program derived. Order counts as well as content, since whole
// columns are compared as lists.
TEST(ExportDerivation, DerivedTablesFollowTheImportedRegistrations) {
  const fs::path generator = fs::path(PYLORAK_BINARY_DIR) / "tools" / "gen-export";
  if (!fs::exists(generator)) GTEST_SKIP() << "no export generator at " << generator;
  PYLORAK_NEED(pylorak::MissingMdbTools());
  TempDir dir("pylorak-derive-export");
  // The fixed seed asks for the same export in each run, and the edge-case options mix irregular
  // records into it.
  ASSERT_TRUE(outside::RunTool({generator.string(), "--out", dir.Path().string(), "--registrations", "150",
                                "--seed", "5", "--edge-cases", "--edge-rate", "0.05", "--quiet"})
                  .Ok());

  Global g;
  RecordingPorts ports;
  // The settings are not read here, so the data folder is set by hand, with the slash at its end
  // that a path joined to it needs.
  g.DataFolder = dir.Path().string() + "/";
  g.RaInputPath = (dir / "ra.dat").string();
  g.RegistrationDbPath = (dir / "qeldb.mdb").string();
  for (int i = 0; i < 5; ++i)
    g.TowerDbPaths[i] = (dir / ("AntSite_" + std::string(1, char('A' + i)) + ".mdb")).string();
  // The four steps build on each other: the registration databases must exist before the import
  // fills them (selector 1), and the tower databases before the update fills them (selector 3).
  NewRegistrationDatabases(g, ports, ports).Load();
  g.ProcessSelector = 1;
  Code(g, ports, ports, ports).RunProcess();
  NewTowerDatabases(g, ports, ports).Load();
  g.ProcessSelector = 3;
  Code(g, ports, ports, ports).RunProcess();

  const Table ra = outside::MdbExport(g.RegistrationDbPath, "RegRa");
  const Table en = outside::MdbExport(g.RegistrationDbPath, "RegEnO");
  const Table towers = outside::MdbExport(g.RegistrationDbPath, "RegCoTower");
  const Table arrays = outside::MdbExport(g.RegistrationDbPath, "RegCoArray");
  // These maps are not const because they are read with operator[] below: a file number without
  // such records yields an empty group, not an error.
  auto raOf = ByColumn(ra, "FileNumber");
  auto enOf = ByColumn(en, "FileNumber");
  auto towersOf = ByColumn(towers, "FileNumberT");
  auto arraysOf = ByColumn(arrays, "FileNumberA");

  std::vector<std::string> owners, siteKeys, siteFlags, siteOwners;
  std::set<std::string> ownerSet, siteSet;
  int queryRows = 0, arrayOnlyBoxes = 0;
  for (const auto& [file, enRows] : enOf) {  // file-number order
    // A registration is current with status C or G and archive flag C; both conditions must hold.
    const auto current = [&](std::size_t r) {
      const std::string status = At(ra, r, "StatusCode");
      return (status == "C" || status == "G") && At(ra, r, "ArchiveFlagCode") == "C";
    };
    const long regEntities = std::count_if(
        enRows.begin(), enRows.end(), [&](std::size_t r) { return At(en, r, "ContentIndicator") == "REG"; });
    const long currentRegs = std::count_if(raOf[file].begin(), raOf[file].end(), current);
    // The number of rows the join gives for this file number. Towers and arrays are optional, so
    // none counts as 1: one REG entity, one current registration, two towers and no array give 1 *
    // 1 * 2 * 1 = 2 rows.
    const long rows = regEntities * currentRegs *
                      std::max<long>(1, static_cast<long>(towersOf[file].size())) *
                      std::max<long>(1, static_cast<long>(arraysOf[file].size()));
    // Also guarantees that raOf[file] is not empty when its front is taken below.
    if (rows == 0) continue;
    queryRows += static_cast<int>(rows);
    // The first entity of the file number, even when another one is the REG record that let the
    // file number in.
    const std::size_t entity = enRows.front();
    const std::string frn = At(en, entity, "Frn");
    // Without an FRN the key is made of the first five characters of the postal code and the file
    // number: "12345-6789" and "A0000001" give "12345-A0000001".
    const std::string owner =
        !frn.empty() ? frn
                     : std::string(txt::FirstChars(txt::TrimSpaces(At(en, entity, "ZipCode")), 5)) + "-" +
                           std::string(txt::TrimSpaces(At(en, entity, "FileNumber")));
    // The set drops repeated owners while the vector keeps the order of their first appearance.
    if (ownerSet.insert(owner).second) owners.push_back(owner);
    // Taken from the first registration record of the file number, which need not be the current
    // one.
    const std::string key =
        "A" + std::string(txt::TrimSpaces(At(ra, raOf[file].front(), "RegistrationNumber")));
    std::string flag;
    // Towers take precedence; the array is looked at only when there is no tower.
    if (!towersOf[file].empty()) {
      flag = At(towers, towersOf[file].front(), "CoordinateTypeT");
    } else if (!arraysOf[file].empty()) {
      flag = At(arrays, arraysOf[file].front(), "CoordinateTypeA");
      // One box is expected for each joined row and not for each file number, so two arrays under
      // one registration count twice.
      arrayOnlyBoxes += static_cast<int>(rows);
    } else {
      // Neither tower nor array: the owner has been noted above, but no site follows.
      continue;
    }
    // For a repeated site key the first appearance decides the flag and the owner; later ones
    // change nothing.
    if (siteSet.insert(key).second) {
      siteKeys.push_back(key);
      siteFlags.push_back(flag);
      siteOwners.push_back(owner);
    }
  }
  // Without this an export with no current registrations would let the comparisons pass on empty
  // lists.
  ASSERT_GT(queryRows, 0);

  const fs::path ownerSiteDb = dir / "pylorak.mdb";
  const Table ownerRows = outside::MdbExport(ownerSiteDb, "AntSiteOwner");
  const Table siteRows = outside::MdbExport(ownerSiteDb, "AntSiteInfo");
  EXPECT_EQ(Texts(ownerRows, "StructureOwnerKey"), owners);
  EXPECT_EQ(Texts(siteRows, "AntSiteKey"), siteKeys);
  EXPECT_EQ(Texts(siteRows, "TowerArrayFlag"), siteFlags);
  EXPECT_EQ(Texts(siteRows, "StructureOwnerKey"), siteOwners);
  EXPECT_EQ(std::count_if(ports.boxes.begin(), ports.boxes.end(),
                          [](const MessageBoxSpec& b) { return b.text == "Array only"; }),
            arrayOnlyBoxes);

  // Tower site database A: one row per trimmed registration number, in site-key order.
  std::vector<std::pair<std::string, std::string>> byKey;
  for (std::size_t r = 0; r < siteRows.rows.size(); ++r) {
    byKey.emplace_back(At(siteRows, r, "AntSiteKey"),
                       std::string(txt::TrimSpaces(At(siteRows, r, "TowerReg"))));
  }
  // Sorting the pairs puts the lowest site key first among sites with the same registration
  // number, and that is the one kept below.
  std::sort(byKey.begin(), byKey.end());
  std::vector<std::string> towerKeys;
  std::set<std::string> towerRegs;
  for (const auto& [key, reg] : byKey) {
    if (towerRegs.insert(reg).second) towerKeys.push_back(key);
  }
  EXPECT_EQ(Texts(outside::MdbExport(g.TowerDbPaths[0], "AntSite_A"), "TowerSiteKeyA"), towerKeys);

  // The log rows of the build and of the update count the rows each read.
  const Table log = outside::MdbExport(g.RegistrationDbPath, "ProcessLog");
  const std::vector<std::string> texts = Texts(log, "ActionText");
  const auto build = std::find(texts.begin(), texts.end(), "Market:  CO Reg data!");
  ASSERT_NE(build, texts.end());
  // The first such row is the CO import's; the build's is the next one with that text.
  const auto buildRow = std::find(build + 1, texts.end(), "Market:  CO Reg data!");
  ASSERT_NE(buildRow, texts.end());
  // The build logs joined rows, so a site with two towers adds 2 here though it gives one site
  // row.
  EXPECT_EQ(At(log, static_cast<std::size_t>(buildRow - texts.begin()), "RecordsProcessed"),
            std::to_string(queryRows));
  // The update ran last and its row ends the log; it counts the sites it read, not the joined
  // rows.
  EXPECT_EQ(texts.back(), "Start Pylorak");
  EXPECT_EQ(At(log, texts.size() - 1, "RecordsProcessed"), std::to_string(siteRows.rows.size()));
}

}  // namespace
}  // namespace pylorak
