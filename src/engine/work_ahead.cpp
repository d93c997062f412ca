/*
 * Moves batch numbers round a circle: from free_ to the reading thread, through read_ to the
 * preparing threads if there are any, into ready_, and out through Next, which later puts them
 * back in free_. mutex_ guards these lists and the counters, while Fill and Prepare run outside
 * it. Batches are numbered as they are filled and Next follows those numbers, so preparation may
 * finish in any order.
 */
#include "engine/work_ahead.h"

#include <system_error>
#include <utility>

namespace dao {

WorkAhead::WorkAhead(AheadWork& work, std::size_t batches, std::size_t workers, std::size_t parts)
    : work_(work),
      batches_(batches),
      workers_(workers),
      parts_(workers == 0 ? 1 : parts),
      ready_(batches, kNone),
      sequence_(batches, 0),
      partsTaken_(batches, 0),
      partsDone_(batches, 0),
      failures_(batches, std::vector<std::exception_ptr>(parts_)) {
  // Listed backwards because batches are taken from the back: with 3 batches the list is 2, 1, 0
  // and batch 0 is filled first.
  for (std::size_t b = batches; b-- > 0;) free_.push_back(b);
  // With the room reserved, push_back in Queue does not allocate and cannot throw in the last
  // block of Read, which is outside its try.
  read_.reserve(batches);
  try {
    // The preparing threads first: until the reading thread starts, nothing has been filled.
    for (std::size_t w = 0; w < workers_; ++w) preparing_.emplace_back([this, w] { PrepareBatches(w); });
    reading_ = std::thread([this] { Read(); });
  } catch (const std::system_error&) {
    // No threads to be had: Next does the work itself, from the first batch.
    Close();
    std::lock_guard lock(mutex_);
    stopping_ = false;
    inPlace_ = true;
  }
}

WorkAhead::~WorkAhead() { Close(); }

void WorkAhead::Close() noexcept {
  {
    // Under the lock, so that a thread between testing its condition and going to sleep cannot
    // miss the wake-up.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  freeReady_.notify_all();
  readReady_.notify_all();
  readyReady_.notify_all();
  if (reading_.joinable()) reading_.join();
  for (std::thread& t : preparing_) {
    if (t.joinable()) t.join();
  }
  preparing_.clear();
}

std::size_t WorkAhead::TakeFree() {
  std::unique_lock lock(mutex_);
  freeReady_.wait(lock, [this] { return stopping_ || !free_.empty(); });
  if (stopping_) return kNone;
  const std::size_t batch = free_.back();
  free_.pop_back();
  return batch;
}

void WorkAhead::Queue(std::size_t batch) {
  sequence_[batch] = batchesRead_++;
  partsTaken_[batch] = 0;
  partsDone_[batch] = 0;
  if (workers_ == 0) {
    // The batches waiting for Next have consecutive sequences and number at most batches_, so no
    // two share a slot: with 3 batches, sequence 4 goes to slot 1.
    ready_[sequence_[batch] % batches_] = batch;
  } else {
    read_.push_back(batch);
  }
}

void WorkAhead::Read() {
  std::size_t batch = kNone;
  std::exception_ptr error;
  try {
    bool more = true;
    while (more) {
      batch = TakeFree();
      if (batch == kNone) break;
      for (std::exception_ptr& f : failures_[batch]) f = nullptr;
      more = work_.Fill(batch);
      {
        std::lock_guard lock(mutex_);
        // The exchange marks the batch as queued, so the block after the loop queues only one
        // whose Fill threw.
        Queue(std::exchange(batch, kNone));
      }
      if (workers_ == 0) {
        readyReady_.notify_one();  // only the using thread waits for it
      } else {
        readReady_.notify_all();  // a part for each preparing thread
      }
    }
  } catch (...) {
    error = std::current_exception();
  }
  {
    std::lock_guard lock(mutex_);
    if (batch != kNone) Queue(batch);  // what was filled before the failure comes first
    // Moved, not copied: this thread keeps no share of the failure once it is handed over.
    readError_ = std::move(error);
    readDone_ = true;
  }
  readReady_.notify_all();
  readyReady_.notify_all();
}

void WorkAhead::PrepareBatches(std::size_t worker) {
  for (;;) {
    std::size_t batch = kNone;
    std::size_t part = 0;
    {
      std::unique_lock lock(mutex_);
      readReady_.wait(lock, [this] { return stopping_ || !read_.empty() || readDone_; });
      if (stopping_ || read_.empty()) return;
      batch = read_.front();
      part = partsTaken_[batch]++;
      // The batch stays in front until its last part is taken, so idle threads share it before
      // starting a later one.
      if (partsTaken_[batch] == parts_) read_.erase(read_.begin());
    }
    try {
      work_.Prepare(batch, part, worker);
    } catch (...) {
      // Needs no lock: each part has its own element, and the locked count below makes it visible
      // to the using thread.
      failures_[batch][part] = std::current_exception();
    }
    bool complete = false;
    {
      std::lock_guard lock(mutex_);
      complete = ++partsDone_[batch] == parts_;
      if (complete) ready_[sequence_[batch] % batches_] = batch;
    }
    if (complete) readyReady_.notify_one();  // only the using thread waits for it
  }
}

bool WorkAhead::Next(std::size_t& batch) {
  if (current_ != kNone) {
    {
      std::lock_guard lock(mutex_);
      free_.push_back(std::exchange(current_, kNone));
    }
    freeReady_.notify_one();  // only the reading thread waits for it
  }
  if (finished_) return false;
  if (inPlace_) return NextInPlace(batch);
  std::unique_lock lock(mutex_);
  std::size_t& slot = ready_[nextSequence_ % batches_];
  // The end of reading alone is not enough: batches already read may still be in preparation and
  // must be handed out first.
  readyReady_.wait(lock, [&] { return slot != kNone || (readDone_ && nextSequence_ == batchesRead_); });
  if (slot == kNone) {
    // Set before the rethrow, so that a further call returns false.
    finished_ = true;
    if (readError_) std::rethrow_exception(std::exchange(readError_, nullptr));
    return false;
  }
  current_ = batch = std::exchange(slot, kNone);
  ++nextSequence_;
  return true;
}

bool WorkAhead::NextInPlace(std::size_t& batch) {
  if (readDone_) {
    finished_ = true;
    if (readError_) std::rethrow_exception(std::exchange(readError_, nullptr));
    return false;
  }
  batch = free_.back();
  free_.pop_back();
  current_ = batch;
  for (std::exception_ptr& f : failures_[batch]) f = nullptr;
  try {
    // The last batch, or one whose Fill threw, is still handed out; the next call reports the end
    // or the failure.
    readDone_ = !work_.Fill(batch);
  } catch (...) {
    readError_ = std::current_exception();
    readDone_ = true;
  }
  PrepareInPlace(batch);
  return true;
}

void WorkAhead::PrepareInPlace(std::size_t batch) {
  if (workers_ == 0) return;
  for (std::size_t part = 0; part < parts_; ++part) {
    try {
      work_.Prepare(batch, part, 0);
    } catch (...) {
      failures_[batch][part] = std::current_exception();
    }
  }
}

}  // namespace dao
