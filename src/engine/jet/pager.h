// The page cache over a PageFile. Pages are read on demand and kept; written pages stay dirty in
// memory until a checkpoint writes them all under the rollback journal. New pages are numbered
// from the end of the file. Between checkpoints, new pages past the last checkpoint's end may be
// spilled to the file early (they are beyond what the last checkpoint references, and recovery
// cuts the file back to the committed length a journal names from before the first of them is
// written, see journal.h), which bounds memory during long imports. Pages go to the file in runs of
// consecutive pages, up to 1 MiB per write.
//
// A spill is written by a thread of its own while the caller goes on: its pages stay cached
// until it is done (reading the file waits for it; writing one of its pages changes a copy of
// it, dirty again), and a failed spill is reported by the next call that waits or trims, its
// pages dirty again.
//
// Pointers returned by Read/Write stay valid until Trim() or Checkpoint() (the only calls that
// drop pages); one read before its page was changed in a copy shows the bytes from before. The
// Pager owns the PageFile.
//
// The states of a page (its Slot):
//   absent    not cached (no buffer, neither dirty nor spilling)
//   clean     cached, as on disk; Trim may drop it
//   dirty     cached and changed (or new) since it was last written; kept until written
//   spilling  clean, its buffer being written by the spill thread; kept until the spill is done
// absent -> clean (read), clean -> dirty (Write), new pages start dirty (Allocate);
// dirty -> clean (a checkpoint writes it); dirty -> spilling (a spill takes the new pages at the
// end); spilling -> clean (the spill is done) or dirty (it failed, or Write changed the page: the
// copy is dirty, the old buffer stays retired until the spill is done); clean -> absent (Trim).
// A page is never dirty and spilling at once. The pager as a whole is idle, or has a spill being
// written (spill_.writer joinable: only the spill thread touches the file), or has failed (a
// checkpoint failed part-way: no more spills or checkpoints). StatesHold() checks the counts
// against the slots in debug builds.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/jet/page_file.h"

namespace jet {

class RollbackJournal;

class Pager {
 public:
  Pager(std::unique_ptr<PageFile> file, std::string path, bool useJournal);
  ~Pager();

  const std::uint8_t* Read(PageNumber n) {
    if (n < slots_.size() && slots_[n].bytes != nullptr) return slots_[n].bytes;
    return Load(n).bytes;
  }
  std::uint8_t* Write(PageNumber n) {  // marks the page dirty
    if (n < slots_.size() && slots_[n].dirty) return slots_[n].bytes;
    return WriteSlow(n);
  }
  PageNumber Allocate();  // a zeroed dirty page at the end
  PageNumber PageCount() const { return pageCount_; }
  // The file, once no spill is being written (reads of it may then run on several threads).
  PageFile& File();
  const std::string& Path() const { return path_; }

  // Writes every dirty page atomically (journal, write, sync, delete journal). When it fails
  // the file is restored from the journal at once, and every later checkpoint is refused
  // (3043): the cache no longer tells which pages the file lacks.
  void Checkpoint();
  // Drops clean pages when the cache is large, and spills new pages when too many are dirty.
  void Trim();
  bool HasDirtyPages() const { return dirtyCount_ > 0 || spillingCount_ > 0; }
  // Cache bounds in pages (defaults: 16,384 clean, 4,096 dirty); tests make them small.
  void SetLimits(std::size_t maxCleanPages, std::size_t maxDirtyPages) {
    maxClean_ = maxCleanPages;
    maxDirty_ = maxDirtyPages;
  }

 private:
  // Page buffers come from slabs of kSlabPages; a slab goes back to the system when none of its
  // buffers holds a page. Frame f is buffer f % kSlabPages of slab f / kSlabPages.
  static constexpr std::uint32_t kSlabPages = 64;  // 256 KiB
  static constexpr std::uint32_t kNoFrame = 0xFFFFFFFF;
  struct Slot {                     // one per page number
    std::uint8_t* bytes = nullptr;  // null when the page is not cached
    std::uint32_t frame = kNoFrame;
    bool dirty = false;
    bool spilling = false;  // clean, being written by the spill thread: not dropped, copied to change
  };
  struct Slab {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::uint32_t used = 0;
  };
  Slot& Load(PageNumber n);
  // Caches pages first .. first + count - 1 (none cached) from one read; false when it fails.
  bool ReadRun(PageNumber first, std::size_t count);
  std::uint8_t* WriteSlow(PageNumber n);
  std::uint8_t* Bind(Slot& slot);  // gives the slot a buffer
  void Drop(Slot& slot);           // returns its buffer
  void ReleaseFrame(std::uint32_t frame);
  void ReleaseWrittenFrames();  // the buffers written_ holds
  void ReleaseEmptySlabs();
  // Writes the given dirty pages (ascending) in runs of consecutive pages, marking them clean.
  void WriteRuns(const std::vector<PageNumber>& pages);
  void SpillNewPages();
  // Before pages go to the file ahead of a checkpoint: the committed length, on disk.
  void RecordCommittedLength();
  // Waits for the spill being written, if any; rethrows its failure (its pages dirty again).
  void FinishSpill();
  // The page states and their counts agree (see above); walks every slot, for asserts only.
  bool StatesHold() const;

  // The spill being written: its pages (ascending, consecutive), their buffers, and how it went.
  // A page changed while it is written gets a buffer of its own (a copy, dirty again); the one
  // being written is kept among the retired frames until the spill is done, then in written_.
  struct Spill {
    std::vector<PageNumber> pages;
    std::vector<std::uint32_t> retired;
    std::thread writer;
    std::atomic<bool> done{false};
    std::exception_ptr failure;
  };
  Spill spill_;

  std::unique_ptr<PageFile> file_;
  std::string path_;
  bool useJournal_;
  // The journal naming the committed length while pages written ahead lie beyond it.
  std::unique_ptr<RollbackJournal> aheadJournal_;
  std::vector<Slot> slots_;  // indexed by page number, PageCount() long
  std::vector<Slab> slabs_;  // released slabs stay as empty entries, reused first
  std::vector<std::uint32_t> freeFrames_;
  std::size_t cachedCount_ = 0;
  PageNumber pageCount_ = 0;
  PageNumber checkpointedCount_ = 0;  // pages of the file at the last completed checkpoint
  std::size_t dirtyCount_ = 0;
  std::size_t spillingCount_ = 0;
  bool failed_ = false;                 // a checkpoint failed part-way
  std::size_t maxClean_ = 16384;        // 64 MiB
  std::size_t maxDirty_ = 4096;         // 16 MiB before new pages are spilled
  PageNumber nextInWalk_ = 0xFFFFFFFF;  // the page a walk through the file would read next
  std::vector<std::uint8_t> runBuffer_;
  std::vector<std::uint32_t> written_;  // old buffers of changed pages, spilled, not yet returned
};

}  // namespace jet
