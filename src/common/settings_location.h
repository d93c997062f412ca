// Where the settings file is: "pylorak.ini" (any letter case) in the program's folder, as a
// portable copy keeps it; when that folder cannot be written and holds no settings file (an
// installed program), the user's configuration folder instead. Pure logic over the facts passed
// in, so tests can give any folder.
#pragma once

#include <string>

namespace pylorak {

struct SettingsPlaces {
  std::string programFolder;  // the executable's folder
  std::string configFolder;   // the user's configuration folder
  bool programFolderWritable = true;
  bool ignoresCase = false;  // the file system ignores letter case: paths may be lower-cased
};

// The settings path for these places: the program folder, blanks trimmed (lower-cased only where
// letter case does not matter), a separator, and the settings file's name as the folder holds it.
// Creates the configuration folder when it is chosen.
std::string LocateSettingsFile(const SettingsPlaces& places);

// The same for this process: the executable's folder and this user's configuration folder.
std::string LocateSettingsFile();

}  // namespace pylorak
