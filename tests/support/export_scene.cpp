/*
 * Builds the folders of one scene at construction, then turns settings, export bytes and argument
 * lists into files and child runs inside them. The paths derive from dir_, so the settings file
 * that Command passes with --ini points into the same folders the accessors return. Run and
 * NextOutput share the counter runs_, which gives each child its own pair of output files.
 */
#include "export_scene.h"

namespace pylorak {

ExportScene::ExportScene(std::string cli, std::string_view prefix) : cli_(std::move(cli)), dir_(prefix) {
  for (const auto& folder : {Export(), Databases(), Towers(), dir_ / "runs"}) {
    std::filesystem::create_directories(folder);
  }
}

std::filesystem::path ExportScene::Tower(char letter) const {
  return Towers() / (std::string("AntSite_") + letter + ".mdb");
}

std::map<std::string, std::string> ExportScene::DefaultSettings() const {
  std::map<std::string, std::string> keys{
      {"InputFileRaReg", (Export() / "ra.dat").string()},
      {"OutputFile", Registration().string()},
  };
  for (char letter : std::string("ABCDE"))
    keys[std::string("TwrLocMdbFile") + letter] = Tower(letter).string();
  return keys;
}

void ExportScene::WriteSettings(const std::map<std::string, std::string>& overrides) const {
  std::map<std::string, std::string> keys = DefaultSettings();
  // An override of a default key replaces its path and one under a new key adds a line; an empty
  // value stays in the map just to be skipped below.
  for (const auto& [key, value] : overrides) keys[key] = value;
  std::string text = "[DataFiles]\r\n";
  for (const auto& [key, value] : keys) {
    if (!value.empty()) text += key + "=" + value + "\r\n";
  }
  dir_.Write("pylorak.ini", text);
}

std::filesystem::path ExportScene::WriteExport(std::string_view name, std::string_view bytes) const {
  return dir_.Write("export/" + std::string(name), bytes);
}

std::vector<std::string> ExportScene::Command(const std::vector<std::string>& args) const {
  std::vector<std::string> argv{cli_, "--ini", Ini().string()};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

ChildOptions ExportScene::NextOutput(ChildOptions options) {
  // The count rises before it is used, so the first child writes run-1.
  const std::string stem = (dir_ / "runs" / ("run-" + std::to_string(++runs_))).string();
  options.stdoutFile = stem + ".out";
  options.stderrFile = stem + ".err";
  return options;
}

ChildRun ExportScene::Run(const std::vector<std::string>& args, ChildOptions options) {
  return RunToEnd(Command(args), dir_ / "runs" / ("run-" + std::to_string(++runs_)), std::move(options));
}

std::set<std::string> ExportScene::Names(const std::filesystem::path& folder) {
  std::set<std::string> names;
  // With ec given, a folder that cannot be opened yields an empty set instead of an exception.
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

}  // namespace pylorak
