/*
 * Moves rows through two buffers: queued_, which only the walk's thread touches and which needs no
 * lock, and handed_, which mutex_ guards. Run swaps handed_ for an empty vector and writes the
 * batch with the lock released, so the walk can go on composing. Counts, yields and a failure
 * travel back under the same lock, and the walk picks them up in YieldOwed and ThrowIfFailed. One
 * condition variable serves both directions: rows or a stop for the writer, room or completion for
 * the walk.
 */
#include "derive/write_behind.h"

#include <system_error>
#include <utility>

namespace pylorak {

WriteBehind::WriteBehind(Write write, Pump& pump, std::string& failedFileNumber)
    : write_(std::move(write)), pump_(pump), failedFileNumber_(failedFileNumber) {
  queued_.reserve(kRowsPerHandOver);
  try {
    writing_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    // No thread: Hand writes each row itself.
  }
}

WriteBehind::~WriteBehind() {
  {
    // Set under the mutex, so the writer cannot test the flag and then fall asleep past the
    // notification.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (writing_.joinable()) writing_.join();
}

void WriteBehind::Hand(Row row) {
  if (!writing_.joinable()) {
    try {
      if (write_(row)) pump_.DoEvents();
    } catch (...) {
      failedFileNumber_ = row.fileNumber;
      throw;
    }
    return;
  }
  queued_.push_back(std::move(row));
  if (queued_.size() < kRowsPerHandOver) return;
  HandOver();
  // Yields come before the failure, so rows written ahead of the failed one still get theirs.
  YieldOwed();
  ThrowIfFailed();
}

void WriteBehind::Drain() {
  if (writing_.joinable()) {
    HandOver();
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return inFlight_ == 0 || failed_; });
  }
  YieldOwed();
  ThrowIfFailed();
}

void WriteBehind::HandOver() {
  if (queued_.empty()) return;
  bool wake = false;
  {
    std::unique_lock lock(mutex_);
    // A walk far ahead of the writes waits, so that the rows in flight stay few.
    changed_.wait(lock, [this] { return inFlight_ < kMaxRowsInFlight || failed_; });
    if (!failed_) {
      inFlight_ += queued_.size();
      for (Row& row : queued_) handed_.push_back(std::move(row));
      // When false, the writer is busy and will test handed_ again before it sleeps, so no wake is
      // lost.
      wake = writerWaiting_;
    }
  }
  queued_.clear();
  // Waking the writing thread costs a system call: only when it waits for rows.
  if (wake) changed_.notify_all();
}

void WriteBehind::YieldOwed() {
  std::size_t owed = 0;
  {
    std::lock_guard lock(mutex_);
    owed = std::exchange(yieldsOwed_, 0);
  }
  for (; owed > 0; --owed) pump_.DoEvents();
}

void WriteBehind::ThrowIfFailed() {
  std::exception_ptr failure;
  {
    std::lock_guard lock(mutex_);
    // failed_ stays set after this, so later hand-overs drop their rows without throwing again.
    failure = std::exchange(failure_, nullptr);
    if (failure) failedFileNumber_ = failureFileNumber_;
  }
  if (failure) std::rethrow_exception(failure);
}

void WriteBehind::Run() {
  std::vector<Row> taken;
  std::unique_lock lock(mutex_);
  for (;;) {
    writerWaiting_ = true;
    changed_.wait(lock, [this] { return stopping_ || !handed_.empty(); });
    writerWaiting_ = false;
    // Tested between batches only: a batch already taken is written to its end or its first
    // failure before the thread stops.
    if (stopping_) return;
    taken.swap(handed_);
    lock.unlock();
    std::size_t written = 0, yields = 0;
    std::exception_ptr failure;
    std::string failedAt;
    for (const Row& row : taken) {
      try {
        if (write_(row)) ++yields;
        ++written;
      } catch (...) {
        failure = std::current_exception();
        failedAt = row.fileNumber;
        break;
      }
    }
    taken.clear();
    lock.lock();
    yieldsOwed_ += yields;
    if (failure) {
      // The rows after the failed one are dropped, and so is every row handed over later.
      failure_ = failure;
      failureFileNumber_ = std::move(failedAt);
      failed_ = true;
      handed_.clear();
      inFlight_ = 0;
    } else {
      inFlight_ -= written;
    }
    changed_.notify_all();
    if (failure) return;
  }
}

}  // namespace pylorak
