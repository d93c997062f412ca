// A cursor over a snapshot whose keyed fetches run ahead of it: for each row of the snapshot, in
// order, a fetch of the caller's (index seeks into other tables, say) fills a result of the
// caller's type on the engine's reading thread, and the using thread takes the results in the
// snapshot's order with Next.
//
// The contract:
//  - The constructor copies the key column of the snapshot's rows, from its current row to the
//    last, on the calling thread. The snapshot's position is not moved and it is not read again.
//  - fetch runs on the reading thread only, one key after another in row order. Whatever it reads
//    or writes (its recordsets, their database handle, its buffers) is the reading thread's while
//    the cursor lives: the caller must not touch any of it until the cursor is destroyed.
//  - Results are reused slot by slot (their strings keep their storage): the result fetch is
//    given holds what an earlier fetch, or the caller, left in it, and fetch sets all it means to.
//  - Next gives the next row's result, the caller's to read and change until the next call of
//    Next; null after the last. A fetch that threw: Next rethrows its exception at that row,
//    nothing after it is fetched, and Next then gives null.
//  - Beside the batch the using thread takes from and the one being filled, at most
//    kMaxRowsAhead fetched rows wait: a bound on memory, whatever the number of cores.
//  - Destruction stops the reading thread (the fetch under way ends first); the results not
//    taken are dropped.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/batches.h"
#include "engine/dao.h"
#include "engine/work_ahead.h"

namespace dao {

// The texts of key, a field of snapshot (a dbOpenSnapshot recordset), from the current row to
// the last; the position stays where it is. EngineError 3251 for another kind of recordset or
// a field of another recordset.
std::vector<std::string> SnapshotKeys(Recordset& snapshot, Field& key);

template <class Result>
class KeyedReadAhead final : private AheadWork {
 public:
  using Fetch = std::function<void(const std::string& key, Result& result)>;
  // Results are handed over in batches of kRowsPerBatch.
  static constexpr std::size_t kRowsPerBatch = 256;
  static constexpr std::size_t kMaxRowsAhead = 4096;
  static_assert(kMaxRowsAhead % kRowsPerBatch == 0);

  // Starts fetching at once.
  KeyedReadAhead(Recordset& snapshot, Field& key, Fetch fetch)
      : keys_(SnapshotKeys(snapshot, key)), fetch_(std::move(fetch)) {
    ahead_.emplace(static_cast<AheadWork&>(*this), batches_.size());
  }
  ~KeyedReadAhead() override { ahead_.reset(); }
  KeyedReadAhead(const KeyedReadAhead&) = delete;
  KeyedReadAhead& operator=(const KeyedReadAhead&) = delete;

  // The keys, in row order.
  const std::vector<std::string>& Keys() const { return keys_; }

  // The next row's result; null after the last. Rethrows the failure of that row's fetch.
  Result* Next() {
    while (taking_ == nullptr || next_ == taking_->count) {
      std::size_t batch = 0;
      taking_ = nullptr;
      if (!ahead_->Next(batch)) return nullptr;
      taking_ = &batches_[batch];
      next_ = 0;
    }
    return &taking_->rows[next_++];
  }

 private:
  struct Batch {
    std::vector<Result> rows;  // the first count are this batch's
    std::size_t count = 0;
  };

  // On the reading thread: the next kRowsPerBatch keys fetched into batch. A fetch that throws
  // ends the batch before its row; the read-ahead hands the batch out, then the failure.
  bool Fill(std::size_t batch) override {
    Batch& b = batches_[batch];
    b.count = 0;
    while (b.count < kRowsPerBatch && fetched_ < keys_.size()) {
      if (b.count == b.rows.size()) b.rows.emplace_back();
      fetch_(keys_[fetched_++], b.rows[b.count]);
      ++b.count;
    }
    return fetched_ < keys_.size();
  }

  const std::vector<std::string> keys_;
  const Fetch fetch_;
  std::size_t fetched_ = 0;  // the reading thread's: keys fetched (or being fetched)
  // Those ahead of the using thread, the one being filled and the one being taken.
  Batches<Batch> batches_{kMaxRowsAhead / kRowsPerBatch + 2};

  // The using thread's.
  Batch* taking_ = nullptr;
  std::size_t next_ = 0;  // in taking_

  std::optional<WorkAhead> ahead_;  // last: it stops before the rest goes
};

}  // namespace dao
