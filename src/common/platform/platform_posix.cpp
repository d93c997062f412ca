// POSIX implementation of the platform layer.
#ifndef _WIN32

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "common/platform/platform.h"

namespace pylorak::platform {

std::string ExecutablePath() {
  std::error_code ec;
  // The kernel keeps this link pointing at the running program's file; if it cannot be read, the
  // result is empty, and so are the folder and name derived from it.
  const auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : path.string();
}

std::string ExecutableFolder() {
  return std::filesystem::path(ExecutablePath()).parent_path().string();
}

std::string ExecutableName() { return std::filesystem::path(ExecutablePath()).stem().string(); }

std::string UserConfigFolder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // A relative or empty XDG_CONFIG_HOME is ignored, and HOME is used instead.
  if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/pylorak";
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : ".") + "/.config/pylorak";
}

bool FolderIsWritable(const std::string& folder) {
  if (folder.empty()) return false;
  // Creating a file in a folder takes search permission as well as write permission, so both are
  // asked for.
  return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

std::tm LocalTime(std::time_t t) {
  std::tm local{};
  ::localtime_r(&t, &local);
  return local;
}

bool StdinIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }
bool StderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

InstanceLock::InstanceLock(std::string name) : name_(std::move(name)) {}

InstanceLock::~InstanceLock() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

bool InstanceLock::Acquire() {
  if (handle_ >= 0) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string folder = (runtime != nullptr && runtime[0] == '/') ? runtime : "/tmp";
  // The user id keeps users apart where they share /tmp: user 1000 gets a file name ending in
  // "-1000.lock".
  const std::string path =
      folder + "/" + name_ + "-" + std::to_string(static_cast<long>(::getuid())) + ".lock";
  // O_CLOEXEC keeps the descriptor out of programs started from this one, which could otherwise
  // hold the lock after this process ends.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return true;  // cannot tell: assume this copy is the only one
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // errno is read before close, which may change it. Only EWOULDBLOCK means another holder;
    // other failures let the program run without a lock.
    const bool held = errno == EWOULDBLOCK;
    ::close(fd);
    return !held;
  }
  handle_ = fd;
  return true;
}

}  // namespace pylorak::platform

#endif
