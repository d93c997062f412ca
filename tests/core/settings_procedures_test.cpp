/*
 * Checks how the settings file and the globals are carried into each other: defaults written and
 * read back, the data folder derived from the export path, and values that are absent or too long.
 * Each test works on its own settings file in a temporary folder, and most write through one
 * function and read through another, so that both must agree on keys and format.
 */
#include <gtest/gtest.h>

#include "common/code.h"
#include "common/settings.h"
#include "common/settings_file.h"
#include "support/recording_ports.h"
#include "support/temp_dir.h"

namespace pylorak {
namespace {

// No settings file exists at first; a test that needs one writes it. The members code is built
// from stand before it.
struct Fixture {
  TempDir dir;
  Global g;
  RecordingPorts ports;
  Code code{g, ports, ports, ports};
  Fixture() { g.IniPath = (dir / "pylorak.ini").string(); }
};

TEST(Settings, DefaultsAreWrittenInTableOrderAndReadBack) {
  Fixture f;
  f.code.WriteDefaultSettings();
  EXPECT_EQ(TempDir::Read(f.g.IniPath),
            "[DataFiles]\nInputFileRaReg=ra.dat\nOutputFile=qeldb.mdb\n"
            "TwrLocMdbFileA=AntSite_A.mdb\nTwrLocMdbFileB=AntSite_B.mdb\nTwrLocMdbFileC=AntSite_C.mdb\n"
            "TwrLocMdbFileD=AntSite_D.mdb\nTwrLocMdbFileE=AntSite_E.mdb\n");
  f.code.ReadSettings();
  EXPECT_EQ(f.g.RaInputPath, "ra.dat");
  // Positions count from 1, so a bare "ra.dat" is found at 1 and leaves an empty folder.
  EXPECT_EQ(f.g.NamePosition, 1);
  EXPECT_EQ(f.g.DataFolder, "");
  EXPECT_EQ(f.g.RegistrationDbPath, "qeldb.mdb");
  EXPECT_EQ(f.g.TowerDbPaths[4], "AntSite_E.mdb");
  // Every value is shown in its label of the file-location dialog, in table order.
  std::vector<std::string> labels;
  for (const std::string& call : f.ports.calls) labels.push_back(call);
  EXPECT_EQ(labels.front(), "Caption frmModFileLoc.lblInputDataTableRaReg=ra.dat");
  EXPECT_EQ(labels.back(), "Caption frmModFileLoc.lblAntSite_E=AntSite_E.mdb");
  // Seven settings, seven captions: neither writing nor reading makes any other call on the ports.
  EXPECT_EQ(labels.size(), 7u);
}

// The folder is the position - 1 characters before the match, which ignores case. In
// "c:\ra.data\ra.dat" the first match is at 4, so the folder is the three characters "c:\".
// Position 0 means no match and gives an empty folder.
TEST(Settings, DataFolderIsEverythingBeforeTheFirstRaDat) {
  struct Case {
    std::string ra;
    int position;
    std::string folder;
  } cases[] = {
      {"C:\\Data\\Export\\RA.DAT", 16, "C:\\Data\\Export\\"},
      {"c:\\ra.data\\ra.dat", 4, "c:\\"},  // inside a folder name counts
      {"/home/Qel/Export/Ra.Dat", 18, "/home/Qel/Export/"},
      {"NONE", 0, ""},  // missing key: refused by the commands
      {"/data/ra.txt", 0, ""},
  };
  for (const Case& c : cases) {
    Fixture f;
    WriteProfileString("DataFiles", "InputFileRaReg", c.ra, f.g.IniPath);
    f.code.ReadSettings();
    EXPECT_EQ(f.g.RaInputPath, c.ra);  // capitals kept
    EXPECT_EQ(f.g.NamePosition, c.position) << c.ra;
    EXPECT_EQ(f.g.DataFolder, c.folder) << c.ra;
  }
}

TEST(Settings, MissingFileOrKeysGiveNoneAndLongValuesAreCut) {
  Fixture f;
  f.code.ReadSettings();
  EXPECT_EQ(f.g.RaInputPath, "NONE");
  EXPECT_EQ(f.g.TowerDbPaths[2], "NONE");

  // 1 + 110 + 10 = 121 characters. Reading keeps 99 of them, the slash and 98 x, so the file name
  // is lost.
  const std::string long120 = "/" + std::string(110, 'x') + "/QelDb.mdb";
  ASSERT_EQ(long120.size(), 121u);
  WriteProfileString("DataFiles", "OutputFile", long120, f.g.IniPath);
  f.code.ReadSettings();
  EXPECT_EQ(f.g.RegistrationDbPath, long120.substr(0, 99));
  EXPECT_EQ(f.g.TowerDbPaths[0], "NONE");
}

TEST(Settings, AcceptWritesAllSevenFromTheGlobals) {
  Fixture f;
  f.code.WriteDefaultSettings();
  f.g.RaInputPath = "/in/RA.dat";
  f.g.RegistrationDbPath = "/out/q.mdb";
  for (int i = 0; i < 5; ++i) f.g.TowerDbPaths[i] = "/t/" + std::to_string(i) + ".mdb";
  ASSERT_TRUE(WriteSettingsFromGlobals(f.g));
  // A fresh Global proves that the values come from the file and not from memory.
  Global again;
  again.IniPath = f.g.IniPath;
  RecordingPorts ports;
  Code(again, ports, ports, ports).ReadSettings();
  EXPECT_EQ(again.RaInputPath, "/in/RA.dat");
  EXPECT_EQ(again.DataFolder, "/in/");
  EXPECT_EQ(again.RegistrationDbPath, "/out/q.mdb");
  EXPECT_EQ(again.TowerDbPaths[3], "/t/3.mdb");
}

TEST(Settings, KeysAreKnownIgnoringCase) {
  EXPECT_EQ(SettingIndex("InputFileRaReg"), 0);
  // The index is the place in the settings table, 0 to 6; -1 marks an unknown key.
  EXPECT_EQ(SettingIndex("twrlocmdbfilee"), 6);
  EXPECT_EQ(SettingIndex("TwrLocMdbFileF"), -1);
}

}  // namespace
}  // namespace pylorak
