// SIGINT and SIGTERM in the middle of `pylorak-cli import` and `pylorak-cli update`, on a
// generated export large enough to be caught at work: the run ends at its next safe point with
// "Stopped by the user" as its last line and exit status 130 (SIGINT) or 143 (SIGTERM); no
// temporary file or journal is left; every database opens in every reader (also as it was left,
// without our reader's recovery), with every row of the steps before the one stopped; and a
// second run completes.
//
// The child is caught with SIGSTOP as soon as it has printed the text of the stage to stop in,
// given the signal, and continued: the handler then runs at once, and the moment is the test's.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "faults_fixture.h"
#include "support/temp_dir.h"

namespace pylorak::faults {
namespace {

using Args = std::vector<std::string>;

constexpr int kRegistrations = 10000;

// A scene with a generated export of `registrations` registrations.
ExportScene GeneratedScene(const std::string& prefix, int registrations) {
  ExportScene scene(PYLORAK_CLI, prefix);
  const ChildRun gen = RunToEnd({PYLORAK_GEN_EXPORT, "--out", scene.Export().string(), "--registrations",
                                 std::to_string(registrations), "--quiet"},
                                scene.Root() / "gen");
  EXPECT_TRUE(gen.end.Exited(0)) << gen.err;
  scene.WriteSettings();
  return scene;
}

std::string LastLine(const std::string& text) {
  std::size_t end = text.find_last_not_of("\r\n");
  if (end == std::string::npos) return {};
  const std::size_t start = text.find_last_of("\r\n", end);
  return text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
}

// What undisturbed runs leave on the generated export.
struct Reference {
  ExportScene scene = GeneratedScene("stop-reference", kRegistrations);
  census::RowCounts imported, updated, towerA;
  Reference() {
    EXPECT_TRUE(scene.Run({"import", "--yes"}).end.Exited(0));
    imported = census::OurRowCounts(scene.Registration());
    for (const Args& args : {Args{"towers"}, Args{"update"}}) EXPECT_TRUE(scene.Run(args).end.Exited(0)) << args[0];
    updated = census::OurRowCounts(scene.Registration());
    towerA = census::OurRowCounts(scene.Tower('A'));
  }
};

// Gives the caught child the signal, lets it go on, and checks how it ended and what it left.
void SignalAndExpectStopped(ChildProcess& child, int signal, const std::filesystem::path& errFile,
                            const std::string& lastLine, const ExportScene& scene,
                            const std::set<std::string>& towersBefore) {
  ::kill(child.Pid(), signal);
  ::kill(child.Pid(), SIGCONT);
  const ChildEnd end = child.Wait();
  const std::string err = TempDir::Read(errFile);
  EXPECT_TRUE(end.Exited(128 + signal)) << "status " << end.exitStatus << " signal " << end.signal << "\n" << err;
  EXPECT_EQ(LastLine(err), lastLine) << err.substr(err.size() > 3000 ? err.size() - 3000 : 0);
  EXPECT_EQ(err.find("FINISHED creating"), std::string::npos);
  EXPECT_EQ(err.find("FINISHED processing QEL"), std::string::npos);
  ExpectNoLeftovers(scene, Set(kExportFiles));
  EXPECT_EQ(ExportScene::Names(scene.Towers()), towersBefore) << "no journal left";
  for (const auto& file : {scene.Registration(), scene.OwnerSite(), scene.Tower('A')}) {
    if (!std::filesystem::exists(file)) continue;  // an import stopped before the towers
    const census::Census asLeft = census::TakeAsLeft(file);
    EXPECT_TRUE(asLeft.Ok()) << file << ": " << asLeft.problem;
    ExpectOpensEverywhere(file);
  }
}

TEST(Stop, ASignalEndsTheRunAtASafePointWithItsFilesInOrder) {
  const struct {
    const char* name;
    Args command;
    const char* marker;  // printed once the run is in the stage to stop in
    int signal;
    std::vector<std::string> completeTables;  // filled whole before that stage
  } cases[] = {
      {"SIGINT in line repair", {"import", "--yes"}, "Removing erriant NewLine characters from the HS data", SIGINT,
       {"RegCoTower", "RegCoArray", "RegEnO", "RegEnR"}},
      {"SIGTERM while a step stores its rows", {"import", "--yes"}, "Processing 'RE' data", SIGTERM,
       {"RegCoTower", "RegCoArray", "RegEnO", "RegEnR", "RegHs", "RegRa"}},
      {"SIGINT in the owner and site build", {"import", "--yes"}, "FINISHED processing 'SC' data", SIGINT,
       {"RegCoTower", "RegCoArray", "RegEnO", "RegEnR", "RegHs", "RegRa", "RegRe", "RegSc"}},
      {"SIGTERM in the tower site population", {"update"}, "Processing 'LO - Ant Site A' data", SIGTERM, {}},
  };
  const Reference reference;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExportScene scene = GeneratedScene("stop", kRegistrations);
    const bool update = c.command[0] == "update";
    if (update) {
      for (const Args& args : {Args{"import", "--yes"}, Args{"towers"}}) ASSERT_TRUE(scene.Run(args).end.Exited(0));
    }
    const std::set<std::string> towersBefore = ExportScene::Names(scene.Towers());
    const ChildOptions out = scene.NextOutput();
    ChildProcess child(scene.Command(c.command), out);
    ASSERT_TRUE(StopAtMarker(child, out.stderrFile, c.marker)) << "ended before it could be caught\n"
                                                             << TempDir::Read(out.stderrFile);
    SignalAndExpectStopped(child, c.signal, out.stderrFile, "Stopped by the user", scene, towersBefore);
    const census::RowCounts rows = census::OurRowCounts(scene.Registration());
    for (const std::string& table : c.completeTables) EXPECT_EQ(rows.at(table), reference.imported.at(table)) << table;
    if (update) {
      const census::RowCounts stopped = census::OurRowCounts(scene.Tower('A'));
      EXPECT_GT(stopped.at("AntSite_A"), 0u);
      EXPECT_LT(stopped.at("AntSite_A"), reference.towerA.at("AntSite_A")) << "stopped before its end";
    }

    const ChildRun again = scene.Run(c.command);
    ASSERT_TRUE(again.end.Exited(0)) << again.err;
    EXPECT_EQ(census::OurRowCounts(scene.Registration()), update ? reference.updated : reference.imported);
    if (update) {
      EXPECT_EQ(census::OurRowCounts(scene.Tower('A')), reference.towerA);
    }
  }
}

// The window program runs its commands on a worker thread: the same stop, and then the program
// ends. It prints no progress; it is caught once line repair has begun writing.
TEST(Stop, TheWindowProgramStopsItsRunAndEnds) {
#ifndef PYLORAK_GUI
  GTEST_SKIP() << "the window program is not built";
#else
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const Reference reference;
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    ExportScene scene = GeneratedScene("stop-window", kRegistrations);
    const ChildOptions out = scene.NextOutput();
    ChildProcess child({PYLORAK_GUI, "--ini", scene.Ini().string(), "--run", "import"}, out);
    ASSERT_TRUE(StopWhenExists(child, scene.Export() / "datafile.tmp")) << TempDir::Read(out.stderrFile);
    SignalAndExpectStopped(child, signal, out.stderrFile, "pylorak: Stopped by the user", scene, {});
    const ChildRun again = scene.Run({"import", "--yes"});
    ASSERT_TRUE(again.end.Exited(0)) << again.err;
    EXPECT_EQ(census::OurRowCounts(scene.Registration()), reference.imported);
  }
#endif
}

