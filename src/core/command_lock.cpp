#include "core/command_lock.h"

#include <filesystem>
#include <set>
#include <system_error>

#include "common/global.h"
#include "common/run_error.h"
#include "engine/base/engine_error.h"

namespace pylorak {

namespace {

bool Missing(const std::error_code& ec) {
  return ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory;
}

// A folder whose lock cannot be taken: without it a second command could delete and re-create
// the files this one works on, so the command does not start.
[[noreturn]] void RefuseUnlockable(const std::string& heading, const std::string& folder,
                                   const std::string& why) {
  throw RunError(heading, folder, 0, "", "", kErrPathFileAccess,
                 "Path/File access error: the folder '" + folder +
                     "' cannot be locked against other commands of "
                     "Pylorak (" +
                     why +
                     "). The user needs the right to read the folder; or choose files in "
                     "another folder in Setup, Modify File Location.");
}

}  // namespace

CommandLock::CommandLock(const std::vector<std::string>& files, const std::string& heading) {
  // Each folder once, by its real path: a second lock on the same folder from this object
  // would be refused like another command's.
  std::set<std::string> folders;
  for (const std::string& file : files) {
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::path(file).parent_path();
    if (folder.empty()) folder = ".";
    const std::filesystem::path real = std::filesystem::canonical(folder, ec);
    if (!ec)
      folders.insert(real.string());
    else if (!Missing(ec))
      RefuseUnlockable(heading, folder.string(), ec.message());
  }
  for (const std::string& folder : folders) {
    platform::File f;
    const platform::Outcome opened = platform::File::Open(folder, platform::OpenFor::ReadOnly, f);
    if (opened.fault == platform::Fault::NotFound) continue;  // gone since: as if it never was
    if (!opened.Ok()) {
      held_.clear();
      RefuseUnlockable(heading, folder, opened.message);
    }
    const platform::Outcome locked = f.LockExclusive();
    if (locked.fault == platform::Fault::InUse) {
      held_.clear();
      throw RunError(heading, folder, 0, "", "", dao::kErrFileInUse,
                     "Could not use '" + folder +
                         "'; file already in use. Another command of Pylorak is "
                         "working on the files in this folder; run this one when it has finished.");
    }
    if (!locked.Ok()) {
      held_.clear();
      RefuseUnlockable(heading, folder, locked.message);
    }
    held_.push_back(std::move(f));
  }
}

std::vector<std::string> CommandLock::SettingsFiles(const Global& g) {
  // DataFolder must already end in a separator. The file need not exist, since just its folder is
  // locked.
  std::vector<std::string> files{g.DataFolder + "ra.dat", g.RegistrationDbPath};
  for (const std::string& tower : g.TowerDbPaths) files.push_back(tower);
  return files;
}

}  // namespace pylorak
