// What a command checks before it deletes or writes any file, so that settings that would make
// it destroy a file, and runs that cannot succeed, are refused while every file is as it was.
//
// - Every file the command writes must be named: a setting that is missing from the settings
//   file reads as "NONE", which would name a file "NONE" in the current folder.
// - No file the command writes may be another file of the settings: an export file, the settings
//   file itself, another database (the owner and site database beside OutputFile included), or
//   a temporary file of the import. Two paths name the same file when they reach the same file
//   (same device and file number, links followed); for files that do not exist yet, when their
//   full paths, links followed, are the same (letter case ignored where the file system ignores
//   it).
// - The import needs at least one of the six export files, a place for its temporary files in
//   the export folder, and folders it can write for its databases; the tower command needs
//   folders it can write for the five tower site databases.
//
// Each check returns the message that refuses the command, or the empty text when it may run.
#pragma once

#include <string>

#include "common/global.h"

namespace pylorak {

enum class CommandFiles { Import, Towers, Update };

// The settings as the command would use them: every file it writes named, and none of them
// another file of the settings.
std::string SettingsFilesRefusal(const Global& g, CommandFiles command);

// What the import needs before the previous databases are deleted.
std::string ImportNeedsRefusal(const Global& g);

// What the tower command needs before any tower site database is replaced.
std::string TowersNeedsRefusal(const Global& g);

// True when at least one of the six export files is found: in the export folder, or in the
// export archive when the RA setting names one (throws RunError when that archive is damaged).
bool AnyExportFileIn(const Global& g);

// True when the two paths name the same file (see above).
bool SameFile(const std::string& a, const std::string& b);

}  // namespace pylorak
