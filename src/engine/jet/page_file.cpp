/*
 * Stores a database as numbered 4096-byte pages, on disk or in memory, turning a page number into
 * a byte offset or a vector index. Both kinds grow only at their end: a write may replace an
 * existing page or add the one right after the last, so no gaps appear. The disk kind takes its
 * page count from the file size once, at opening, and then keeps it up to date itself. Nothing
 * here locks, so a call that changes the count must not overlap other calls; the Pager arranges
 * this by waiting for its spill thread. A new database can be built under a temporary name and
 * then published under its final one.
 */
#include "engine/jet/page_file.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "engine/jet/errors.h"
#include "platform/platform.h"

namespace jet {
namespace {

class DiskPageFile final : public PageFile {
 public:
  DiskPageFile(std::string path, platform::File file, PageNumber pages)
      : path_(std::move(path)), file_(std::move(file)), pages_(pages) {}

  void ReadPage(PageNumber n, std::span<std::uint8_t> out) override {
    if (n >= pages_ || out.size() < kPageSize) ThrowCorrupt(n, "page beyond the end of the file");
    const platform::Outcome r = file_.ReadAt(out.data(), kPageSize, std::uint64_t{n} * kPageSize);
    if (!r.Ok()) ThrowDiskIo(path_, "read failed: " + r.message);
  }
  void ReadPages(PageNumber first, std::size_t count, std::span<std::uint8_t> out) override {
    if (count == 0) return;
    // The test of first comes before the subtraction, which would wrap if first were larger. With
    // 10 pages, first 8 and count 3, 3 > 2 throws and names page 10, the first one missing.
    if (first > pages_ || count > pages_ - first || out.size() < count * kPageSize)
      ThrowCorrupt(std::max(first, pages_), "page beyond the end of the file");
    const platform::Outcome r = file_.ReadAt(out.data(), count * kPageSize, std::uint64_t{first} * kPageSize);
    if (!r.Ok()) ThrowDiskIo(path_, "read failed: " + r.message);
  }
  void WritePage(PageNumber n, std::span<const std::uint8_t> data) override {
    if (n > pages_ || data.size() < kPageSize) ThrowDiskIo(path_, "write past the end of the file");
    const platform::Outcome r = file_.WriteAt(data.data(), kPageSize, std::uint64_t{n} * kPageSize);
    if (!r.Ok()) ThrowDiskIo(path_, "write failed: " + r.message);
    // Counted only after the write succeeded, so a failed append leaves the count as it was.
    if (n == pages_) ++pages_;
  }
  void WritePages(PageNumber first, std::span<const std::uint8_t* const> pages) override {
    if (first > pages_) ThrowDiskIo(path_, "write past the end of the file");
    // Up to 256 pages (1 MiB) per system call.
    constexpr std::size_t kPiecesPerCall = 256;
    // Holds pointers to the caller's buffers, not copies, so they must stay unchanged until the
    // call returns. 600 pages go out as 256, 256 and 88.
    std::array<platform::ConstBytes, kPiecesPerCall> pieces;
    for (std::size_t done = 0; done < pages.size();) {
      const std::size_t count = std::min(kPiecesPerCall, pages.size() - done);
      for (std::size_t i = 0; i < count; ++i) pieces[i] = {pages[done + i], kPageSize};
      const PageNumber at = first + static_cast<PageNumber>(done);
      const platform::Outcome r = file_.WriteGatheredAt(pieces.data(), count, std::uint64_t{at} * kPageSize);
      if (!r.Ok()) ThrowDiskIo(path_, "write failed: " + r.message);
      // Updated after each batch, so batches written before a failure stay counted. The maximum
      // keeps an overwrite from shrinking the file: with 10 pages, writing 3 at page 2 leaves 10,
      // while 5 at page 8 make it 13.
      pages_ = std::max<PageNumber>(pages_, at + static_cast<PageNumber>(count));
      done += count;
    }
  }
  PageNumber PageCount() const override { return pages_; }
  void Truncate(PageNumber pageCount) override {
    const platform::Outcome r = file_.Truncate(std::uint64_t{pageCount} * kPageSize);
    if (!r.Ok()) ThrowDiskIo(path_, "truncate failed: " + r.message);
    pages_ = pageCount;
  }
  void Sync() override {
    const platform::Outcome r = file_.SyncData();
    if (!r.Ok()) ThrowDiskIo(path_, "sync failed: " + r.message);
  }
  void StartWriteBack(PageNumber first, std::size_t count) override {
    file_.StartWriteBack(std::uint64_t{first} * kPageSize, std::uint64_t{count} * kPageSize);
  }
  const std::string& Path() const override { return path_; }

