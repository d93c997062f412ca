// Rows appended behind the handing thread: every row in the order handed, over more rows than may
// be in flight; a failed write named by its row, nothing after it written; what the writes ask
// for run on the handing thread, in order, after the write; a clean stop with rows in flight.
#include "engine/append_behind.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace dao {
namespace {

using Numbers = AppendBehind<int>;

// Rows are the numbers from 1. The write records them (failing at failAt) and asks for
// afterwards on every askEvery-th; afterwards and failed record what they are given.
struct Recorder {
  std::vector<int> written;          // the writing thread's while rows are in flight
  std::atomic<int> writtenCount{0};  // read on the handing thread while rows are in flight
  int failAt = -1;
  int askEvery = 0;
  std::vector<int> afterwards;
  std::vector<int> failed;
  bool afterwardsOffThread = false;    // an afterwards ran on another thread than the handing one
  bool afterwardsBeforeWrite = false;  // an afterwards ran before its row was written
  std::thread::id handing = std::this_thread::get_id();

  Numbers Appender() {
    return Numbers(
        [this](const int& n) {
          if (n == failAt) throw std::runtime_error("refused " + std::to_string(n));
          written.push_back(n);
          writtenCount.store(n);
          return askEvery > 0 && n % askEvery == 0;
        },
        [this](const int& n) {
          afterwardsOffThread |= std::this_thread::get_id() != handing;
          afterwardsBeforeWrite |= writtenCount.load() < n;
          afterwards.push_back(n);
        },
        [this](const int& n) { failed.push_back(n); });
  }
};

std::vector<int> OneTo(int last, int every = 1) {
  std::vector<int> numbers;
  for (int n = every; n <= last; n += every) numbers.push_back(n);
  return numbers;
}

constexpr int kMany = 3 * static_cast<int>(Numbers::kMaxRowsInFlight) + 77;

TEST(AppendBehind, WritesEveryRowInOrderAndRunsWhatTheyAskOnTheHandingSide) {
  Recorder recorder;
  recorder.askEvery = 7;
  {
    Numbers rows = recorder.Appender();
    for (int n = 1; n <= kMany; ++n) rows.Hand(n);
    rows.Drain();
    EXPECT_EQ(recorder.written, OneTo(kMany));
    EXPECT_EQ(recorder.afterwards, OneTo(kMany, 7));
    // Handing goes on after a Drain.
    for (int n = kMany + 1; n <= kMany + 10; ++n) rows.Hand(n);
    rows.Drain();
    rows.Drain();  // nothing in flight: returns at once
  }
  EXPECT_EQ(recorder.written, OneTo(kMany + 10));
  EXPECT_EQ(recorder.afterwards, OneTo(kMany + 10, 7));
  EXPECT_FALSE(recorder.afterwardsOffThread);
  EXPECT_FALSE(recorder.afterwardsBeforeWrite);
  EXPECT_TRUE(recorder.failed.empty());
}

TEST(AppendBehind, DrainWithNothingHandedReturnsAtOnce) {
  Recorder recorder;
  Numbers rows = recorder.Appender();
  rows.Drain();
  rows.Drain();
  EXPECT_TRUE(recorder.written.empty());
  EXPECT_TRUE(recorder.afterwards.empty());
}

// A failure at the first row, at the last and first rows of a batch, and far into the stream.
TEST(AppendBehind, AFailedWriteNamesItsRowAndNothingAfterItIsWritten) {
  const int perBatch = static_cast<int>(Numbers::kRowsPerBatch);
  for (int failAt : {1, perBatch, perBatch + 1, kMany - 5}) {
    SCOPED_TRACE("failing at " + std::to_string(failAt));
    Recorder recorder;
    recorder.failAt = failAt;
    recorder.askEvery = 3;
    Numbers rows = recorder.Appender();
    bool thrown = false;
    try {
      for (int n = 1; n <= kMany; ++n) rows.Hand(n);
      rows.Drain();
    } catch (const std::runtime_error& e) {
      thrown = true;
      EXPECT_EQ(std::string(e.what()), "refused " + std::to_string(failAt));  // the write's own failure
    }
    EXPECT_TRUE(thrown);
    EXPECT_EQ(recorder.failed, std::vector<int>{failAt});
    EXPECT_EQ(recorder.written, OneTo(failAt - 1));
    EXPECT_EQ(recorder.afterwards, OneTo(failAt - 1, 3));
    // The failure is reported once; later rows are dropped.
    for (int n = 1; n <= 2 * perBatch; ++n) rows.Hand(n);
    rows.Drain();
    EXPECT_EQ(recorder.written, OneTo(failAt - 1));
    EXPECT_EQ(recorder.failed, std::vector<int>{failAt});
    EXPECT_FALSE(recorder.afterwardsOffThread);
  }
}

TEST(AppendBehind, StopsCleanlyWithRowsInFlight) {
  Recorder recorder;
  std::size_t writtenWhenGone = 0;
  {
    Numbers rows(
        [&](const int& n) {
          // Slow writes keep rows in flight when the stream goes.
          if (n % static_cast<int>(Numbers::kRowsPerBatch) == 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
          recorder.written.push_back(n);
          return true;
        },
        [&](const int& n) { recorder.afterwards.push_back(n); });
    for (int n = 1; n <= static_cast<int>(Numbers::kMaxRowsInFlight); ++n) rows.Hand(n);
  }  // no Drain: the destructor stops the writing
  writtenWhenGone = recorder.written.size();
  EXPECT_LE(writtenWhenGone, Numbers::kMaxRowsInFlight);
  EXPECT_EQ(recorder.written, OneTo(static_cast<int>(writtenWhenGone)));
  // What came back before the stop is a start of what was written.
  EXPECT_LE(recorder.afterwards.size(), writtenWhenGone);
  EXPECT_EQ(recorder.afterwards, OneTo(static_cast<int>(recorder.afterwards.size())));
}

}  // namespace
}  // namespace dao
