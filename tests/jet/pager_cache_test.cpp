// The page cache: dirty pages go to the file in runs of consecutive pages, each page once and
// with its own bytes; pages dropped and read again come back whole, and a dirty page never shares
// its buffer with another page however the cache is trimmed; a page changed while it is spilled
// changes in a copy; a full disk counts pages, not calls.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "engine/base/engine_error.h"
#include "engine/jet/journal.h"
#include "engine/jet/page_file.h"
#include "engine/jet/pager.h"
#include "support/temp_dir.h"

namespace {

using jet::kPageSize;
using jet::PageNumber;

// A memory page file that remembers every run it was asked to write (first page, length).
class RecordingFile final : public jet::PageFile {
 public:
  explicit RecordingFile(std::vector<std::pair<PageNumber, std::size_t>>& runs)
      : inner_(jet::MakeMemoryPageFile()), runs_(runs) {}
  void ReadPage(PageNumber n, std::span<std::uint8_t> out) override {
    ++reads;
    inner_->ReadPage(n, out);
  }
  void ReadPages(PageNumber first, std::size_t count, std::span<std::uint8_t> out) override {
    ++reads;
    inner_->ReadPages(first, count, out);
  }
  void WritePage(PageNumber n, std::span<const std::uint8_t> data) override {
    runs_.emplace_back(n, 1);
    inner_->WritePage(n, data);
  }
  void WritePages(PageNumber first, std::span<const std::uint8_t* const> pages) override {
    runs_.emplace_back(first, pages.size());
    inner_->WritePages(first, pages);
  }
  PageNumber PageCount() const override { return inner_->PageCount(); }
  void Truncate(PageNumber pageCount) override { inner_->Truncate(pageCount); }
  void Sync() override {}
  const std::string& Path() const override { return inner_->Path(); }
  int reads = 0;  // calls, of one page or of a run

