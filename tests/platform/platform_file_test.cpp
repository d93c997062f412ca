// The operating-system file calls: opening by mode with the fault kinds the engine decides on,
// reads and writes at an offset, size, truncation, links that never replace, exclusive locks,
// storage freed in the background, and the local time offset.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/temp_dir.h"

namespace pylorak {
namespace {

using platform::Fault;
using platform::File;
using platform::OpenFor;

std::string Read(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(PlatformFile, OpenModesAndTheirFaults) {
  TempDir dir;
  dir.Write("there", "abc");
  const std::string there = (dir / "there").string(), absent = (dir / "absent").string();
  const std::string deep = (dir / "no-folder" / "file").string();
  struct Case {
    std::string path;
    OpenFor mode;
    Fault fault;
  } cases[] = {
      {there, OpenFor::CreateNew, Fault::Exists},
      {absent, OpenFor::ReadWrite, Fault::NotFound},
      {absent, OpenFor::ReadOnly, Fault::NotFound},
      {deep, OpenFor::CreateNew, Fault::NotFound},
      {deep, OpenFor::CreateOrTruncate, Fault::NotFound},
      {there, OpenFor::ReadWrite, Fault::None},
      {there, OpenFor::ReadOnly, Fault::None},
  };
  for (const Case& c : cases) {
    File f;
    const platform::Outcome r = File::Open(c.path, c.mode, f);
    EXPECT_EQ(r.fault, c.fault) << c.path << " mode " << static_cast<int>(c.mode) << ": " << r.message;
    EXPECT_EQ(f.IsOpen(), c.fault == Fault::None);
    EXPECT_EQ(r.message.empty(), c.fault == Fault::None);
  }
  EXPECT_EQ(Read(dir / "there"), "abc");  // a refused CreateNew leaves the file alone

  File f;
  ASSERT_TRUE(File::Open(there, OpenFor::CreateOrTruncate, f).Ok());
  std::uint64_t size = 99;
  bool folder = true;
  ASSERT_TRUE(f.Size(size, folder).Ok());
  EXPECT_EQ(size, 0u);
  EXPECT_FALSE(folder);

  File d;
  ASSERT_TRUE(File::Open(dir.Path().string(), OpenFor::ReadOnly, d).Ok());
  ASSERT_TRUE(d.Size(size, folder).Ok());
  EXPECT_TRUE(folder);
  EXPECT_FALSE(File::Open(dir.Path().string(), OpenFor::ReadWrite, d).Ok());
}

TEST(PlatformFile, ReadsWritesAtOffsetsTruncatesAndSyncs) {
  TempDir dir;
  const std::string path = (dir / "f").string();
  File f;
  ASSERT_TRUE(File::Open(path, OpenFor::CreateNew, f).Ok());
  ASSERT_TRUE(f.WriteAt("world", 5, 6).Ok());  // past the end: the gap reads as zeros
  ASSERT_TRUE(f.WriteAt("hello", 5, 0).Ok());
  ASSERT_TRUE(f.SyncData().Ok());
  ASSERT_TRUE(f.SyncAll().Ok());
  std::string all(11, '?');
  ASSERT_TRUE(f.ReadAt(all.data(), all.size(), 0).Ok());
  EXPECT_EQ(all, std::string("hello\0world", 11));

  char more[4];
  EXPECT_EQ(f.ReadAt(more, sizeof more, 9).fault, Fault::EndOfFile);  // 2 bytes left, 4 asked
  EXPECT_EQ(f.ReadAt(more, 1, 11).fault, Fault::EndOfFile);

  ASSERT_TRUE(f.Truncate(5).Ok());
  std::uint64_t size = 0;
  bool folder = false;
  ASSERT_TRUE(f.Size(size, folder).Ok());
  EXPECT_EQ(size, 5u);
  f.Close();
  EXPECT_FALSE(f.IsOpen());
  EXPECT_EQ(Read(path), "hello");

  // Moving hands the open file over; the moved-from object closes nothing.
  File a;
  ASSERT_TRUE(File::Open(path, OpenFor::ReadOnly, a).Ok());
  File b = std::move(a);
  EXPECT_FALSE(a.IsOpen());
  char c = 0;
  EXPECT_TRUE(b.ReadAt(&c, 1, 4).Ok());
  EXPECT_EQ(c, 'o');
}

TEST(PlatformFile, AGatheredWritePutsEveryPieceInOrder) {
  TempDir dir;
  const std::string path = (dir / "g").string();
  File f;
  ASSERT_TRUE(File::Open(path, OpenFor::CreateNew, f).Ok());
  // More pieces than one system call takes, of uneven sizes, some empty, starting past the end.
  std::vector<std::string> parts;
  std::vector<platform::ConstBytes> pieces;
  std::string expected(3, '\0');
  for (int i = 0; i < 2500; ++i) {
    parts.push_back(
        std::string(static_cast<std::size_t>(i % 7 == 0 ? 0 : 1 + i % 300), static_cast<char>('a' + i % 26)));
    expected += parts.back();
  }
  for (const std::string& p : parts) pieces.push_back({p.data(), p.size()});
  ASSERT_TRUE(f.WriteGatheredAt(pieces.data(), pieces.size(), 3).Ok());
  ASSERT_TRUE(f.WriteGatheredAt(pieces.data(), 0, 0).Ok());  // nothing to write
  f.Close();
  EXPECT_EQ(Read(path), expected);

  // Overwriting inside the file leaves the rest as it was.
  ASSERT_TRUE(File::Open(path, OpenFor::ReadWrite, f).Ok());
  const platform::ConstBytes two[] = {{"XY", 2}, {"Z", 1}};
  ASSERT_TRUE(f.WriteGatheredAt(two, 2, 1).Ok());
  f.Close();
  expected.replace(1, 3, "XYZ");
  EXPECT_EQ(Read(path), expected);

  // A file open for reading refuses, with the system's words.
  File r;
  ASSERT_TRUE(File::Open(path, OpenFor::ReadOnly, r).Ok());
  const platform::Outcome refused = r.WriteGatheredAt(two, 2, 0);
  EXPECT_FALSE(refused.Ok());
  EXPECT_FALSE(refused.message.empty());
  r.Close();
  EXPECT_EQ(Read(path), expected);
}

// A copy holds exactly the bytes asked for, on the same file system and on another (a memory
// file system, where the system may not copy between them itself); a short source or a
// destination that cannot be written is a fault, not a short copy.
TEST(PlatformFile, CopyToCopiesThePrefixAskedForAcrossFileSystems) {
  TempDir dir;
  const std::string source = (dir / "source").string();
  std::string content;
  for (int i = 0; i < (3 << 20) + 4097; ++i) content += static_cast<char>(i * 31 % 251);
  std::ofstream(source, std::ios::binary) << content;
  std::vector<std::filesystem::path> targets = {dir / "copy"};
  if (std::filesystem::is_directory("/dev/shm"))
    targets.push_back(std::filesystem::path("/dev/shm") / ("pylorak-copy-" + std::to_string(::getpid())));
  for (const auto& target : targets) {
    SCOPED_TRACE(target.string());
    File in, out;
    ASSERT_TRUE(File::Open(source, OpenFor::ReadOnly, in).Ok());
    ASSERT_TRUE(File::Open(target.string(), OpenFor::CreateNew, out).Ok());
    const std::uint64_t size = content.size() - 5;
    ASSERT_TRUE(in.CopyTo(out, size).Ok());
    out.Close();
    EXPECT_EQ(Read(target), content.substr(0, size));
    ASSERT_TRUE(File::Open(target.string(), OpenFor::CreateOrTruncate, out).Ok());
    EXPECT_EQ(in.CopyTo(out, content.size() + 1).fault, Fault::EndOfFile);
    out.Close();
    File readOnly;
    ASSERT_TRUE(File::Open(target.string(), OpenFor::ReadOnly, readOnly).Ok());
    EXPECT_FALSE(in.CopyTo(readOnly, 10).Ok());
    readOnly.Close();
    std::filesystem::remove(target);
  }
}

#ifndef _WIN32  // POSIX permission bits and umask
TEST(PlatformFile, ANewFileHasTheUsualPermissions) {
  TempDir dir;
  const mode_t old = ::umask(022);
  File f;
  ASSERT_TRUE(File::Open((dir / "new").string(), OpenFor::CreateNew, f).Ok());
  ::umask(old);
  struct stat st {};
  ASSERT_EQ(::stat((dir / "new").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}
#endif

TEST(PlatformFile, AnExclusiveLockRefusesEveryOtherOpenUntilItCloses) {
  TempDir dir;
  dir.Write("db", "x");
  const std::string path = (dir / "db").string();
  File first, second, reader;
  ASSERT_TRUE(File::Open(path, OpenFor::ReadOnly, first).Ok());
  ASSERT_TRUE(File::Open(path, OpenFor::ReadWrite, second).Ok());
  ASSERT_TRUE(first.LockExclusive().Ok());
  EXPECT_EQ(second.LockExclusive().fault, Fault::InUse);
  // Closing an unrelated open of the same file keeps the lock.
  ASSERT_TRUE(File::Open(path, OpenFor::ReadOnly, reader).Ok());
  reader.Close();
  EXPECT_EQ(second.LockExclusive().fault, Fault::InUse);
  first.Close();
  EXPECT_TRUE(second.LockExclusive().Ok());
}

TEST(PlatformFile, LinkNewNeverReplacesAndRemoveReportsAbsence) {
  TempDir dir;
  dir.Write("temp", "new");
  dir.Write("taken", "old");
  const std::string temp = (dir / "temp").string();
  EXPECT_EQ(platform::LinkNew(temp, (dir / "taken").string()).fault, Fault::Exists);
  EXPECT_EQ(Read(dir / "taken"), "old");
  EXPECT_EQ(platform::LinkNew(temp, (dir / "none" / "x").string()).fault, Fault::NotFound);
  ASSERT_TRUE(platform::LinkNew(temp, (dir / "final").string()).Ok());
  EXPECT_EQ(Read(dir / "final"), "new");

  ASSERT_TRUE(platform::RemoveFile(temp).Ok());
  EXPECT_EQ(platform::RemoveFile(temp).fault, Fault::NotFound);
  EXPECT_FALSE(platform::PathExists(temp));
  EXPECT_TRUE(platform::PathExists((dir / "final").string()));
  EXPECT_TRUE(platform::CanWrite((dir / "final").string()));
  std::filesystem::permissions(dir / "final", std::filesystem::perms::owner_read);
#ifdef _WIN32
  EXPECT_FALSE(platform::CanWrite((dir / "final").string()));  // the read-only attribute
  std::filesystem::permissions(dir / "final", std::filesystem::perms::owner_all);
#else
  if (::geteuid() != 0) {
    EXPECT_FALSE(platform::CanWrite((dir / "final").string()));
  }
#endif
  platform::SyncFolderOf((dir / "final").string());  // best effort: must simply not fail
  platform::SyncFolderOf("relative-name-in-no-folder");
}

#ifndef _WIN32  // open descriptors in /proc, symbolic links, POSIX time zones
std::size_t OpenDescriptors() {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                                std::filesystem::directory_iterator()));
}

TEST(PlatformFile, StorageFreedInTheBackgroundLeavesNamesAsARemovalOrRenameDoes) {
  TempDir dir;
  const std::string path = (dir / "old.mdb").string();
  dir.Write("old.mdb", "old");
  dir.Write("target", "kept");
  std::filesystem::create_symlink(dir / "target", dir / "link");
  const std::size_t before = OpenDescriptors();

  // The name goes at once: a new file of that name is a file of its own.
  ASSERT_TRUE(platform::RemoveFileInBackground(path).Ok());
  EXPECT_FALSE(platform::PathExists(path));
  dir.Write("old.mdb", "new");
  EXPECT_EQ(Read(path), "new");
  EXPECT_EQ(platform::RemoveFileInBackground((dir / "none").string()).fault, Fault::NotFound);
  // A symbolic link is removed, not what it points at.
  ASSERT_TRUE(platform::RemoveFileInBackground((dir / "link").string()).Ok());
  EXPECT_EQ(Read(dir / "target"), "kept");

  // A file replaced by a rename while held.
  dir.Write("copy", "compacted");
  platform::StorageHold replaced = platform::StorageHold::Of(path);
  std::filesystem::rename(dir / "copy", path);
  replaced.ReleaseInBackground();
  EXPECT_EQ(Read(path), "compacted");
  { platform::StorageHold dropped = platform::StorageHold::Of((dir / "target").string()); }
  EXPECT_EQ(Read(dir / "target"), "kept");
  platform::StorageHold nothing = platform::StorageHold::Of((dir / "none").string());
  nothing.ReleaseInBackground();

  // Every file held is let go: many removals leave no descriptor open for long.
  for (int i = 0; i < 200; ++i) {
    const std::string name = "f" + std::to_string(i);
    dir.Write(name, "x");
    ASSERT_TRUE(platform::RemoveFileInBackground((dir / name).string()).Ok());
  }
  for (int wait = 0; wait < 500 && OpenDescriptors() > before + 1; ++wait) ::usleep(10000);
  EXPECT_LE(OpenDescriptors(), before + 1);  // the releasing thread's own, at most
}

TEST(PlatformTime, LocalOffsetFollowsTheZoneAndSummerTime) {
  const char* saved = std::getenv("TZ");
  const std::string before = saved != nullptr ? saved : "";
  struct Case {
    const char* zone;
    std::time_t at;
    long offset;
  } cases[] = {
      {"UTC0", 1767225600, 0},  // 2026-01-01
      {"EST5EDT,M3.2.0,M11.1.0", 1767225600, -5 * 3600},
      {"EST5EDT,M3.2.0,M11.1.0", 1783000000, -4 * 3600},  // July 2026: summer time
      {"IST-5:30", 1767225600, 5 * 3600 + 1800},
  };
  for (const Case& c : cases) {
    ::setenv("TZ", c.zone, 1);
    ::tzset();
    EXPECT_EQ(platform::LocalOffsetSeconds(c.at), c.offset) << c.zone;
  }
  if (saved != nullptr)
    ::setenv("TZ", before.c_str(), 1);
  else
    ::unsetenv("TZ");
  ::tzset();
}
#endif

}  // namespace
}  // namespace pylorak
