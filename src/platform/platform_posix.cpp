// POSIX implementation of the platform layer.
#ifndef _WIN32

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace platform {
namespace {

Outcome Failure(int err) {
  Fault fault = Fault::Other;
  if (err == EEXIST)
    fault = Fault::Exists;
  else if (err == ENOENT)
    fault = Fault::NotFound;
  else if (err == EWOULDBLOCK)
    fault = Fault::InUse;
  return {fault, std::strerror(err)};
}

int Fd(std::intptr_t handle) { return static_cast<int>(handle); }

}  // namespace

// ------------------------------------------------------------------------------------ files

Outcome File::Open(const std::string& path, OpenFor mode, File& out) {
  int flags = O_CLOEXEC;
  switch (mode) {
    case OpenFor::CreateNew: flags |= O_RDWR | O_CREAT | O_EXCL; break;
    case OpenFor::CreateOrTruncate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    case OpenFor::ReadWrite: flags |= O_RDWR; break;
    case OpenFor::ReadOnly: flags |= O_RDONLY; break;
  }
  int fd;
  do {
    fd = ::open(path.c_str(), flags, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return Failure(errno);
  // The old file in out is closed only now, so a failed open leaves out as it was.
  out.Close();
  out.handle_ = fd;
  return {};
}

void File::Close() {
  // The handle is cleared before the close, which makes a second Close do nothing. The close is
  // not repeated on EINTR, since Linux has released the number by then and another thread may
  // already own it.
  if (handle_ != kNoHandle) ::close(Fd(std::exchange(handle_, kNoHandle)));
}

// pread takes its own offset and leaves the file position alone. It may return less than asked,
// hence the loop: 100 bytes wanted at offset 4000 of a 4050-byte file give 50, then 0 at offset
// 4050, which is reported as EndOfFile with those 50 bytes already in data.
Outcome File::ReadAt(void* data, std::size_t size, std::uint64_t offset) const {
  auto* p = static_cast<std::uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = ::pread(Fd(handle_), p, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Failure(errno);
    if (n == 0) return {Fault::EndOfFile, "unexpected end of file"};
    p += n;
    size -= static_cast<std::size_t>(n);
    offset += static_cast<std::uint64_t>(n);
  }
  return {};
}

Outcome File::WriteAt(const void* data, std::size_t size, std::uint64_t offset) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = ::pwrite(Fd(handle_), p, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Failure(errno);
    if (n == 0) return Failure(ENOSPC);
    p += n;
    size -= static_cast<std::size_t>(n);
    offset += static_cast<std::uint64_t>(n);
  }
  return {};
}

Outcome File::WriteGatheredAt(const ConstBytes* pieces, std::size_t count, std::uint64_t offset) {
  // pwritev takes at most IOV_MAX pieces and may write less than asked: the pieces go in groups,
  // and a short write resumes inside the piece where it stopped.
  constexpr std::size_t kMaxPieces = IOV_MAX < 1024 ? IOV_MAX : 1024;
  std::vector<iovec> iov;
  iov.reserve(std::min(count, kMaxPieces));
  std::size_t next = 0;  // first piece not yet handed to the system
  std::size_t skip = 0;  // bytes of pieces[next] already written
  while (next < count) {
    iov.clear();
    for (std::size_t i = next; i < count && iov.size() < kMaxPieces; ++i) {
      const std::size_t done = i == next ? skip : 0;
      iov.push_back({const_cast<std::uint8_t*>(static_cast<const std::uint8_t*>(pieces[i].data)) + done,
                     pieces[i].size - done});
    }
    const ssize_t n =
        ::pwritev(Fd(handle_), iov.data(), static_cast<int>(iov.size()), static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Failure(errno);
    if (n == 0) {
      bool empty = true;
      for (const iovec& v : iov) empty = empty && v.iov_len == 0;
      if (!empty) return Failure(ENOSPC);
    }
    offset += static_cast<std::uint64_t>(n);
    auto left = static_cast<std::size_t>(n);
    const std::size_t end = next + iov.size();
    while (next < end) {
      const std::size_t rest = pieces[next].size - skip;
      if (left < rest) {
        skip += left;
        break;
      }
      left -= rest;
      skip = 0;
      ++next;
    }
  }
  return {};
}

Outcome File::Size(std::uint64_t& size, bool& isFolder) const {
  struct stat st {};
  if (::fstat(Fd(handle_), &st) != 0) return Failure(errno);
  size = static_cast<std::uint64_t>(st.st_size);
  isFolder = S_ISDIR(st.st_mode);
  return {};
}

Outcome File::Truncate(std::uint64_t size) {
  int rc;
  do {
    rc = ::ftruncate(Fd(handle_), static_cast<off_t>(size));
  } while (rc != 0 && errno == EINTR);
  return rc == 0 ? Outcome{} : Failure(errno);
}

Outcome File::CopyTo(File& to, std::uint64_t size) const {
  loff_t in = 0, out = 0;
  while (static_cast<std::uint64_t>(in) < size) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(size - static_cast<std::uint64_t>(in), 1u << 30));
    const ssize_t n = ::copy_file_range(Fd(handle_), &in, Fd(to.handle_), &out, want, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && in == 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL))
      break;
    if (n < 0) return Failure(errno);
    if (n == 0) return {Fault::EndOfFile, "unexpected end of file"};
  }
  if (static_cast<std::uint64_t>(in) == size) return {};
  return CopyThroughBuffer(to, size);  // the system cannot copy between these files itself
}

