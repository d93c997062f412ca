// The operating-system calls the program makes, behind one small interface: files read and
// written at an offset, their size, truncation, syncing, hard links, exclusive locks, local time,
// the executable's path, whether another copy of the program runs, where a user's configuration
// lives, and how the file system treats letter case. platform_posix.cpp implements it for POSIX
// systems and platform_win32.cpp for Windows; nothing else in the program calls the system.
//
// Nothing here throws: every file operation returns an Outcome, and the caller turns it into its
// own error (the engine's error numbers, a message naming the file).
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

namespace platform {

// Folder separator of this system's paths.
#ifdef _WIN32
inline constexpr char kSeparator = '\\';
inline constexpr bool kFileSystemIgnoresCase = true;
#else
inline constexpr char kSeparator = '/';
inline constexpr bool kFileSystemIgnoresCase = false;
#endif

// ------------------------------------------------------------------------------------ files

// What went wrong, in the kinds callers decide on.
enum class Fault {
  None,
  Exists,     // creating a file (or a link) whose name is taken
  NotFound,   // the file, or a folder on its path, does not exist
  InUse,      // a lock another holder has
  EndOfFile,  // a read reached the end of the file before the bytes asked for
  Other,      // anything else; the message says what
};

// The outcome of one operation: a fault kind and the system's own words for messages.
struct Outcome {
  Fault fault = Fault::None;
  std::string message;  // empty on success
  bool Ok() const { return fault == Fault::None; }
};

enum class OpenFor {
  CreateNew,         // read-write; fails with Exists when the name is taken
  CreateOrTruncate,  // read-write; an existing file is emptied
  ReadWrite,         // an existing file; NotFound when absent
  ReadOnly,          // an existing file; NotFound when absent
};

// A piece of memory to write.
struct ConstBytes {
  const void* data;
  std::size_t size;
};

// An open file (or folder, opened ReadOnly). Move-only; closed with the object.
class File {
 public:
  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Opens `path`. New files get the permissions a user's documents get (read-write for the
  // owner, readable by others, less the process's mask). The file is not inherited by child
  // processes.
  static Outcome Open(const std::string& path, OpenFor mode, File& out);

  bool IsOpen() const { return handle_ != kNoHandle; }
  void Close();

  // Reads exactly `size` bytes at `offset` (EndOfFile when the file ends first).
  Outcome ReadAt(void* data, std::size_t size, std::uint64_t offset) const;
  // Writes all `size` bytes at `offset`, growing the file as needed.
  Outcome WriteAt(const void* data, std::size_t size, std::uint64_t offset);
  // Writes the `count` pieces one after the other from `offset`, as one write where the system
  // can (every piece in full; on a fault some leading part may have been written).
  Outcome WriteGatheredAt(const ConstBytes* pieces, std::size_t count, std::uint64_t offset);
  // The size in bytes, and whether the open object is a folder.
  Outcome Size(std::uint64_t& size, bool& isFolder) const;
  Outcome Truncate(std::uint64_t size);
  // Copies the first `size` bytes of this file to the start of `to` (EndOfFile when this file
  // is shorter), inside the system where it can (sharing the blocks, on file systems that do).
  Outcome CopyTo(File& to, std::uint64_t size) const;
  // Makes every write so far durable: SyncData the content and size, SyncAll also the rest of
  // the file's metadata.
  Outcome SyncData();
  Outcome SyncAll();
  // Asks the system to start writing the given bytes to the disk without waiting for them, so
  // that a later SyncData has less to wait for. A hint: it never fails, and does nothing where
  // the system has no such call.
  void StartWriteBack(std::uint64_t offset, std::uint64_t length);
  // Takes an exclusive lock on the whole file without waiting: InUse when another open of the
  // file (in this or another process) holds it. The lock belongs to this open and ends with it.
  Outcome LockExclusive();

 private:
  // CopyTo through a buffer in this process, for files the system cannot copy between.
  Outcome CopyThroughBuffer(File& to, std::uint64_t size) const;