 private:
  std::unique_ptr<jet::PageFile> inner_;
  std::vector<std::pair<PageNumber, std::size_t>>& runs_;
};

// Every byte of page n in version v.
std::uint8_t Mark(PageNumber n, int v) { return static_cast<std::uint8_t>(n * 7 + v * 13 + 1); }

void Stamp(std::uint8_t* p, PageNumber n, int v) {
  std::memset(p, Mark(n, v), kPageSize);
  std::memcpy(p, &n, sizeof n);
}

bool Holds(const std::uint8_t* p, PageNumber n, int v) {
  PageNumber at = 0;
  std::memcpy(&at, p, sizeof at);
  if (at != n) return false;
  for (std::size_t i = sizeof n; i < kPageSize; ++i)
    if (p[i] != Mark(n, v)) return false;
  return true;
}

TEST(PagerCache, ACheckpointWritesEachDirtyPageOnceInRunsOfConsecutivePages) {
  std::vector<std::pair<PageNumber, std::size_t>> runs;
  auto owned = std::make_unique<RecordingFile>(runs);
  RecordingFile* file = owned.get();
  jet::Pager pager(std::move(owned), "", false);
  for (PageNumber n = 0; n < 700; ++n) Stamp(pager.Write(pager.Allocate()), n, 0);
  pager.Checkpoint();
  // 700 new pages: runs of at most 256 pages (1 MiB), in order, covering each page once.
  const std::vector<std::pair<PageNumber, std::size_t>> fresh = {{0, 256}, {256, 256}, {512, 188}};
  EXPECT_EQ(runs, fresh);

  // Rewritten pages of the file and a few new ones: one run per stretch of consecutive pages.
  runs.clear();
  const std::set<PageNumber> touched = {3, 4, 5, 9, 10, 400, 699};
  for (PageNumber n : touched) Stamp(pager.Write(n), n, 1);
  for (PageNumber n = 700; n < 703; ++n) Stamp(pager.Write(pager.Allocate()), n, 1);
  pager.Checkpoint();
  const std::vector<std::pair<PageNumber, std::size_t>> expected = {{3, 3}, {9, 2}, {400, 1}, {699, 4}};
  EXPECT_EQ(runs, expected);
  EXPECT_FALSE(pager.HasDirtyPages());

  // The file holds every page's latest bytes.
  std::vector<std::uint8_t> page(kPageSize);
  for (PageNumber n = 0; n < 703; ++n) {
    file->ReadPage(n, page);
    ASSERT_TRUE(Holds(page.data(), n, touched.count(n) || n >= 700 ? 1 : 0)) << n;
  }
  runs.clear();
  pager.Checkpoint();  // nothing dirty: nothing written
  EXPECT_TRUE(runs.empty());
}

TEST(PagerCache, TrimmingNeverMixesUpPagesOrLosesADirtyOne) {
  std::vector<std::pair<PageNumber, std::size_t>> runs;
  auto owned = std::make_unique<RecordingFile>(runs);
  RecordingFile* file = owned.get();
  jet::Pager pager(std::move(owned), "", false);
  constexpr PageNumber kPages = 1000;
  for (PageNumber n = 0; n < kPages; ++n) Stamp(pager.Write(pager.Allocate()), n, 0);
  pager.Checkpoint();
  pager.SetLimits(16, 1 << 20);
  // Rounds of reads over the whole file with a few pages rewritten in each; the cache drops its
  // clean pages again and again, and buffers freed next to dirty pages are handed out anew.
  std::vector<int> version(kPages, 0);
  for (int round = 1; round <= 4; ++round) {
    for (PageNumber n = static_cast<PageNumber>(round); n < kPages; n += 37) {
      version[n] = round;
      Stamp(pager.Write(n), n, round);
    }
    for (PageNumber k = 0; k < kPages; ++k) {
      const PageNumber n = (k * 611 + static_cast<PageNumber>(round)) % kPages;
      ASSERT_TRUE(Holds(pager.Read(n), n, version[n])) << "round " << round << " page " << n;
      if (k % 50 == 0) pager.Trim();
    }
  }
  const int readsBefore = file->reads;
  pager.Trim();
  for (PageNumber n = 0; n < kPages; ++n) ASSERT_TRUE(Holds(pager.Read(n), n, version[n])) << n;
  EXPECT_GT(file->reads, readsBefore);  // clean pages were really dropped and read again
  pager.Checkpoint();
  std::vector<std::uint8_t> page(kPageSize);
  for (PageNumber n = 0; n < kPages; ++n) {
    file->ReadPage(n, page);
    ASSERT_TRUE(Holds(page.data(), n, version[n])) << n;
  }
}

TEST(PagerCache, NewPagesSpillInRunsAndReadBackFromTheFile) {
  std::vector<std::pair<PageNumber, std::size_t>> runs;
  jet::Pager pager(std::make_unique<RecordingFile>(runs), "", false);
  pager.SetLimits(4, 100);
  for (PageNumber n = 0; n < 1000; ++n) {
    Stamp(pager.Write(pager.Allocate()), n, 0);
    if (n % 50 == 49) pager.Trim();
  }
  pager.File();  // waits for the spill being written
  // Spilled as one call per 256 pages or less, never page by page.
  ASSERT_FALSE(runs.empty());
  std::size_t written = 0;
  for (const auto& [first, count] : runs) {
    EXPECT_EQ(first, written);
    EXPECT_GT(count, 1u);
    EXPECT_LE(count, 256u);
    written += count;
  }
  // While one spill is written, new pages may pile up to twice the bound.
  EXPECT_GE(written, 1000u - 2 * 100u);
  for (PageNumber n = 0; n < 1000; ++n) ASSERT_TRUE(Holds(pager.Read(n), n, 0)) << n;
  EXPECT_THROW(pager.Read(1000), dao::EngineError);
}

// Pages read back in order come in runs; pages read out of order one by one, each with its
// own bytes; a run never reads a page the cache holds (a changed page keeps its change).
TEST(PagerCache, AWalkThroughThePagesReadsThemInRuns) {
  std::vector<std::pair<PageNumber, std::size_t>> runs;
  auto file = std::make_unique<RecordingFile>(runs);
  RecordingFile& recording = *file;
  jet::Pager pager(std::move(file), "", false);
  for (PageNumber n = 0; n < 400; ++n) Stamp(pager.Write(pager.Allocate()), n, 0);
  pager.Checkpoint();
  pager.SetLimits(0, 100);
  pager.Trim();                   // drops every page
  Stamp(pager.Write(21), 21, 1);  // cached and dirty: a run stops before it
  recording.reads = 0;
  for (PageNumber n = 0; n < 400; ++n) ASSERT_TRUE(Holds(pager.Read(n), n, n == 21 ? 1 : 0)) << n;
  EXPECT_LE(recording.reads, 400 / 16 + 4);
  pager.Trim();
  recording.reads = 0;
  for (PageNumber n : {300u, 7u, 150u, 42u, 399u}) ASSERT_TRUE(Holds(pager.Read(n), n, 0)) << n;
  EXPECT_EQ(recording.reads, 5);
}

// A spill that fails part-way (a full disk) is reported by a later call as the disk error, and
// loses nothing: its pages are dirty again and still read back; pages written while it ran too.
TEST(PagerCache, AFailedSpillIsReportedLaterAndKeepsEveryPage) {
  for (long failAfter : {0L, 40L, 150L}) {
    SCOPED_TRACE(failAfter);
    jet::Pager pager(jet::MakeMemoryPageFile(failAfter), "", false);
    pager.SetLimits(4, 100);
    int reported = 0;
    for (PageNumber n = 0; n < 1000; ++n) {
      Stamp(pager.Write(pager.Allocate()), n, 0);
      if (n % 50 == 49) {
        try {
          pager.Trim();
        } catch (const dao::EngineError& e) {
          EXPECT_EQ(e.Number(), 3043);
          ++reported;
        }
      }
    }
    try {
      pager.File();
    } catch (const dao::EngineError& e) {
      EXPECT_EQ(e.Number(), 3043);
      ++reported;
    }
    EXPECT_GE(reported, 1);
    EXPECT_TRUE(pager.HasDirtyPages());
    for (PageNumber n = 0; n < 1000; ++n) ASSERT_TRUE(Holds(pager.Read(n), n, 0)) << n;
  }
}

// A memory page file whose runs of pages are written only once the test opens the gate (or,
// should it never, after a few seconds).
class GatedFile final : public jet::PageFile {
 public:
  struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool writing = false, open = false, timedOut = false;
  };
  explicit GatedFile(Gate& gate) : inner_(jet::MakeMemoryPageFile()), gate_(gate) {}
  void ReadPage(PageNumber n, std::span<std::uint8_t> out) override { inner_->ReadPage(n, out); }
  void WritePage(PageNumber n, std::span<const std::uint8_t> data) override { inner_->WritePage(n, data); }
  void WritePages(PageNumber first, std::span<const std::uint8_t* const> pages) override {
    {
      std::unique_lock lock(gate_.mutex);
      gate_.writing = true;
      gate_.changed.notify_all();
      if (!gate_.changed.wait_for(lock, std::chrono::seconds(5), [&] { return gate_.open; }))
        gate_.timedOut = true;
    }
    inner_->WritePages(first, pages);
  }
  PageNumber PageCount() const override { return inner_->PageCount(); }
  void Truncate(PageNumber pageCount) override { inner_->Truncate(pageCount); }
  void Sync() override {}
  const std::string& Path() const override { return inner_->Path(); }

