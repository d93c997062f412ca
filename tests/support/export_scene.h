// ExportScene: a temporary folder laid out as a user's machine for command-line runs, owned by
// the object (removed with it):
//   export/       the export files (DataFolder; line repair and compaction write their temporary
//                 files here)
//   db/           the registration database qeldb.mdb and pylorak.mdb beside it
//   towers/       the five tower site databases
//   pylorak.ini   every key pointing into those folders
//   runs/         what each child process printed (run-<n>.out, run-<n>.err)
// Tests put bad files into export/, bad keys into the settings, and look at what is left in each
// folder afterwards.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "child_process.h"
#include "temp_dir.h"

namespace pylorak {

class ExportScene {
 public:
  // cli: the pylorak-cli program to run.
  ExportScene(std::string cli, std::string_view prefix);

  const std::filesystem::path& Root() const { return dir_.Path(); }
  std::filesystem::path Export() const { return dir_ / "export"; }
  std::filesystem::path Databases() const { return dir_ / "db"; }
  std::filesystem::path Towers() const { return dir_ / "towers"; }
  std::filesystem::path Ini() const { return dir_ / "pylorak.ini"; }
  std::filesystem::path Registration() const { return Databases() / "qeldb.mdb"; }
  std::filesystem::path OwnerSite() const { return Databases() / "pylorak.mdb"; }
  std::filesystem::path Tower(char letter) const;

  // The seven keys pointing into the scene's folders; overrides replace keys by name, and a key
  // mapped to "" is left out of the file.
  std::map<std::string, std::string> DefaultSettings() const;
  void WriteSettings(const std::map<std::string, std::string>& overrides = {}) const;

  // Writes one export file into export/ (bytes exactly as given).
  std::filesystem::path WriteExport(std::string_view name, std::string_view bytes) const;

  // The command line "cli --ini pylorak.ini args...".
  std::vector<std::string> Command(const std::vector<std::string>& args) const;
  // Runs it to the end and reads back what it printed.
  ChildRun Run(const std::vector<std::string>& args, ChildOptions options = {});
  // Output files for a child started by the caller: runs/run-<n>.out / .err.
  ChildOptions NextOutput(ChildOptions options = {});

  // Names of the entries of a folder (files and folders).
  static std::set<std::string> Names(const std::filesystem::path& folder);

 private:
  std::string cli_;
  TempDir dir_;
  int runs_ = 0;
};

}  // namespace pylorak
