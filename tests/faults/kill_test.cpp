// kill -9 of `pylorak-cli import`, `pylorak-cli towers` and `pylorak-cli update` at random
// moments: afterwards every database that exists opens in every reader (ours first: opening
// rolls back a checkpoint that was cut off), tower site database A keeps every row it held
// before the killed run, and a second run completes the work as if nothing had happened.
//
// The trials are spread over a few test instances so that they run side by side; each instance
// draws its moments from its own fixed seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "faults_fixture.h"
#include "support/fault_files.h"

namespace pylorak::faults {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kInstances = 4;
constexpr int kTrialsEach = 5;  // 20 trials per command in all

std::vector<std::string> Sorted(std::vector<std::string> rows) {
  std::sort(rows.begin(), rows.end());
  return rows;
}

std::vector<std::string> TowerRows(const ExportScene& scene) {
  return Sorted(census::OurRowTexts(scene.Tower('A'), "AntSite_A"));
}

// Runs the command to its end and returns how long it took.
Clock::duration Timed(ExportScene& scene, const std::vector<std::string>& args) {
  const auto start = Clock::now();
  const ChildRun run = scene.Run(args);
  EXPECT_TRUE(run.end.Exited(0)) << args[0] << ": " << run.err;
  return Clock::now() - start;
}

// Starts the command and kills it after a random share of its usual duration (up to 20 % past
// its end, so that some kills land after it finished).
void KillAtRandom(ExportScene& scene, const std::vector<std::string>& args, Clock::duration usual,
                  std::mt19937& random) {
  std::uniform_real_distribution<double> share(0.0, 1.2);
  const auto delay = std::chrono::duration_cast<Clock::duration>(usual * share(random));
  ChildProcess child(scene.Command(args), scene.NextOutput());
  std::this_thread::sleep_for(delay);
  const ChildEnd end = child.Kill();
  EXPECT_TRUE(end.signal == SIGKILL || end.Exited(0))
      << "status " << end.exitStatus << " signal " << end.signal;
}

// A tower site database A that holds the sites of a first, small import, and the whole sample
// imported after it, so that an update has sites to add.
struct TowerScene {
  ExportScene scene;
  std::vector<std::string> rowsBefore;  // A before the killed runs
  std::filesystem::path savedA;         // a copy of A as it was then

