// Crash safety: a writer killed at any moment leaves a file that opens, holding exactly the
// rows of a completed checkpoint, with indexes that find every row, readable by outside
// readers, and sound to the last page once opened (nothing beyond the committed length, no page
// that no map owns, also when pages were written ahead of the checkpoint); a refused value
// inside a transaction costs only that row.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/base/engine_error.h"
#include "engine/dao.h"
#include "engine/jet/database.h"
#include "support/outside_readers.h"
#include "support/prerequisites.h"
#include "support/temp_dir.h"

namespace {

using dao::Value;

constexpr int kBatch = 500;         // rows between two checkpoints (each a Close)
constexpr int kSpillBatch = 20000;  // rows between two checkpoints of the writer through a small cache

std::string KeyA(int seq) { return "K" + std::to_string(seq); }
std::string KeyB(int seq) { return std::to_string(seq % 1000) + "-" + std::to_string(seq); }

void CreateTable(dao::DBEngine& engine, const std::string& path) {
  auto db = engine.Workspaces(0).CreateDatabase(path, dao::dbLangGeneral);
  dao::TableDef& td = db->CreateTableDef("W");
  dao::Field& seq = td.CreateField("Seq", dao::dbLong);
  td.Fields.Append(seq);
  for (const char* name : {"A", "B"}) {
    dao::Field& f = td.CreateField(name, dao::dbText, 20);
    td.Fields.Append(f);
    dao::Index& x = td.CreateIndex(std::string("idx") + name);
    x.Fields = name;
    td.Indexes.Append(x);
  }
  db->TableDefs.Append(td);
  db->Close();
}

// The child: appends rows in batches, each batch closed (a checkpoint), and reports the row
// count after each completed close on the pipe, until it is killed.
[[noreturn]] void Writer(const std::string& path, int reportFd) try {
  dao::DBEngine engine;
  int seq = 0;
  while (true) {
    auto db = engine.Workspaces(0).OpenDatabase(path);
    auto rs = db->OpenRecordset("W", dao::dbOpenTable);
    for (int i = 0; i < kBatch; ++i, ++seq) {
      engine.BeginTrans();
      rs->AddNew();
      rs->Fields("Seq") = Value(static_cast<std::int32_t>(seq));
      rs->Fields("A") = Value(KeyA(seq));
      rs->Fields("B") = Value(KeyB(seq));
      rs->Update();
      engine.CommitTrans();
    }
    rs->Close();
    db->Close();
    if (::write(reportFd, &seq, sizeof seq) != sizeof seq) ::_exit(3);
  }
} catch (const std::exception& e) {
  std::fprintf(stderr, "writer failed: %s\n", e.what());
  ::_exit(4);  // never back into the test framework from the child
}

// The strict structure check finds nothing wrong with the file.
void ExpectSound(const std::string& path) {
  const std::vector<std::string> problems = jet::CheckFileStructure(path);
  std::string listed;
  for (std::size_t i = 0; i < problems.size() && i < 5; ++i) listed += "\n  " + problems[i];
  EXPECT_TRUE(problems.empty()) << problems.size() << " problems" << listed;
}

// Opens the file with our reader and checks it: rows 0..n-1 in order, every row found through
// both indexes. Returns n.
int CheckWithOurReader(const std::string& path) {
  dao::DBEngine engine;
  auto db = engine.Workspaces(0).OpenDatabase(path);
  auto rs = db->OpenRecordset("W", dao::dbOpenTable);
  int n = 0;
  while (!rs->Eof()) {
    EXPECT_EQ(rs->Fields("Seq").Value(), Value(static_cast<std::int32_t>(n)));
    ++n;
    rs->MoveNext();
  }
  for (const char* index : {"idxA", "idxB"}) {
    rs->SetIndex(index);
    const bool a = std::string(index) == "idxA";
    for (int seq = 0; seq < n; ++seq) {
      rs->Seek("=", Value(a ? KeyA(seq) : KeyB(seq)));
      if (rs->NoMatch()) {
        ADD_FAILURE() << index << " misses row " << seq;
        break;
      }
      EXPECT_EQ(rs->Fields("Seq").Value(), Value(static_cast<std::int32_t>(seq)));
    }
    rs->Seek("=", Value(a ? KeyA(n) : KeyB(n)));  // a row past the checkpoint must be gone
    EXPECT_TRUE(rs->NoMatch()) << index << " finds row " << n;
  }
  rs->Close();
  db->Close();
  return n;
}

// Runs writer(path, reportFd) in a child, kills it after delay and returns the last count it
// reported.
int KillWriterAfter(const std::string& path, useconds_t delay, void (*writer)(const std::string&, int)) {
  int report[2];
  if (::pipe(report) != 0) ADD_FAILURE() << "no pipe";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(report[0]);
    writer(path, report[1]);
  }
  EXPECT_GE(pid, 0);
  ::close(report[1]);
  ::usleep(delay);
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status)) << "writer stopped on its own, status " << status;
  int reported = 0, count = 0;
  while (::read(report[0], &count, sizeof count) == sizeof count) reported = count;
  ::close(report[0]);
  return reported;
}

