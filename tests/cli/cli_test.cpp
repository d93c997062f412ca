// pylorak-cli as a script sees it: exit status, standard output and standard error.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "support/outside_readers.h"
#include "support/prerequisites.h"
#include "support/temp_dir.h"

namespace pylorak {
namespace {

// Runs the real program through the shell and judges it by exit status, output and the files it
// leaves. RunCli builds the command line, sends both output streams to files in the test's own
// temporary folder and returns their text with the status in a Result. Status 2 stands for wrong
// usage, 1 for a run that was refused and 0 for success. The last test runs import, towers and
// update in that order on the same files, then reads the databases with an outside tool.
struct Result {
  int status;
  std::string out, err;
};

// Wraps text in single quotes for the shell. A quote inside closes the string, adds an escaped
// quote and opens it again, so it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The args text goes to the shell as it is, so that it splits into words; callers must Quote paths
// themselves. Changing to the temporary folder first keeps files with relative names inside it,
// and input from /dev/null means the program never sees a terminal.
Result RunCli(const TempDir& dir, const std::string& args) {
  const std::string out = (dir / "stdout.txt").string(), err = (dir / "stderr.txt").string();
  const std::string command = "cd " + Quote(dir.Path().string()) + " && " + Quote(PYLORAK_CLI) + " " + args +
                              " >" + Quote(out) + " 2>" + Quote(err) + " </dev/null";
  const int raw = std::system(command.c_str());
  // system() returns a wait status and not the exit code. A shell that did not exit normally gives
  // -1, which matches no expected status.
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, TempDir::Read(out), TempDir::Read(err)};
}

TEST(Cli, HelpAndVersion) {
  TempDir dir;
  const Result help = RunCli(dir, "--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: pylorak-cli"), std::string::npos);
  const Result version = RunCli(dir, "--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "pylorak-cli 1.0.0\n");
}

// Every case must fail before the program touches its settings, which is why the ini file named on
// the command line must still be absent afterwards.
TEST(Cli, BadUsageExitsWithTwoAndSaysWhy) {
  struct Case {
    const char* args;
    const char* says;
  } cases[] = {
      {"", "no command given"},
      {"compact", "unknown command \"compact\""},
      {"import --force", "unknown option \"--force\""},
      {"settings --set OutputFile", "--set needs KEY=VALUE"},
      {"settings --set TwrLocMdbFileF=x.mdb", "unknown setting \"TwrLocMdbFileF\""},
      {"settings --set "
       "OutputFile=/"
       "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa."
       "mdb",
       "at most 99 are read back"},
      {"towers --set OutputFile=x.mdb", "--set belongs to the settings command"},
      {"towers --yes", "--yes belongs to the import command"},
      {"settings --ini", "--ini needs a value"},
      {"import", "give --yes"},  // not on a terminal
      {"towers update", "unexpected argument \"update\""},
  };
  for (const Case& c : cases) {
    TempDir dir;
    // The ini option comes before the case's own arguments, so even the empty case has a settings
    // path that could be created by mistake.
    const Result r = RunCli(dir, std::string("--ini ") + Quote((dir / "p.ini").string()) + " " + c.args);
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << "\n" << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "p.ini")) << c.args;  // nothing was done
  }
}

// The first run finds no file and writes the defaults; the second finds it and changes two keys.
// The key given as inputfilerareg is matched in any case and stored as InputFileRaReg, while its
// value keeps its capitals.
TEST(Cli, SettingsCreatesAMissingFileAndSetsKeysKeepingCapitals) {
  TempDir dir;
  const std::string ini = (dir / "sub.ini").string();
  const Result first = RunCli(dir, "--ini " + Quote(ini) + " settings");
  EXPECT_EQ(first.status, 0);
  EXPECT_NE(first.err.find("Loading Pylorak !: INI file not found, creating !"), std::string::npos)
      << first.err;
  EXPECT_NE(first.out.find("Settings file: " + ini + "\n"), std::string::npos);
  EXPECT_NE(first.out.find("InputFileRaReg=ra.dat\nOutputFile=qeldb.mdb\nTwrLocMdbFileA=AntSite_A.mdb\n"),
            std::string::npos)
      << first.out;

  const Result set =
      RunCli(dir, "--ini " + Quote(ini) +
                      " settings --set inputfilerareg=/Data/RA.DAT --set OutputFile=/Data/Q.mdb");
  EXPECT_EQ(set.status, 0);
  EXPECT_EQ(set.err.find("INI file not found"), std::string::npos);
  EXPECT_NE(set.out.find("InputFileRaReg=/Data/RA.DAT\nOutputFile=/Data/Q.mdb\n"), std::string::npos)
      << set.out;
  EXPECT_NE(TempDir::Read(ini).find("InputFileRaReg=/Data/RA.DAT"), std::string::npos);
}

