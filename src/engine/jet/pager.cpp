#include "engine/jet/pager.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <utility>

#include "engine/jet/errors.h"
#include "engine/jet/journal.h"

namespace jet {
namespace {
constexpr PageNumber kMaxPages = 524288;     // 2 GiB, the format's limit
constexpr std::size_t kPagesPerWrite = 256;  // 1 MiB
constexpr std::size_t kKeptBack = 16;        // newest pages a spill leaves dirty
constexpr std::size_t kReadAheadPages = 16;  // pages read at once on a walk through the file
}  // namespace

Pager::Pager(std::unique_ptr<PageFile> file, std::string path, bool useJournal)
    : file_(std::move(file)), path_(std::move(path)), useJournal_(useJournal) {
  pageCount_ = file_->PageCount();
  checkpointedCount_ = pageCount_;
  slots_.resize(pageCount_);
}

Pager::~Pager() {
  try {
    FinishSpill();
  } catch (...) {
    // Pages never checkpointed: nothing the file's last checkpoint needs.
  }
  if (!aheadJournal_) return;
  // Pages were written ahead and no checkpoint took them: the file is cut back to what the last
  // checkpoint committed. When that fails, the journal stays for the next open.
  aheadJournal_.reset();
  try {
    RollbackJournal::Recover(path_, *file_);
  } catch (...) {}
}

PageFile& Pager::File() {
  FinishSpill();
  return *file_;
}

bool Pager::StatesHold() const {
  std::size_t cached = 0, dirty = 0, spilling = 0;
  for (const Slot& slot : slots_) {
    if (slot.dirty && slot.spilling) return false;
    if ((slot.dirty || slot.spilling) && slot.bytes == nullptr) return false;
    cached += slot.bytes != nullptr;
    dirty += slot.dirty;
    spilling += slot.spilling;
  }
  const bool writing = spill_.writer.joinable();
  if (!writing && (spilling != 0 || !spill_.retired.empty() || spillingCount_ != 0)) return false;
  if (failed_ && writing) return false;
  return slots_.size() == pageCount_ && dirty == dirtyCount_ &&
         spilling + spill_.retired.size() == spillingCount_ &&
         cached + spill_.retired.size() + written_.size() == cachedCount_;
}

void Pager::FinishSpill() {
  if (!spill_.writer.joinable()) return;
  spill_.writer.join();
  const bool failed = spill_.failure != nullptr;
  for (PageNumber n : spill_.pages) {
    Slot& slot = slots_[n];
    slot.spilling = false;
    if (failed && !slot.dirty) {
      slot.dirty = true;
      ++dirtyCount_;
    }
  }
  // The old buffers of pages changed meanwhile are no longer written; they go back at the next
  // trim or checkpoint, as pointers read before the change may be used until then.
  written_.insert(written_.end(), spill_.retired.begin(), spill_.retired.end());
  spill_.retired.clear();
  spillingCount_ = 0;
  spill_.pages.clear();
  assert(StatesHold());
  if (failed) std::rethrow_exception(std::exchange(spill_.failure, nullptr));
}

std::uint8_t* Pager::Bind(Slot& slot) {
  if (freeFrames_.empty()) {
    // A released slab's entry is reused before the list grows, so frame numbers stay small.
    std::size_t s = 0;
    while (s < slabs_.size() && slabs_[s].bytes) ++s;
    if (s == slabs_.size()) slabs_.emplace_back();
    slabs_[s].bytes.reset(new std::uint8_t[std::size_t{kSlabPages} * kPageSize]);  // not zeroed
    const auto base = static_cast<std::uint32_t>(s) * kSlabPages;
    for (std::uint32_t i = kSlabPages; i-- > 0;) freeFrames_.push_back(base + i);
  }
  const std::uint32_t f = freeFrames_.back();
  freeFrames_.pop_back();
  Slab& slab = slabs_[f / kSlabPages];
  ++slab.used;
  slot.bytes = slab.bytes.get() + std::size_t{f % kSlabPages} * kPageSize;
  slot.frame = f;
  ++cachedCount_;
  return slot.bytes;
}

void Pager::ReleaseFrame(std::uint32_t frame) {
  --slabs_[frame / kSlabPages].used;
  freeFrames_.push_back(frame);
  --cachedCount_;
}

void Pager::Drop(Slot& slot) {
  ReleaseFrame(slot.frame);
  slot = Slot{};
}

void Pager::ReleaseWrittenFrames() {
  for (std::uint32_t f : written_) ReleaseFrame(f);
  written_.clear();
}

void Pager::ReleaseEmptySlabs() {
  bool released = false;
  for (Slab& s : slabs_) {
    if (s.bytes && s.used == 0) {
      s.bytes.reset();
      released = true;
    }
  }
  if (!released) return;
  std::erase_if(freeFrames_, [this](std::uint32_t f) { return !slabs_[f / kSlabPages].bytes; });
  while (!slabs_.empty() && !slabs_.back().bytes) slabs_.pop_back();
}

Pager::Slot& Pager::Load(PageNumber n) {
  if (n >= pageCount_) ThrowCorrupt(n, "page beyond the end of the file");
  Slot& slot = slots_[n];
  if (slot.bytes == nullptr) {
    FinishSpill();  // the file is the spill thread's while it writes
    // A miss on the page after the last pages read is a walk through consecutive pages: the
    // following pages that are not cached are read with it, in one call.
    std::size_t run = 1;
    if (n == nextInWalk_) {
      const PageNumber end = std::min(pageCount_, file_->PageCount());
      while (run < kReadAheadPages && n + run < end && slots_[n + run].bytes == nullptr) ++run;
    }
    nextInWalk_ = n + static_cast<PageNumber>(run);
    if (run > 1 && ReadRun(n, run)) return slot;
    Bind(slot);  // filled by the read, so not zeroed first
    try {
      file_->ReadPage(n, std::span<std::uint8_t>(slot.bytes, kPageSize));
    } catch (...) {
      Drop(slot);
      throw;
    }
  }
  return slot;
}

bool Pager::ReadRun(PageNumber first, std::size_t count) {
  runBuffer_.resize(count * kPageSize);
  try {
    file_->ReadPages(first, count, runBuffer_);
  } catch (...) {
    return false;  // read page by page instead: a page that cannot be read fails only when asked for
  }
  for (std::size_t k = 0; k < count; ++k)
    std::memcpy(Bind(slots_[first + k]), runBuffer_.data() + k * kPageSize, kPageSize);
  return true;
}

std::uint8_t* Pager::WriteSlow(PageNumber n) {
  if (n < slots_.size() && slots_[n].spilling) {
    // The spill goes on writing the old buffer; the page changes in a copy, dirty again (it is
    // written again at the next checkpoint). Counted among the spilling until the spill is done.
    Slot& slot = slots_[n];
    std::uint8_t* const written = slot.bytes;
    const std::uint32_t frame = slot.frame;
    slot.bytes = nullptr;
    slot.frame = kNoFrame;
    try {
      Bind(slot);
    } catch (...) {
      slot.bytes = written;  // as it was: the spill is waited for
      slot.frame = frame;
      FinishSpill();
      return WriteSlow(n);
    }
    std::memcpy(slot.bytes, written, kPageSize);
    spill_.retired.push_back(frame);
    slot.spilling = false;
    slot.dirty = true;
    ++dirtyCount_;
    return slot.bytes;
  }
  Slot& slot = Load(n);
  if (!slot.dirty) {
    slot.dirty = true;
    ++dirtyCount_;
  }
  return slot.bytes;
}

PageNumber Pager::Allocate() {
  if (pageCount_ >= kMaxPages) ThrowDiskIo(path_, "the database cannot grow beyond 2 GB");
  slots_.emplace_back();
  try {
    Bind(slots_.back());
  } catch (...) {
    slots_.pop_back();
    throw;
  }
  PageNumber n = pageCount_++;
  Slot& slot = slots_[n];
  std::memset(slot.bytes, 0, kPageSize);
  slot.dirty = true;
  ++dirtyCount_;
  return n;
}

void Pager::WriteRuns(const std::vector<PageNumber>& pages) {
  std::vector<const std::uint8_t*> run;
  run.reserve(std::min(pages.size(), kPagesPerWrite));
  for (std::size_t i = 0; i < pages.size();) {
    const PageNumber first = pages[i];
    if (first > file_->PageCount()) ThrowDiskIo(path_, "page written out of order");
    run.clear();
    std::size_t j = i;
    do {
      run.push_back(slots_[pages[j]].bytes);
      ++j;
    } while (j < pages.size() && run.size() < kPagesPerWrite && pages[j] == pages[j - 1] + 1);
    file_->WritePages(first, run);
    file_->StartWriteBack(first, run.size());  // the sync that ends the checkpoint waits less
    for (; i < j; ++i) {
      slots_[pages[i]].dirty = false;
      --dirtyCount_;
    }
  }
}

void Pager::Checkpoint() {
  FinishSpill();
  ReleaseWrittenFrames();
  assert(StatesHold());
  if (failed_) {
    ThrowDiskIo(path_,
                "an earlier write of this database failed; it holds what its last complete "
                "checkpoint wrote");
  }
  std::vector<PageNumber> dirty;
  dirty.reserve(dirtyCount_);
  for (PageNumber n = 0; n < pageCount_ && dirty.size() < dirtyCount_; ++n)
    if (slots_[n].dirty) dirty.push_back(n);
  if (dirty.empty() && file_->PageCount() == pageCount_) return;
  std::unique_ptr<RollbackJournal> journal;
  try {
    if (useJournal_) {
      aheadJournal_.reset();  // its file is written over by the checkpoint's own journal
      journal = std::make_unique<RollbackJournal>(path_, checkpointedCount_);
      // The originals are read in runs of consecutive pages, like the pages are written.
      const PageNumber end = std::min(checkpointedCount_, file_->PageCount());
      std::vector<std::uint8_t> originals;
      for (std::size_t i = 0; i < dirty.size() && dirty[i] < end;) {
        std::size_t j = i + 1;
        while (j < dirty.size() && dirty[j] < end && j - i < kPagesPerWrite && dirty[j] == dirty[j - 1] + 1)
          ++j;
        originals.resize((j - i) * kPageSize);
        file_->ReadPages(dirty[i], j - i, originals);
        for (std::size_t k = i; k < j; ++k)
          journal->SaveOriginal(
              dirty[k], std::span<const std::uint8_t>(originals.data() + (k - i) * kPageSize, kPageSize));
        i = j;
      }
      journal->Seal();
    }
    WriteRuns(dirty);
    file_->Sync();
    if (journal) journal->Finish();
  } catch (...) {
    // The file may be half written, and the pages written are no longer marked dirty: another
    // checkpoint would journal the new content as the original and replace the journal that
    // can undo this one. So none is written; and the file is put back now as the last complete
    // checkpoint left it, so that it is whole for every reader. Restoring writes no page the
    // file did not have; if it fails all the same, the journal stays for the next open.
    failed_ = true;
    journal.reset();  // its file stays for Recover, which cuts off what was written ahead
    aheadJournal_.reset();
    if (useJournal_) {
      try {
        RollbackJournal::Recover(path_, *file_);
      } catch (...) {}
    }
    throw;
  }
  checkpointedCount_ = file_->PageCount();
  assert(dirtyCount_ == 0 && "a checkpoint writes every dirty page");
  Trim();
  assert(StatesHold());
}

void Pager::RecordCommittedLength() {
  if (!useJournal_ || aheadJournal_) return;
  try {
    auto journal = std::make_unique<RollbackJournal>(path_, checkpointedCount_);
    journal->Seal();
    aheadJournal_ = std::move(journal);
  } catch (...) {
    // Nothing was written ahead yet: the journal that could not be sealed goes.
    try {
      RollbackJournal::Recover(path_, *file_);
    } catch (...) {}
    throw;
  }
}

void Pager::SpillNewPages() {
  FinishSpill();
  // Only the run of never-written pages at the end may go out early; its last pages are kept
  // back, as the pages rows are being added to lie there.
  PageNumber n = std::max(file_->PageCount(), checkpointedCount_);
  if (n != file_->PageCount()) return;
  std::vector<PageNumber> run;
  for (; n < pageCount_ && slots_[n].dirty; ++n) run.push_back(n);
  if (run.size() <= kKeptBack) return;
  run.resize(run.size() - kKeptBack);
  RecordCommittedLength();
  std::vector<const std::uint8_t*> buffers;
  buffers.reserve(run.size());
  for (PageNumber p : run) {
    Slot& slot = slots_[p];
    buffers.push_back(slot.bytes);
    slot.dirty = false;
    slot.spilling = true;
    --dirtyCount_;
  }
  spillingCount_ = run.size();
  spill_.pages = std::move(run);
  spill_.done.store(false);
  const PageNumber first = spill_.pages.front();
  try {
    spill_.writer = std::thread([this, first, buffers = std::move(buffers)] {
      try {
        for (std::size_t i = 0; i < buffers.size(); i += kPagesPerWrite) {
          const std::size_t count = std::min(kPagesPerWrite, buffers.size() - i);
          file_->WritePages(first + static_cast<PageNumber>(i),
                            std::span<const std::uint8_t* const>(buffers.data() + i, count));
          file_->StartWriteBack(first + static_cast<PageNumber>(i), count);
        }
      } catch (...) {
        spill_.failure = std::current_exception();
      }
      spill_.done.store(true, std::memory_order_release);
    });
  } catch (...) {
    // No thread to be had: the pages are dirty again, and written here.
    std::vector<PageNumber> pages = std::move(spill_.pages);
    spill_.pages.clear();
    spillingCount_ = 0;
    for (PageNumber p : pages) {
      slots_[p].spilling = false;
      slots_[p].dirty = true;
      ++dirtyCount_;
    }
    WriteRuns(pages);
  }
}

void Pager::Trim() {
  if (spill_.writer.joinable() && spill_.done.load(std::memory_order_acquire)) FinishSpill();
  ReleaseWrittenFrames();
  // While a spill is written, new pages pile up to twice the bound before the next one waits.
  const bool spilling = spill_.writer.joinable();
  if (!failed_ && (spilling ? dirtyCount_ > 2 * maxDirty_ : dirtyCount_ > maxDirty_)) SpillNewPages();
  if (cachedCount_ - dirtyCount_ - spillingCount_ - written_.size() <= maxClean_) return;
  for (Slot& slot : slots_)
    if (slot.bytes != nullptr && !slot.dirty && !slot.spilling) Drop(slot);
  ReleaseEmptySlabs();
}

}  // namespace jet
