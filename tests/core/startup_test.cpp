/*
 * Loads the program's start with given facts and compares the message boxes, the recorded window
 * calls and the settings file left on disk. The facts stand in for what the process would find out
 * itself, so a second instance or an unusable path can be tried without creating one. In each case
 * the main window must end up shown.
 */
#include "core/startup.h"

#include <gtest/gtest.h>

#include "support/recording_ports.h"
#include "support/temp_dir.h"

namespace pylorak {
namespace {

struct Started {
  Global g;
  RecordingPorts ports;
};

// The facts are, in order, whether another instance is running, the program's name and the path of
// the settings file.
void Start(Started& s, const StartupFacts& facts) { Startup(s.g, s.ports, s.ports, s.ports).Load(facts); }

TEST(Startup, MissingSettingsFileIsReportedOnceAndCreated) {
  TempDir dir;
  const std::string ini = (dir / "pylorak.ini").string();
  Started first;
  // Any value other than 0 would do; it shows that loading resets the selector.
  first.g.ProcessSelector = 3;
  Start(first, {false, "pylorak", ini});
  ASSERT_EQ(first.ports.boxes.size(), 1u);
  const MessageBoxSpec& box = first.ports.boxes[0];
  EXPECT_EQ(box.text, "INI file not found, creating !");
  EXPECT_EQ(box.title, "Loading Pylorak !");
  EXPECT_EQ(box.buttons, Buttons::OK);
  EXPECT_EQ(box.icon, Icon::None);
  EXPECT_EQ(first.g.IniPath, ini);
  EXPECT_EQ(first.g.ProcessSelector, 0);
  const std::string text = TempDir::Read(ini);
  EXPECT_NE(text.find("InputFileRaReg=ra.dat"), std::string::npos);
  EXPECT_NE(text.find("TwrLocMdbFileE=AntSite_E.mdb"), std::string::npos);
  // Compares the full sequence: the window is already shown when the box appears, and is refreshed
  // and shown again after it.
  EXPECT_EQ(first.ports.calls,
            (std::vector<std::string>{
                "Hide frmPylorak", "Caption frmPylorak.lblStatus=", "Refresh frmPylorak", "Show frmPylorak",
                "Refresh frmPylorak", "Ask Loading Pylorak !", "Refresh frmPylorak", "Show frmPylorak"}));

  // New globals and ports, so the file written by the first start is all that carries over.
  Started second;
  Start(second, {false, "pylorak", ini});
  EXPECT_TRUE(second.ports.boxes.empty());
}

TEST(Startup, SettingsFileInCapitalsCountsAsPresent) {
  TempDir dir;
  dir.Write("PYLORAK.INI", "[DataFiles]\r\nInputFileRaReg=/x/RA.DAT\r\n");
  Started s;
  Start(s, {false, "pylorak", (dir / "pylorak.ini").string()});
  EXPECT_TRUE(s.ports.boxes.empty());
  // On a file system that tells capitals apart, a second file in small letters would mean that the
  // existing one was not recognised.
  EXPECT_FALSE(std::filesystem::exists(dir / "pylorak.ini"));
}

TEST(Startup, SecondInstanceIsWarnedAboutAndStartsNormally) {
  TempDir dir;
  // An empty file counts as present, which leaves the warning as the only box.
  dir.Write("pylorak.ini", "");
  Started s;
  Start(s, {true, "pylorak", (dir / "pylorak.ini").string()});
  ASSERT_EQ(s.ports.boxes.size(), 1u);
  EXPECT_EQ(s.ports.boxes[0].text, "pylorak already running");
  EXPECT_EQ(s.ports.boxes[0].title, "Pylorak");
  EXPECT_EQ(s.ports.boxes[0].icon, Icon::Exclamation);
  EXPECT_EQ(s.g.MessageText, "pylorak already running");
  EXPECT_EQ(s.ports.calls.back(), "Show frmPylorak");
  EXPECT_TRUE(s.ports.IsVisible("frmPylorak"));
}

TEST(Startup, UnwritableSettingsFileLeavesTheProgramRunning) {
  Started s;
  Start(s, {false, "pylorak", "/no/such/folder/pylorak.ini"});
  // The one box is the notice of the missing file; failing to create it adds no second box.
  EXPECT_EQ(s.ports.boxes.size(), 1u);
  EXPECT_EQ(s.ports.calls.back(), "Show frmPylorak");
}

}  // namespace
}  // namespace pylorak
