// The operating-system facts the program needs, behind one small interface: the executable's
// path, whether another copy of the program runs, where a user's configuration lives, and how
// the file system treats letter case. platform_posix.cpp implements it for POSIX systems; a
// Windows build adds its own implementation file and nothing else changes.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

namespace pylorak::platform {

// Folder separator of this system's paths.
#ifdef _WIN32
inline constexpr char kSeparator = '\\';
inline constexpr bool kFileSystemIgnoresCase = true;
#else
inline constexpr char kSeparator = '/';
inline constexpr bool kFileSystemIgnoresCase = false;
#endif

// Full path of the running executable; empty if the system cannot tell.
std::string ExecutablePath();

// The folder of ExecutablePath(), without a trailing separator.
std::string ExecutableFolder();

// The executable's file name without its extension ("pylorak").
std::string ExecutableName();

// The user's configuration folder for this program: $XDG_CONFIG_HOME/pylorak, else
// $HOME/.config/pylorak (on Windows, %APPDATA%\pylorak). Not created here.
std::string UserConfigFolder();

// True when a new file can be created in `folder` (tried, then removed).
bool FolderIsWritable(const std::string& folder);

// The local calendar time of `t`.
std::tm LocalTime(std::time_t t);

// Whether standard input / standard error are attached to a terminal.
bool StdinIsTerminal();
bool StderrIsTerminal();

// Held for the life of the process by the first copy of the program. Acquire returns false when
// another process holds the lock of the same name; the lock ends with the object or the process.
class InstanceLock {
 public:
  explicit InstanceLock(std::string name);
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  bool Acquire();

 private:
  std::string name_;
  std::intptr_t handle_ = -1;  // file descriptor or system handle
};

}  // namespace pylorak::platform
