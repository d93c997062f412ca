// Work run ahead of the thread that uses it, on threads of the engine's own, and handed back in
// order. A reading thread fills batches one after another (Fill); preparing threads, when there
// are any, each take a part of the oldest batch read in turn (Prepare), so that every preparing
// thread works on the batch the using thread needs next. The using thread gets the batches in the
// order they were filled (Next); a batch handed out goes back to be filled again at the next call.
//
// The batches are the caller's: WorkAhead knows them by number only (0 to batches - 1) and
// touches none of their contents. Fill runs on the reading thread only, Prepare for one worker
// number on one thread only, and a batch is used by one side at a time.
//
// A failure of Fill ends the reading: the batch it was filling is still handed out (it holds
// what came before the failure), then Next rethrows the failure. A failure of Prepare ends that
// part only: PartFailure gives it to the using thread, which decides what comes after it.
//
// Without threads (none could be started) Next fills and prepares each batch itself. This is
// the one read-ahead of the program: the bulk append (bulk_append.h), the bytes made ahead
// (bytes_ahead.h: the zip member reader) and the keyed read-ahead (keyed_read_ahead.h: the owner
// and site build) run their work through it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace dao {

class AheadWork {
 public:
  virtual ~AheadWork() = default;
  // On the reading thread: fills batch (its contents are the caller's to clear first). False
  // when the source has ended; the batch then holds what came before the end, perhaps nothing.
  virtual bool Fill(std::size_t batch) = 0;
  // On the preparing thread of worker: prepares part part (of the WorkAhead's parts) of batch.
  virtual void Prepare(std::size_t /*batch*/, std::size_t /*part*/, std::size_t /*worker*/) {}
};

class WorkAhead {
 public:
  // Starts filling at once. workers: the number of preparing threads (0: batches are used as
  // filled); parts: how many parts of each batch the preparing threads share.
  WorkAhead(AheadWork& work, std::size_t batches, std::size_t workers = 0, std::size_t parts = 1);
  ~WorkAhead();  // Close
  WorkAhead(const WorkAhead&) = delete;
  WorkAhead& operator=(const WorkAhead&) = delete;

  // The next batch in fill order into batch, or false after the last. Rethrows the failure that
  // ended Fill once the batches before it are handed out.
  bool Next(std::size_t& batch);
  // What stopped Prepare on part of the batch last handed out; null when it was prepared whole.
  std::exception_ptr PartFailure(std::size_t part) const { return failures_[current_][part]; }
  std::size_t Parts() const { return parts_; }
  // Stops the threads and waits for them; nothing is filled or prepared after it. Never throws.
  void Close() noexcept;

 private:
  static constexpr std::size_t kNone = ~std::size_t{0};

  void Read();                              // body of the reading thread
  void PrepareBatches(std::size_t worker);  // body of a preparing thread
  std::size_t TakeFree();                   // waits for a free batch; kNone when stopping
  void Queue(std::size_t batch);            // under mutex_: the batch is filled
  bool NextInPlace(std::size_t& batch);
  void PrepareInPlace(std::size_t batch);

  AheadWork& work_;
  std::size_t batches_;
  std::size_t workers_;
  std::size_t parts_;
  bool inPlace_ = false;  // no threads: Next does the work

  // Every batch is free, read (some of its parts perhaps being prepared), ready, or handed out.
  // Each kind of waiter has its own condition, woken only by what it waits for and after the
  // lock is released: waking every thread at every change makes them queue on the lock.
  std::mutex mutex_;
  std::condition_variable freeReady_;   // the reading thread: a free batch
  std::condition_variable readReady_;   // the preparing threads: a batch read (or the end)
  std::condition_variable readyReady_;  // the using thread: its next batch ready (or the end)
  std::vector<std::size_t> free_;
  std::vector<std::size_t> read_;        // with parts no preparing thread has taken yet, in order
  std::vector<std::size_t> ready_;       // by sequence modulo batches_; kNone when empty
  std::vector<std::uint64_t> sequence_;  // of each batch, numbered from 0 in fill order
  std::vector<std::size_t> partsTaken_;  // of each batch, by preparing threads
  std::vector<std::size_t> partsDone_;   // likewise
  std::vector<std::vector<std::exception_ptr>> failures_;  // [batch][part]
  bool stopping_ = false;
  bool readDone_ = false;          // the reading thread has queued its last batch
  std::uint64_t batchesRead_ = 0;  // batches queued by the reading thread
  std::exception_ptr readError_;   // what ended reading, after the batches queued

  std::size_t current_ = kNone;     // the batch handed out (using thread only)
  std::uint64_t nextSequence_ = 0;  // the batch to hand out next
  bool finished_ = false;           // the end (or the failure) has been handed out
  std::thread reading_;
  std::vector<std::thread> preparing_;
};

}  // namespace dao