 private:
  std::string path_;
  platform::File file_;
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
    // Tested before anything changes, so a refused write leaves the pages intact. With a limit of
    // 2, two writes pass and the third throws; overwriting a page counts as well.
    if (failAfter_ >= 0 && writes_ >= failAfter_) ThrowDiskIo(path_, "the disk is full");
    if (n > pages_.size() || data.size() < kPageSize) ThrowDiskIo(path_, "write past the end of the file");
    ++writes_;
    if (n == pages_.size()) pages_.emplace_back(kPageSize);
    std::memcpy(pages_[n].data(), data.data(), kPageSize);
  }
  PageNumber PageCount() const override { return static_cast<PageNumber>(pages_.size()); }
  void Truncate(PageNumber pageCount) override {
    // A larger count than the present one adds zeroed pages, which do not count towards the write
    // limit.
    pages_.resize(pageCount, std::vector<std::uint8_t>(kPageSize));
  }
  void Sync() override {}
  const std::string& Path() const override { return path_; }

 private:
  std::vector<std::vector<std::uint8_t>> pages_;
  long failAfter_;
  long writes_ = 0;
  std::string path_;
};

}  // namespace

std::unique_ptr<PageFile> OpenDiskPageFile(const std::string& path, OpenMode mode,
                                           const std::string& shownPath) {
  const platform::OpenFor how = mode == OpenMode::CreateNew   ? platform::OpenFor::CreateNew
                                : mode == OpenMode::ReadWrite ? platform::OpenFor::ReadWrite
                                                              : platform::OpenFor::ReadOnly;
  const std::string& shown = shownPath.empty() ? path : shownPath;
  platform::File file;
  if (const platform::Outcome r = platform::File::Open(path, how, file); !r.Ok()) {
    if (r.fault == platform::Fault::Exists) ThrowFileExists(shown);
    if (r.fault == platform::Fault::NotFound) ThrowFileNotFound(shown);
    ThrowDiskIo(shown, "cannot open: " + r.message);
  }
  std::uint64_t size = 0;
  bool isFolder = false;
  if (!file.Size(size, isFolder).Ok()) ThrowDiskIo(shown, "cannot read its size");
  // Some systems let a folder be opened for reading, so success in opening does not yet prove a
  // file.
  if (isFolder) ThrowFileNotFound(shown);
  // Rounds down: 10000 bytes give 2 pages, and the 1808 bytes after them are unreachable until an
  // append at page 2 overwrites them.
  auto pages = static_cast<PageNumber>(size / kPageSize);
  return std::make_unique<DiskPageFile>(shown, std::move(file), pages);
}

void PublishNewFile(const std::string& tempPath, const std::string& finalPath) {
  // A hard link never replaces an existing file, unlike a rename.
  const platform::Outcome linked = platform::LinkNew(tempPath, finalPath);
  // Runs before the outcome is examined, so the temporary name goes on failure too. After a
  // successful link the data lives on under finalPath, a second name for the same file.
  platform::RemoveFile(tempPath);
  if (linked.Ok()) return;
  if (linked.fault == platform::Fault::Exists) ThrowFileExists(finalPath);
  ThrowDiskIo(finalPath, "cannot create: " + linked.message);
}

std::unique_ptr<PageFile> MakeMemoryPageFile(long failAfterWrites) {
  return std::make_unique<MemoryPageFile>(failAfterWrites);
}

}  // namespace jet
