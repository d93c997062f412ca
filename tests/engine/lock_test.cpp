// File lock: one writer per database file, across processes and within one; the lock survives
// other descriptors of the file being closed, and goes with its holder.
#include "engine/jet/journal.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <fstream>

#include "engine/base/engine_error.h"
#include "engine/dao.h"
#include "support/temp_dir.h"

namespace {

void ExpectInUse(const std::string& path) {
  try {
    jet::FileLock second(path);
    ADD_FAILURE() << "second lock on " << path << " was granted";
  } catch (const dao::EngineError& e) {
    EXPECT_EQ(e.Number(), dao::kErrFileInUse);
    EXPECT_NE(e.Description().find(path), std::string::npos) << e.Description();
    EXPECT_NE(e.Description().find("file already in use"), std::string::npos) << e.Description();
  }
}

TEST(LockTest, SecondLockInSameProcessIsRefusedUntilReleased) {
  pylorak::TempDir dir("lock");
  std::string path = dir.Write("db.mdb", "x").string();
  {
    jet::FileLock first(path);
    // Another descriptor of the same file opened and closed (as a size measurement does)
    // must not drop the lock.
    {
      std::ifstream other(path, std::ios::binary);
      ASSERT_TRUE(other.is_open());
    }
    ExpectInUse(path);
  }
  EXPECT_NO_THROW(jet::FileLock again(path));
}

#ifndef _WIN32  // fork: on Windows the lock is held by a handle, as the test above shows
TEST(LockTest, LockHeldByAnotherProcessIsRefusedAndDiesWithIt) {
  pylorak::TempDir dir("lock");
  std::string path = dir.Write("db.mdb", "x").string();
  int ready[2];
  int release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    jet::FileLock held(path);
    char c = 1;
    if (::write(ready[1], &c, 1) != 1) ::_exit(2);
    if (::read(release[0], &c, 1) < 0) ::_exit(2);
    ::_exit(0);  // dies holding the lock, without destructors
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ExpectInUse(path);
  ASSERT_EQ(::write(release[1], &c, 1), 1);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_NO_THROW(jet::FileLock after(path));
  for (int fd : {ready[0], ready[1], release[0], release[1]}) ::close(fd);
}
#endif

TEST(LockTest, MissingFileIsNotFound) {
  pylorak::TempDir dir("lock");
  try {
    jet::FileLock lock((dir / "absent.mdb").string());
    FAIL();
  } catch (const dao::EngineError& e) {
    EXPECT_EQ(e.Number(), dao::kErrFileNotFound);
  }
}

TEST(LockTest, SecondOpenDatabaseIsRefused) {
  pylorak::TempDir dir("lock");
  std::string path = (dir / "db.mdb").string();
  dao::DBEngine engine;
  auto db = engine.Workspaces(0).CreateDatabase(path, dao::dbLangGeneral);
  try {
    auto second = engine.Workspaces(0).OpenDatabase(path);
    FAIL() << "a second writer was let in";
  } catch (const dao::EngineError& e) {
    EXPECT_EQ(e.Number(), dao::kErrFileInUse);
  }
  db->Close();
  EXPECT_NO_THROW(engine.Workspaces(0).OpenDatabase(path)->Close());
}

}  // namespace
