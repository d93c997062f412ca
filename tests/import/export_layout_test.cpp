// The export as the register publishes it today: wider ra.dat, en.dat and co.dat lines, read by
// the layout their number of pieces names, and the export's zip archive read in place of its
// folder. The same generated export in both layouts gives the same described columns and the
// same owner and site rows; the new columns hold the new pieces; two real lines give their known
// values; an archive gives what its unpacked folder gives, and a damaged one fails cleanly.
#include <gtest/gtest.h>

#ifdef PYLORAK_HAVE_ZIP
#include <zip.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/formats.h"
#include "common/run_error.h"
#include "common/settings.h"
#include "core/command_checks.h"
#include "import/export_input.h"
#include "import/export_layout.h"
#include "import/import_step_table.h"
#include "import/piece_text.h"
#include "import_fixture.h"
#include "platform/letter_case.h"
#include "schema/tables.h"
#include "text/trim.h"

namespace pylorak {
namespace {

namespace fs = std::filesystem;

// Runs gen-export; false (after a test failure) when it fails.
bool Generate(const fs::path& out, const std::string& options) {
  // Double quotes: the one quoting both the POSIX shell and the Windows command line take.
  const std::string command =
      std::string(GEN_EXPORT_PATH) + " --quiet --out \"" + out.string() + "\" " + options;
  const int status = std::system(command.c_str());
  EXPECT_EQ(status, 0) << command;
  return status == 0;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes an archive of the given members (name, bytes), stored or compressed.
#ifdef PYLORAK_HAVE_ZIP
void WriteZip(const fs::path& path, const std::vector<std::pair<std::string, std::string>>& members) {
  int code = 0;
  zip_t* archive = zip_open(path.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  ASSERT_NE(archive, nullptr);
  for (const auto& [name, bytes] : members) {
    zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
    ASSERT_GE(zip_file_add(archive, name.c_str(), source, 0), 0);
  }
  ASSERT_EQ(zip_close(archive), 0);
}
#endif

// Two lines of an export of today, as the register published them.
constexpr std::string_view kRealRa =
    "RA|REG|A1377749|1000131|96999|OC|AU|I|C|01/23/2026|02/19/2026|02/19/2026|07/25/1996||02/19/"
    "2026|C||Bridget||"
    "Carter||Sr. Specialist|Y|600 FT NE FROM THE INT|SPRINGFIELD|IL|17167|62702|31.0|178.0|34.7|212.7|POLE|"
    "07/09/1996|96-AGL-1964-OE||1|NONE|1||N|N|02/19/2026||||||";
constexpr std::string_view kRealEn =
    "EN|REG|A1377749|1000131|96999|O|L||L00008376|American Towers LLC|||||7819264500||x@y.com|10 "
    "Presidential Way|||"
    "Woburn|MA|01801|FAA|0011498342";

using Table = std::vector<Row>;

// A full import (databases, six steps, owner and site build, compaction) of the export that
// ra names: a folder's ra.dat or an archive.
struct FullRun {
  ImportFixture f;
  std::map<std::string, Table> tables;

  explicit FullRun(const fs::path& ra) {
    f.g.RaInputPath = ra.string();
    DeriveDataFolder(f.g);  // the export's folder, or the archive's; the databases stay apart
    f.g.ProcessSelector = 1;
    f.code.RunProcess();
    for (const TableSpec& spec : RegistrationTables()) tables[spec.name] = f.Rows(spec.name);
    tables["AntSiteOwner"] = Rows(f.g.OwnerSiteDbPath, "AntSiteOwner");
    tables["AntSiteInfo"] = Rows(f.g.OwnerSiteDbPath, "AntSiteInfo");
  }
  Table Rows(const std::string& db, const std::string& table) {
    auto base = f.g.RegistrationDbPath;
    f.g.RegistrationDbPath = db;
    Table rows = f.Rows(table);
    f.g.RegistrationDbPath = base;
    return rows;
  }
};

// The fields the described layout of a step fills in table (with the table's suffix), and those
// only today's layout fills.
struct Columns {
  std::vector<std::string> described, added;
};
Columns ColumnsOf(const ImportStepParams& step, std::string_view suffix) {
  Columns c;
  std::set<std::string> described;
  for (const FieldRule& rule : step.layouts.front().fields) {
    described.insert(std::string(rule.field) + std::string(suffix));
    c.described.push_back(std::string(rule.field) + std::string(suffix));
  }
  for (const FieldRule& rule : step.layouts.back().fields) {
    const std::string name = std::string(rule.field) + std::string(suffix);
    if (!described.count(name)) c.added.push_back(name);
  }
  return c;
}

std::string Shown(const dao::Value& v) { return v.IsNull() ? "(null)" : v.ToText(); }

// Finds a field of a row ignoring letter case ("mi" is the field Mi).
const dao::Value& FieldOf(const Row& row, const std::string& name) {
  for (const auto& [field, value] : row) {
    if (EqualsIgnoringCase(field, name)) return value;
  }
  static const dao::Value kMissing = dao::Value::Null();
  ADD_FAILURE() << "no field " << name;
  return kMissing;
}

TEST(ExportLayouts, TodaysLayoutGivesTheDescribedColumnsAndRowsOfTheDescribedOne) {
  TempDir exports("pylorak-layouts");
  const std::string options = "--registrations 300 --seed 77 --edge-cases --edge-rate 0.01";
  ASSERT_TRUE(Generate(exports / "described", options + " --layout described"));
  ASSERT_TRUE(Generate(exports / "today", options + " --layout today"));
  FullRun described(exports / "described" / "ra.dat");
  FullRun today(exports / "today" / "ra.dat");

  const struct {
    const char* table;
    const ImportStepParams& step;
    const char* suffix;
  } kTables[] = {
      {"RegCoTower", kCoStep, "T"}, {"RegCoArray", kCoStep, "A"}, {"RegEnO", kEnStep, ""},
      {"RegEnR", kEnStep, ""},      {"RegHs", kHsStep, ""},       {"RegRa", kRaStep, ""},
      {"RegRe", kReStep, ""},       {"RegSc", kScStep, ""},
  };
  for (const auto& t : kTables) {
    SCOPED_TRACE(t.table);
    const Table& a = described.tables[t.table];
    const Table& b = today.tables[t.table];
    ASSERT_EQ(a.size(), b.size());
    ASSERT_FALSE(a.empty());
    const Columns columns = ColumnsOf(t.step, t.suffix);
    std::size_t filled = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
      for (const std::string& column : columns.described) {
        ASSERT_EQ(Shown(FieldOf(a[i], column)), Shown(FieldOf(b[i], column)))
            << "row " << i << ", " << column;
      }
      for (const std::string& column : columns.added) {
        EXPECT_TRUE(FieldOf(a[i], column).IsNull()) << "row " << i << ", " << column;
        filled += FieldOf(b[i], column).IsNull() ? 0 : 1;
      }
    }
    if (!columns.added.empty()) {
      EXPECT_GT(filled, 0U);
    }
  }
  // The owner and site build and the tower-site rows see the same registrations.
  for (const char* table : {"AntSiteOwner", "AntSiteInfo"}) {
    SCOPED_TRACE(table);
    ASSERT_FALSE(described.tables[table].empty());
    EXPECT_EQ(described.tables[table], today.tables[table]);
  }
}

TEST(ExportLayouts, TheNewColumnsHoldTheNewPieces) {
  TempDir exports("pylorak-layouts");
  ASSERT_TRUE(Generate(exports / "today", "--registrations 120 --seed 5 --layout today"));
  FullRun today(exports / "today" / "ra.dat");

  // In a clean export every line is one row, in file order, routed by piece 6.
  const struct {
    const char* file;
    const ImportStepParams& step;
    const char* table;
    const char* suffix;
    const char* route;  // the trimmed piece 6 of the table's lines, or "" for all
  } kFiles[] = {
      {"ra.dat", kRaStep, "RegRa", "", ""},
      {"en.dat", kEnStep, "RegEnO", "", "O"},
      {"en.dat", kEnStep, "RegEnR", "", "R"},
      {"co.dat", kCoStep, "RegCoTower", "T", "T"},
  };
  for (const auto& c : kFiles) {
    SCOPED_TRACE(c.table);
    const ExportLayout& layout = c.step.layouts.back();
    const std::string text = ReadFile(exports / "today" / c.file);
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = text.find("\r\n", at);
      std::string line = text.substr(at, end - at);
      Pieces pieces;
      SplitPieces(line, layout.pieces, pieces);
      ASSERT_EQ(pieces.count, layout.pieces) << line;
      if (*c.route == '\0' || txt::TrimSpaces(pieces[6]) == c.route) lines.push_back(line);
      at = end + 2;
    }
    const Table& rows = today.tables[c.table];
    ASSERT_EQ(rows.size(), lines.size());
    const Columns columns = ColumnsOf(c.step, c.suffix);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      Pieces pieces;
      SplitPieces(lines[i], layout.pieces, pieces);
      for (const FieldRule& rule : layout.fields) {
        const std::string column = std::string(rule.field) + c.suffix;
        if (std::find(columns.added.begin(), columns.added.end(), column) == columns.added.end()) continue;
        std::string expected(txt::TrimSpaces(pieces[rule.piece]));
        if (rule.conversion == Conversion::Date) ConvertDate(pieces[rule.piece], expected);
        if (rule.conversion == Conversion::Rest) {
          expected = lines[i].substr(static_cast<std::size_t>(pieces[rule.piece].data() - lines[i].data()));
          if (expected.find_first_not_of('|') == std::string::npos) expected = "(null)";
        }
        EXPECT_EQ(Shown(FieldOf(rows[i], column)), expected) << "row " << i << ", " << column;
      }
    }
  }
}

TEST(ExportLayouts, TwoRealLinesOfTodaysExport) {
  ImportFixture f;
  f.Write("ra.dat", std::string(kRealRa) + "\r\n");
  f.Write("en.dat", std::string(kRealEn) + "\r\n");
  f.Write("co.dat", "CO|REG|A1377749|1000131|96999|T|39|48|12.3|N|143292.3|89|39|1.0|W|322741.0||\r\n");
  f.g.ProcessSelector = 1;
  f.code.RunProcess();

  const auto ra = f.Rows("RegRa");
  ASSERT_EQ(ra.size(), 1U);
  const std::map<std::string, std::string> expectedRa = {
      {"FileNumber", "A1377749"},
      {"StatusCode", "C"},
      {"ArchiveFlagCode", "C"},
      {"Version", "0"},
      {"DateEntered", "20260123"},
      {"DateConstructed", "19960725"},
      {"StructureCity", "SPRINGFIELD"},
      {"StructureStateCode", "IL"},
      {"HeightOfStructure", "31"},
      {"GroundElevation", "178"},
      {"OverallHeightAboveGround", "34.7"},
      {"OverallHeightAmsl", "212.7"},
      {"StructureType", "POLE"},
      {"DateFaaDeterminationIssued", "19960709"},
      {"FaaStudyNumber", "96-AGL-1964-OE"},
      {"FaaCircularNumber", ""},
      {"SpecificationOption", "1"},
      {"PaintingAndLighting", "NONE"},
      {"FaaEmiFlag", "N"},
      {"NepaFlag", "N"},
      {"CountyCode", "17167"},
      {"StructureZipCode", "62702"},
      {"MarkLightCode", "1"},
      {"MarkLightText", ""},
      {"DateSigned", "20260219"},
      {"ExtraPieces", "(null)"},
  };
  for (const auto& [field, value] : expectedRa) EXPECT_EQ(Shown(ra[0].at(field)), value) << field;

  const auto en = f.Rows("RegEnO");
  ASSERT_EQ(en.size(), 1U);
  const std::map<std::string, std::string> expectedEn = {
      {"EntityType", "O"},
      {"EntityTypeCode", "L"},
      {"EntityTypeText", ""},
      {"LicenseeId", "L00008376"},
      {"EntityName", "American Towers LLC"},
      {"Mi", ""},
      {"Phone", "7819264500"},
      {"Fax", ""},
      {"InternetAddress", "x@y.com"},
      {"StreetAddress", "10 Presidential Way"},
      {"StreetAddress2", ""},
      {"City", "Woburn"},
      {"State", "MA"},
      {"ZipCode", "01801"},
      {"Attention", "FAA"},
      {"Frn", "0011498342"},
  };
  for (const auto& [field, value] : expectedEn) EXPECT_EQ(Shown(en[0].at(field)), value) << field;

  const auto co = f.Rows("RegCoTower");
  ASSERT_EQ(co.size(), 1U);
  const std::map<std::string, std::string> expectedCo = {
      {"CoordinateTypeT", "T"},     {"LatDegT", "39"},          {"LatMinT", "48"}, {"LatSecT", "12.3"},
      {"LatTotalSecT", "143292.3"}, {"LonDegT", "89"},          {"LonSecT", "1"},  {"LonDirT", "W"},
      {"LonTotalSecT", "-322741"},  {"ExtraPiecesT", "(null)"},
  };
  for (const auto& [field, value] : expectedCo) EXPECT_EQ(Shown(co[0].at(field)), value) << field;

  // The owner and site build makes the owner's row and the tower's site row from them.
  Table owners;
  {
    auto base = f.g.RegistrationDbPath;
    f.g.RegistrationDbPath = f.g.OwnerSiteDbPath;
    owners = f.Rows("AntSiteOwner");
    const Table sites = f.Rows("AntSiteInfo");
    f.g.RegistrationDbPath = base;
    ASSERT_EQ(sites.size(), 1U);
    EXPECT_EQ(Shown(sites[0].at("HgtStructure")), "31");
    EXPECT_EQ(Shown(sites[0].at("GrEl")), "178");
    EXPECT_EQ(Shown(sites[0].at("Nepa")), "N");
  }
  ASSERT_EQ(owners.size(), 1U);
  EXPECT_EQ(Shown(owners[0].at("LiceName")), "American Towers LLC");
  EXPECT_EQ(Shown(owners[0].at("LiceCity")), "Woburn");
  EXPECT_EQ(Shown(owners[0].at("LiceZipCode")), "01801");
  EXPECT_EQ(Shown(owners[0].at("KovRegNum")), "0011498342");
}

TEST(ExportLayouts, ALineThatFitsNoLayoutIsReadByTheDescribedOneAndReportedWithItsPieces) {
  const struct {
    const char* name;
    int pieces;             // of the RA line
    const char* field;      // reported
    const char* pieceNote;  // in the report
  } kCases[] = {
      {"too few for either", 30, "StructureType", "the line has 30 pieces"},
      {"between the two", 44, "NepaFlag", "the line has 44 pieces"},
      {"more than today's", 52, "NepaFlag", "the line has 52 pieces"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ImportFixture f;
    std::string line = "RA|REG|A0000001|1000001|1";
    for (int i = 6; i <= c.pieces; ++i) line += i >= 37 ? "|N" : "|";
    f.Write("ra.dat", std::string(kRealRa) + "\r\n" + line + "\r\n");
    try {
      f.code.ImportRaData();
      FAIL() << "no failure";
    } catch (const RunError& e) {
      EXPECT_EQ(e.Line(), 2);
      EXPECT_EQ(e.Field(), c.field);
      EXPECT_NE(e.Description().find(c.pieceNote), std::string::npos) << e.Description();
      EXPECT_NE(e.Description().find("38 (described) or 49 (today)"), std::string::npos) << e.Description();
    }
    EXPECT_EQ(f.Rows("RegRa").size(), 1U);  // the good line before it stays
    EXPECT_FALSE(f.Exists("datafile.tmp"));
  }
}

#ifdef PYLORAK_HAVE_ZIP
TEST(ExportArchive, ImportsWhatItsUnpackedFolderGives) {
  TempDir exports("pylorak-zip");
  const std::string options = "--registrations 150 --seed 9 --edge-cases --edge-rate 0.01 --layout today";
  ASSERT_TRUE(Generate(exports / "folder", options));
  ASSERT_TRUE(Generate(exports / "export.zip", options + " --zip"));
  FullRun folder(exports / "folder" / "ra.dat");
  FullRun archive(exports / "export.zip");
  for (const auto& [name, rows] : folder.tables) {
    SCOPED_TRACE(name);
    if (name == "ProcessLog") continue;  // dates and database sizes
    EXPECT_EQ(rows, archive.tables[name]);
  }
  EXPECT_FALSE(fs::exists(exports / "datafile.tmp"));
  EXPECT_FALSE(fs::exists(exports / "tmpQel.mdb"));
  // Members are looked for in any letter case, at the top or in one folder, other members ignored;
  // the status window shows a member's uncompressed size.
  const std::string ra = ReadFile(exports / "folder" / "ra.dat");
  WriteZip(exports / "odd.zip", {{"Export/", ""},
                                 {"Export/RA.DAT", ra},
                                 {"readme.txt", "not an export"},
                                 {"Export/Deep/co.dat", "CO|not|read"}});
  ImportFixture f;
  f.g.RaInputPath = (exports / "odd.zip").string();
  f.code.ImportRaData();
  EXPECT_EQ(f.Rows("RegRa"), folder.tables["RegRa"]);
  EXPECT_EQ(f.ports.Caption("frmStatus", "lblStatus"),
            "Finished processing  <  " + f.g.DataFolder + "ra.dat  >  data !\r\n  Step  1  of  12");
  bool sizeShown = false;
  for (const std::string& call : f.ports.calls) {
    sizeShown |= call == "Caption frmStatus.lblFileSize=" + FormatCount(static_cast<std::int32_t>(ra.size()));
  }
  EXPECT_TRUE(sizeShown);
  // Without line repair the step reads the member itself.
  WriteZip(exports / "real.zip",
           {{"ra.dat", std::string(kRealRa) + "\r\n" + std::string(kRealRa) + "X\r\n"}});
  ImportFixture unrepaired;
  unrepaired.g.RaInputPath = (exports / "real.zip").string();
  unrepaired.g.RepairLines = 0;
  unrepaired.code.ImportRaData();
  EXPECT_EQ(unrepaired.Rows("RegRa").size(), 2U);
  EXPECT_FALSE(unrepaired.Exists("datafile.tmp"));
  f.code.ImportCoData();  // co.dat two folders down is not a member of the export
  EXPECT_EQ(f.ports.Caption("frmStatus", "lblStatus"), " 'CO' data not found!  Exiting subroutine! ");
}

// A member of many blocks read in small, uneven pieces gives its bytes exactly; damaged in the
// middle, it fails before its end.
TEST(ExportArchive, AMemberStreamsWholeOrUpToItsDamage) {
  TempDir dir("pylorak-zip");
  std::string bytes;
  std::uint64_t x = 88172645463325252ULL;
  while (bytes.size() < (std::size_t{9} << 20)) {  // text that compresses, but not to nothing
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    bytes += "HS|REG|A" + std::to_string(x % 10'000'000) + "|" + std::to_string(x % 977) + "\r\n";
  }
  WriteZip(dir / "big.zip", {{"hs.dat", bytes}});
  auto read = [&](const fs::path& zip, std::string& out) {
    std::unique_ptr<InputStream> stream = OpenExportStream(zip.string(), "hs.dat", "heading");
    EXPECT_EQ(stream->Size(), static_cast<std::int64_t>(bytes.size()));
    char buffer[4099];
    for (std::size_t ask = 1;; ask = (ask * 7 + 13) % sizeof buffer + 1) {
      const std::size_t got = stream->Read(buffer, ask);
      if (got == 0) return;
      out.append(buffer, got);
    }
  };
  std::string whole;
  read(dir / "big.zip", whole);
  EXPECT_TRUE(whole == bytes);

  std::string archive = ReadFile(dir / "big.zip");
  for (std::size_t i = archive.size() / 2; i < archive.size() / 2 + 256; ++i)
    archive[i] = static_cast<char>(~archive[i]);
  std::ofstream(dir / "damaged.zip", std::ios::binary) << archive;
  std::string before;
  EXPECT_THROW(read(dir / "damaged.zip", before), InputStreamError);
  EXPECT_LE(before.size(), bytes.size());  // never more than the member's recorded size
  // Left unread, the stream closes cleanly.
  EXPECT_NO_THROW(OpenExportStream((dir / "big.zip").string(), "hs.dat", "heading").reset());
}

TEST(ExportArchive, ADamagedArchiveFailsNamingItAndLeavesNoTemporaryFile) {
  TempDir exports("pylorak-zip");
  ASSERT_TRUE(Generate(exports / "export.zip", "--registrations 200 --seed 3 --layout today --zip"));
  const std::string whole = ReadFile(exports / "export.zip");
  // A member whose compressed bytes are damaged: its check sum fails when it is read.
  std::string damaged = whole;
  for (std::size_t i = 0; i < 64; ++i) damaged[2000 + i] = static_cast<char>(~damaged[2000 + i]);
  // An archive that cannot be opened is refused before the command deletes anything; damaged
  // member data shows only when the member is read, and fails the run there.
  const struct {
    const char* name;
    std::string bytes;
    bool refusedBeforeTheRun;
  } kCases[] = {
      {"truncated to half", whole.substr(0, whole.size() / 2), true},
      {"truncated by one byte", whole.substr(0, whole.size() - 1), true},
      {"damaged data", damaged, false},
      {"not an archive", "RA|REG|this is no zip file\r\n", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ImportFixture f;
    const fs::path zip = f.dir / "export.zip";
    std::ofstream(zip, std::ios::binary) << c.bytes;
    f.g.RaInputPath = zip.string();
    f.g.ProcessSelector = 1;
    const std::string refusal = ImportNeedsRefusal(f.g);
    EXPECT_EQ(refusal.find("The export archive " + zip.string() + " cannot be read") != std::string::npos,
              c.refusedBeforeTheRun)
        << refusal;
    try {
      f.code.RunProcess();
      FAIL() << "no failure";
    } catch (const RunError& e) {
      EXPECT_NE(std::string(e.what()).find(zip.string()), std::string::npos) << e.what();
      EXPECT_EQ(e.Number(), kErrDeviceIo) << e.what();
    }
    EXPECT_FALSE(f.Exists("datafile.tmp"));
    EXPECT_FALSE(f.Exists("tmpQel.mdb"));
  }
}

#else
// A build without libzip names the archive it cannot read instead of failing in some other way.
TEST(ExportArchive, ABuildWithoutZipSupportRefusesTheArchiveNamingIt) {
  ImportFixture f;
  const fs::path zip = f.dir / "export.zip";
  std::ofstream(zip, std::ios::binary) << "PK";
  f.g.RaInputPath = zip.string();
  try {
    FindExportInput(f.g, "ra.dat", "heading");
    FAIL() << "no failure";
  } catch (const RunError& e) {
    EXPECT_EQ(e.File(), zip.string());
    EXPECT_NE(e.Description().find("cannot read zip archives"), std::string::npos) << e.Description();
  }
}
#endif  // PYLORAK_HAVE_ZIP

}  // namespace
}  // namespace pylorak
