// The engine's read-ahead and write-behind: every batch in order, whatever thread filled,
// prepared or wrote it; a failure where it happened, after everything before it; and a clean stop
// however early the user lets go, with threads waiting for room or for work.
#include <gtest/gtest.h>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/work_ahead.h"
#include "engine/work_behind.h"

namespace dao {
namespace {

// Numbers from 1 in batches of kPerBatch; part p of a batch doubles its share of them into
// doubled. Fill fails at failFillAt (the batch keeps the numbers before it), Prepare at
// failPrepareAt.
class Counting final : public AheadWork {
 public:
  static constexpr int kPerBatch = 100;
  struct Batch {
    std::vector<int> numbers;
    std::vector<int> doubled;
  };
  Counting(int last, std::size_t batches, std::size_t parts) : last_(last), parts_(parts), batches(batches) {}

  bool Fill(std::size_t b) override {
    Batch& batch = batches[b];
    batch.numbers.clear();
    batch.doubled.assign(kPerBatch, 0);
    while (batch.numbers.size() < kPerBatch && next_ <= last_) {
      if (next_ == failFillAt) throw std::runtime_error("fill " + std::to_string(next_));
      batch.numbers.push_back(next_++);
    }
    return next_ <= last_;
  }
  void Prepare(std::size_t b, std::size_t part, std::size_t) override {
    Batch& batch = batches[b];
    for (std::size_t i = part; i < batch.numbers.size(); i += parts_) {
      if (batch.numbers[i] == failPrepareAt)
        throw std::runtime_error("prepare " + std::to_string(failPrepareAt));
      batch.doubled[i] = 2 * batch.numbers[i];
    }
  }

  int failFillAt = -1;
  int failPrepareAt = -1;

 private:
  int last_;
  int next_ = 1;
  std::size_t parts_;

