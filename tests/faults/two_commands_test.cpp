// Two pylorak-cli commands on the same files at once. The first is caught in the middle of its
// work (stopped with SIGSTOP as soon as it has begun, so the timing is the test's and not the
// machine's); the second is refused with "file already in use" and exit status 1 before it
// deletes or writes anything; the first, continued, completes; every database then opens in
// every reader with the rows of a run that was never disturbed.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "faults_fixture.h"
#include "support/temp_dir.h"

namespace pylorak::faults {
namespace {

using Args = std::vector<std::string>;

struct Pair {
  const char* name;
  Args first;
  const char* marker;  // printed by the first once it has begun its work
  Args second;
};

TEST(TwoCommands, TheSecondIsRefusedAndTheFirstCompletes) {
  const Pair pairs[] = {
      {"import during import", {"import", "--yes"}, "Processing 'CO' data", {"import", "--yes"}},
      {"update during import", {"import", "--yes"}, "Processing 'CO' data", {"update"}},
      {"towers during update", {"update"}, "Processing 'LO - Ant Site A' data", {"towers"}},
      {"import during update", {"update"}, "Processing 'LO - Ant Site A' data", {"import", "--yes"}},
      {"update during update", {"update"}, "Processing 'LO - Ant Site A' data", {"update"}},
  };
  // What undisturbed runs leave: after an import, and after the import, towers and update.
  ExportScene reference = SampleScene("two-reference");
  ASSERT_TRUE(reference.Run({"import", "--yes"}).end.Exited(0));
  const census::RowCounts imported = census::OurRowCounts(reference.Registration());
  const census::RowCounts ownerSite = census::OurRowCounts(reference.OwnerSite());
  for (const Args& args : {Args{"towers"}, Args{"update"}})
    ASSERT_TRUE(reference.Run(args).end.Exited(0)) << args[0];
  const census::RowCounts updated = census::OurRowCounts(reference.Registration());
  const census::RowCounts towerA = census::OurRowCounts(reference.Tower('A'));

  for (const Pair& p : pairs) {
    ExportScene scene = SampleScene("two-commands");
    for (const Args& args : {Args{"import", "--yes"}, Args{"towers"}}) {
      ASSERT_TRUE(scene.Run(args).end.Exited(0)) << p.name << ": " << args[0];
    }
    bool caught = false;
    for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
      const ChildOptions out = scene.NextOutput();
      ChildProcess first(scene.Command(p.first), out);
      if (!StopAtMarker(first, out.stderrFile, p.marker)) {
        EXPECT_TRUE(first.Wait().Exited(0)) << p.name << "\n" << TempDir::Read(out.stderrFile);
        continue;
      }
      caught = true;
      const ChildRun second = scene.Run(p.second);
      ::kill(first.Pid(), SIGCONT);
      const ChildEnd end = first.Wait();
      EXPECT_TRUE(second.end.Exited(1))
          << p.name << ": status " << second.end.exitStatus << " signal " << second.end.signal << "\n"
          << second.err;
      EXPECT_NE(second.err.find("file already in use"), std::string::npos) << p.name << "\n" << second.err;
      EXPECT_TRUE(end.Exited(0)) << p.name << ": the first run\n" << TempDir::Read(out.stderrFile);
    }
    ASSERT_TRUE(caught) << p.name << ": the first command always ended before it could be stopped";
    EXPECT_EQ(ExportScene::Names(scene.Export()), Set(kExportFiles)) << p.name;
    EXPECT_EQ(ExportScene::Names(scene.Databases()), Set({"qeldb.mdb", "pylorak.mdb"})) << p.name;
    const bool update = p.first[0] == "update";
    EXPECT_EQ(ExpectOpensEverywhere(scene.Registration()), update ? updated : imported) << p.name;
    EXPECT_EQ(ExpectOpensEverywhere(scene.OwnerSite()), ownerSite) << p.name;
    if (update) {
      EXPECT_EQ(ExpectOpensEverywhere(scene.Tower('A')), towerA) << p.name;
    }
  }
}

}  // namespace
}  // namespace pylorak::faults
