// Windows implementation of the platform layer (built only by a Windows toolchain).
#ifdef _WIN32

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "common/platform/platform.h"

namespace pylorak::platform {

std::string ExecutablePath() {
  wchar_t buffer[MAX_PATH * 4];
  const DWORD n = ::GetModuleFileNameW(nullptr, buffer, static_cast<DWORD>(std::size(buffer)));
  // A result that fills the whole buffer means the path was cut short, so it is treated as unknown
  // rather than returned incomplete.
  if (n == 0 || n >= std::size(buffer)) return {};
  return std::filesystem::path(std::wstring(buffer, n)).string();
}

std::string ExecutableFolder() { return std::filesystem::path(ExecutablePath()).parent_path().string(); }

std::string ExecutableName() { return std::filesystem::path(ExecutablePath()).stem().string(); }

std::string UserConfigFolder() {
  const char* appData = std::getenv("APPDATA");
  return std::string(appData != nullptr ? appData : ".") + "\\pylorak";
}

bool FolderIsWritable(const std::string& folder) {
  if (folder.empty()) return false;
  const std::filesystem::path probe = std::filesystem::path(folder) / "pylorak-write-test.tmp";
  // CREATE_NEW fails if the probe file already exists, so an existing file is never overwritten.
  // FILE_FLAG_DELETE_ON_CLOSE makes the CloseHandle below remove the probe.
  const HANDLE h = ::CreateFileW(probe.wstring().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(h);
  return true;
}

std::tm LocalTime(std::time_t t) {
  std::tm local{};
  ::localtime_s(&local, &t);
  return local;
}

bool StdinIsTerminal() { return ::_isatty(::_fileno(stdin)) != 0; }
bool StderrIsTerminal() { return ::_isatty(::_fileno(stderr)) != 0; }

InstanceLock::InstanceLock(std::string name) : name_(std::move(name)) {}

InstanceLock::~InstanceLock() {
  // The initial -1 marks that no mutex is held, so an object that never acquired one closes
  // nothing.
  if (handle_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

bool InstanceLock::Acquire() {
  if (handle_ != -1) return true;
  // The "Local\" prefix limits the name to the current logon session, so copies in different
  // sessions do not see each other.
  const std::string mutexName = "Local\\" + name_ + "-instance";
  const HANDLE h = ::CreateMutexA(nullptr, FALSE, mutexName.c_str());
  if (h == nullptr) return true;  // cannot tell: assume this copy is the only one
  // CreateMutex also succeeds when the name exists, returning a handle to the existing mutex, so
  // only the last error tells the cases apart. It must be read before another system call changes
  // it. The extra handle is closed so that this process does not keep the mutex alive.
  if (::GetLastError() == ERROR_ALREADY_EXISTS) {
    ::CloseHandle(h);
    return false;
  }
  handle_ = reinterpret_cast<std::intptr_t>(h);
  return true;
}

}  // namespace pylorak::platform

#endif