TEST(CrashTest, KilledWriterAlwaysLeavesACheckpointedFile) {
  pylorak::TempDir dir("crash");
  const std::string path = (dir / "w.mdb").string();
  const bool outside =
      pylorak::Have(pylorak::MissingOutsideReaders(), "the outside readers' check of the killed files");
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> delayUs(0, 120000);
  int lastCount = 0;
  int restored = 0;
  for (int trial = 0; trial < 24; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    std::filesystem::remove(path);
    {
      dao::DBEngine engine;
      CreateTable(engine, path);
    }
    const int reported = KillWriterAfter(path, static_cast<useconds_t>(delayUs(random)), Writer);
    if (std::filesystem::exists(path + "-journal")) ++restored;

    const int n = CheckWithOurReader(path);
    // Every completed close is kept; at most the batch being written when killed is added
    // (all of it if its close had finished, part of it if a timed checkpoint ran).
    EXPECT_TRUE(n >= reported && n <= reported + kBatch) << n << " rows, last close reported " << reported;
    EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
    ExpectSound(path);
    lastCount = n;

    if (outside && (trial % 4 == 0 || trial == 23)) {
      EXPECT_EQ(pylorak::outside::MdbVer(path), "JET4");
      EXPECT_EQ(pylorak::outside::MdbExport(path, "W").rows.size(), static_cast<std::size_t>(n));
      const pylorak::outside::Dump dump = pylorak::outside::ReaderDump(path);
      const pylorak::outside::Table& t = dump.Get("W");
      EXPECT_TRUE(t.error.empty()) << t.error;
      ASSERT_EQ(t.rows.size(), static_cast<std::size_t>(n));
      if (n > 0) {
        EXPECT_EQ(t.At(static_cast<std::size_t>(n - 1), "A"), pylorak::outside::Cell(KeyA(n - 1)));
      }
    }
  }
  RecordProperty("journals_restored", restored);
  RecordProperty("rows_in_last_trial", lastCount);
}

// The child of the next test: long batches through a small cache, so that new pages go to the
// file ahead of each checkpoint; reports the row count after each checkpoint.
[[noreturn]] void SpillingWriter(const std::string& path, int reportFd) try {
  auto db = jet::Database::Open(path);
  db->SetCacheLimits(16, 32);
  db->checkpointInterval = std::chrono::hours(1);
  jet::Table& t = *db->FindTable("W");
  std::vector<Value> row(3);
  for (int seq = 0;;) {
    for (int i = 0; i < kSpillBatch; ++i, ++seq) {
      row[0] = Value(static_cast<std::int32_t>(seq));
      row[1] = Value(KeyA(seq));
      row[2] = Value(KeyB(seq));
      db->AppendRow(t, row);
    }
    db->Checkpoint();
    if (::write(reportFd, &seq, sizeof seq) != sizeof seq) ::_exit(3);
  }
} catch (const std::exception& e) {
  std::fprintf(stderr, "writer failed: %s\n", e.what());
  ::_exit(4);
}

