// A full disk. In the engine: every page write from the first to the last can be the one that
// fails; the engine reports 3043 "Disk or network error." and the file, as its last completed
// checkpoint left it, opens with every row committed by then. Through pylorak-cli: an import
// whose databases (or whose repaired file) do not fit on a small file system stops with a
// message and exit status 1; whatever database files exist open in every reader, and a second
// run, with room to spare, completes.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/dao.h"
#include "engine/jet/database.h"
#include "engine/jet/page_file.h"
#include "faults_fixture.h"
#include "support/fault_files.h"
#include "support/temp_dir.h"

namespace pylorak::faults {
namespace {

// ------------------------------------------------------------------------------ the engine

// Pages as a memory file holds them, and as they were at the last completed Sync.
struct Image {
  std::vector<std::vector<std::uint8_t>> pages, synced;
  int syncs = 0;
  long writes = 0;
};

// A memory page file that fails after N writes (MakeMemoryPageFile), seen through a window
// that keeps a copy of every page written and of the pages at each completed sync: a sync is
// where a checkpoint is durable, so the copy at the last one is what the file holds once
// recovery has undone the interrupted checkpoint.
class WatchedFile final : public jet::PageFile {
 public:
  WatchedFile(long failAfter, std::shared_ptr<Image> image)
      : inner_(jet::MakeMemoryPageFile(failAfter)), image_(image) {}
  void ReadPage(jet::PageNumber n, std::span<std::uint8_t> out) override { inner_->ReadPage(n, out); }
  void WritePage(jet::PageNumber n, std::span<const std::uint8_t> data) override {
    inner_->WritePage(n, data);
    ++image_->writes;
    if (n == image_->pages.size()) image_->pages.emplace_back(jet::kPageSize);
    std::memcpy(image_->pages[n].data(), data.data(), jet::kPageSize);
  }
  jet::PageNumber PageCount() const override { return inner_->PageCount(); }
  void Truncate(jet::PageNumber count) override {
    inner_->Truncate(count);
    image_->pages.resize(count, std::vector<std::uint8_t>(jet::kPageSize));
  }
  void Sync() override {
    inner_->Sync();
    image_->synced = image_->pages;
    ++image_->syncs;
  }
  const std::string& Path() const override { return inner_->Path(); }

