// Rollback journal and file lock: what makes a checkpoint atomic and keeps a second writer out.
//
// A checkpoint writes pages in place. Before the first page of the existing file is overwritten,
// its original content is saved in "<db>-journal" beside the file, the journal is synced, then
// the pages are written and the file synced, then the journal is deleted. Pages beyond the
// original page count need no saving: recovery truncates the file back to that count.
// Opening a database whose journal is complete restores the saved pages first; an incomplete
// journal (its header was never synced) is simply deleted, since the file was not touched yet.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/jet/page_file.h"

namespace jet {

class RollbackJournal {
 public:
  // Path of the journal for a database path.
  static std::string JournalPath(const std::string& dbPath);
  // Restores the database from a complete journal, if there is one, and removes the journal.
  // Returns true when pages were restored.
  static bool Recover(const std::string& dbPath, PageFile& file);

  RollbackJournal(std::string dbPath, PageNumber originalPageCount);
  ~RollbackJournal();  // removes an unfinished journal file only if nothing was synced
  // Saves the original content of page n (n < originalPageCount), once per page.
  void SaveOriginal(PageNumber n, std::span<const std::uint8_t> original);
  bool Saved(PageNumber n) const;
  // Syncs the journal: from here on, recovery restores the saved pages.
  void Seal();
  // The checkpoint is complete and synced: deletes the journal.
  void Finish();
};

// An exclusive advisory lock on the database file for one writer process. Throws EngineError
// 3045 ("file already in use") when another process holds it. Released on destruction.
class FileLock {
 public:
  explicit FileLock(const std::string& dbPath);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace jet