 private:
  std::unique_ptr<jet::PageFile> inner_;
  Gate& gate_;
};

// A page changed while the spill writes it is changed in a copy at once: the spill writes the
// old bytes, and the new ones reach the file at the next checkpoint.
TEST(PagerCache, APageChangedWhileItIsSpilledIsChangedInACopyWithoutWaiting) {
  GatedFile::Gate gate;
  jet::Pager pager(std::make_unique<GatedFile>(gate), "", false);
  pager.SetLimits(4, 100);
  for (PageNumber n = 0; n < 300; ++n) Stamp(pager.Write(pager.Allocate()), n, 0);
  pager.Trim();  // spills the new pages but the last few, on the spill thread
  {
    std::unique_lock lock(gate.mutex);
    ASSERT_TRUE(gate.changed.wait_for(lock, std::chrono::seconds(5), [&] { return gate.writing; }));
  }
  Stamp(pager.Write(5), 5, 1);
  Stamp(pager.Write(6), 6, 1);
  {
    std::lock_guard lock(gate.mutex);
    EXPECT_FALSE(gate.timedOut);  // the writes did not wait for the spill
    gate.open = true;
  }
  gate.changed.notify_all();
  EXPECT_TRUE(Holds(pager.Read(5), 5, 1));
  pager.File();  // the spill is done
  EXPECT_TRUE(pager.HasDirtyPages());
  pager.Checkpoint();
  std::vector<std::uint8_t> page(kPageSize);
  for (PageNumber n = 0; n < 300; ++n) {
    pager.File().ReadPage(n, page);
    ASSERT_TRUE(Holds(page.data(), n, n == 5 || n == 6 ? 1 : 0)) << n;
  }
}