Outcome File::SyncData() { return ::fdatasync(Fd(handle_)) == 0 ? Outcome{} : Failure(errno); }

Outcome File::SyncAll() { return ::fsync(Fd(handle_)) == 0 ? Outcome{} : Failure(errno); }

void File::StartWriteBack(std::uint64_t offset, std::uint64_t length) {
#ifdef __linux__
  ::sync_file_range(Fd(handle_), static_cast<off_t>(offset), static_cast<off_t>(length),
                    SYNC_FILE_RANGE_WRITE);
#else
  (void)offset;
  (void)length;
#endif
}

Outcome File::LockExclusive() {
  // flock, not fcntl locks: an flock belongs to this open, so closing another descriptor of the
  // same file does not drop it, and a second open in the same process is refused like another
  // process.
  int rc;
  do {
    rc = ::flock(Fd(handle_), LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  return rc == 0 ? Outcome{} : Failure(errno);
}

bool PathExists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

bool CanWrite(const std::string& path) { return ::access(path.c_str(), W_OK) == 0; }

Outcome RemoveFile(const std::string& path) {
  return ::unlink(path.c_str()) == 0 ? Outcome{} : Failure(errno);
}

namespace {

// Closes held descriptors, one after the other, on a thread of its own; the last close of a
// removed file frees its storage. Whatever is queued when the process ends is closed then.
class StorageReleaser {
 public:
  static StorageReleaser& Instance() {
    static StorageReleaser releaser;
    return releaser;
  }
  void Release(int fd) {
    {
      std::lock_guard lock(mutex_);
      // The thread is started by the first release and then kept. Run first waits for mutex_, so
      // the descriptor is queued before it looks.
      if (!worker_.joinable()) {
        try {
          worker_ = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
          ::close(fd);  // no thread to be had: freed here
          return;
        }
      }
      queue_.push_back(fd);
    }
    wake_.notify_one();
  }
  ~StorageReleaser() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    if (worker_.joinable()) worker_.join();
  }

 private:
  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // The wait ends with an empty queue only when stopping_ is set, so descriptors still queued
      // at the end are closed before the thread returns.
      if (queue_.empty()) return;
      const int fd = queue_.front();
      queue_.erase(queue_.begin());
      // Unlocked while closing: freeing a large file can take long, and Release must not wait for
      // it.
      lock.unlock();
      ::close(fd);
      lock.lock();
    }
  }
  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<int> queue_;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace

StorageHold StorageHold::Of(const std::string& path) {
  StorageHold hold;
  struct stat st {};
  // lstat and O_NOFOLLOW keep to the name itself: removing a symbolic link frees the link, not its
  // target, so there is no storage to hold.
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return hold;
  // Opening for reading changes nothing, and an flock held elsewhere is not disturbed.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd >= 0) hold.handle_ = fd;
  return hold;
}

StorageHold::~StorageHold() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

// The exchange passes ownership on, so the destructor does not close the descriptor a second time.
void StorageHold::ReleaseInBackground() {
  if (handle_ < 0) return;
  StorageReleaser::Instance().Release(static_cast<int>(std::exchange(handle_, -1)));
}

Outcome LinkNew(const std::string& from, const std::string& to) {
  return ::link(from.c_str(), to.c_str()) == 0 ? Outcome{} : Failure(errno);
}

// A new or removed name is stored in the folder, so syncing the file alone need not cover it.
// "/a/b" gives "/a", "/b" gives "/", and "b" gives ".".
void SyncFolderOf(const std::string& path) {
  std::string dir = ".";
  if (auto slash = path.find_last_of('/'); slash != std::string::npos)
    dir = slash == 0 ? "/" : path.substr(0, slash);
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// ---------------------------------------------------------------------------- time, program

std::tm LocalTime(std::time_t t) {
  std::tm local{};
  ::localtime_r(&t, &local);
  return local;
}

long LocalOffsetSeconds(std::time_t t) { return static_cast<long>(LocalTime(t).tm_gmtoff); }

// Where the /proc link cannot be read the path is empty, and so are the folder and name derived
// from it.
std::string ExecutablePath() {
  std::error_code ec;
  const auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : path.string();
}

std::string ExecutableFolder() { return std::filesystem::path(ExecutablePath()).parent_path().string(); }

std::string ExecutableName() { return std::filesystem::path(ExecutablePath()).stem().string(); }

std::string UserConfigFolder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // A relative or empty value is ignored. Without HOME the folder is taken below the current one.
  if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/pylorak";
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : ".") + "/.config/pylorak";
}

