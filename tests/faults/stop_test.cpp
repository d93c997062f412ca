// SIGINT and SIGTERM in the middle of `pylorak-cli import` and `pylorak-cli update`, on a
// generated export large enough to be caught at work: the run ends at its next safe point with
// "Stopped by the user" as its last line and exit status 130 (SIGINT) or 143 (SIGTERM); no
// temporary file or journal is left; every database opens in every reader (also as it was left,
// without our reader's recovery), with every row of the steps before the one stopped; and a
// second run completes. The same for the window program's run, and for Ctrl-C on a terminal,
// at the command line's question and during its run.
//
// The child is caught with SIGSTOP as soon as it has printed the text of the stage to stop in,
// given the signal, and continued: the handler then runs at once, and the moment is the test's.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <optional>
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
  const std::size_t end = text.find_last_not_of("\r\n");
  if (end == std::string::npos) return {};
  const std::size_t before = text.find_last_of("\r\n", end);
  const std::size_t start = before == std::string::npos ? 0 : before + 1;
  return text.substr(start, end + 1 - start);
}

// What undisturbed runs leave on the generated export.
struct Reference {
  ExportScene scene = GeneratedScene("stop-reference", kRegistrations);
  census::RowCounts imported, updated, towerA;
  Reference() {
    EXPECT_TRUE(scene.Run({"import", "--yes"}).end.Exited(0));
    imported = census::OurRowCounts(scene.Registration());
    for (const Args& args : {Args{"towers"}, Args{"update"}})
      EXPECT_TRUE(scene.Run(args).end.Exited(0)) << args[0];
    updated = census::OurRowCounts(scene.Registration());
    towerA = census::OurRowCounts(scene.Tower('A'));
  }
};

constexpr int kAttempts = 5;

// Gives the caught child the signal, lets it go on, and checks how it ended and what it left.
// False (and nothing checked) when the run had got past its last safe point before it was
// caught, and completed: the caller tries again.
bool SignalAndExpectStopped(ChildProcess& child, int signal, const std::filesystem::path& errFile,
                            const std::string& lastLine, const ExportScene& scene,
                            const std::set<std::string>& towersBefore) {
  ::kill(child.Pid(), signal);
  ::kill(child.Pid(), SIGCONT);
  const ChildEnd end = child.Wait();
  const std::string err = TempDir::Read(errFile);
  if (end.Exited(0)) return false;
  EXPECT_TRUE(end.Exited(128 + signal)) << "status " << end.exitStatus << " signal " << end.signal << "\n"
                                        << err;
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
  return true;
}

TEST(Stop, ASignalEndsTheRunAtASafePointWithItsFilesInOrder) {
  const struct {
    const char* name;
    Args command;
    const char* marker;  // printed once the run is in the stage to stop in
    int signal;
    std::vector<std::string> completeTables;  // filled whole before that stage
  } cases[] = {
      {"SIGINT in line repair",
       {"import", "--yes"},
       "Removing erriant NewLine characters from the HS data",
       SIGINT,
       {"RegCoTower", "RegCoArray", "RegEnO", "RegEnR"}},
      {"SIGTERM while a step stores its rows",
       {"import", "--yes"},
       "Processing 'RE' data",
       SIGTERM,
       {"RegCoTower", "RegCoArray", "RegEnO", "RegEnR", "RegHs", "RegRa"}},
      {"SIGINT in the owner and site build",
       {"import", "--yes"},
       "FINISHED processing 'SC' data",
       SIGINT,
       {"RegCoTower", "RegCoArray", "RegEnO", "RegEnR", "RegHs", "RegRa", "RegRe", "RegSc"}},
      {"SIGTERM in the tower site population", {"update"}, "Processing 'LO - Ant Site A' data", SIGTERM, {}},
  };
  const Reference reference;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bool update = c.command[0] == "update";
    std::optional<ExportScene> caught;
    for (int attempt = 0; attempt < kAttempts && !caught; ++attempt) {
      ExportScene scene = GeneratedScene("stop", kRegistrations);
      if (update) {
        for (const Args& args : {Args{"import", "--yes"}, Args{"towers"}})
          ASSERT_TRUE(scene.Run(args).end.Exited(0));
      }
      const std::set<std::string> towersBefore = ExportScene::Names(scene.Towers());
      const ChildOptions out = scene.NextOutput();
      ChildProcess child(scene.Command(c.command), out);
      if (!StopAtMarker(child, out.stderrFile, c.marker)) continue;
      if (SignalAndExpectStopped(child, c.signal, out.stderrFile, "Stopped by the user", scene, towersBefore))
        caught.emplace(std::move(scene));
    }
    ASSERT_TRUE(caught) << "the run always ended before the signal reached it";
    ExportScene& scene = *caught;
    const census::RowCounts rows = census::OurRowCounts(scene.Registration());
    for (const std::string& table : c.completeTables)
      EXPECT_EQ(rows.at(table), reference.imported.at(table)) << table;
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
    std::optional<ExportScene> caught;
    for (int attempt = 0; attempt < kAttempts && !caught; ++attempt) {
      ExportScene scene = GeneratedScene("stop-window", kRegistrations);
      const ChildOptions out = scene.NextOutput();
      ChildProcess child({PYLORAK_GUI, "--ini", scene.Ini().string(), "--run", "import"}, out);
      if (!StopWhenExists(child, scene.Export() / "datafile.tmp")) continue;
      if (SignalAndExpectStopped(child, signal, out.stderrFile, "pylorak: Stopped by the user", scene, {}))
        caught.emplace(std::move(scene));
    }
    ASSERT_TRUE(caught) << "the run always ended before the signal reached it";
    ExportScene& scene = *caught;
    const ChildRun again = scene.Run({"import", "--yes"});
    ASSERT_TRUE(again.end.Exited(0)) << again.err;
    EXPECT_EQ(census::OurRowCounts(scene.Registration()), reference.imported);
  }