// The command line is well formed but the configured file is not named ra.dat, so the status is 1
// and not 2.
TEST(Cli, CommandWithoutRaFileIsRefusedAsAFailedRun) {
  TempDir dir;
  dir.Write("p.ini", "[DataFiles]\nInputFileRaReg=/data/registrations.txt\n");
  // import needs --yes here: without a terminal it would end with status 2 for lack of an answer,
  // and not for the file name.
  for (const char* command : {"import --yes", "update"}) {
    const Result r = RunCli(dir, "--ini " + Quote((dir / "p.ini").string()) + " " + command);
    EXPECT_EQ(r.status, 1) << command;
    EXPECT_NE(r.err.find("InputFileRaReg"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("\"ra.dat\""), std::string::npos) << r.err;
  }
}

TEST(Cli, ImportTowersAndUpdateRunOnASmallExport) {
  TempDir dir;
  const std::string folder = dir.Path().string() + "/";
  // All six input files exist but are empty, so the run covers the whole path without any records.
  for (const char* name : {"co.dat", "en.dat", "hs.dat", "ra.dat", "re.dat", "sc.dat"}) dir.Write(name, "");
  std::string ini = "[DataFiles]\nInputFileRaReg=" + folder + "ra.dat\nOutputFile=" + folder + "qeldb.mdb\n";
  // Adds one entry per letter, TwrLocMdbFileA to TwrLocMdbFileE, each with a full path in the
  // temporary folder.
  for (char l : std::string("ABCDE"))
    ini += std::string("TwrLocMdbFile") + l + "=" + folder + "AntSite_" + l + ".mdb\n";
  dir.Write("p.ini", ini);
  const std::string base = "--ini " + Quote((dir / "p.ini").string()) + " ";
  const Result import = RunCli(dir, base + "--timings import --yes");
  // A failure here ends the test at once, because the commands after it work in the folder that
  // the import filled.
  ASSERT_EQ(import.status, 0) << import.err;
  EXPECT_NE(import.err.find("-> Yes"), std::string::npos);
  EXPECT_NE(import.err.find("FINISHED creating QEL Raw Registration database !"), std::string::npos);
  EXPECT_NE(import.err.find("timing: total"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(dir / "qeldb.mdb"));
  EXPECT_TRUE(std::filesystem::exists(dir / "pylorak.mdb"));
  const Result towers = RunCli(dir, base + "towers");
  ASSERT_EQ(towers.status, 0) << towers.err;
  EXPECT_TRUE(std::filesystem::exists(dir / "AntSite_E.mdb"));
  const Result update = RunCli(dir, base + "update");
  ASSERT_EQ(update.status, 0) << update.err;
  EXPECT_NE(update.err.find("FINISHED processing QEL Registration data !"), std::string::npos);

  // What the command line wrote opens in a reader that is not ours.
  PYLORAK_NEED(pylorak::MissingMdbTools());
  // The names are compared in order, so a table that appears in another place in the list fails as
  // well.
  EXPECT_EQ(outside::MdbTables(dir / "qeldb.mdb", false),
            (std::vector<std::string>{"ProcessLog", "Lice", "Site", "RegCoTower", "RegCoArray", "RegEnO",
                                      "RegEnR", "RegHs", "RegRa", "RegRe", "RegSc"}));
  EXPECT_EQ(outside::MdbTables(dir / "AntSite_A.mdb", false), (std::vector<std::string>{"AntSite_A"}));
}

}  // namespace
}  // namespace pylorak
