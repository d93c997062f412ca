// The batches of a read-ahead or a write-behind (work_ahead.h, work_behind.h), numbered from 0,
// each starting on a cache line of its own: the two sides of the hand-over write different
// batches at the same time, and so never write the same line.
#pragma once

#include <cstddef>
#include <vector>

namespace dao {

// What two threads writing side by side must keep apart.
inline constexpr std::size_t kCacheLine = 64;

template <class Batch>
class Batches {
 public:

  explicit Batches(std::size_t count) : slots_(count) {}

  std::size_t size() const { return slots_.size(); }
  Batch& operator[](std::size_t i) { return slots_[i].batch; }
  const Batch& operator[](std::size_t i) const { return slots_[i].batch; }

 private:
  struct alignas(kCacheLine) Slot {
    Batch batch;
  };
  std::vector<Slot> slots_;
};

}  // namespace dao
