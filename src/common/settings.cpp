/*
 * Links the settings table to the path fields of Global by index, so lookup and writing share one
 * order. WriteSettingsFromGlobals walks the table and takes the values from SettingGlobal.
 * DeriveDataFolder stores results computed from RaInputPath, so it must run again after that path
 * changes. The refusal functions build message text and change nothing.
 */
#include "common/settings.h"

#include "common/settings_file.h"
#include "platform/letter_case.h"

namespace pylorak {
namespace {

#ifdef _WIN32
// The colon counts too, so C:export.zip gives the folder C: with no backslash present.
constexpr std::string_view kZipFolderSeparators = "\\/:";
#else
constexpr std::string_view kZipFolderSeparators = "/";
#endif

}  // namespace

// Precondition: index is 0..6. Index 2 maps to TowerDbPaths[0] and 6 to TowerDbPaths[4], so
// reordering the table means changing this mapping as well.
std::string& SettingGlobal(Global& g, std::size_t index) {
  if (index == 0) return g.RaInputPath;
  if (index == 1) return g.RegistrationDbPath;
  return g.TowerDbPaths[index - 2];
}

// The cast lets both overloads share one mapping; the other overload writes nothing, and the
// result is const again.
const std::string& SettingGlobal(const Global& g, std::size_t index) {
  return SettingGlobal(const_cast<Global&>(g), index);
}

int SettingIndex(std::string_view key) {
  for (std::size_t i = 0; i < kSettingsKeys.size(); ++i)
    if (EqualsIgnoringCase(kSettingsKeys[i].key, key)) return static_cast<int>(i);
  return -1;
}

// The strict comparison rejects a bare ".zip" and keeps the subtraction below from wrapping on
// short paths.
bool NamesZipArchive(std::string_view path) {
  return path.size() > kZipExtension.size() &&
         EqualsIgnoringCase(path.substr(path.size() - kZipExtension.size()), kZipExtension);
}

void DeriveDataFolder(Global& g) {
  // The archive's folder receives the temporary files, as the export's folder does.
  const std::size_t name = g.RaInputPath.find_last_of(kZipFolderSeparators);
  // For /data/ex.zip the last separator is at 5, so at is 6, NamePosition 7 and DataFolder /data/.
  // A bare ex.zip gives NamePosition 1 and an empty folder, which differs from the 0 of no match.
  const std::size_t at = NamesZipArchive(g.RaInputPath) ? (name == std::string::npos ? 0 : name + 1)
                                                        : FindIgnoringCase(g.RaInputPath, kRaFileName);
  // Values are at most 99 characters, so the position always fits 16 bits.
  g.NamePosition = at == std::string_view::npos ? 0 : static_cast<std::int16_t>(at + 1);
  g.DataFolder = at == std::string_view::npos ? std::string() : g.RaInputPath.substr(0, at);
}

bool WriteSettingsFromGlobals(const Global& g) {
  bool ok = true;
  // &= does not short-circuit, so a failed key does not stop the later ones. Each key is a
  // separate file update, so a false result can leave some keys changed.
  for (std::size_t i = 0; i < kSettingsKeys.size(); ++i)
    ok &= WriteProfileString(kSettingsSection, kSettingsKeys[i].key, SettingGlobal(g, i), g.IniPath);
  return ok;
}

std::string RaPathRefusal(const Global& g) {
  return "The setting " + std::string(kSettingsKeys[0].key) + " in " + g.IniPath + " is \"" + g.RaInputPath +
         "\", which does not name the file \"" + std::string(kRaFileName) +
         "\" or a zip archive of the export.\r\nThe input files are looked for in the folder of that "
         "file.\r\n\r\n"
         "Choose it with Setup, Modify File Location.";
}

std::string UnreadableSettingsRefusal(const Global& g, const std::string& reason) {
  return "The settings file " + g.IniPath + " cannot be read: " + reason +
         ".\r\nWithout it no file can be found, so nothing has been changed.\r\n\r\n"
         "Put the settings file back, or remove what stands in its place.";
}

std::string LongSettingRefusal(const Global& g, std::string_view key, std::size_t length) {
  return "The setting " + std::string(key) + " in " + g.IniPath + " is " + std::to_string(length) +
         " characters long; a setting holds at most " + std::to_string(kLongestSetting) +
         ".\r\nIt would be used cut short, so nothing has been changed.\r\n\r\n"
         "Choose a file with a shorter path with Setup, Modify File Location.";
}

}  // namespace pylorak