TEST(CrashTest, KilledWriterLeavesNoPageWrittenAheadOfItsCheckpoint) {
  pylorak::TempDir dir("crash-spill");
  const std::string path = (dir / "w.mdb").string();
  std::mt19937 random(4242);
  std::uniform_int_distribution<int> delayUs(20000, 400000);
  int aheadOfCheckpoint = 0;  // trials killed with pages written ahead (the journal names the length)
  for (int trial = 0; trial < 12; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    std::filesystem::remove(path);
    {
      dao::DBEngine engine;
      CreateTable(engine, path);
    }
    const int reported = KillWriterAfter(path, static_cast<useconds_t>(delayUs(random)), SpillingWriter);
    if (std::filesystem::exists(path + "-journal")) ++aheadOfCheckpoint;

    {
      auto db = jet::Database::Open(path);  // restores, or cuts back what was written ahead
      jet::Table& t = *db->FindTable("W");
      EXPECT_TRUE(t.def.rowCount == static_cast<std::uint32_t>(reported) ||
                  t.def.rowCount == static_cast<std::uint32_t>(reported + kSpillBatch))
          << t.def.rowCount << " rows, last checkpoint reported " << reported;
      db->Close();
    }
    EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
    ExpectSound(path);
  }
  EXPECT_GT(aheadOfCheckpoint, 0) << "no writer was killed with pages written ahead of its checkpoint";
  RecordProperty("killed_ahead_of_checkpoint", aheadOfCheckpoint);
}

TEST(CrashTest, RefusedValueLosesOnlyItsRow) {
  pylorak::TempDir dir("crash");
  const std::string path = (dir / "r.mdb").string();
  dao::DBEngine engine;
  CreateTable(engine, path);
  {
    auto db = engine.Workspaces(0).OpenDatabase(path);
    auto rs = db->OpenRecordset("W", dao::dbOpenTable);
    // Row 2 gets a value its field refuses (too long for a text of 20; not a number).
    struct Attempt {
      int seq;
      Value a;
      Value seqValue;
    };
    const Attempt attempts[] = {
        {0, Value(KeyA(0)), Value(0)},
        {1, Value(KeyA(1)), Value(1)},
        {2, Value(std::string(21, 'x')), Value(2)},
        {3, Value(KeyA(3)), Value("three")},
        {4, Value(KeyA(4)), Value(4)},
    };
    for (const Attempt& t : attempts) {
      engine.BeginTrans();
      try {
        rs->AddNew();
        rs->Fields("Seq") = t.seqValue;
        rs->Fields("A") = t.a;
        rs->Fields("B") = Value(KeyB(t.seq));
        rs->Update();
        engine.CommitTrans();
      } catch (const dao::EngineError& e) {
        EXPECT_TRUE(t.seq == 2 || t.seq == 3) << e.Description();
        engine.Rollback();
      }
    }
    // As the program does: a failure ends the run with the transaction open; closing the
    // database discards it.
    engine.BeginTrans();
    rs->AddNew();
    rs->Fields("Seq") = Value(5);
    EXPECT_THROW(
        {
          rs->Fields("A") = Value(std::string(25, 'y'));
          rs->Update();
        },
        dao::EngineError);
    rs->Close();
    db->Close();
  }
  auto db = engine.Workspaces(0).OpenDatabase(path);
  auto rs = db->OpenRecordset("W", dao::dbOpenTable);
  std::vector<Value> seqs;
  while (!rs->Eof()) {
    seqs.push_back(rs->Fields("Seq").Value());
    rs->MoveNext();
  }
  EXPECT_EQ(seqs, (std::vector<Value>{Value(0), Value(1), Value(4)}));
  rs->SetIndex("idxB");
  for (int seq : {2, 3, 5}) {
    rs->Seek("=", Value(KeyB(seq)));
    EXPECT_TRUE(rs->NoMatch()) << "row " << seq << " left an index entry";
  }
  rs->Seek("=", Value(KeyB(4)));
  EXPECT_FALSE(rs->NoMatch());
  rs->Close();
  db->Close();
}

}  // namespace
