// Work run behind the thread that hands it over, on a thread of the engine's own: the handing
// thread fills a batch, hands it over and fills the next while the writing thread writes the
// batches handed over, in the order they were handed over (WriteBatch). Each batch comes back to the
// handing thread through Written, on the handing thread, once the writing thread is done with it.
//
// The batches are the caller's: WorkBehind knows them by number only (0 to batches - 1). At most
// batches - 1 are in flight; Free waits for one to come back.
//
// A failing WriteBatch stops the writing: the batches handed over after it are dropped (they come
// back unwritten), and the failure is rethrown once, by the Free or Drain that next comes.
//
// Without a thread (none could be started) Hand writes each batch at once, and rethrows a
// failure itself; the batches handed over after it are dropped all the same.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace dao {

class BehindWork {
 public:
  virtual ~BehindWork() = default;
  // On the writing thread: writes batch. A throw stops the writing.
  virtual void WriteBatch(std::size_t batch) = 0;
  // On the handing thread: batch is back (written, failed or dropped), in the order handed over.
  virtual void Written(std::size_t /*batch*/) {}
};

class WorkBehind {
 public:
  WorkBehind(BehindWork& work, std::size_t batches);
  ~WorkBehind();  // stops the writing thread; batches not written yet are dropped
  WorkBehind(const WorkBehind&) = delete;
  WorkBehind& operator=(const WorkBehind&) = delete;

  // A batch to fill, waiting for one to come back when every other is in flight. Rethrows a
  // failure of WriteBatch (once).
  std::size_t Free();
  // Hands batch (from Free) over for writing.
  void Hand(std::size_t batch);
  // Returns when every batch handed over is written and back; rethrows a failure (once).
  void Drain();

 private:
  void Run();  // body of the writing thread
  // Written for the batches done, then rethrows a failure of the writing (once); unlocks.
  void GiveBack(std::unique_lock<std::mutex>& lock);

  BehindWork& work_;
  std::vector<std::size_t> free_;  // the handing thread's

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::size_t> handed_;  // handed over, not taken by the writing thread yet
  std::vector<std::size_t> done_;   // written (or dropped), not given back yet
  std::size_t inFlight_ = 0;        // handed over and not given back
  bool stopping_ = false;
  bool writerWaiting_ = false;  // the writing thread sleeps until a batch is handed over
  bool failed_ = false;         // a write failed: nothing more is written
  std::exception_ptr failure_;  // that failure, until it is rethrown
  std::thread writing_;
};

}  // namespace dao