// Ctrl-C while the command line asks whether to delete the registration database: nothing has
// been done yet, and nothing is. The question is asked only on a terminal: the child gets one.
TEST(Stop, CtrlCAtTheQuestionLeavesTheDatabasesAsTheyWere) {
  ExportScene scene = SmallScene("stop-question");
  ASSERT_TRUE(scene.Run({"import", "--yes"}).end.Exited(0));
  const census::RowCounts before = census::OurRowCounts(scene.Registration());
  const std::string saved = TempDir::Read(scene.Registration());

  int terminal = -1;
  const std::vector<std::string> args = scene.Command({"import"});
  const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  std::string shown;
  bool asked = false;
  char buffer[4096];
  for (ssize_t n; (n = ::read(terminal, buffer, sizeof buffer)) > 0;) {
    shown.append(buffer, static_cast<std::size_t>(n));
    if (!asked && shown.find("Yes or No? ") != std::string::npos) {
      asked = true;
      ::kill(pid, SIGINT);
    }
  }
  ::close(terminal);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(asked) << shown;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 130) << "status " << status << "\n" << shown;
  EXPECT_NE(shown.find("Stopped by the user"), std::string::npos) << shown;
  EXPECT_EQ(TempDir::Read(scene.Registration()), saved);
  EXPECT_EQ(census::OurRowCounts(scene.Registration()), before);
  ExpectNoLeftovers(scene, Set(kExportFiles));
}

}  // namespace
}  // namespace pylorak::faults
