// The owner and site build's writes, run behind the walk by the engine (engine/work_behind.h).
// The walk reads the registration database and composes each owner and site row, then hands the
// row over; the rows are added to the owner and site database in the order they were handed
// over, on the engine's writing thread. While rows are in flight only that thread touches the
// owner and site database and the engine's transactions; the walk touches only the registration
// database.
//
// A failed write stops the writing: the rows handed over after it are dropped, and the failure
// comes back from the Hand that next hands rows over, or from Drain, with the file number of the
// row that failed put into the string given to the constructor. The walk drains before a message
// box and at its end, so that no message and no later step comes before the rows of the
// registrations walked before it (or their failure).
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "derive/row_writer.h"
#include "engine/batches.h"
#include "engine/work_behind.h"
#include "ports/ports.h"

namespace pylorak {

class WriteBehind : private dao::BehindWork {
 public:
  struct Row {
    bool site = false;       // an AntSiteInfo row, else an AntSiteOwner row
    std::string fileNumber;  // of the registration it belongs to
    ComposedRow row;
  };
  // Writes one row; true when the walk owes the window system a yield for it. Runs behind the
  // walk, on the engine's writing thread.
  using Write = std::function<bool(const Row&)>;

  // failedFileNumber receives the file number of a failed row before its failure is rethrown.
  // The yields owed are made through pump, on the walk's side.
  WriteBehind(Write write, Pump& pump, std::string& failedFileNumber);
  ~WriteBehind() override;  // stops the writing; rows not written yet are dropped
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  // Queues row for writing; every kRowsPerHandOver rows the queue is handed over.
  void Hand(Row row);
  // Returns when every row handed over has been written; rethrows a failure.
  void Drain();

 private:
  static constexpr std::size_t kRowsPerHandOver = 256;
  static constexpr std::size_t kMaxRowsInFlight = 4096;
  static constexpr std::size_t kNone = ~std::size_t{0};

  struct Batch {
    std::vector<Row> rows;
    std::size_t yields = 0;  // owed for the rows written
  };

  void WriteBatch(std::size_t batch) override;  // behind the walk
  void Written(std::size_t batch) override;     // on the walk's side: the yields owed
  void HandFilling();                           // hands the batch being filled over
  // Runs step, naming the failed row's file number when it rethrows a failed write.
  template <class Step>
  auto NamingFailure(Step step);

  Write write_;
  Pump& pump_;
  std::string& failedFileNumber_;
  std::string failedAt_;  // the file number of the row whose write failed
  // The rows in flight, the batch being filled, and one coming back.
  dao::Batches<Batch> batches_{kMaxRowsInFlight / kRowsPerHandOver + 2};
  std::size_t filling_ = kNone;
  std::optional<dao::WorkBehind> behind_;  // last: it stops before the rest goes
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
