// A stream of rows appended behind the thread that hands them over. The handing thread hands
// rows of the caller's type one by one (Hand); the engine's writing thread (engine/work_behind.h)
// writes them in the order handed, one call of the caller's write function per row. The write
// function adds the row to its table or tables of one database, in whatever transaction
// granularity it uses itself.
//
// Which thread touches what while rows are in flight: the write function, and whatever it
// touches (the database written, the engine's transactions), belongs to the writing thread;
// the handing thread must leave them alone until Drain has returned. The rows handed over belong
// to the engine until they come back. Everything else (the afterwards and failed functions, and
// whatever the caller reads while rows are in flight) runs on the handing thread.
//
// A write may ask for something to be done on the handing side after it (its function returns
// true): once the row's batch comes back, afterwards runs for it on the handing thread, in the
// order the rows were handed. A failed write stops the writing: the rows handed after it are
// dropped unwritten, and the failure is rethrown once, by the Hand that next hands a batch over
// or by Drain, after failed has been given the row whose write failed.
//
// Rows go over in batches of kRowsPerBatch, and at most about kMaxRowsInFlight are handed and not
// back yet, however many cores there are: the memory held is bounded by the rows' size.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "engine/batches.h"
#include "engine/work_behind.h"

namespace dao {

template <class RowType>
class AppendBehind : private BehindWork {
 public:
  using Row = RowType;
  // On the writing thread: writes row; true when afterwards is to run for it.
  using Write = std::function<bool(const Row&)>;
  // On the handing thread: what a write asked for (afterwards), or the row that failed (failed).
  using OnRow = std::function<void(const Row&)>;

  static constexpr std::size_t kRowsPerBatch = 256;
  static constexpr std::size_t kMaxRowsInFlight = 4096;

  explicit AppendBehind(Write write, OnRow afterwards = {}, OnRow failed = {})
      : write_(std::move(write)), afterwards_(std::move(afterwards)), failed_(std::move(failed)) {
    for (std::size_t b = 0; b < batches_.size(); ++b) {
      Batch& batch = batches_[b];
      batch.rows.reserve(kRowsPerBatch);
      batch.asked.reserve(kRowsPerBatch);
    }
    behind_.emplace(static_cast<BehindWork&>(*this), batches_.size());
  }
  ~AppendBehind() override { behind_.reset(); }  // stops the writing; rows not written are dropped
  AppendBehind(const AppendBehind&) = delete;
  AppendBehind& operator=(const AppendBehind&) = delete;

  // Queues row for writing; every kRowsPerBatch rows the queue is handed over.
  void Hand(Row row) {
    if (filling_ == kNone) filling_ = NamingFailure([this] { return behind_->Free(); });
    batches_[filling_].rows.push_back(std::move(row));
    if (batches_[filling_].rows.size() < kRowsPerBatch) return;
    HandFilling();
    filling_ = NamingFailure([this] { return behind_->Free(); });
  }

  // Returns when every row handed has been written and what the writes asked for has run;
  // rethrows a failure.
  void Drain() {
    HandFilling();
    NamingFailure([this] { behind_->Drain(); });
  }

 private:
  static constexpr std::size_t kNone = ~std::size_t{0};

  struct Batch {
    std::vector<Row> rows;
    std::vector<std::size_t> asked;  // the rows (by place in rows) whose write asked for afterwards
  };

  // A failed write on its way to the handing thread: the failure and the row it failed on.
  struct FailedWrite {
    std::exception_ptr failure;
    Row row;
  };

  // On the writing thread (or, without one, on the handing thread).
  void WriteBatch(std::size_t b) override {
    Batch& batch = batches_[b];
    for (std::size_t i = 0; i < batch.rows.size(); ++i) {
      try {
        if (write_(batch.rows[i])) batch.asked.push_back(i);
      } catch (...) {
        throw FailedWrite{std::current_exception(), std::move(batch.rows[i])};
      }
    }
  }

  // On the handing thread: the batch is back (written, failed or dropped).
  void Written(std::size_t b) override {
    Batch& batch = batches_[b];
    if (afterwards_) {
      for (std::size_t i : batch.asked) afterwards_(batch.rows[i]);
    }
    batch.asked.clear();
    batch.rows.clear();
  }

  // Hands the batch being filled over, unless it is empty.
  void HandFilling() {
    if (filling_ == kNone || batches_[filling_].rows.empty()) return;
    const std::size_t batch = std::exchange(filling_, kNone);
    NamingFailure([&] { behind_->Hand(batch); });
  }

  // Runs step; when a failed write comes back through it, failed learns the row, then the
  // write's own failure is rethrown.
  template <class Step>
  auto NamingFailure(Step step) {
    try {
      return step();
    } catch (FailedWrite& failedWrite) {
      if (failed_) failed_(failedWrite.row);
      std::rethrow_exception(failedWrite.failure);
    }
  }

  Write write_;
  OnRow afterwards_;
  OnRow failed_;
  // The rows in flight, the batch being filled, and one coming back.
  // Each on cache lines of its own: the two sides fill and write different batches side by side.
  Batches<Batch> batches_{kMaxRowsInFlight / kRowsPerBatch + 2};
  std::size_t filling_ = kNone;
  std::optional<WorkBehind> behind_;  // last: it stops before the rest goes
};

}  // namespace dao
