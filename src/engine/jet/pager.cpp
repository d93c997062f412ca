#include "engine/jet/pager.h"

#include <algorithm>
#include <cstring>

#include "engine/jet/errors.h"
#include "engine/jet/journal.h"

namespace jet {
namespace {
constexpr PageNumber kMaxPages = 524288;         // 2 GiB, the format's limit
}  // namespace

Pager::Pager(std::unique_ptr<PageFile> file, std::string path, bool useJournal)
    : file_(std::move(file)), path_(std::move(path)), useJournal_(useJournal) {
  pageCount_ = file_->PageCount();
  checkpointedCount_ = pageCount_;
}

Pager::~Pager() = default;

Pager::Page& Pager::Load(PageNumber n) {
  if (n == lastLookup_) return *lastPage_;
  auto it = pages_.find(n);
  if (it == pages_.end()) {
    if (n >= pageCount_) ThrowCorrupt(n, "page beyond the end of the file");
    std::unique_ptr<Page> page(new Page);  // filled by the read, so not zeroed first
    file_->ReadPage(n, page->bytes);
    it = pages_.emplace(n, std::move(page)).first;
  }
  lastLookup_ = n;
  lastPage_ = it->second.get();
  return *lastPage_;
}

const std::uint8_t* Pager::Read(PageNumber n) { return Load(n).bytes.data(); }

std::uint8_t* Pager::Write(PageNumber n) {
  Page& p = Load(n);
  if (!p.dirty) {
    p.dirty = true;
    ++dirtyCount_;
  }
  return p.bytes.data();
}

PageNumber Pager::Allocate() {
  if (pageCount_ >= kMaxPages) ThrowDiskIo(path_, "the database cannot grow beyond 2 GB");
  PageNumber n = pageCount_++;
  std::unique_ptr<Page> page(new Page);
  page->bytes.fill(0);
  page->dirty = true;
  ++dirtyCount_;
  pages_[n] = std::move(page);
  lastLookup_ = 0xFFFFFFFF;
  return n;
}

void Pager::Checkpoint() {
  if (failed_) {
    ThrowDiskIo(path_, "an earlier write of this database failed; it holds what its last complete "
                       "checkpoint wrote");
  }
  std::vector<PageNumber> dirty;
  dirty.reserve(dirtyCount_);
  for (auto& [n, p] : pages_) if (p->dirty) dirty.push_back(n);
  std::sort(dirty.begin(), dirty.end());
  if (dirty.empty() && file_->PageCount() == pageCount_) return;
  std::unique_ptr<RollbackJournal> journal;
  try {
    if (useJournal_) {
      journal = std::make_unique<RollbackJournal>(path_, checkpointedCount_);
      std::array<std::uint8_t, kPageSize> original{};
      for (PageNumber n : dirty) {
        if (n >= checkpointedCount_ || n >= file_->PageCount()) break;
        file_->ReadPage(n, original);
        journal->SaveOriginal(n, original);
      }
      journal->Seal();
    }
    for (PageNumber n : dirty) {
      Page& p = *pages_[n];
      if (n > file_->PageCount()) ThrowDiskIo(path_, "page written out of order");
      file_->WritePage(n, p.bytes);
      p.dirty = false;
    }
    dirtyCount_ = 0;
    file_->Sync();
    if (journal) journal->Finish();
  } catch (...) {
    // The file may be half written, and the pages written are no longer marked dirty: another
    // checkpoint would journal the new content as the original and replace the journal that
    // can undo this one. So none is written; and the file is put back now as the last complete
    // checkpoint left it, so that it is whole for every reader. Restoring writes no page the
    // file did not have; if it fails all the same, the journal stays for the next open.
    failed_ = true;
    journal.reset();  // a sealed journal stays on disk, an unsealed one goes
    if (useJournal_) {
      try {
        RollbackJournal::Recover(path_, *file_);
      } catch (...) {
      }
    }
    throw;
  }
  checkpointedCount_ = file_->PageCount();
  Trim();
}

void Pager::SpillNewPages() {
  // Only the run of never-written pages at the end may go out early.
  PageNumber n = std::max(file_->PageCount(), checkpointedCount_);
  if (n != file_->PageCount()) return;
  for (; n < pageCount_; ++n) {
    auto it = pages_.find(n);
    if (it == pages_.end() || !it->second->dirty) break;
    file_->WritePage(n, it->second->bytes);
    it->second->dirty = false;
    --dirtyCount_;
  }
}

void Pager::Trim() {
  if (dirtyCount_ > maxDirty_ && !failed_) SpillNewPages();
  if (pages_.size() - dirtyCount_ <= maxClean_) return;
  for (auto it = pages_.begin(); it != pages_.end();) {
    if (!it->second->dirty) it = pages_.erase(it);
    else ++it;
  }
  lastLookup_ = 0xFFFFFFFF;
  lastPage_ = nullptr;
}

}  // namespace jet
