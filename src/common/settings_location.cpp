/*
 * Picks the settings file's path by trying the program folder first and the configuration folder
 * second, looking in each for an existing file in any letter case; the overload without arguments
 * gathers this process's facts and hands them to the other.
 */
#include "common/settings_location.h"

#include <filesystem>
#include <system_error>

#include "common/settings.h"
#include "platform/file_lookup.h"
#include "platform/letter_case.h"
#include "platform/platform.h"
#include "text/trim.h"

namespace pylorak {
namespace {

std::string WithSeparator(std::string folder) {
  if (folder.empty() || (folder.back() != platform::kSeparator && folder.back() != '/'))
    folder += platform::kSeparator;
  return folder;
}

}  // namespace

std::string LocateSettingsFile(const SettingsPlaces& places) {
  std::string folder(txt::TrimSpaces(places.programFolder));
  if (places.ignoresCase) folder = ToLowerAscii(folder);
  const std::string name(kSettingsFileName);
  // A file already there wins even when the folder cannot be written, so a read-only copy keeps
  // using its own settings.
  if (const auto found = FindNameIgnoringCase(folder, name)) return WithSeparator(folder) + *found;
  if (places.programFolderWritable || places.configFolder.empty()) return WithSeparator(folder) + name;

  std::error_code ec;
  // With ec a failure does not throw; the path is returned either way.
  std::filesystem::create_directories(places.configFolder, ec);
  const std::string config = WithSeparator(places.configFolder);
  if (const auto found = FindNameIgnoringCase(places.configFolder, name)) return config + *found;
  return config + name;
}

std::string LocateSettingsFile() {
  SettingsPlaces places;
  places.programFolder = platform::ExecutableFolder();
  places.configFolder = platform::UserConfigFolder();
  places.programFolderWritable = platform::FolderIsWritable(places.programFolder);
  places.ignoresCase = platform::kFileSystemIgnoresCase;
  return LocateSettingsFile(places);
}

}  // namespace pylorak
