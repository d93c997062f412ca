#include "core/command_checks.h"

#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "common/run_error.h"
#include "common/settings.h"
#include "import/export_input.h"
#include "import/import_step_table.h"
#include "import/line_reader.h"
#include "import/process_log.h"
#include "import/repaired_file.h"
#include "platform/file_lookup.h"
#include "platform/letter_case.h"
#include "platform/platform.h"
#include "schema/owner_site_path.h"

namespace pylorak {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kChooseAnother = "\r\n\r\nChoose another file with Setup, Modify File Location.";
constexpr std::string_view kNotStarted = "The command has not been started; no file has been changed.";
constexpr std::string_view kImportNotStarted =
    "The import has not been started; no database has been deleted.";

const ImportStepParams* const kSteps[] = {&kCoStep, &kEnStep, &kHsStep, &kRaStep, &kReStep, &kScStep};

// One file of the settings. `key` is the setting it comes from; `role` says what it is when it
// is not that setting's own file ("the export file co.dat"), and is empty when it is.
struct SettingsFile {
  std::string key;
  std::string role;
  std::string path;
  bool written = false;  // the command writes or replaces it
};

std::string FolderOf(const std::string& path) {
  const std::string folder = fs::path(path).parent_path().string();
  return folder.empty() ? std::string(".") : folder;
}

// The path compared when a file does not exist yet: absolute, links followed where they exist.
std::string Normalised(const std::string& path) {
  std::error_code ec;
  const fs::path followed = fs::absolute(FollowLinks(path), ec);
  if (ec) return path;
  const fs::path normal = fs::weakly_canonical(followed, ec);
  return (ec ? followed.lexically_normal() : normal).string();
}

std::string ExportFilePath(const std::string& dataFolder, std::string_view name) {
  const auto found = FindNameIgnoringCase(dataFolder, std::string(name));
  return dataFolder + (found ? *found : std::string(name));
}

// A setting that names no file: missing from the settings file (read as "NONE"), or empty.
bool Missing(const SettingsFile& f) {
  return f.role.empty() && (f.path == kMissingSetting || f.path.find_first_not_of(' ') == std::string::npos);
}

// "The setting OutputFile in <ini> names the file "<path>"", or for a file the setting leads to,
// "... puts the owner and site database at "<path>"".
std::string Subject(const Global& g, const SettingsFile& f) {
  std::string text = "The setting " + f.key + " in " + g.IniPath;
  return text + (f.role.empty() ? " names the file \"" + f.path + "\""
                                : " puts " + f.role + " at \"" + f.path + "\"");
}

// The files of the settings that the command writes, and those it must leave alone.
std::vector<SettingsFile> FilesOf(const Global& g, CommandFiles command) {
  const std::string raKey(kSettingsKeys[0].key), outputKey(kSettingsKeys[1].key);
  std::vector<SettingsFile> files;
  files.push_back({"", "the settings file", g.IniPath, false});

  const bool output = command != CommandFiles::Towers;
  files.push_back({outputKey, "", g.RegistrationDbPath, output});
  if (!Missing(files.back())) {
    std::int16_t ignored = 0;
    files.push_back({outputKey, "the owner and site database kept beside " + outputKey,
                     OwnerSiteDbPathFor(g.RegistrationDbPath, ignored), output});
  }
  for (std::size_t letter = 0; letter < 5; ++letter) {
    const bool written = command == CommandFiles::Towers || (command == CommandFiles::Update && letter == 0);
    files.push_back({std::string(kSettingsKeys[letter + 2].key), "", g.TowerDbPaths[letter], written});
  }

  if (g.NamePosition > 0) {
    if (NamesZipArchive(g.RaInputPath)) {
      files.push_back({raKey, "the export archive", g.RaInputPath, false});
    }
    for (const ImportStepParams* step : kSteps) {
      files.push_back({raKey, "the export file " + std::string(step->inputFile),
                       ExportFilePath(g.DataFolder, step->inputFile), false});
    }
    for (std::string_view temporary : {kRepairedFileName, kCompactionCopyName}) {
      files.push_back({raKey, "the import's temporary file " + std::string(temporary),
                       g.DataFolder + std::string(temporary), command == CommandFiles::Import});
    }
  }
  return files;
}

std::string Conflict(const Global& g, const SettingsFile& a, const SettingsFile& b) {
  // Led by a setting's own file where there is one, then by the file written, so that the
  // message names the setting to change.
  const auto rank = [](const SettingsFile& f) { return (f.role.empty() ? 2 : 0) + (f.written ? 1 : 0); };
  const SettingsFile& lead = rank(b) > rank(a) ? b : a;
  const SettingsFile& other = &lead == &a ? b : a;
  return Subject(g, lead) +
         (other.role.empty() ? ", which the setting " + other.key + " names too."
                             : ", which is " + other.role + ".") +
         "\r\n" + std::string(kNotStarted) + std::string(kChooseAnother);
}

std::string FolderRefusal(const Global& g, const SettingsFile& f, const std::string& what) {
  return Subject(g, f) + ", " + what + ".\r\n" + std::string(kNotStarted) + std::string(kChooseAnother);
}

// The database files the command replaces: none of them a folder, each in a folder that exists
// and can be written.
std::string OutputFolderRefusal(const Global& g, const std::vector<SettingsFile>& files) {
  std::error_code ec;
  for (const SettingsFile& f : files) {
    if (!f.written) continue;
    if (fs::is_directory(f.path, ec)) return FolderRefusal(g, f, "which is a folder");
    const std::string folder = FolderOf(f.path);
    if (!fs::is_directory(folder, ec))
      return FolderRefusal(g, f, "whose folder " + folder + " does not exist");
    if (!platform::FolderIsWritable(folder))
      return FolderRefusal(g, f, "whose folder " + folder + " cannot be written");
  }
  return {};
}

}  // namespace

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  const bool aExists = fs::exists(a, ec);
  const bool bExists = fs::exists(b, ec);
  if (aExists || bExists) return aExists && bExists && fs::equivalent(a, b, ec);
  const std::string na = Normalised(a), nb = Normalised(b);
  return platform::kFileSystemIgnoresCase ? EqualsIgnoringCase(na, nb) : na == nb;
}