 public:
  std::vector<Batch> batches;
};

TEST(WorkAhead, HandsOutEveryBatchInOrderPreparedWhole) {
  // No preparing, one worker, several workers sharing each batch; numbers that end on a batch's
  // edge and within one; none at all.
  for (const std::size_t workers : {0u, 1u, 3u}) {
    for (const int last : {0, 1, 100, 12345}) {
      const std::size_t parts = workers == 0 ? 1 : 4;
      Counting work(last, 2 + 2 * workers, parts);
      std::vector<int> seen;
      {
        WorkAhead ahead(work, work.batches.size(), workers, parts);
        std::size_t b = 0;
        while (ahead.Next(b)) {
          const Counting::Batch& batch = work.batches[b];
          for (std::size_t i = 0; i < batch.numbers.size(); ++i) {
            seen.push_back(batch.numbers[i]);
            if (workers > 0) {
              ASSERT_EQ(batch.doubled[i], 2 * batch.numbers[i]);
            }
          }
          for (std::size_t p = 0; p < ahead.Parts(); ++p) EXPECT_EQ(ahead.PartFailure(p), nullptr);
        }
        EXPECT_FALSE(ahead.Next(b));  // the end stays the end
      }
      ASSERT_EQ(seen.size(), static_cast<std::size_t>(last)) << workers << " workers, " << last;
      for (int i = 0; i < last; ++i) ASSERT_EQ(seen[static_cast<std::size_t>(i)], i + 1);
    }
  }
}

TEST(WorkAhead, AFillFailureComesAfterWhatWasFilledBeforeIt) {
  for (const std::size_t workers : {0u, 2u}) {
    Counting work(10000, 6, workers == 0 ? 1 : 4);
    work.failFillAt = 5050;
    WorkAhead ahead(work, work.batches.size(), workers, 4);
    std::size_t b = 0;
    int seen = 0;
    try {
      while (ahead.Next(b)) {
        for (int n : work.batches[b].numbers) ASSERT_EQ(n, ++seen);
      }
      ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "fill 5050");
    }
    EXPECT_EQ(seen, 5049);
    EXPECT_FALSE(ahead.Next(b));  // reported once, then the end
  }
}

TEST(WorkAhead, APrepareFailureStaysWithItsPart) {
  Counting work(10000, 6, 4);
  work.failPrepareAt = 4242;  // in the batch of 4201 to 4300, index 41: part 1 of 4
  WorkAhead ahead(work, work.batches.size(), 2, 4);
  std::size_t b = 0;
  int batches = 0;
  while (ahead.Next(b)) {
    ++batches;
    const bool failing = work.batches[b].numbers.front() == 4201;
    for (std::size_t p = 0; p < 4; ++p) {
      const std::exception_ptr failure = ahead.PartFailure(p);
      EXPECT_EQ(failure != nullptr, failing && p == 1) << "batch " << batches << ", part " << p;
      if (failure) {
        EXPECT_THROW(std::rethrow_exception(failure), std::runtime_error);
      }
    }
  }
  EXPECT_EQ(batches, 100);  // the using side decides what comes after a failed part
}

TEST(WorkAhead, StopsCleanlyHoweverEarlyItIsLeft) {
  // Left before the first batch, after one, and closed twice; the reading thread by then waits
  // for a free batch and the preparing threads for a batch read.
  for (const std::size_t workers : {0u, 2u}) {
    for (const int taken : {0, 1, 5}) {
      Counting work(1000000, 4, 4);
      WorkAhead ahead(work, work.batches.size(), workers, 4);
      std::size_t b = 0;
      for (int i = 0; i < taken; ++i) ASSERT_TRUE(ahead.Next(b));
      if (taken == 5) {
        ahead.Close();
        ahead.Close();
      }
    }
  }
}

// Writes batches of numbers into written; a batch comes back cleared. Fails on failAt.
class Collecting final : public BehindWork {
 public:
  explicit Collecting(std::size_t batches) : batches(batches) {}
  void WriteBatch(std::size_t b) override {
    for (int n : batches[b]) {
      if (n == failAt) throw std::runtime_error("write " + std::to_string(n));
      written.push_back(n);
    }
  }
  void Written(std::size_t b) override {
    back.push_back(batches[b].empty() ? 0 : batches[b].front());
    batches[b].clear();
  }
  std::vector<std::vector<int>> batches;
  std::vector<int> written;
  std::vector<int> back;  // the first number of each batch given back, in order
  int failAt = -1;
};

// Hands numbers 1 to last over in batches of 10.
void HandNumbers(WorkBehind& behind, Collecting& work, int last) {
  for (int first = 1; first <= last; first += 10) {
    const std::size_t b = behind.Free();
    for (int n = first; n < first + 10 && n <= last; ++n) work.batches[b].push_back(n);
    behind.Hand(b);
  }
}

TEST(WorkBehind, WritesEveryBatchInOrderAndGivesEachBack) {
  Collecting work(5);
  {
    WorkBehind behind(work, work.batches.size());
    HandNumbers(behind, work, 5000);
    behind.Drain();
    ASSERT_EQ(work.written.size(), 5000u);
    for (int i = 0; i < 5000; ++i) ASSERT_EQ(work.written[static_cast<std::size_t>(i)], i + 1);
    ASSERT_EQ(work.back.size(), 500u);
    for (std::size_t i = 0; i < work.back.size(); ++i) ASSERT_EQ(work.back[i], static_cast<int>(10 * i + 1));
    behind.Drain();  // nothing in flight: returns at once
  }
}

TEST(WorkBehind, AFailureStopsTheWritingAndIsReportedOnce) {
  Collecting work(5);
  work.failAt = 2345;
  WorkBehind behind(work, work.batches.size());
  try {
    HandNumbers(behind, work, 5000);
    behind.Drain();
    ADD_FAILURE() << "no failure";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "write 2345");
  }
  ASSERT_EQ(work.written.size(), 2344u);
  EXPECT_EQ(work.written.back(), 2344);
  // Later batches are dropped, given back unwritten, and the failure is not reported again.
  HandNumbers(behind, work, 30);
  behind.Drain();
  EXPECT_EQ(work.written.size(), 2344u);
  for (std::size_t b = 0; b < work.batches.size(); ++b) EXPECT_TRUE(work.batches[b].empty());
}

TEST(WorkBehind, StopsCleanlyWithBatchesInFlight) {
  Collecting work(3);
  {
    WorkBehind behind(work, work.batches.size());
    HandNumbers(behind, work, 20);  // no Drain: the destructor stops the writing
  }
  EXPECT_LE(work.written.size(), 20u);
  for (std::size_t i = 0; i < work.written.size(); ++i) EXPECT_EQ(work.written[i], static_cast<int>(i + 1));
}

}  // namespace
}  // namespace dao
