// Rollback journal and file lock: what makes a checkpoint atomic and keeps a second writer out.
//
// A checkpoint writes pages in place. Before the first page of the existing file is overwritten,
// its original content is saved in "<db>-journal" beside the file, the journal is synced, then
// the pages are written and the file synced, then the journal is deleted. Pages beyond the
// original page count need no saving: recovery truncates the file back to that count.
// Opening a database whose journal is complete restores the saved pages first; an incomplete
// journal (not sealed) means the pages the file had were not touched yet, and only the pages
// beyond its original count are cut off before it is deleted.
//
// Pages written ahead of a checkpoint (new pages spilled to the end of the file between two
// checkpoints, see pager.h) are covered the same way: before the first of them is written, a
// journal without records is sealed that names the committed page count, so recovery after a
// kill or a failed write cuts the file back to it. The checkpoint that follows writes its own
// header over that journal in place, so a committed page count is on disk at every moment.
//
// Journal file layout (little-endian):
//   header, 512 bytes: magic "PYLJRNL1", u32 page size, u32 original page count,
//     u32 record count, u32 salt, u32 sealed flag (1 once sealed), u64 header checksum;
//   records from offset 512: u32 page number, page bytes, u64 checksum (salted).
// The records are synced before the header names their count, so a header with a count and a
// valid checksum always describes records that are all on disk.
//
// Callers hold the FileLock before they recover or journal, so only one process ever does either.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/jet/page_file.h"
#include "platform/platform.h"

namespace jet {

class RollbackJournal {
 public:
  // Path of the journal for a database path.
  static std::string JournalPath(const std::string& dbPath);
  // Restores the database from a complete journal, if there is one, and removes the journal.
  // Returns true when pages were restored. A complete journal whose records are damaged is an
  // EngineError 3049 and both files are left as they are.
  static bool Recover(const std::string& dbPath, PageFile& file);

  // Starts a journal for a file whose committed length is originalPageCount pages, writing its
  // header over a journal already there (one that only names the committed length).
  RollbackJournal(std::string dbPath, PageNumber originalPageCount);
  // Closes the journal file and leaves it where it is: whatever it holds, Recover applies it
  // (a finished journal is gone already).
  ~RollbackJournal();
  RollbackJournal(const RollbackJournal&) = delete;
  RollbackJournal& operator=(const RollbackJournal&) = delete;

  // Saves the original content of page n (n < originalPageCount), once per page. Pages at or
  // beyond the original count are ignored: recovery drops them by truncating.
  void SaveOriginal(PageNumber n, std::span<const std::uint8_t> original);
  bool Saved(PageNumber n) const;
  // Syncs the journal: from here on, recovery restores the saved pages.
  void Seal();
  // The checkpoint is complete and synced: deletes the journal.
  void Finish();

 private:
  void OpenFile();
  void WriteAll(const void* data, std::size_t size, std::uint64_t offset);
  void WritePending();  // writes the records kept in memory

  std::string dbPath_;
  std::string path_;
  PageNumber originalPageCount_;
  std::vector<bool> saved_;
  std::uint32_t recordCount_ = 0;
  std::uint32_t salt_ = 0;
  std::uint64_t writeOffset_ = 0;      // where the next record goes in the file
  std::vector<std::uint8_t> pending_;  // records not yet written
  platform::File file_;
  bool sealed_ = false;
  bool finished_ = false;
};

// An exclusive advisory lock on the database file for one writer process. Throws EngineError
// 3045 ("file already in use") when another process, or another open of the same file in this
// process, holds it. Released on destruction. The lock is held on an open of its own, so closing
// other opens of the same file does not drop it.
class FileLock {
 public:
  explicit FileLock(const std::string& dbPath);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  platform::File file_;
};

}  // namespace jet