  explicit TowerScene(const std::string& prefix) : scene(SmallScene(prefix, 40)) {
    for (const auto& args : {std::vector<std::string>{"import", "--yes"}, {"towers"}, {"update"}}) {
      const ChildRun run = scene.Run(args);
      EXPECT_TRUE(run.end.Exited(0)) << args[0] << ": " << run.err;
    }
    faults::CopyFiles(kSample, scene.Export());
    const ChildRun whole = scene.Run({"import", "--yes"});
    EXPECT_TRUE(whole.end.Exited(0)) << whole.err;
    rowsBefore = TowerRows(scene);
    EXPECT_FALSE(rowsBefore.empty());
    savedA = scene.Root() / "AntSite_A.saved";
    std::filesystem::copy_file(scene.Tower('A'), savedA);
  }
};

class KillImport : public ::testing::TestWithParam<int> {};

TEST_P(KillImport, EveryDatabaseOpensAndASecondRunCompletes) {
  TowerScene t("kill-import");
  const std::vector<std::string> import{"import", "--yes"};
  const Clock::duration usual = Timed(t.scene, import);
  const census::RowCounts complete = census::OurRowCounts(t.scene.Registration());
  const census::RowCounts completeSites = census::OurRowCounts(t.scene.OwnerSite());
  ASSERT_GT(complete.at("RegRa"), 0u);

  std::mt19937 random(20261221u + static_cast<unsigned>(GetParam()));
  for (int trial = 0; trial < kTrialsEach; ++trial) {
    SCOPED_TRACE("instance " + std::to_string(GetParam()) + ", trial " + std::to_string(trial));
    KillAtRandom(t.scene, import, usual, random);
    // The killed run may have got as far as deleting the old databases: what exists must open.
    for (const auto& file : {t.scene.Registration(), t.scene.OwnerSite()}) {
      if (std::filesystem::exists(file)) ExpectOpensEverywhere(file);
    }
    ExpectOpensEverywhere(t.scene.Tower('A'));
    EXPECT_EQ(TowerRows(t.scene), t.rowsBefore);

    const ChildRun again = t.scene.Run(import);
    ASSERT_TRUE(again.end.Exited(0)) << again.err;
    EXPECT_EQ(census::OurRowCounts(t.scene.Registration()), complete);
    EXPECT_EQ(census::OurRowCounts(t.scene.OwnerSite()), completeSites);
    EXPECT_EQ(ExportScene::Names(t.scene.Export()), Set(kExportFiles));
  }
}

INSTANTIATE_TEST_SUITE_P(Trials, KillImport, ::testing::Range(0, kInstances));

class KillUpdate : public ::testing::TestWithParam<int> {};

TEST_P(KillUpdate, TowerSiteAKeepsItsRowsAndASecondRunCompletes) {
  TowerScene t("kill-update");
  const Clock::duration usual = Timed(t.scene, {"update"});
  const std::vector<std::string> complete = TowerRows(t.scene);
  ASSERT_GT(complete.size(), t.rowsBefore.size());

  std::mt19937 random(20261222u + static_cast<unsigned>(GetParam()));
  for (int trial = 0; trial < kTrialsEach; ++trial) {
    SCOPED_TRACE("instance " + std::to_string(GetParam()) + ", trial " + std::to_string(trial));
    std::filesystem::copy_file(t.savedA, t.scene.Tower('A'),
                               std::filesystem::copy_options::overwrite_existing);
    KillAtRandom(t.scene, {"update"}, usual, random);
    for (const auto& file : {t.scene.Registration(), t.scene.OwnerSite(), t.scene.Tower('A')}) {
      ExpectOpensEverywhere(file);
    }
    // Every row A held is still there; what the killed run added is a part of the complete set.
    const std::vector<std::string> after = TowerRows(t.scene);
    EXPECT_TRUE(std::includes(after.begin(), after.end(), t.rowsBefore.begin(), t.rowsBefore.end()));
    EXPECT_TRUE(std::includes(complete.begin(), complete.end(), after.begin(), after.end()));

    const ChildRun again = t.scene.Run({"update"});
    ASSERT_TRUE(again.end.Exited(0)) << again.err;
    EXPECT_EQ(TowerRows(t.scene), complete);
  }
}

INSTANTIATE_TEST_SUITE_P(Trials, KillUpdate, ::testing::Range(0, kInstances));

class KillTowers : public ::testing::TestWithParam<int> {};

// A killed tower command leaves each tower site database as it was or made anew, with its table
// either way, never a file without it; the update that follows completes.
TEST_P(KillTowers, EveryTowerDatabaseKeepsItsTableAndTheUpdateCompletes) {
  ExportScene scene = SmallScene("kill-towers");
  for (const auto& args : {std::vector<std::string>{"import", "--yes"}, {"towers"}}) {
    ASSERT_TRUE(scene.Run(args).end.Exited(0)) << args[0];
  }
  const Clock::duration usual = Timed(scene, {"towers"});
  std::mt19937 random(20270102u + static_cast<unsigned>(GetParam()));
  for (int trial = 0; trial < kTrialsEach; ++trial) {
    SCOPED_TRACE("instance " + std::to_string(GetParam()) + ", trial " + std::to_string(trial));
    KillAtRandom(scene, {"towers"}, usual, random);
    for (char letter : std::string("ABCDE")) {
      const census::RowCounts rows = ExpectOpensEverywhere(scene.Tower(letter));
      EXPECT_EQ(rows.count("AntSite_" + std::string(1, letter)), 1u) << letter;
    }
    const ChildRun update = scene.Run({"update"});
    EXPECT_TRUE(update.end.Exited(0)) << update.err;
  }
}

INSTANTIATE_TEST_SUITE_P(Trials, KillTowers, ::testing::Range(0, kInstances));

}  // namespace
}  // namespace pylorak::faults