 private:
  std::unique_ptr<jet::PageFile> inner_;
  std::shared_ptr<Image> image_;
};

std::unique_ptr<jet::PageFile> MemoryFileOf(const std::vector<std::vector<std::uint8_t>>& pages) {
  auto file = jet::MakeMemoryPageFile();
  for (std::size_t n = 0; n < pages.size(); ++n) file->WritePage(static_cast<jet::PageNumber>(n), pages[n]);
  return file;
}

const std::vector<jet::NewColumn> kColumns{{"Name", jet::ColumnType::Text, 30, true},
                                           {"Number", jet::ColumnType::Long, 0, false},
                                           {"Remark", jet::ColumnType::Memo, 0, true}};

std::vector<dao::Value> RowOf(int i) {
  // Every 25th row has a long remark, so that long-value pages fill up too.
  return {dao::Value("row " + std::to_string(i)), dao::Value(std::int32_t{i}),
          dao::Value(std::string(i % 25 == 0 ? 3000 : 10, static_cast<char>('a' + i % 26)))};
}

// Batches of rows, a checkpoint after each; returns the rows the last completed checkpoint
// holds. Throws what the engine throws.
void Fill(jet::Database& db, int batches, int& committed) {
  jet::Table& t = db.CreateTable("T", kColumns, {{"idxName", {"Name"}}, {"idxNumber", {"Number"}}});
  db.Checkpoint();
  for (int b = 0; b < batches; ++b) {
    for (int i = 0; i < 120; ++i) db.AppendRow(t, RowOf(b * 120 + i));
    db.Checkpoint();
    committed = (b + 1) * 120;
  }
  db.Close();
}

// Every row 0..rows-1 is there once, with its values, and both indexes hold every row.
void ExpectRows(jet::Database& db, int rows, const std::string& where) {
  jet::Table* t = db.FindTable("T");
  ASSERT_NE(t, nullptr) << where;
  std::vector<jet::RowPointer> pointers;
  db.ScanRows(*t, pointers);
  ASSERT_EQ(pointers.size(), static_cast<std::size_t>(rows)) << where;
  std::vector<bool> seen(static_cast<std::size_t>(rows), false);
  std::vector<dao::Value> values;
  for (jet::RowPointer p : pointers) {
    db.ReadRow(*t, p, values);
    const int i = values[1].AsLong();
    ASSERT_TRUE(i >= 0 && i < rows && !seen[static_cast<std::size_t>(i)]) << where << ": row " << i;
    seen[static_cast<std::size_t>(i)] = true;
    EXPECT_EQ(values[0].ToText(), RowOf(i)[0].ToText()) << where;
    EXPECT_EQ(values[2].ToText(), RowOf(i)[2].ToText()) << where;
  }
  for (std::size_t k = 0; k < t->def.realIndexes.size(); ++k) {
    EXPECT_EQ(db.Index(*t, k).Size(), static_cast<std::size_t>(rows)) << where << ": index " << k;
  }
}

TEST(DiskFull, EveryWriteOfTheEngineMayFailAndTheLastCheckpointStays) {
  // How many page writes the whole work takes when nothing fails.
  constexpr int kBatches = 6;
  long total = 0;
  {
    auto image = std::make_shared<Image>();
    int committed = 0;
    auto db = jet::Database::CreateOn(std::make_unique<WatchedFile>(-1, image));
    Fill(*db, kBatches, committed);
    total = image->writes;
    auto reopened = jet::Database::OpenOn(MemoryFileOf(image->synced));
    ExpectRows(*reopened, kBatches * 120, "no failure");
  }
  ASSERT_GT(total, 20);
  int failed = 0;
  for (long n = 0; n < total; ++n) {
    const std::string where = "failing after " + std::to_string(n) + " writes";
    auto image = std::make_shared<Image>();
    int committed = -1;  // -1: not even the empty file's first checkpoint
    try {
      auto db = jet::Database::CreateOn(std::make_unique<WatchedFile>(n, image));
      committed = 0;
      Fill(*db, kBatches, committed);
      continue;  // the limit was not reached
    } catch (const dao::EngineError& e) {
      ++failed;
      EXPECT_EQ(e.Number(), dao::kErrDiskIo) << where << ": " << e.Description();
      EXPECT_NE(e.Description().find("Disk or network error."), std::string::npos) << where;
    }
    if (image->syncs == 0) continue;  // nothing was ever durable: there is no file to open
    try {
      auto db = jet::Database::OpenOn(MemoryFileOf(image->synced));
      if (committed >= 0 && db->FindTable("T") != nullptr) ExpectRows(*db, committed, where);
    } catch (const dao::EngineError& e) {
      ADD_FAILURE() << where << ": the last checkpoint does not open: " << e.Description();
    }
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_GT(failed, total / 2);
}

// The same on a real file, with its journal: a child process whose files may not grow past a
// limit (RLIMIT_FSIZE, like a full disk) fills a database, telling the parent through a pipe how
// many rows each completed checkpoint holds. Afterwards the file opens (ours first, which rolls
// back the interrupted checkpoint from the journal, then the outside readers) with exactly
// the rows of the last completed checkpoint.
TEST(DiskFull, AFileThatCannotGrowKeepsItsLastCheckpoint) {
  int opened = 0;
  for (long limit : {40'000L, 150'000L, 300'000L, 520'000L, 800'000L, 1'300'000L}) {
    SCOPED_TRACE("file size limit " + std::to_string(limit));
    TempDir dir("disk-full-engine");
    const std::filesystem::path file = dir / "full.mdb";
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(pipe[0]);
      std::signal(SIGXFSZ, SIG_IGN);
      rlimit rl{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
      ::setrlimit(RLIMIT_FSIZE, &rl);
      int code = 0;
      try {
        auto db = jet::Database::Create(file.string());
        db->checkpointInterval = std::chrono::hours(1);
        jet::Table& t = db->CreateTable("T", kColumns, {{"idxName", {"Name"}}, {"idxNumber", {"Number"}}});
        for (int b = 0; b < 40; ++b) {
          for (int i = 0; i < 120; ++i) db->AppendRow(t, RowOf(b * 120 + i));
          db->Checkpoint();
          const int committed = (b + 1) * 120;
          if (::write(pipe[1], &committed, sizeof committed) != sizeof committed) ::_exit(3);
        }
        db->Close();
      } catch (const dao::EngineError& e) {
        code = e.Number() == dao::kErrDiskIo ? 1 : 2;
      } catch (...) {
        code = 2;
      }
      ::_exit(code);
    }
    ::close(pipe[1]);
    int committed = 0, value = 0;
    while (::read(pipe[0], &value, sizeof value) == sizeof value) committed = value;
    ::close(pipe[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "the writer was killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1) << "0: the limit was never reached; 2: not a disk error";
    if (!std::filesystem::exists(file)) {
      EXPECT_EQ(committed, 0);  // the new file never got as far as its first checkpoint
      continue;
    }
    ++opened;
    // The failed checkpoint was undone at once: no journal, and the file as it was left reads
    // the same in every reader, ours included, before anything is rolled back.
    EXPECT_FALSE(std::filesystem::exists(file.string() + "-journal"));
    const census::Census asLeft = census::TakeAsLeft(file);
    EXPECT_TRUE(asLeft.Ok()) << asLeft.problem;
    EXPECT_EQ(asLeft.rows.count("T") ? asLeft.rows.at("T") : 0u, static_cast<std::size_t>(committed));
    {
      auto db = jet::Database::Open(file.string());
      ExpectRows(*db, committed, "limit " + std::to_string(limit));
      db->Close();
    }
    const census::Census c = census::Take(file);
    EXPECT_TRUE(c.Ok()) << c.problem;
    EXPECT_EQ(c.rows.at("T"), static_cast<std::size_t>(committed));
    ExpectSoundStructure(file);
  }
  EXPECT_GE(opened, 4);
}

// ------------------------------------------------------------------------------ the program

const std::set<std::string> kDatabaseNames{"qeldb.mdb", "pylorak.mdb"};

// Mounts a small disk on scene/small, or says why not.
std::unique_ptr<SmallDisk> SmallDiskIn(const ExportScene& scene, std::uintmax_t bytes, std::string& why) {
  return SmallDisk::Mount(scene.Root() / "small", bytes, why);
}

TEST(DiskFull, AnImportThatDoesNotFitStopsAndWhatItLeftOpens) {
  // Counts of a run with room to spare.
  ExportScene reference = SampleScene("disk-full-reference");
  ASSERT_TRUE(reference.Run({"import", "--yes"}).end.Exited(0));
  const census::RowCounts registration = census::OurRowCounts(reference.Registration());
  const census::RowCounts ownerSite = census::OurRowCounts(reference.OwnerSite());

  // From too small for the empty databases to too small for the last steps and compaction.
  for (std::uintmax_t size : {160u << 10, 300u << 10, 450u << 10, 700u << 10, 1000u << 10, 1300u << 10}) {
    SCOPED_TRACE("disk of " + std::to_string(size >> 10) + " KiB");
    ExportScene scene = SampleScene("disk-full");
    std::string why;
    auto disk = SmallDiskIn(scene, size, why);
    if (disk == nullptr) GTEST_SKIP() << why;
    const std::filesystem::path small = disk->Folder();
    scene.WriteSettings({{"OutputFile", (small / "qeldb.mdb").string()}});
    const ChildRun run = scene.Run({"import", "--yes"});
    EXPECT_TRUE(run.end.Exited(1)) << "signal " << run.end.signal << " status " << run.end.exitStatus << "\n"
                                   << run.err.substr(0, 3000);
    EXPECT_NE(run.err.find("Error 3043  ---  Disk or network error."), std::string::npos)
        << run.err.substr(0, 3000);
    // The database that could not grow is named, not the input file being read.
    EXPECT_NE(run.err.find("File: " + small.string()), std::string::npos) << run.err.substr(0, 3000);
    EXPECT_EQ(ExportScene::Names(scene.Export()), Set(kExportFiles));

    // The checkpoint the full disk cut off was undone at once: no journal is left, and every
    // reader opens the files as they are, with nothing to roll back.
    for (const std::string& name : ExportScene::Names(small)) EXPECT_TRUE(kDatabaseNames.count(name)) << name;
    for (const std::string& name : kDatabaseNames) {
      if (!std::filesystem::exists(small / name)) continue;
      const census::Census asLeft = census::TakeAsLeft(small / name);
      EXPECT_TRUE(asLeft.Ok()) << asLeft.problem;
      EXPECT_EQ(ExpectOpensEverywhere(small / name), asLeft.rows) << name;
    }

    // With room, the same run completes.
    disk->Resize(64u << 20);
    const ChildRun again = scene.Run({"import", "--yes"});
    ASSERT_TRUE(again.end.Exited(0)) << again.err.substr(0, 3000);
    EXPECT_EQ(census::OurRowCounts(small / "qeldb.mdb"), registration);
    EXPECT_EQ(census::OurRowCounts(small / "pylorak.mdb"), ownerSite);
    EXPECT_EQ(ExportScene::Names(small), kDatabaseNames);
  }
}

// Tower site database A on a disk with room for little more than it holds: the update that fills
// it stops naming A, leaves A as its last checkpoint left it, and logs nothing in the
// registration database (a run that could not store its rows is not logged as done).
TEST(DiskFull, AnUpdateWhoseTowerDatabaseCannotGrowNamesItAndLogsNothing) {
  ExportScene scene = SampleScene("disk-full-update");
  std::string why;
  auto disk = SmallDiskIn(scene, 4u << 20, why);
  if (disk == nullptr) GTEST_SKIP() << why;
  const std::filesystem::path towerA = disk->Folder() / "AntSite_A.mdb";
  scene.WriteSettings({{"TwrLocMdbFileA", towerA.string()}});
  ASSERT_TRUE(scene.Run({"import", "--yes"}).end.Exited(0));
  ASSERT_TRUE(scene.Run({"towers"}).end.Exited(0));
  const std::string registrationBefore = TempDir::Read(scene.Registration());
  const std::string towerBefore = TempDir::Read(towerA);
  disk->Resize(std::filesystem::file_size(towerA) + (8u << 10));

  const ChildRun run = scene.Run({"update"});
  EXPECT_TRUE(run.end.Exited(1)) << "signal " << run.end.signal << " status " << run.end.exitStatus << "\n"
                                 << run.err;
  EXPECT_NE(run.err.find("File: " + towerA.string()), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("Error 3043"), std::string::npos) << run.err;
  EXPECT_TRUE(TempDir::Read(scene.Registration()) == registrationBefore)
      << "the failed update left its log row";
  EXPECT_TRUE(TempDir::Read(towerA) == towerBefore) << "A is not as its last checkpoint left it";
  EXPECT_EQ(ExportScene::Names(disk->Folder()), Set({"AntSite_A.mdb"}));
  ExpectOpensEverywhere(towerA);

  disk->Resize(64u << 20);
  const ChildRun again = scene.Run({"update"});
  ASSERT_TRUE(again.end.Exited(0)) << again.err;
  EXPECT_GT(census::OurRowCounts(towerA).at("AntSite_A"), 0u);
  ExpectOpensEverywhere(towerA);
}

// The export folder full: the repaired file cannot be written. Nothing is left in the folder
// but the export files, as they were.
TEST(DiskFull, AFullExportFolderStopsTheLineRepair) {
  ExportScene scene = SampleScene("disk-full-export");
  std::uintmax_t exportBytes = 0;
  for (const std::string& name : kExportFiles)
    exportBytes += std::filesystem::file_size(scene.Export() / name);
  std::string why;
  auto disk = SmallDiskIn(scene, exportBytes + (64u << 10), why);
  if (disk == nullptr) GTEST_SKIP() << why;
  faults::CopyFiles(scene.Export(), disk->Folder());
  scene.WriteSettings({{"InputFileRaReg", (disk->Folder() / "ra.dat").string()}});
  const ChildRun run = scene.Run({"import", "--yes"});
  EXPECT_TRUE(run.end.Exited(1)) << run.err.substr(0, 3000);
  EXPECT_NE(run.err.find((disk->Folder() / "datafile.tmp").string()), std::string::npos)
      << run.err.substr(0, 3000);
  EXPECT_EQ(ExportScene::Names(disk->Folder()), Set(kExportFiles));
  for (const std::string& name : kExportFiles) {
    EXPECT_EQ(TempDir::Read(disk->Folder() / name), TempDir::Read(scene.Export() / name)) << name;
  }
  ExpectOpensEverywhere(scene.Registration());
  ExpectOpensEverywhere(scene.OwnerSite());
}

// Not a failure: the databases on another file system than the export folder, where the
// compacted copy is made (it cannot be renamed across, so it is copied).
TEST(DiskFull, DatabasesOnAnotherFileSystemThanTheExport) {
  ExportScene scene = SampleScene("other-disk");
  std::string why;
  auto disk = SmallDiskIn(scene, 64u << 20, why);
  if (disk == nullptr) GTEST_SKIP() << why;
  scene.WriteSettings({{"OutputFile", (disk->Folder() / "qeldb.mdb").string()}});
  const ChildRun run = scene.Run({"import", "--yes"});
  ASSERT_TRUE(run.end.Exited(0)) << run.err.substr(0, 3000);
  EXPECT_EQ(ExportScene::Names(disk->Folder()), kDatabaseNames);
  EXPECT_EQ(ExportScene::Names(scene.Export()), Set(kExportFiles));
  const census::RowCounts rows = ExpectOpensEverywhere(disk->Folder() / "qeldb.mdb");
  EXPECT_GT(rows.at("RegRa"), 0u);
  const std::vector<std::string> log = census::OurRowTexts(disk->Folder() / "qeldb.mdb", "ProcessLog");
  ASSERT_FALSE(log.empty());
}

// A new database that cannot be written to its end (the file size limit is far below that of
// the new, empty database): the previous file keeps its name and its bytes, and nothing of the
// half-made one is left, whether it is the registration database or a tower site database.
TEST(DiskFull, ANewDatabaseThatCannotBeCompletedLeavesThePreviousFile) {
  ExportScene scene = SmallScene("disk-full-new");
  for (const auto& args : {std::vector<std::string>{"import", "--yes"}, {"towers"}}) {
    ASSERT_TRUE(scene.Run(args).end.Exited(0));
  }
  std::map<std::filesystem::path, std::string> previous;
  for (const std::filesystem::path& file : {scene.Registration(), scene.OwnerSite()})
    previous[file] = TempDir::Read(file);
  for (char letter : std::string("ABCDE")) previous[scene.Tower(letter)] = TempDir::Read(scene.Tower(letter));
  const std::set<std::string> towerNames{"AntSite_A.mdb", "AntSite_B.mdb", "AntSite_C.mdb", "AntSite_D.mdb",
                                         "AntSite_E.mdb"};
  struct Case {
    std::vector<std::string> command;
    long long limit;
  } const cases[] = {
      {{"import", "--yes"}, 16 << 10}, {{"import", "--yes"}, 64 << 10}, {{"import", "--yes"}, 150 << 10},
      {{"towers"}, 8 << 10},           {{"towers"}, 40 << 10},          {{"towers"}, 80 << 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command[0] + ", files of at most " + std::to_string(c.limit >> 10) + " KiB");
    ChildOptions limited;
    limited.fileSizeLimit = c.limit;
    const ChildRun run = scene.Run(c.command, limited);
    EXPECT_TRUE(run.end.Exited(1)) << run.err.substr(0, 3000);
    EXPECT_NE(run.err.find("Error 3043  ---  Disk or network error."), std::string::npos)
        << run.err.substr(0, 3000);
    for (const auto& [file, bytes] : previous) EXPECT_EQ(TempDir::Read(file), bytes) << file;
    EXPECT_EQ(ExportScene::Names(scene.Databases()), kDatabaseNames);
    EXPECT_EQ(ExportScene::Names(scene.Towers()), towerNames);
    EXPECT_EQ(ExportScene::Names(scene.Export()), Set(kExportFiles));
  }
}

}  // namespace
}  // namespace pylorak::faults
