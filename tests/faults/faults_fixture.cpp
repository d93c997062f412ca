/*
 * Builds the scenes that the fault tests run the program in, stops a running child at a chosen
 * moment, and checks what a run left on disk. Both stop functions share one polling loop and
 * differ only in the condition they wait for. The checks use EXPECT, so a failed one is recorded
 * and the calling test goes on.
 */
#include "faults_fixture.h"

#include <chrono>
#include <csignal>
#include <thread>

#include "engine/jet/database.h"
#include "support/temp_dir.h"

namespace pylorak::faults {

std::string SampleLines(const std::string& name, std::size_t count) {
  const std::string all = TempDir::Read(kSample / name);
  std::size_t end = 0;
  // Moves end past one CR LF per round: for "a\r\nb\r\nc" and a count of 2 it goes 0, 3, 6, and
  // the first six characters are returned. With "a\r\nb" the second search finds nothing, so the
  // whole text is returned with the missing CR LF added.
  for (std::size_t i = 0; i < count && end != std::string::npos; ++i) {
    end = all.find("\r\n", end);
    if (end != std::string::npos) end += 2;
  }
  return end == std::string::npos ? all + "\r\n" : all.substr(0, end);
}

ExportScene SmallScene(const std::string& prefix, std::size_t count) {
  ExportScene scene(PYLORAK_CLI, prefix);
  for (const std::string& name : kExportFiles) scene.WriteExport(name, SampleLines(name, count));
  scene.WriteSettings();
  return scene;
}

ExportScene SampleScene(const std::string& prefix) {
  ExportScene scene(PYLORAK_CLI, prefix);
  for (const std::string& name : kExportFiles) scene.WriteExport(name, TempDir::Read(kSample / name));
  scene.WriteSettings();
  return scene;
}

void ExpectNoLeftovers(const ExportScene& scene, const std::set<std::string>& exportNames,
                       const std::set<std::string>& databaseNames) {
  // Whole sets are compared, so a missing file fails as surely as an extra one.
  EXPECT_EQ(ExportScene::Names(scene.Export()), exportNames);
  EXPECT_EQ(ExportScene::Names(scene.Databases()), databaseNames);
}

namespace {

template <class Ready>
bool StopWhen(ChildProcess& child, Ready ready, const std::string& what) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    if (ready()) {
      ::kill(child.Pid(), SIGSTOP);
      // The child may have ended between the condition coming true and the signal, and then there
      // is nothing stopped to work on.
      return !child.Ended();
    }
    if (child.Ended()) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  // Unlike a child that ended too early, a timeout fails the test, even if the caller tries again.
  ADD_FAILURE() << "no " << what << " within a minute";
  return false;
}

}  // namespace

bool StopAtMarker(ChildProcess& child, const std::filesystem::path& err, const std::string& marker) {
  return StopWhen(
      child,
      [&] {
        std::error_code ec;
        // The whole output is read anew at each poll, so a marker written in pieces is still
        // found.
        return std::filesystem::exists(err, ec) && TempDir::Read(err).find(marker) != std::string::npos;
      },
      "\"" + marker + "\"");
}

bool StopWhenExists(ChildProcess& child, const std::filesystem::path& file) {
  return StopWhen(
      child,
      [&] {
        std::error_code ec;
        return std::filesystem::exists(file, ec);
      },
      file.string());
}

census::RowCounts ExpectOpensEverywhere(const std::filesystem::path& file) {
  const census::Census c = census::Take(file);
  EXPECT_TRUE(c.Ok()) << c.problem;
  // Opened once by our reader (which restores or cuts back what a journal names), the file is
  // sound to the last page: nothing beyond the committed length, no page that no map owns.
  ExpectSoundStructure(file);
  return c.rows;
}

void ExpectSoundStructure(const std::filesystem::path& file) {
  const std::vector<std::string> problems = jet::CheckFileStructure(file.string());
  std::string listed;
  // Lists ten problems at most; the message still gives the full count.
  for (std::size_t i = 0; i < problems.size() && i < 10; ++i) listed += "\n  " + problems[i];
  EXPECT_TRUE(problems.empty()) << file.filename().string() << ": " << problems.size() << " problems"
                                << listed;
}

}  // namespace pylorak::faults