  static constexpr std::intptr_t kNoHandle = -1;
  std::intptr_t handle_ = kNoHandle;      // file descriptor or system handle
  std::intptr_t folderLock_ = kNoHandle;  // Windows: what stands for LockExclusive on a folder
};

// True when `path` names something that exists (following symbolic links).
bool PathExists(const std::string& path);
// True when this process may write the existing file `path`.
bool CanWrite(const std::string& path);
// Removes the file `path` (NotFound when it was not there).
Outcome RemoveFile(const std::string& path);

// The storage of a file whose last name is about to go (removed, or replaced by a rename): while
// held, that removal leaves the storage in place. Freeing a large file can take long (some file
// systems discard its blocks on the disk as they free them); ReleaseInBackground hands it to a
// thread of its own, which frees it at once (at the latest when the process ends). A hold that
// is simply dropped frees the storage there and then. Holding what is not a regular file (or
// not there) holds nothing; where the system cannot hold a file apart from its name, nothing is
// held either and the removal frees the storage itself.
class StorageHold {
 public:
  static StorageHold Of(const std::string& path);
  StorageHold() = default;
  StorageHold(StorageHold&& other) noexcept;
  StorageHold& operator=(StorageHold&& other) noexcept;
  ~StorageHold();
  void ReleaseInBackground();

 private:
  std::intptr_t handle_ = -1;
};
// RemoveFile, leaving the freeing of the file's storage to a thread of its own (see StorageHold).
Outcome RemoveFileInBackground(const std::string& path);
// Gives the file `from` the second name `to`, in one step. Never replaces: Exists when `to`
// exists. Other when the file system has no hard links (the message says so).
Outcome LinkNew(const std::string& from, const std::string& to);
// Makes the creation or removal of `path` in its folder durable, where the system needs that;
// best effort (some file systems cannot open a folder).
void SyncFolderOf(const std::string& path);

// ---------------------------------------------------------------------------- time, program

// The local calendar time of `t`.
std::tm LocalTime(std::time_t t);
// How many seconds local time at `t` is ahead of UTC (negative west of Greenwich), summer
// time included.
long LocalOffsetSeconds(std::time_t t);

// Full path of the running executable; empty if the system cannot tell.
std::string ExecutablePath();

// The folder of ExecutablePath(), without a trailing separator.
std::string ExecutableFolder();

// The executable's file name without its extension ("pylorak").
std::string ExecutableName();

// The user's configuration folder for this program: $XDG_CONFIG_HOME/pylorak, else
// $HOME/.config/pylorak (on Windows, %APPDATA%\pylorak). Not created here.
std::string UserConfigFolder();

// True when a new file can be created in `folder`.
bool FolderIsWritable(const std::string& folder);

// Whether standard input / standard error are attached to a terminal.
bool StdinIsTerminal();
bool StderrIsTerminal();

// ---------------------------------------------------------------------------- stop requests

// A request from outside to stop the program: SIGINT (Ctrl-C) and SIGTERM on POSIX systems; on
// Windows the console's Ctrl-C (as SIGINT), and Ctrl-Break, close, log-off and shutdown (as
// SIGTERM). Once CatchStopRequests has run, the first request only records itself (its handler
// does nothing else, as a signal handler must): the work polls StopRequest at its safe points
// and ends the run there. A second request of the same kind ends the process at once, as the
// system would have without the handler.
void CatchStopRequests();
// The signal of the first request (SIGINT or SIGTERM), 0 while none came. Any thread may ask.
int StopRequest();
// Records a request as the handlers do; a second one changes nothing.
void RequestStop(int signal);
// Waits until standard input has something to read; false when a stop request came first.
bool WaitForStdinUnlessStopped();

// Hands memory the allocator keeps from freed blocks back to the system, where the allocator can.
void ReturnFreedMemory();

// Sets the allocator up for work that allocates and frees hundreds of megabytes per stage: blocks
// of up to 4 MiB come from the heap rather than from maps of their own, and up to 128 MiB freed at
// the top of a heap stays for reuse. The next stage then reuses pages the last one touched instead
// of faulting in new ones (a fault and a page zeroed each); memory returns when a heap's free top
// grows past that. Called once, at the start of the program.
void KeepFreedMemoryForReuse();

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

}  // namespace platform
