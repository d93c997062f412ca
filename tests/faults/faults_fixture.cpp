#include "faults_fixture.h"

#include "engine/jet/database.h"
#include "support/temp_dir.h"

namespace pylorak::faults {

std::string SampleLines(const std::string& name, std::size_t count) {
  const std::string all = TempDir::Read(kSample / name);
  std::size_t end = 0;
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
  EXPECT_EQ(ExportScene::Names(scene.Export()), exportNames);
  EXPECT_EQ(ExportScene::Names(scene.Databases()), databaseNames);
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
  for (std::size_t i = 0; i < problems.size() && i < 10; ++i) listed += "\n  " + problems[i];
  EXPECT_TRUE(problems.empty()) << file.filename().string() << ": " << problems.size() << " problems" << listed;
}

}  // namespace pylorak::faults
