// The owner and site build's writes on a thread of their own. The walk reads the registration
// database and composes each owner and site row on its own thread, then hands the row over; the
// writing thread adds the rows to the owner and site database in the order they were handed over.
// While rows are in flight only the writing thread touches the owner and site database and the
// engine's transactions; the walk touches only the registration database.
//
// A failed write stops the writing: the rows handed over after it are dropped, and the failure
// comes back from the Hand that next hands rows over, or from Drain, with the file number of the
// row that failed put into the string given to the constructor. The walk drains before a message box and at
// its end, so that no message and no later step comes before the rows of the registrations walked before it
// (or their failure).
//
// Without a thread (none could be started) each row is written when it is handed over.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "derive/row_writer.h"
#include "ports/ports.h"

namespace pylorak {

class WriteBehind {
 public:
  struct Row {
    bool site = false;       // an AntSiteInfo row, else an AntSiteOwner row
    std::string fileNumber;  // of the registration it belongs to
    ComposedRow row;
  };
  // Writes one row; true when the walk owes the window system a yield for it. Runs on the
  // writing thread.
  using Write = std::function<bool(const Row&)>;

  // failedFileNumber receives the file number of a failed row before its failure is rethrown.
  // The yields owed are made through pump, on the walk's thread.
  WriteBehind(Write write, Pump& pump, std::string& failedFileNumber);
  ~WriteBehind();  // stops the writing thread; rows not written yet are dropped
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  // Queues row for writing; every kRowsPerHandOver rows the queue goes to the writing thread.
  void Hand(Row row);
  // Returns when every row handed over has been written; rethrows a failure.
  void Drain();

 private:
  static constexpr std::size_t kRowsPerHandOver = 256;
  static constexpr std::size_t kMaxRowsInFlight = 4096;

  void Run();            // body of the writing thread
  void HandOver();       // moves the queued rows to the writing thread
  void ThrowIfFailed();  // rethrows the failure of a write, once
  void YieldOwed();

  Write write_;
  Pump& pump_;
  std::string& failedFileNumber_;
  std::vector<Row> queued_;  // the walk's rows not handed over yet

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Row> handed_;   // handed over, not taken by the writing thread yet
  std::size_t inFlight_ = 0;  // handed over and not written yet
  std::size_t yieldsOwed_ = 0;
  bool stopping_ = false;
  bool writerWaiting_ = false;  // the writing thread sleeps until rows are handed over
  bool failed_ = false;         // a write failed: nothing more is written
  std::exception_ptr failure_;  // that failure, until it is rethrown
  std::string failureFileNumber_;
  std::thread writing_;
};

// A prompt that drains the writes before it asks, so that a message box never comes before the
// rows of the registrations walked before it are written (or their failure is reported).
class DrainingPrompt : public Prompt {
 public:
  DrainingPrompt(Prompt& prompt, WriteBehind& writes) : prompt_(prompt), writes_(writes) {}
  Answer Ask(const MessageBoxSpec& box) override {
    writes_.Drain();
    return prompt_.Ask(box);
  }

 private:
  Prompt& prompt_;
  WriteBehind& writes_;
};

}  // namespace pylorak
