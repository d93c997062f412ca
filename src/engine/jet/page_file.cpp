#include "engine/jet/page_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "engine/jet/errors.h"

namespace jet {
namespace {

class DiskPageFile final : public PageFile {
 public:
  DiskPageFile(std::string path, int fd, PageNumber pages) : path_(std::move(path)), fd_(fd), pages_(pages) {}
  ~DiskPageFile() override { ::close(fd_); }

  void ReadPage(PageNumber n, std::span<std::uint8_t> out) override {
    if (n >= pages_ || out.size() < kPageSize) ThrowCorrupt(n, "page beyond the end of the file");
    std::size_t done = 0;
    while (done < kPageSize) {
      ssize_t r = ::pread(fd_, out.data() + done, kPageSize - done,
                          static_cast<off_t>(n) * kPageSize + static_cast<off_t>(done));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) ThrowDiskIo(path_, "read failed: " + std::string(std::strerror(errno)));
      done += static_cast<std::size_t>(r);
    }
  }
  void WritePage(PageNumber n, std::span<const std::uint8_t> data) override {
    if (n > pages_ || data.size() < kPageSize) ThrowDiskIo(path_, "write past the end of the file");
    std::size_t done = 0;
    while (done < kPageSize) {
      ssize_t r = ::pwrite(fd_, data.data() + done, kPageSize - done,
                           static_cast<off_t>(n) * kPageSize + static_cast<off_t>(done));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) ThrowDiskIo(path_, "write failed: " + std::string(std::strerror(errno)));
      done += static_cast<std::size_t>(r);
    }
    if (n == pages_) ++pages_;
  }
  PageNumber PageCount() const override { return pages_; }
  void Truncate(PageNumber pageCount) override {
    if (::ftruncate(fd_, static_cast<off_t>(pageCount) * kPageSize) != 0)
      ThrowDiskIo(path_, "truncate failed: " + std::string(std::strerror(errno)));
    pages_ = pageCount;
  }
  void Sync() override {
    if (::fdatasync(fd_) != 0) ThrowDiskIo(path_, "sync failed: " + std::string(std::strerror(errno)));
  }
  const std::string& Path() const override { return path_; }

 private:
  std::string path_;
  int fd_;
  PageNumber pages_;
};

class MemoryPageFile final : public PageFile {
 public:
  explicit MemoryPageFile(long failAfter) : failAfter_(failAfter) {}
  void ReadPage(PageNumber n, std::span<std::uint8_t> out) override {
    if (n >= pages_.size() || out.size() < kPageSize) ThrowCorrupt(n, "page beyond the end of the file");
    std::memcpy(out.data(), pages_[n].data(), kPageSize);
  }
  void WritePage(PageNumber n, std::span<const std::uint8_t> data) override {
    if (failAfter_ >= 0 && writes_ >= failAfter_) ThrowDiskIo(path_, "the disk is full");
    if (n > pages_.size() || data.size() < kPageSize) ThrowDiskIo(path_, "write past the end of the file");
    ++writes_;
    if (n == pages_.size()) pages_.emplace_back(kPageSize);
    std::memcpy(pages_[n].data(), data.data(), kPageSize);
  }
  PageNumber PageCount() const override { return static_cast<PageNumber>(pages_.size()); }
  void Truncate(PageNumber pageCount) override { pages_.resize(pageCount, std::vector<std::uint8_t>(kPageSize)); }
  void Sync() override {}
  const std::string& Path() const override { return path_; }

 private:
  std::vector<std::vector<std::uint8_t>> pages_;
  long failAfter_;
  long writes_ = 0;
  std::string path_;
};

}  // namespace

std::unique_ptr<PageFile> OpenDiskPageFile(const std::string& path, OpenMode mode, const std::string& shownPath) {
  int flags = O_CLOEXEC;
  if (mode == OpenMode::CreateNew) flags |= O_RDWR | O_CREAT | O_EXCL;
  else if (mode == OpenMode::ReadWrite) flags |= O_RDWR;
  else flags |= O_RDONLY;
  int fd = ::open(path.c_str(), flags, 0644);
  if (fd < 0) {
    if (errno == EEXIST) ThrowFileExists(path);
    if (errno == ENOENT) ThrowFileNotFound(path);
    ThrowDiskIo(path, "cannot open: " + std::string(std::strerror(errno)));
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    ThrowDiskIo(path, "cannot read its size");
  }
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    ThrowFileNotFound(path);
  }
  auto pages = static_cast<PageNumber>(static_cast<std::uint64_t>(st.st_size) / kPageSize);
  return std::make_unique<DiskPageFile>(shownPath.empty() ? path : shownPath, fd, pages);
}

void PublishNewFile(const std::string& tempPath, const std::string& finalPath) {
  // link() never replaces an existing file, unlike rename().
  const int rc = ::link(tempPath.c_str(), finalPath.c_str());
  const int err = errno;
  ::unlink(tempPath.c_str());
  if (rc == 0) return;
  if (err == EEXIST) ThrowFileExists(finalPath);
  ThrowDiskIo(finalPath, "cannot create: " + std::string(std::strerror(err)));
}

std::unique_ptr<PageFile> MakeMemoryPageFile(long failAfterWrites) {
  return std::make_unique<MemoryPageFile>(failAfterWrites);
}

}  // namespace jet