TEST(PagerCache, AFullDiskCountsPagesWrittenNotCalls) {
  struct Case {
    long failAfter;
    std::size_t runLength;
  } cases[] = {{0, 1}, {5, 8}, {8, 8}, {300, 512}};
  for (const Case& c : cases) {
    auto file = jet::MakeMemoryPageFile(c.failAfter);
    std::vector<std::vector<std::uint8_t>> bytes(c.runLength, std::vector<std::uint8_t>(kPageSize));
    std::vector<const std::uint8_t*> run;
    for (std::size_t i = 0; i < c.runLength; ++i) {
      Stamp(bytes[i].data(), static_cast<PageNumber>(i), 0);
      run.push_back(bytes[i].data());
    }
    const auto expectFull = static_cast<std::size_t>(c.failAfter) < c.runLength;
    try {
      file->WritePages(0, run);
      EXPECT_FALSE(expectFull) << c.failAfter;
    } catch (const dao::EngineError& e) {
      EXPECT_TRUE(expectFull) << c.failAfter;
      EXPECT_EQ(e.Number(), 3043);
    }
    // The pages before the limit are in the file, whole; none after it.
    const auto kept = std::min<std::size_t>(static_cast<std::size_t>(c.failAfter), c.runLength);
    ASSERT_EQ(file->PageCount(), kept);
    std::vector<std::uint8_t> page(kPageSize);
    for (std::size_t i = 0; i < kept; ++i) {
      file->ReadPage(static_cast<PageNumber>(i), page);
      EXPECT_TRUE(Holds(page.data(), static_cast<PageNumber>(i), 0)) << i;
    }
  }
}

TEST(PagerCache, RunsOfPagesReadBackAsTheyWereWrittenAndNeverPastTheEnd) {
  pylorak::TempDir dir("pager-read");
  const std::string path = (dir / "r.mdb").string();
  std::vector<std::vector<std::uint8_t>> bytes(10, std::vector<std::uint8_t>(kPageSize));
  std::vector<const std::uint8_t*> run;
  for (PageNumber n = 0; n < 10; ++n) {
    Stamp(bytes[n].data(), n, 2);
    run.push_back(bytes[n].data());
  }
  std::vector<std::unique_ptr<jet::PageFile>> files;
  files.push_back(jet::OpenDiskPageFile(path, jet::OpenMode::CreateNew));
  files.push_back(jet::MakeMemoryPageFile());
  for (auto& file : files) {
    file->WritePages(0, run);
    ASSERT_EQ(file->PageCount(), 10u);
    struct Case {
      PageNumber first;
      std::size_t count;
      bool fits;
    } cases[] = {{0, 10, true}, {3, 4, true},   {9, 1, true},   {10, 0, true},
                 {8, 3, false}, {10, 1, false}, {200, 2, false}};
    for (const Case& c : cases) {
      std::vector<std::uint8_t> out(c.count * kPageSize + 1, 0xEE);
      if (!c.fits) {
        EXPECT_THROW(file->ReadPages(c.first, c.count, out), dao::EngineError) << c.first << "+" << c.count;
        continue;
      }
      file->ReadPages(c.first, c.count, out);
      for (std::size_t i = 0; i < c.count; ++i)
        EXPECT_TRUE(Holds(out.data() + i * kPageSize, c.first + static_cast<PageNumber>(i), 2))
            << c.first << "+" << i;
      EXPECT_EQ(out.back(), 0xEE);  // nothing past the pages asked for
    }
  }
}

