// The page cache over a PageFile. Pages are read on demand and kept; written pages stay dirty in
// memory until a checkpoint writes them all under the rollback journal. New pages are numbered
// from the end of the file. Between checkpoints, new pages past the last checkpoint's end may be
// spilled to the file early (they are beyond what the last checkpoint references, and recovery
// cuts the file back), which bounds memory during long imports.
//
// Pointers returned by Read/Write stay valid until Trim() or Checkpoint() (the only calls that
// drop pages). The Pager owns the PageFile.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/jet/page_file.h"

namespace jet {

class Pager {
 public:
  Pager(std::unique_ptr<PageFile> file, std::string path, bool useJournal);
  ~Pager();

  const std::uint8_t* Read(PageNumber n);
  std::uint8_t* Write(PageNumber n);  // marks the page dirty
  PageNumber Allocate();              // a zeroed dirty page at the end
  PageNumber PageCount() const { return pageCount_; }
  PageFile& File() { return *file_; }
  const std::string& Path() const { return path_; }

  // Writes every dirty page atomically (journal, write, sync, delete journal). When it fails
  // the file is restored from the journal at once, and every later checkpoint is refused
  // (3043): the cache no longer tells which pages the file lacks.
  void Checkpoint();
  // Drops clean pages when the cache is large, and spills new pages when too many are dirty.
  void Trim();
  bool HasDirtyPages() const { return dirtyCount_ > 0; }
  // Cache bounds in pages (defaults: 16,384 clean, 32,768 dirty); tests make them small.
  void SetLimits(std::size_t maxCleanPages, std::size_t maxDirtyPages) {
    maxClean_ = maxCleanPages;
    maxDirty_ = maxDirtyPages;
  }

 private:
  struct Page {
    std::array<std::uint8_t, kPageSize> bytes;
    bool dirty = false;
  };
  Page& Load(PageNumber n);
  void SpillNewPages();

  std::unique_ptr<PageFile> file_;
  std::string path_;
  bool useJournal_;
  std::unordered_map<PageNumber, std::unique_ptr<Page>> pages_;
  PageNumber pageCount_ = 0;
  PageNumber checkpointedCount_ = 0;  // pages of the file at the last completed checkpoint
  std::size_t dirtyCount_ = 0;
  bool failed_ = false;  // a checkpoint failed part-way
  std::size_t maxClean_ = 16384;  // 64 MiB
  std::size_t maxDirty_ = 32768;  // 128 MiB before new pages are spilled
  PageNumber lastLookup_ = 0xFFFFFFFF;
  Page* lastPage_ = nullptr;
};

}  // namespace jet
