// CommandLock: one command at a time on the same files, across processes. A command holds an
// exclusive lock on every folder its settings name (the export folder, where the line repair
// and the compaction write their temporary files; the registration database's folder, with the
// owner and site database beside it; each tower site database's folder) from the moment it has
// read the settings to its end. A second command, in this or another process, that names one of
// those folders is refused before it deletes or writes anything. The engine's lock covers only
// a database that is open; it cannot keep one command from deleting and re-creating the files
// another command is working on, or two imports from sharing one repaired file.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace pylorak {

struct Global;

class CommandLock {
 public:
  // Locks the folder of each file (a name without a folder: the current folder). Throws
  // RunError 3045 naming the first folder another command holds, and RunError 75 naming a
  // folder whose lock cannot be taken (a folder the user may enter but not read, or not
  // enter); nothing stays locked then. A folder that does not exist is left out: no command
  // can work in it, and the command meets and reports that itself.
  CommandLock(const std::vector<std::string>& files, const std::string& heading);
  CommandLock(const CommandLock&) = delete;
  CommandLock& operator=(const CommandLock&) = delete;

  // The files of the settings: the input files' folder, the registration database and the
  // five tower site databases.
  static std::vector<std::string> SettingsFiles(const Global& g);

 private:
  std::vector<platform::File> held_;
};

}  // namespace pylorak
