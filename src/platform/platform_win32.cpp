// Windows implementation of the platform layer (built only by a Windows toolchain).
#ifdef _WIN32

#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <windows.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <utility>

#include "platform/platform.h"

namespace platform {
namespace {

std::wstring Wide(const std::string& path) { return std::filesystem::path(path).wstring(); }

HANDLE H(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

std::string SystemMessage(DWORD err) {
  char* text = nullptr;
  const DWORD n = ::FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      err, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message = n > 0 ? std::string(text, n) : "error " + std::to_string(err);
  if (text != nullptr) ::LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
    message.pop_back();
  return message;
}

Outcome Failure(DWORD err) {
  Fault fault = Fault::Other;
  if (err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS)
    fault = Fault::Exists;
  else if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND)
    fault = Fault::NotFound;
  else if (err == ERROR_LOCK_VIOLATION || err == ERROR_SHARING_VIOLATION)
    fault = Fault::InUse;
  return {fault, SystemMessage(err)};
}

OVERLAPPED At(std::uint64_t offset) {
  OVERLAPPED o{};
  o.Offset = static_cast<DWORD>(offset);
  o.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return o;
}

}  // namespace

// ------------------------------------------------------------------------------------ files

Outcome File::Open(const std::string& path, OpenFor mode, File& out) {
  DWORD access = GENERIC_READ | GENERIC_WRITE, disposition = OPEN_EXISTING;
  switch (mode) {
    case OpenFor::CreateNew: disposition = CREATE_NEW; break;
    case OpenFor::CreateOrTruncate: disposition = CREATE_ALWAYS; break;
    case OpenFor::ReadWrite: break;
    case OpenFor::ReadOnly: access = GENERIC_READ; break;
  }
  // Shared like a POSIX open: the engine's own locks decide who writes. Folders open only with
  // backup semantics, which only a ReadOnly open asks for: a folder opened for writing is
  // refused, as POSIX refuses it.
  const DWORD flags = FILE_ATTRIBUTE_NORMAL | (mode == OpenFor::ReadOnly ? FILE_FLAG_BACKUP_SEMANTICS : 0);
  const HANDLE h =
      ::CreateFileW(Wide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, disposition, flags, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Failure(::GetLastError());
  out.Close();
  out.handle_ = reinterpret_cast<std::intptr_t>(h);
  return {};
}

void File::Close() {
  if (folderLock_ != kNoHandle) ::CloseHandle(H(std::exchange(folderLock_, kNoHandle)));
  if (handle_ != kNoHandle) ::CloseHandle(H(std::exchange(handle_, kNoHandle)));
}

Outcome File::ReadAt(void* data, std::size_t size, std::uint64_t offset) const {
  auto* p = static_cast<std::uint8_t*>(data);
  while (size > 0) {
    OVERLAPPED o = At(offset);
    DWORD n = 0;
    const DWORD ask = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    if (!::ReadFile(H(handle_), p, ask, &n, &o)) {
      const DWORD err = ::GetLastError();
      if (err == ERROR_HANDLE_EOF) return {Fault::EndOfFile, "unexpected end of file"};
      return Failure(err);
    }
    if (n == 0) return {Fault::EndOfFile, "unexpected end of file"};
    p += n;
    size -= n;
    offset += n;
  }
  return {};
}

Outcome File::WriteAt(const void* data, std::size_t size, std::uint64_t offset) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    OVERLAPPED o = At(offset);
    DWORD n = 0;
    const DWORD ask = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    if (!::WriteFile(H(handle_), p, ask, &n, &o)) return Failure(::GetLastError());
    if (n == 0) return Failure(ERROR_DISK_FULL);
    p += n;
    size -= n;
    offset += n;
  }
  return {};
}

Outcome File::WriteGatheredAt(const ConstBytes* pieces, std::size_t count, std::uint64_t offset) {
  for (std::size_t i = 0; i < count; ++i) {
    if (const Outcome r = WriteAt(pieces[i].data, pieces[i].size, offset); !r.Ok()) return r;
    offset += pieces[i].size;
  }
  return {};
}

Outcome File::Size(std::uint64_t& size, bool& isFolder) const {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(H(handle_), &info)) return Failure(::GetLastError());
  size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  isFolder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  return {};
}

Outcome File::Truncate(std::uint64_t size) {
  FILE_END_OF_FILE_INFO info{};
  info.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
  if (!::SetFileInformationByHandle(H(handle_), FileEndOfFileInfo, &info, sizeof info))
    return Failure(::GetLastError());
  return {};
}

Outcome File::CopyTo(File& to, std::uint64_t size) const { return CopyThroughBuffer(to, size); }

void File::StartWriteBack(std::uint64_t, std::uint64_t) {}  // no such call: the sync does it all

Outcome File::SyncData() { return ::FlushFileBuffers(H(handle_)) ? Outcome{} : Failure(::GetLastError()); }

Outcome File::SyncAll() { return SyncData(); }

