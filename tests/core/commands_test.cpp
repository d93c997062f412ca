/*
 * Runs the menu commands in process, with recording ports in place of real windows and a temporary
 * folder for the settings and databases. A command is judged by its result code, by the message
 * boxes it asked, by the recorded window calls and by the files it leaves on disk. Answers are
 * scripted before the command is called, because a question is answered while the command runs.
 * The tests also compare the shared Global state afterwards, chiefly the process selector and the
 * open database, to see whether the work was started and whether it was closed again.
 */
#include "core/commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>

#include "common/code.h"
#include "common/stop_request.h"
#include "support/recording_ports.h"
#include "support/temp_dir.h"

namespace pylorak {
namespace {

// The order of the members matters: commands is built from g and ports, so both must be declared
// before it. The folder stands first and is therefore destroyed last, after everything that may
// still use files in it.
struct Shell {
  TempDir dir;
  Global g;
  RecordingPorts ports;
  Commands commands{g, ports, ports, ports};

  // raFile changes the setting only; the file ra.dat is written in any case. Shell("export.txt")
  // thus gives a folder that does hold an export, with a setting that does not name it.
  explicit Shell(const std::string& raFile = "ra.dat") {
    g.IniPath = (dir / "pylorak.ini").string();
    // The setting values are made by plain concatenation, so the folder has to end in a slash.
    const std::string folder = dir.Path().string() + "/";
    dir.Write("pylorak.ini",
              "[DataFiles]\nInputFileRaReg=" + folder + raFile + "\nOutputFile=" + folder +
                  "qeldb.mdb\nTwrLocMdbFileA=" + folder + "AntSite_A.mdb\nTwrLocMdbFileB=" + folder +
                  "AntSite_B.mdb\nTwrLocMdbFileC=" + folder + "AntSite_C.mdb\nTwrLocMdbFileD=" + folder +
                  "AntSite_D.mdb\nTwrLocMdbFileE=" + folder + "AntSite_E.mdb\n");
    dir.Write("ra.dat", "");  // an import needs one export file at least
  }
  std::string MainStatus() const { return ports.Caption("frmPylorak", "lblStatus"); }
  // Compares the whole recorded text, so "Show frmStatus" does not match a call that merely
  // contains those words.
  bool Called(const std::string& call) const {
    return std::find(ports.calls.begin(), ports.calls.end(), call) != ports.calls.end();
  }
  // The calls that show the command's own progress, in order.
  std::vector<std::string> Outline() const {
    // Most calls of the status form's labels are left out by the filter, which keeps the order
    // checks independent of how often progress is reported.
    std::vector<std::string> out;
    for (const std::string& c : ports.calls)
      if (c.starts_with("Caption frmPylorak.") || c.starts_with("Ask ") || c.ends_with(" frmStatus") ||
          c.ends_with(" frmMkQelDbS") || c.ends_with(" frmAntSite") ||
          c.find("frmModFileLoc.lblModFileLoc") != std::string::npos || c.ends_with(" frmModFileLoc"))
        out.push_back(c);
    // Merges neighbouring repeats only: Refresh, Refresh, Hide becomes Refresh, Hide, while a
    // Refresh that comes again after the Hide would stay.
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
  }
};

TEST(RawDatabaseCommand, ConfirmationDefaultsToNoAndDeclineTouchesNothing) {
  // The empty script leaves the question to its default answer, the other one answers No; both
  // must lead to the same outcome.
  for (const std::vector<Answer>& script : {std::vector<Answer>{}, std::vector<Answer>{Answer::No}}) {
    Shell s;
    s.dir.Write("qeldb.mdb", "old");
    s.ports.Script(script);
    EXPECT_EQ(s.commands.CmdQelDb(), CommandResult::Declined);
    // The question comes first and the notice that the work was aborted second, so the indexes
    // below rely on this order.
    ASSERT_EQ(s.ports.boxes.size(), 2u);
    const MessageBoxSpec& ask = s.ports.boxes[0];
    EXPECT_EQ(ask.text,
              "If you select YES, all data in this database will be lost !\r\n\r\nDo you wish to initilize "
              "this file ?");
    EXPECT_EQ(ask.title, "Initilize " + (s.dir / "qeldb.mdb").string() + " ?");
    EXPECT_EQ(ask.buttons, Buttons::YesNo);
    EXPECT_EQ(ask.icon, Icon::Critical);
    // Buttons are counted from 1, so 2 is the No of a Yes/No box.
    EXPECT_EQ(ask.defaultButton, 2);
    const MessageBoxSpec& declined = s.ports.boxes[1];
    EXPECT_EQ(declined.text, "Initilize of this database has been aborted !");
    EXPECT_EQ(declined.title, ask.title);
    EXPECT_EQ(declined.icon, Icon::Information);
    EXPECT_EQ(s.MainStatus(), "Processing QEL Registration Data !");
    EXPECT_EQ(TempDir::Read(s.dir / "qeldb.mdb"), "old");
    EXPECT_FALSE(s.Called("Show frmStatus"));
    // The selector becomes 1 when the import is started; 0 shows that a declined command stops
    // before that step.
    EXPECT_EQ(s.g.ProcessSelector, 0);
  }
}

TEST(RawDatabaseCommand, YesCreatesTheDatabasesAndRunsTheImportInOrder) {
  Shell s;
  s.ports.Script({Answer::Yes});
  const CommandResult result = s.commands.CmdQelDb();
  // On failure the text of the last box is printed, since that is where the command reports its
  // error.
  ASSERT_EQ(result, CommandResult::Done) << (s.ports.boxes.empty() ? "" : s.ports.boxes.back().text);
  EXPECT_EQ(s.g.ProcessSelector, 1);
  EXPECT_TRUE(std::filesystem::exists(s.dir / "qeldb.mdb"));
  // pylorak.mdb has no setting of its own, yet it must appear in the same folder as the
  // registration database.
  EXPECT_TRUE(std::filesystem::exists(s.dir / "pylorak.mdb"));
  const std::vector<std::string> outline = s.Outline();
  // Gives the position of the first such call. A call that was not made gets outline.size(), which
  // is larger than any real position, so a comparison with it on the left fails.
  const auto at = [&](const std::string& call) {
    return std::find(outline.begin(), outline.end(), call) - outline.begin();
  };
  EXPECT_EQ(outline.front(), "Caption frmPylorak.lblStatus=Processing QEL Registration Data !");
  EXPECT_LT(at("Unload frmMkQelDbS"), at("Ask Initilize " + (s.dir / "qeldb.mdb").string() + " ?"));
  EXPECT_LT(at("Ask Initilize " + (s.dir / "qeldb.mdb").string() + " ?"), at("Show frmMkQelDbS"));
  EXPECT_LT(at("Show frmMkQelDbS"), at("Show frmStatus"));
  EXPECT_LT(at("Show frmStatus"), at("Refresh frmStatus"));
  EXPECT_LT(at("Refresh frmStatus"), at("Hide frmStatus"));
  EXPECT_LT(at("Hide frmStatus"), at("Unload frmStatus"));
  EXPECT_EQ(outline.back(), "Caption frmPylorak.lblStatus=FINISHED creating QEL Raw Registration database !");
  EXPECT_FALSE(s.ports.IsVisible("frmMkQelDbS"));
}

TEST(RawDatabaseCommand, IsAskedEveryTime) {
  Shell s;
  s.commands.CmdQelDb();
  s.commands.CmdQelDb();
  // Two runs with two boxes each, the question and the notice: the first refusal is not remembered
  // for the second run.
  EXPECT_EQ(s.ports.boxes.size(), 4u);
}

TEST(Commands, RaPathWithoutRaDatIsRefusedNamingTheSetting) {
  // Command 0 is the full import and 1 the update; both must make the same check of the path.
  for (int command = 0; command < 2; ++command) {
    Shell s("export.txt");
    const CommandResult result = command == 0 ? s.commands.CmdQelDb() : s.commands.CmdUpdateQelData();
    EXPECT_EQ(result, CommandResult::Refused);
    // A single box means that the import was refused before its confirmation question was reached.
    ASSERT_EQ(s.ports.boxes.size(), 1u);
    EXPECT_NE(s.ports.boxes[0].text.find("InputFileRaReg"), std::string::npos);
    EXPECT_NE(s.ports.boxes[0].text.find(s.g.IniPath), std::string::npos);
    // The box has to give the user the setting, the settings file and the expected name, which is
    // all that is needed to correct the path.
    EXPECT_NE(s.ports.boxes[0].text.find("\"ra.dat\""), std::string::npos);
    EXPECT_FALSE(s.Called("Show frmStatus"));
    EXPECT_FALSE(std::filesystem::exists(s.dir / "qeldb.mdb"));
  }
}

TEST(Commands, AFailureIsShownWithItsHeadingAndTheProgramGoesOn) {
  Shell s;
  // A folder where the new registration database is built: its creation fails.
  std::filesystem::create_directory(s.dir / "qeldb.mdb.creating");
  // The Yes is needed to get past the confirmation; the failure box is then the second one, at
  // index 1.
  s.ports.Script({Answer::Yes});
  EXPECT_EQ(s.commands.CmdQelDb(), CommandResult::Failed);
  ASSERT_EQ(s.ports.boxes.size(), 2u);
  const MessageBoxSpec& failure = s.ports.boxes[1];
  EXPECT_EQ(failure.title, "Pylorak");
  EXPECT_EQ(failure.icon, Icon::Critical);
  EXPECT_NE(failure.text.find("Error "), std::string::npos) << failure.text;
  EXPECT_NE(failure.text.find("Error in MkQelDbS"), std::string::npos) << failure.text;
  EXPECT_NE(failure.text.find((s.dir / "qeldb.mdb").string()), std::string::npos) << failure.text;
  EXPECT_NE(failure.text.find("  ---  "), std::string::npos) << failure.text;
  // The failure comes while the databases are created, before the import opens its status window.
  EXPECT_FALSE(s.Called("Show frmStatus"));
  EXPECT_FALSE(s.ports.IsVisible("frmMkQelDbS"));
  EXPECT_EQ(s.MainStatus(), "Stopped by an error !");
  // A failed command must not leave a database open in the shared state, where the next command
  // would find it.
  EXPECT_EQ(s.g.TheDatabase, nullptr);
}

// A stop request met inside a command (at the command line's question, or at a safe point of the
// work) ends it without a failure box: the windows of the run are taken down, nothing stays
// open, and the main window says so.
TEST(Commands, AStopEndsTheCommandWithoutAFailureBox) {
  // Ports that meet the request at the first message box, or at the first yield once the form
  // that creates the databases is shown.
  struct StoppingPorts : RecordingPorts {
    bool atQuestion = false;
    Answer Ask(const MessageBoxSpec& box) override {
      // The box is recorded before the stop is thrown, so the question is counted in both cases
      // and the expected number of boxes is 1 each time.
      const Answer answer = RecordingPorts::Ask(box);
      if (atQuestion) throw RunStopped(SIGINT);
      return answer;
    }
    void DoEvents() override {
      RecordingPorts::DoEvents();
      // The visible form marks the stage to be interrupted. A yield made before it is shown passes
      // through, so the stop falls within the creation of the databases and not ahead of it.
      if (!atQuestion && IsVisible("frmMkQelDbS")) throw RunStopped(SIGTERM);
    }
  };
  for (const bool atQuestion : {true, false}) {
    SCOPED_TRACE(atQuestion ? "at the question" : "while the databases are made");
    TempDir dir;
    Global g;
    StoppingPorts ports;
    ports.atQuestion = atQuestion;
    ports.Script({Answer::Yes});
    g.IniPath = (dir / "pylorak.ini").string();
    // Only the two settings this command needs are written; the tower databases play no part in
    // it.
    dir.Write("pylorak.ini", "[DataFiles]\nInputFileRaReg=" + dir.Path().string() +
                                 "/ra.dat\nOutputFile=" + dir.Path().string() + "/qeldb.mdb\n");
    dir.Write("qeldb.mdb", "old");
    dir.Write("ra.dat", "");  // an import needs one export file at least
    EXPECT_EQ(Commands(g, ports, ports, ports).CmdQelDb(), CommandResult::Stopped);
    EXPECT_EQ(ports.boxes.size(), 1u) << "the question only";
    EXPECT_EQ(ports.Caption("frmPylorak", "lblStatus"), "Stopped by the user");
    for (const char* form : {"frmStatus", "frmMkQelDbS"}) EXPECT_FALSE(ports.IsVisible(form)) << form;
    EXPECT_EQ(g.TheDatabase, nullptr);
    // An interrupted run must also end its transaction, or later work would join it.
    EXPECT_FALSE(g.DBEngine.InTransaction());
    if (atQuestion) {
      EXPECT_EQ(TempDir::Read(dir / "qeldb.mdb"), "old");
    }
  }
}

TEST(TowerCommand, CreatesTheFiveDatabasesEveryTimeWithoutAQuestion) {
  Shell s;
  for (int run = 0; run < 2; ++run) {
    // Removing the files before each run proves that the second run creates them anew. In the
    // first run there is nothing to remove, which std::filesystem::remove reports as false and not
    // as an error.
    for (char letter : std::string("ABCDE"))
      std::filesystem::remove(s.dir / ("AntSite_" + std::string(1, letter) + ".mdb"));
    ASSERT_EQ(s.commands.CmdTowers(), CommandResult::Done)
        << (s.ports.boxes.empty() ? "" : s.ports.boxes.back().text);
    for (char letter : std::string("ABCDE"))
      EXPECT_TRUE(std::filesystem::exists(s.dir / ("AntSite_" + std::string(1, letter) + ".mdb"))) << letter;
  }
  // Holds for both runs, as the boxes are gathered over the whole test.
  EXPECT_TRUE(s.ports.boxes.empty());
  EXPECT_EQ(s.MainStatus(), "FINISHED Populating Ant Site A  !");
  EXPECT_FALSE(s.ports.IsVisible("frmAntSite"));
}

TEST(UpdateCommand, RunsWithoutAQuestionAfterTheDatabasesExist) {
  Shell s;
  s.ports.Script({Answer::Yes});
  ASSERT_EQ(s.commands.CmdQelDb(), CommandResult::Done);
  ASSERT_EQ(s.commands.CmdTowers(), CommandResult::Done);
  // Forgets what the two preparing commands recorded, their question included, so that the checks
  // below see the update alone.
  s.ports.calls.clear();
  s.ports.boxes.clear();
  ASSERT_EQ(s.commands.CmdUpdateQelData(), CommandResult::Done)
      << (s.ports.boxes.empty() ? "" : s.ports.boxes.back().text);
  EXPECT_TRUE(s.ports.boxes.empty());
  EXPECT_EQ(s.g.ProcessSelector, 3);
  const std::vector<std::string> outline = s.Outline();
  EXPECT_EQ(outline.front(), "Caption frmPylorak.lblStatus=Processing QEL Registration Data !");
  // The status window follows the first caption directly: no question and no form for creating
  // databases comes between.
  EXPECT_EQ(outline[1], "Show frmStatus");
  EXPECT_EQ(outline.back(), "Caption frmPylorak.lblStatus=FINISHED processing QEL Registration data !");
}

TEST(SetupMenu, ReadsTheSettingsThenShowsTheDialogWithItsHeading) {
  Shell s;
  // A path left in the globals by a dialog that was not accepted; the command must replace it with
  // the stored value before it shows anything.
  s.g.RaInputPath = "browsed but not accepted";
  s.commands.MnuSetupModifyFileLocation();
  EXPECT_EQ(s.g.RaInputPath, (s.dir / "ra.dat").string());
  EXPECT_EQ(s.ports.Caption("frmModFileLoc", "lblInputDataTableRaReg"), (s.dir / "ra.dat").string());
  const std::vector<std::string> outline = s.Outline();
  ASSERT_GE(outline.size(), 2u);
  EXPECT_EQ(outline[outline.size() - 2], "Caption frmModFileLoc.lblModFileLoc=QEL data set!");
  EXPECT_EQ(outline.back(), "Show frmModFileLoc");
}

// Settings that cannot be used refuse every command with one box and change nothing; the
// file-location dialog still opens after the same box, so the values can be set anew.
TEST(SetupMenu, SettingsThatCannotBeUsedAreShownBeforeTheDialogAndRefuseTheCommands) {
  Shell s;
  std::filesystem::remove(s.dir / "pylorak.ini");
  // A folder in place of the file makes reading fail whatever rights the user has, so the test
  // works as root too.
  std::filesystem::create_directory(s.dir / "pylorak.ini");
  // With a Yes at hand, a command that wrongly went on to its question would also go on to the
  // work, and the checks below would show it.
  s.ports.Script({Answer::Yes});
  EXPECT_EQ(s.commands.CmdQelDb(), CommandResult::Refused);
  EXPECT_EQ(s.commands.CmdTowers(), CommandResult::Refused);
  EXPECT_EQ(s.commands.CmdUpdateQelData(), CommandResult::Refused);
  s.commands.MnuSetupModifyFileLocation();
  // Three refused commands and the dialog give one box each.
  ASSERT_EQ(s.ports.boxes.size(), 4u);
  for (const MessageBoxSpec& box : s.ports.boxes) {
    // Position 0 requires the text to begin with this sentence; more may follow it.
    EXPECT_EQ(box.text.find("The settings file " + s.g.IniPath + " cannot be read: it is a folder."), 0u)
        << box.text;
    EXPECT_EQ(box.icon, Icon::Exclamation);
    EXPECT_EQ(box.title, "Pylorak");
  }
  EXPECT_EQ(s.Outline().back(), "Show frmModFileLoc");
  EXPECT_EQ(s.g.TowerDbPaths[0], "NONE");
  EXPECT_FALSE(s.Called("Show frmMkQelDbS"));
  EXPECT_FALSE(s.Called("Show frmAntSite"));
  EXPECT_FALSE(s.Called("Show frmStatus"));
  // Still an empty folder: no default settings or partial files were written into it.
  EXPECT_TRUE(std::filesystem::is_empty(s.dir / "pylorak.ini"));
}

TEST(ExitQuestion, DefaultsToCancelAndOnlyYesExits) {
  struct Case {
    // An empty script stands for the default answer, which has to count as Cancel, the third
    // button.
    std::vector<Answer> script;
    bool exits;
  } cases[] = {{{}, false}, {{Answer::Cancel}, false}, {{Answer::No}, false}, {{Answer::Yes}, true}};
  for (const Case& c : cases) {
    Shell s;
    // A caption set beforehand makes it visible that staying in the program leaves the status line
    // untouched.
    s.ports.SetCaption("frmPylorak", "lblStatus", "FINISHED processing QEL Registration data !");
    s.ports.Script(c.script);
    EXPECT_EQ(s.commands.AskExit(), c.exits);
    ASSERT_EQ(s.ports.boxes.size(), 1u);
    EXPECT_EQ(s.ports.boxes[0].text, "Do you wish to Exit the program ?");
    EXPECT_EQ(s.ports.boxes[0].title, "Pylorak");
    EXPECT_EQ(s.ports.boxes[0].buttons, Buttons::YesNoCancel);
    EXPECT_EQ(s.ports.boxes[0].icon, Icon::Critical);
    EXPECT_EQ(s.ports.boxes[0].defaultButton, 3);
    EXPECT_EQ(s.MainStatus(),
              c.exits ? "Exiting program . . . ." : "FINISHED processing QEL Registration data !");
  }
}

}  // namespace
}  // namespace pylorak
