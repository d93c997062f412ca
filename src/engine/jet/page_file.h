// The page file: fixed-size pages of a database file, read and written by number. Codecs above
// work on page bytes and never see a path. Two implementations: a disk file and an in-memory
// file (for tests, and for fault injection: it can fail after N writes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace jet {

inline constexpr std::size_t kPageSize = 4096;
using PageNumber = std::uint32_t;

class PageFile {
 public:
  virtual ~PageFile() = default;
  // Reads page n into out (kPageSize bytes). Reading past the end is an EngineError (corrupt).
  virtual void ReadPage(PageNumber n, std::span<std::uint8_t> out) = 0;
  // Reads pages first .. first + count - 1 into out (count * kPageSize bytes, one after the
  // other). Files that can read them in one call do; by default, page by page.
  virtual void ReadPages(PageNumber first, std::size_t count, std::span<std::uint8_t> out) {
    for (std::size_t i = 0; i < count; ++i)
      ReadPage(first + static_cast<PageNumber>(i), out.subspan(i * kPageSize, kPageSize));
  }
  // Writes page n; writing at PageCount() grows the file by one page.
  virtual void WritePage(PageNumber n, std::span<const std::uint8_t> data) = 0;
  // Writes pages first, first + 1, ... from the kPageSize buffers given, in that order (first at
  // most PageCount()). Files that can write them in one call do; by default, page by page. When
  // it throws, a leading part of the run may be in the file.
  virtual void WritePages(PageNumber first, std::span<const std::uint8_t* const> pages) {
    for (std::size_t i = 0; i < pages.size(); ++i)
      WritePage(first + static_cast<PageNumber>(i), std::span<const std::uint8_t>(pages[i], kPageSize));
  }
  virtual PageNumber PageCount() const = 0;
  virtual void Truncate(PageNumber pageCount) = 0;
  // Makes every write so far durable.
  virtual void Sync() = 0;
  // Starts writing pages already written to the disk, without waiting (a hint for a later Sync).
  virtual void StartWriteBack(PageNumber /*first*/, std::size_t /*count*/) {}
  // The path for messages ("" for memory files).
  virtual const std::string& Path() const = 0;
};

enum class OpenMode { CreateNew, ReadWrite, ReadOnly };

// Disk file. CreateNew fails (3204) when the file exists; the others fail (3024) when it is absent.
// Messages name shownPath when it is given (a file being created under a temporary name).
std::unique_ptr<PageFile> OpenDiskPageFile(const std::string& path, OpenMode mode,
                                           const std::string& shownPath = {});

// Gives the complete file at tempPath its final name in one step and removes the temporary name.
// Fails (3204) when finalPath exists, leaving it untouched; tempPath is removed either way.
void PublishNewFile(const std::string& tempPath, const std::string& finalPath);

// In-memory file. After failAfterWrites pages written (by WritePage or WritePages) every further
// page write throws EngineError 3043 (a full disk); -1 never fails. A run that reaches the limit
// keeps the pages before it.
std::unique_ptr<PageFile> MakeMemoryPageFile(long failAfterWrites = -1);

}  // namespace jet