bool FolderIsWritable(const std::string& folder) {
  if (folder.empty()) return false;
  // Creating an entry needs write and search permission on the folder together.
  return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

bool StdinIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }
bool StderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

namespace {

extern "C" void RecordStopSignal(int signal) { RequestStop(signal); }

}  // namespace

void CatchStopRequests() {
  // The handler goes back to the default as it runs (SA_RESETHAND), so that a second signal
  // ends the process. System calls the signal interrupts carry on (SA_RESTART): the work meets
  // the request at its next safe point rather than as a failed read or write.
  struct sigaction action {};
  action.sa_handler = RecordStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND | SA_RESTART;
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
}

bool WaitForStdinUnlessStopped() {
  // A read of the terminal goes on through a signal: poll, and look at the request between.
  for (;;) {
    if (StopRequest() != 0) return false;
    pollfd in{STDIN_FILENO, POLLIN, 0};
    const int ready = ::poll(&in, 1, 100);
    if (ready > 0) return StopRequest() == 0;
    if (ready < 0 && errno != EINTR) return true;  // let the read meet what is wrong
  }
}

void ReturnFreedMemory() {
#if defined(__GLIBC__)
  ::malloc_trim(0);
#endif
}

void KeepFreedMemoryForReuse() {
#if defined(__GLIBC__)
  // Fixed values also turn off glibc's own adjustment of both thresholds to the last large
  // block freed, under which a heap gave its top back after most stages.
  ::mallopt(M_MMAP_THRESHOLD, 4 << 20);
  ::mallopt(M_TRIM_THRESHOLD, 128 << 20);
#endif
}

InstanceLock::InstanceLock(std::string name) : name_(std::move(name)) {}

InstanceLock::~InstanceLock() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

bool InstanceLock::Acquire() {
  // A repeated call must not open the file again: the second open would be refused by this
  // object's own lock.
  if (handle_ >= 0) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string folder = (runtime != nullptr && runtime[0] == '/') ? runtime : "/tmp";
  // The user id in the name gives each user a lock of their own. The lock is on the open
  // descriptor, so the file that stays behind after exit blocks nobody.
  const std::string path =
      folder + "/" + name_ + "-" + std::to_string(static_cast<long>(::getuid())) + ".lock";
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return true;  // cannot tell: assume this copy is the only one
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // errno is read before close can change it. Only a lock held elsewhere answers false; other
    // errors count as being the only copy.
    const bool held = errno == EWOULDBLOCK;
    ::close(fd);
    return !held;
  }
  handle_ = fd;
  return true;
}

}  // namespace platform

#endif