// A disk page file whose page writes fail once, at the given page of all pages written, after
// the pages before it in the same run are in the file; later writes go through.
class FailingOnceFile final : public jet::PageFile {
 public:
  FailingOnceFile(std::unique_ptr<jet::PageFile> inner, long failAt)
      : inner_(std::move(inner)), failAt_(failAt) {}
  void ReadPage(PageNumber n, std::span<std::uint8_t> out) override { inner_->ReadPage(n, out); }
  void WritePage(PageNumber n, std::span<const std::uint8_t> data) override {
    const std::uint8_t* one = data.data();
    WritePages(n, std::span<const std::uint8_t* const>(&one, 1));
  }
  void WritePages(PageNumber first, std::span<const std::uint8_t* const> pages) override {
    if (failAt_ >= 0 && written_ + static_cast<long>(pages.size()) > failAt_) {
      const auto before = static_cast<std::size_t>(failAt_ - written_);
      inner_->WritePages(first, pages.first(before));
      failAt_ = -1;
      throw dao::EngineError(3043, "Disk or network error.");
    }
    inner_->WritePages(first, pages);
    written_ += static_cast<long>(pages.size());
  }
  PageNumber PageCount() const override { return inner_->PageCount(); }
  void Truncate(PageNumber pageCount) override { inner_->Truncate(pageCount); }
  void Sync() override { inner_->Sync(); }
  const std::string& Path() const override { return inner_->Path(); }

 private:
  std::unique_ptr<jet::PageFile> inner_;
  long failAt_;
  long written_ = 0;
};

TEST(PagerCache, AWriteFailingInsideARunIsUndoneFromTheJournal) {
  pylorak::TempDir dir("pager-journal");
  const std::string path = (dir / "j.mdb").string();
  constexpr PageNumber kOld = 600, kNew = 50;
  for (long failAt : {kOld + 1, kOld + 300, kOld + 599, kOld + 620}) {
    std::filesystem::remove(path);
    {
      // 600 pages checkpointed, then all of them rewritten (more journal records than one
      // journal write holds) and 50 appended; the write fails part-way through a run.
      auto file =
          std::make_unique<FailingOnceFile>(jet::OpenDiskPageFile(path, jet::OpenMode::CreateNew), failAt);
      jet::Pager pager(std::move(file), path, true);
      for (PageNumber n = 0; n < kOld; ++n) Stamp(pager.Write(pager.Allocate()), n, 0);
      pager.Checkpoint();
      for (PageNumber n = 0; n < kOld; ++n) Stamp(pager.Write(n), n, 1);
      for (PageNumber n = kOld; n < kOld + kNew; ++n) Stamp(pager.Write(pager.Allocate()), n, 1);
      EXPECT_THROW(pager.Checkpoint(), dao::EngineError) << failAt;
      EXPECT_THROW(pager.Checkpoint(), dao::EngineError) << failAt;  // refused from now on
    }
    // The file is back as the first checkpoint left it, and the journal is gone.
    EXPECT_FALSE(std::filesystem::exists(jet::RollbackJournal::JournalPath(path))) << failAt;
    auto file = jet::OpenDiskPageFile(path, jet::OpenMode::ReadOnly);
    ASSERT_EQ(file->PageCount(), kOld) << failAt;
    std::vector<std::uint8_t> page(kPageSize);
    for (PageNumber n = 0; n < kOld; ++n) {
      file->ReadPage(n, page);
      ASSERT_TRUE(Holds(page.data(), n, 0)) << failAt << " page " << n;
    }
  }
}

}  // namespace
