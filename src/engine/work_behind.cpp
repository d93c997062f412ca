#include "engine/work_behind.h"

#include <system_error>
#include <utility>

namespace dao {

WorkBehind::WorkBehind(BehindWork& work, std::size_t batches) : work_(work) {
  for (std::size_t b = batches; b-- > 0;) free_.push_back(b);
  try {
    writing_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    // No thread: Hand writes each batch itself.
  }
}

WorkBehind::~WorkBehind() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (writing_.joinable()) writing_.join();
}

std::size_t WorkBehind::Free() {
  if (free_.empty()) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !done_.empty(); });
    GiveBack(lock);
  } else if (writing_.joinable()) {
    std::unique_lock lock(mutex_);
    GiveBack(lock);
  }
  const std::size_t batch = free_.back();
  free_.pop_back();
  return batch;
}

void WorkBehind::Hand(std::size_t batch) {
  if (!writing_.joinable()) {
    try {
      if (!failed_) work_.WriteBatch(batch);  // after a failure the batch is dropped
    } catch (...) {
      failed_ = true;
      free_.push_back(batch);
      work_.Written(batch);
      throw;
    }
    free_.push_back(batch);
    work_.Written(batch);
    return;
  }
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    ++inFlight_;
    if (failed_) {
      done_.push_back(batch);  // dropped: it comes back unwritten
    } else {
      handed_.push_back(batch);
      wake = writerWaiting_;
    }
  }
  // Waking the writing thread costs a system call: only when it waits for batches.
  if (wake) changed_.notify_all();
}

void WorkBehind::Drain() {
  if (writing_.joinable()) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return inFlight_ == done_.size(); });
    GiveBack(lock);
  }
}

void WorkBehind::GiveBack(std::unique_lock<std::mutex>& lock) {
  std::vector<std::size_t> done;
  done.swap(done_);
  inFlight_ -= done.size();
  // Taken with the batches that came back with it (the writing thread queues a failed batch
  // and its failure together): the failed batch is given back before the failure is rethrown.
  const std::exception_ptr failure = std::exchange(failure_, nullptr);
  lock.unlock();
  for (std::size_t batch : done) {
    free_.push_back(batch);
    work_.Written(batch);
  }
  if (failure) std::rethrow_exception(failure);
}

void WorkBehind::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    writerWaiting_ = true;
    changed_.wait(lock, [this] { return stopping_ || !handed_.empty(); });
    writerWaiting_ = false;
    if (stopping_) return;
    const std::size_t batch = handed_.front();
    handed_.pop_front();
    lock.unlock();
    std::exception_ptr failure;
    try {
      work_.WriteBatch(batch);
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    done_.push_back(batch);
    if (failure) {
      // The batches after the failed one are dropped, and so is every batch handed over later.
      failure_ = failure;
      failed_ = true;
      for (std::size_t dropped : handed_) done_.push_back(dropped);
      handed_.clear();
    }
    changed_.notify_all();
  }
}

}  // namespace dao