std::string SettingsFilesRefusal(const Global& g, CommandFiles command) {
  const std::vector<SettingsFile> files = FilesOf(g, command);
  for (const SettingsFile& f : files) {
    if (!f.written || !Missing(f)) continue;
    const std::string why = f.path == kMissingSetting
                                ? " is missing from " + g.IniPath +
                                      ", so the command would write a file named \"" +
                                      std::string(kMissingSetting) + "\" in the current folder."
                                : " in " + g.IniPath + " is empty: it names no file.";
    return "The setting " + f.key + why + "\r\n" + std::string(kNotStarted) +
           "\r\n\r\nChoose the file with Setup, Modify File Location.";
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    for (std::size_t j = i + 1; j < files.size(); ++j) {
      const SettingsFile& a = files[i];
      const SettingsFile& b = files[j];
      if ((!a.written && !b.written) || Missing(a) || Missing(b)) continue;
      if (SameFile(a.path, b.path)) return Conflict(g, a, b);
    }
  }
  return {};
}

namespace {

// What every import needs once its export is found: room for its temporary files in the export's
// folder, and output folders it can write.
std::string TemporaryAndOutputRefusal(const Global& g, const std::string& folder) {
  const std::string refused(kImportNotStarted);
  std::error_code ec;
  for (std::string_view temporary : {kRepairedFileName, kCompactionCopyName}) {
    if (fs::is_directory(g.DataFolder + std::string(temporary), ec)) {
      return "The import keeps a temporary file at \"" + g.DataFolder + std::string(temporary) +
             "\", but a folder of that name is there.\r\n" + refused;
    }
  }
  if (!platform::FolderIsWritable(folder)) {
    return "The export folder " + folder + " cannot be written: the import keeps its temporary files \"" +
           std::string(kRepairedFileName) + "\" and \"" + std::string(kCompactionCopyName) + "\" there.\r\n" +
           refused;
  }
  return OutputFolderRefusal(g, FilesOf(g, CommandFiles::Import));
}

// An export given as a zip archive: the archive must open and hold at least one of the six files.
std::string ArchiveNeedsRefusal(const Global& g, const std::string& folder) {
  const std::string refused(kImportNotStarted);
  const std::string raKey(kSettingsKeys[0].key);
  std::error_code ec;
  if (!fs::is_regular_file(g.RaInputPath, ec)) {
    return "The export archive " + g.RaInputPath + ", which the setting " + raKey + " in " + g.IniPath +
           " names, is not there or is not a plain file.\r\n" + refused + std::string(kChooseAnother);
  }
  try {
    if (!AnyExportFileIn(g)) {
      return "None of the export files co.dat, en.dat, hs.dat, ra.dat, re.dat and sc.dat is in the archive " +
             g.RaInputPath + ", which the setting " + raKey + " in " + g.IniPath + " names.\r\n" + refused +
             std::string(kChooseAnother);
    }
  } catch (const RunError& e) {
    return "The export archive " + g.RaInputPath + " cannot be read (" + e.Description() + ").\r\n" + refused;
  }
  return TemporaryAndOutputRefusal(g, folder);
}

}  // namespace

bool AnyExportFileIn(const Global& g) {
  for (const ImportStepParams* step : kSteps) {
    if (FindExportInput(g, step->inputFile, "Error in RunProcess")) return true;
  }
  return false;
}

std::string ImportNeedsRefusal(const Global& g) {
  const std::string raKey(kSettingsKeys[0].key);
  const std::string folder = g.DataFolder.empty() ? std::string(".") : g.DataFolder;
  const std::string refused(kImportNotStarted);
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    return "The export folder " + folder + ", which the setting " + raKey + " in " + g.IniPath +
           " names, does not exist.\r\n" + refused + std::string(kChooseAnother);
  }
  if (NamesZipArchive(g.RaInputPath)) return ArchiveNeedsRefusal(g, folder);
  std::string names;  // of the files not there
  bool anyFound = false;
  for (const ImportStepParams* step : kSteps) {
    const std::string path = ExportFilePath(g.DataFolder, step->inputFile);
    if (!fs::exists(path, ec)) {
      names += (names.empty() ? "" : step == kSteps[5] ? " and " : ", ") + std::string(step->inputFile);
      continue;
    }
    if (const std::string kind = LineReader::NotARegularFile(path); !kind.empty()) {
      return "The export file " + path + " is " + kind + ", not a regular file.\r\n" + refused;
    }
    if (!std::ifstream(path, std::ios::binary)) {
      return "The export file " + path + " cannot be read.\r\n" + refused;
    }
    anyFound = true;
  }
  if (!anyFound) {
    return "None of the export files " + names + " is in the folder " + folder + ", which the setting " +
           raKey + " in " + g.IniPath + " names.\r\n" + refused + std::string(kChooseAnother);
  }
  return TemporaryAndOutputRefusal(g, folder);
}

std::string TowersNeedsRefusal(const Global& g) {
  return OutputFolderRefusal(g, FilesOf(g, CommandFiles::Towers));
}

}  // namespace pylorak
