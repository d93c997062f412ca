// Bad export files through `pylorak-cli import --yes`: each bad file ends the run with a message
// that names the file (and the line and the field where there is one) and exit status 1; no
// temporary file is left, and both databases open in every reader with every row the steps
// before the failure committed.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "faults_fixture.h"
#include "support/outside_readers.h"
#include "support/prerequisites.h"

#if defined(__SANITIZE_ADDRESS__)
#define PYLORAK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PYLORAK_ASAN 1
#endif
#endif

namespace pylorak::faults {
namespace {

// The tables each step fills, in the order the steps run.
const std::vector<std::pair<std::string, std::vector<std::string>>> kStepTables{
    {"co.dat", {"RegCoTower", "RegCoArray"}},
    {"en.dat", {"RegEnO", "RegEnR"}},
    {"hs.dat", {"RegHs"}},
    {"ra.dat", {"RegRa"}},
    {"re.dat", {"RegRe"}},
    {"sc.dat", {"RegSc"}}};

// A sample line with piece number `piece` (from 1) replaced.
std::string WithPiece(const std::string& line, std::size_t piece, const std::string& value) {
  std::size_t start = 0;
  for (std::size_t i = 1; i < piece; ++i) start = line.find('|', start) + 1;
  const std::size_t end = line.find('|', start);
  return line.substr(0, start) + value + (end == std::string::npos ? "" : line.substr(end));
}

std::string FirstLine(const std::string& name) {
  std::string line = SampleLines(name, 1);
  return line.substr(0, line.size() - 2);
}

struct BadFile {
  const char* name;
  const char* file;
  std::string content;            // the whole bad file
  std::size_t rowsBefore;         // rows its step commits before the bad line
  std::vector<std::string> says;  // pieces the message must hold (besides the file's path)
};

// Counts per table after a run of the same scene with good files: what the steps before the
// failing one must still hold.
census::RowCounts GoodCounts(const std::string& prefix) {
  ExportScene good = SmallScene(prefix + "-good");
  const ChildRun run = good.Run({"import", "--yes"});
  EXPECT_TRUE(run.end.Exited(0)) << run.err;
  return census::OurRowCounts(good.Registration());
}

void ExpectFailedRun(const BadFile& c, ExportScene& scene, const census::RowCounts& good,
                     const std::set<std::string>& exportNames) {
  const ChildRun run = scene.Run({"import", "--yes"});
  EXPECT_TRUE(run.end.Exited(1)) << c.name << ": signal " << run.end.signal << " status "
                                 << run.end.exitStatus << "\n"
                                 << run.err.substr(0, 2000);
  EXPECT_NE(run.err.find((scene.Export() / c.file).string()), std::string::npos) << c.name << "\n" << run.err;
  for (const std::string& piece : c.says) {
    EXPECT_NE(run.err.find(piece), std::string::npos) << c.name << ": no \"" << piece << "\" in\n"
                                                      << run.err.substr(0, 2000);
  }
  EXPECT_LT(run.err.size(), 64u * 1024) << c.name << ": the report grows with the input";
  ExpectNoLeftovers(scene, exportNames);

  const census::RowCounts rows = ExpectOpensEverywhere(scene.Registration());
  bool before = true;
  for (const auto& [file, tables] : kStepTables) {
    std::size_t held = 0;
    for (const std::string& table : tables) {
      held += rows.at(table);
      if (file != c.file) {
        EXPECT_EQ(rows.at(table), before ? good.at(table) : 0) << c.name << ": " << table;
      }
    }
    if (file == c.file) {
      EXPECT_EQ(held, c.rowsBefore) << c.name << ": rows of " << file;
      before = false;
    }
  }
  // The owner and site database was created empty and the build never ran.
  for (const auto& [table, count] : ExpectOpensEverywhere(scene.OwnerSite())) EXPECT_EQ(count, 0u) << table;
}

TEST(BadExport, BadLinesStopTheRunNamingFileLineAndField) {
  const std::string hs = FirstLine("hs.dat"), ra = FirstLine("ra.dat"), re = FirstLine("re.dat"),
                    sc = FirstLine("sc.dat");
  const std::string two = SampleLines("hs.dat", 2);
  const BadFile cases[] = {
      {"RE line without its remark text",
       "re.dat",
       SampleLines("re.dat", 2) + re.substr(0, re.rfind('|')) + "\r\n" + re + "\r\n",
       2,
       {"line 3", "field RemarkText", "Error in polulating Qel Re table"}},
      {"HS description longer than its field",
       "hs.dat",
       two + WithPiece(hs, 7, std::string(51, 'd')) + "\r\n",
       2,
       {"line 3", "field Description", "Error 3163  ---  "}},
      {"RA version beyond a 16-bit integer",
       "ra.dat",
       SampleLines("ra.dat", 1) + WithPiece(ra, 17, "40000") + "\r\n",
       1,
       {"line 2", "field Version", "value \"40000\""}},
      {"SC sequence number below a 16-bit integer",
       "sc.dat",
       WithPiece(sc, 7, "-32769") + "\r\n",
       0,
       {"line 1", "field SequenceNumber"}},
      {"CO line of two pieces after a blank line",
       "co.dat",
       SampleLines("co.dat", 3) + "\r\nCO|X\r\n",
       3,
       {"line 5", "Error in polulating Qel Co table"}},
      // A memo holds fewer than 8,388,608 characters; the engine refuses the row as it commits it.
      {"RE remark of 8,388,608 characters",
       "re.dat",
       SampleLines("re.dat", 2) + WithPiece(re, 9, std::string(8388608, 'r')) + "\r\n",
       2,
       {"line 3", "field RemarkText, value \"rrrrrrrrrr", "...\" (8388608 bytes)", "Error 3163  ---  "}},
  };
  const census::RowCounts good = GoodCounts("bad-lines");
  for (const BadFile& c : cases) {
    ExportScene scene = SmallScene("bad-lines");
    scene.WriteExport(c.file, c.content);
    ExpectFailedRun(c, scene, good, Set(kExportFiles));
  }
}

TEST(BadExport, AHundredMegabyteLineIsReportedWithoutEchoingIt) {
  ExportScene scene = SmallScene("long-line");
  const std::string hs = FirstLine("hs.dat");
  {
    std::ofstream out(scene.Export() / "hs.dat", std::ios::binary | std::ios::trunc);
    out << hs << "\r\n" << WithPiece(hs, 7, "");
    const std::string block(1 << 20, 'x');
    for (int i = 0; i < 100; ++i) out << block;
    out << "\r\n";
  }
  const census::RowCounts good = GoodCounts("long-line");
  // Line repair reads the whole file first: the step stores nothing.
  ExpectFailedRun({"a line of 100 MB",
                   "hs.dat",
                   "",
                   0,
                   {"line 2", "Error 14  ---  Out of string space: the line is longer than 16777216 bytes"}},
                  scene, good, Set(kExportFiles));
  std::filesystem::remove(scene.Export() / "hs.dat");
#ifndef PYLORAK_ASAN  // whose allocator keeps freed memory back
  // The line is refused once the reader holds the longest line it takes, not after it has been
  // read and copied whole. Both runs of this test are small imports besides.
  rusage children{};
  ::getrusage(RUSAGE_CHILDREN, &children);
  EXPECT_LT(children.ru_maxrss, 400L * 1024) << "kilobytes at most in a run";
#endif
}

TEST(BadExport, FilesThatCannotBeReadOrWritten) {
  struct Case {
    const char* name;
    void (*make)(const ExportScene&);
    const char* file;  // named in the message
    std::vector<std::string> says;
    std::set<std::string> exportNames;  // what the export folder holds afterwards
  };
  std::set<std::string> withTmpFolder = Set(kExportFiles);
  withTmpFolder.insert("datafile.tmp");
  const Case cases[] = {
      {"a folder in place of hs.dat",
       [](const ExportScene& s) {
         std::filesystem::remove(s.Export() / "hs.dat");
         std::filesystem::create_directory(s.Export() / "hs.dat");
       },
       "hs.dat",
       {"a folder, not a regular file"},
       Set(kExportFiles)},
      // Neither may hang the run or fill the memory: opening a pipe waits for a writer, and a
      // device such as /dev/zero has no end.
      {"a named pipe in place of re.dat",
       [](const ExportScene& s) {
         std::filesystem::remove(s.Export() / "re.dat");
         ASSERT_EQ(::mkfifo((s.Export() / "re.dat").c_str(), 0600), 0);
       },
       "re.dat",
       {"a named pipe, not a regular file"},
       Set(kExportFiles)},
      {"a link to /dev/zero in place of co.dat",
       [](const ExportScene& s) {
         std::filesystem::remove(s.Export() / "co.dat");
         std::filesystem::create_symlink("/dev/zero", s.Export() / "co.dat");
       },
       "co.dat",
       {"a device, not a regular file"},
       Set(kExportFiles)},
      {"a folder named like the repaired file",
       [](const ExportScene& s) { std::filesystem::create_directory(s.Export() / "datafile.tmp"); },
       "datafile.tmp",
       {"a folder of that name"},
       withTmpFolder},
      {"a full folder named like the repaired file",
       [](const ExportScene& s) {
         std::filesystem::create_directory(s.Export() / "datafile.tmp");
         std::ofstream(s.Export() / "datafile.tmp" / "mine.txt") << "keep";
       },
       "datafile.tmp",
       {"a folder of that name"},
       withTmpFolder},
  };
  // Each is found before the import starts: the databases of the run before stay as they were.
  for (const Case& c : cases) {
    ExportScene scene = SmallScene("unreadable");
    ASSERT_TRUE(scene.Run({"import", "--yes"}).end.Exited(0)) << c.name;
    const std::string registration = TempDir::Read(scene.Registration());
    const std::string ownerSite = TempDir::Read(scene.OwnerSite());
    c.make(scene);
    const ChildRun run = scene.Run({"import", "--yes"});
    EXPECT_TRUE(run.end.Exited(1)) << c.name << "\n" << run.err;
    EXPECT_NE(run.err.find((scene.Export() / c.file).string()), std::string::npos) << c.name << "\n"
                                                                                   << run.err;
    EXPECT_NE(run.err.find("no database has been deleted"), std::string::npos) << c.name << "\n" << run.err;
    for (const std::string& piece : c.says) EXPECT_NE(run.err.find(piece), std::string::npos) << c.name;
    ExpectNoLeftovers(scene, c.exportNames);
    EXPECT_EQ(TempDir::Read(scene.Registration()), registration) << c.name;
    EXPECT_EQ(TempDir::Read(scene.OwnerSite()), ownerSite) << c.name;
  }
}

TEST(BadExport, AFileWithoutReadPermission) {
  if (::geteuid() == 0) GTEST_SKIP() << "running as root, which reads a file of mode 000 all the same";
  ExportScene scene = SmallScene("no-read");
  std::filesystem::permissions(scene.Export() / "en.dat", std::filesystem::perms::none);
  const ChildRun run = scene.Run({"import", "--yes"});
  std::filesystem::permissions(scene.Export() / "en.dat", std::filesystem::perms::owner_all);
  EXPECT_TRUE(run.end.Exited(1)) << run.err;
  EXPECT_NE(run.err.find((scene.Export() / "en.dat").string()), std::string::npos) << run.err;
  ExpectNoLeftovers(scene, Set(kExportFiles));
  const census::RowCounts rows = ExpectOpensEverywhere(scene.Registration());
  EXPECT_GT(rows.at("RegCoTower") + rows.at("RegCoArray"), 0u);  // the step before kept its rows
}

// Not failures: an empty file is an export without records, and bytes the code page leaves
// undefined (or NUL) are kept as they are, as the characters of the same number.
TEST(BadExport, EmptyFilesAndOddBytesAreImported) {
  ExportScene scene = SmallScene("odd-bytes");
  const std::string hs = FirstLine("hs.dat");
  const std::string odd = std::string("a") + '\0' + "b\x81\x8D\x8F\x90\x9D\x80";
  scene.WriteExport("hs.dat", WithPiece(hs, 7, odd) + "\r\n");
  scene.WriteExport("sc.dat", "");
  const ChildRun run = scene.Run({"import", "--yes"});
  ASSERT_TRUE(run.end.Exited(0)) << run.err;
  ExpectNoLeftovers(scene, Set(kExportFiles));
  const census::RowCounts rows = ExpectOpensEverywhere(scene.Registration());
  EXPECT_EQ(rows.at("RegSc"), 0u);
  const std::vector<std::string> stored = census::OurRowTexts(scene.Registration(), "RegHs");
  ASSERT_EQ(stored.size(), 1u);
  const std::string utf8 = std::string("a") + '\0' + "b\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D\xE2\x82\xAC";
  EXPECT_EQ(stored[0].substr(stored[0].rfind('|') + 1), utf8);
  if (Have(MissingMdbReader(), "mdb-reader's reading of the stored text")) {
    const outside::Dump dump = outside::ReaderDump(scene.Registration(), {{"RegHs"}, {}});
    EXPECT_EQ(dump.Get("RegHs").At(0, "Description"), utf8);
  }
  // The empty step still logs its run, with no records.
  const std::vector<std::string> log = census::OurRowTexts(scene.Registration(), "ProcessLog");
  ASSERT_GE(log.size(), 6u);
  EXPECT_EQ(log[5].substr(0, log[5].find('|', 2)), "6|Market:  SC Reg data!");
  EXPECT_EQ(log[5].substr(log[5].rfind('|')), "|0");
}

}  // namespace
}  // namespace pylorak::faults