Outcome File::LockExclusive() {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(H(handle_), &info)) return Failure(::GetLastError());
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    // A folder takes no byte-range lock: a named object, one per folder (its volume and file
    // number), stands for the lock while this open holds it. For every session when the system
    // allows that, else for this one.
    if (folderLock_ != kNoHandle) return {};
    char id[64];
    std::snprintf(id, sizeof id, "pylorak-folder-%08lx-%08lx%08lx",
                  static_cast<unsigned long>(info.dwVolumeSerialNumber),
                  static_cast<unsigned long>(info.nFileIndexHigh),
                  static_cast<unsigned long>(info.nFileIndexLow));
    HANDLE lock = ::CreateMutexA(nullptr, FALSE, (std::string("Global\\") + id).c_str());
    if (lock == nullptr && ::GetLastError() == ERROR_ACCESS_DENIED)
      lock = ::CreateMutexA(nullptr, FALSE, (std::string("Local\\") + id).c_str());
    if (lock == nullptr) return Failure(::GetLastError());
    if (::GetLastError() == ERROR_ALREADY_EXISTS) {
      ::CloseHandle(lock);
      return Failure(ERROR_LOCK_VIOLATION);
    }
    folderLock_ = reinterpret_cast<std::intptr_t>(lock);
    return {};
  }
  // A lock on the whole range belongs to this handle, like an flock on POSIX.
  OVERLAPPED o{};
  if (::LockFileEx(H(handle_), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                   &o))
    return {};
  return Failure(::GetLastError());
}

bool PathExists(const std::string& path) {
  return ::GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool CanWrite(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(Wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) == 0;
}

Outcome RemoveFile(const std::string& path) {
  return ::DeleteFileW(Wide(path).c_str()) ? Outcome{} : Failure(::GetLastError());
}

// An open handle would make the removal fail (or wait) here: nothing is held.
StorageHold StorageHold::Of(const std::string&) { return StorageHold(); }
StorageHold::~StorageHold() = default;
void StorageHold::ReleaseInBackground() {}

Outcome LinkNew(const std::string& from, const std::string& to) {
  return ::CreateHardLinkW(Wide(to).c_str(), Wide(from).c_str(), nullptr) ? Outcome{}
                                                                          : Failure(::GetLastError());
}

void SyncFolderOf(const std::string&) {}  // NTFS makes name changes durable with the file

// ---------------------------------------------------------------------------- time, program

std::tm LocalTime(std::time_t t) {
  std::tm local{};
  ::localtime_s(&local, &t);
  return local;
}

long LocalOffsetSeconds(std::time_t t) {
  std::tm utc{};
  ::gmtime_s(&utc, &t);
  utc.tm_isdst = -1;  // let mktime decide summer time for that moment
  return static_cast<long>(t - ::mktime(&utc));
}

std::string ExecutablePath() {
  wchar_t buffer[MAX_PATH * 4];
  const DWORD n = ::GetModuleFileNameW(nullptr, buffer, static_cast<DWORD>(std::size(buffer)));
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
  const HANDLE h = ::CreateFileW(probe.wstring().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(h);
  return true;
}

bool StdinIsTerminal() { return ::_isatty(::_fileno(stdin)) != 0; }
bool StderrIsTerminal() { return ::_isatty(::_fileno(stderr)) != 0; }

namespace {

// Runs on a thread of its own that the system starts for each console event.
BOOL WINAPI RecordConsoleStop(DWORD event) {
  const bool first = StopRequest() == 0;
  RequestStop(event == CTRL_C_EVENT ? SIGINT : SIGTERM);
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT: return first ? TRUE : FALSE;  // a second one: the default handler ends the process
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      // The process ends when this returns: the run gets the few seconds the system allows
      // to reach its next safe point and end (which ends the process first).
      ::Sleep(4500);
      return TRUE;
    default: return FALSE;
  }
}

}  // namespace

void CatchStopRequests() { ::SetConsoleCtrlHandler(RecordConsoleStop, TRUE); }

// A Ctrl-C ends a console read on Windows: the read itself returns.
bool WaitForStdinUnlessStopped() { return StopRequest() == 0; }

void ReturnFreedMemory() {}  // the Windows heap returns large blocks by itself
void KeepFreedMemoryForReuse() {}

InstanceLock::InstanceLock(std::string name) : name_(std::move(name)) {}

InstanceLock::~InstanceLock() {
  if (handle_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

bool InstanceLock::Acquire() {
  if (handle_ != -1) return true;
  const std::string mutexName = "Local\\" + name_ + "-instance";
  const HANDLE h = ::CreateMutexA(nullptr, FALSE, mutexName.c_str());
  if (h == nullptr) return true;  // cannot tell: assume this copy is the only one
  if (::GetLastError() == ERROR_ALREADY_EXISTS) {
    ::CloseHandle(h);
    return false;
  }
  handle_ = reinterpret_cast<std::intptr_t>(h);
  return true;
}

}  // namespace platform

#endif