#endif
}

// What a command run on a terminal (a pseudo-terminal the test holds) showed, with the progress
// line's rewrites resolved, and how it ended. The user presses Ctrl-C (SIGINT to the command)
// once `marker` has been shown, after typing `typed` at the question.
struct TerminalRun {
  std::string shown;  // the lines as a terminal would leave them
  int status = -1;    // as waitpid gives it
  bool interrupted = false;
};

TerminalRun RunOnTerminal(const std::vector<std::string>& args, const std::string& typed,
                          const std::string& marker) {
  TerminalRun run;
  int terminal = -1;
  const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  if (pid < 0) return run;
  if (pid == 0) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  std::string raw;
  bool answered = typed.empty();
  char buffer[4096];
  for (ssize_t n; (n = ::read(terminal, buffer, sizeof buffer)) > 0;) {
    raw.append(buffer, static_cast<std::size_t>(n));
    if (!answered && raw.find("Yes or No? ") != std::string::npos) {
      answered = true;
      (void)!::write(terminal, typed.data(), typed.size());
    }
    if (answered && !run.interrupted && raw.find(marker) != std::string::npos) {
      run.interrupted = true;
      ::kill(pid, SIGINT);
    }
  }
  ::close(terminal);
  ::waitpid(pid, &run.status, 0);
  // A CR (or "\r\x1b[K") returns to the start of the line, which what follows overwrites.
  std::string line;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw.compare(i, 3, "\x1b[K") == 0) {
      i += 2;
    } else if (raw[i] == '\r') {
      if (i + 1 < raw.size() && raw[i + 1] == '\n') continue;
      line.clear();
    } else if (raw[i] == '\n') {
      run.shown += line + "\n";
      line.clear();
    } else {
      line += raw[i];
    }
  }
  run.shown += line;
  return run;
}

// Ctrl-C on a terminal: at the question whether to delete the registration database (nothing has
// been done, and nothing is), and in the middle of the run, below its progress line.
TEST(Stop, CtrlCOnATerminal) {
  const struct {
    const char* name;
    const char* typed;   // at the question
    const char* marker;  // Ctrl-C once this is shown
    bool keepsDatabase;
  } cases[] = {
      {"at the question", "", "Yes or No? ", true},
      {"during the run", "y\n", "Processing 'HS' data", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExportScene scene = GeneratedScene("stop-terminal", kRegistrations);
    ASSERT_TRUE(scene.Run({"import", "--yes"}).end.Exited(0));
    const census::RowCounts before = census::OurRowCounts(scene.Registration());
    const std::string saved = TempDir::Read(scene.Registration());

    const TerminalRun run = RunOnTerminal(scene.Command({"import"}), c.typed, c.marker);
    EXPECT_TRUE(run.interrupted) << run.shown;
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 130) << "status " << run.status << "\n"
                                                                         << run.shown;
    EXPECT_EQ(LastLine(run.shown), "Stopped by the user")
        << run.shown.substr(run.shown.size() > 2000 ? run.shown.size() - 2000 : 0);
    ExpectNoLeftovers(scene, Set(kExportFiles));
    if (c.keepsDatabase) {
      EXPECT_EQ(TempDir::Read(scene.Registration()), saved);
      EXPECT_EQ(census::OurRowCounts(scene.Registration()), before);
    } else {
      ExpectOpensEverywhere(scene.Registration());
    }
  }
}

}  // namespace
}  // namespace pylorak::faults
