// The Windows file calls, in the Windows build only: paths with drive letters and backslashes,
// a new file that is refused when its name is taken, a lock held by one handle against every
// other, a rename that replaces an existing file (how the settings file and a compacted database
// get their names), flushing, and the program's own folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/platform.h"
#include "support/temp_dir.h"

namespace pylorak {
namespace {

using platform::Fault;
using platform::File;
using platform::OpenFor;

// The folder with a drive letter and backslashes only, e.g. "C:\users\me\Temp\x".
std::string Backslashed(const std::filesystem::path& p) {
  std::string text = std::filesystem::absolute(p).string();
  for (char& c : text)
    if (c == '/') c = '\\';
  return text;
}

TEST(PlatformWin32, DriveLettersAndBackslashesNameTheSameFiles) {
  TempDir dir;
  const std::string folder = Backslashed(dir.Path());
  ASSERT_GE(folder.size(), 3u);
  EXPECT_EQ(folder[1], ':') << folder;
  EXPECT_EQ(folder[2], '\\') << folder;

  File f;
  ASSERT_TRUE(File::Open(folder + "\\made.mdb", OpenFor::CreateNew, f).Ok());
  ASSERT_TRUE(f.WriteAt("abc", 3, 0).Ok());
  f.Close();
  EXPECT_EQ(TempDir::Read(dir / "made.mdb"), "abc");
  // Forward slashes, mixed separators and another letter case reach the same file.
  EXPECT_TRUE(platform::PathExists((dir / "made.mdb").string()));
  EXPECT_TRUE(platform::PathExists(folder + "/MADE.MDB"));
  EXPECT_EQ(File::Open(folder + "\\Made.mdb", OpenFor::CreateNew, f).fault, Fault::Exists);
  EXPECT_EQ(File::Open(folder + "\\no-folder\\x.mdb", OpenFor::CreateNew, f).fault, Fault::NotFound);
  ASSERT_TRUE(platform::LinkNew(folder + "\\made.mdb", folder + "\\linked.mdb").Ok());
  EXPECT_EQ(TempDir::Read(dir / "linked.mdb"), "abc");
  EXPECT_TRUE(platform::RemoveFile(folder + "\\linked.mdb").Ok());
  EXPECT_EQ(platform::RemoveFile(folder + "\\linked.mdb").fault, Fault::NotFound);
  EXPECT_TRUE(platform::FolderIsWritable(folder));
  EXPECT_FALSE(platform::FolderIsWritable(folder + "\\no-folder"));
  EXPECT_FALSE(platform::PathExists(folder + "\\pylorak-write-test.tmp"));  // the probe is gone
}

TEST(PlatformWin32, ALockBelongsToItsHandleAndEndsWithIt) {
  TempDir dir;
  const std::string path = Backslashed(dir.Write("db.mdb", "x"));
  File first, second;
  ASSERT_TRUE(File::Open(path, OpenFor::ReadWrite, first).Ok());
  ASSERT_TRUE(File::Open(path, OpenFor::ReadWrite, second).Ok());
  ASSERT_TRUE(first.LockExclusive().Ok());
  EXPECT_EQ(second.LockExclusive().fault, Fault::InUse);
  // The file stays readable and writable through the other handle's own calls (the engine's
  // lock decides who writes, not the system's sharing).
  char c = 0;
  EXPECT_TRUE(second.ReadAt(&c, 1, 0).Ok());
  first.Close();
  EXPECT_TRUE(second.LockExclusive().Ok());
}

TEST(PlatformWin32, ARenameReplacesAnExistingFile) {
  TempDir dir;
  dir.Write("pylorak.ini", "[old]\r\n");
  dir.Write("pylorak.ini.tmp", "[new]\r\n");
  std::error_code ec;
  std::filesystem::rename(dir / "pylorak.ini.tmp", dir / "pylorak.ini", ec);
  ASSERT_FALSE(ec) << ec.message();
  EXPECT_EQ(TempDir::Read(dir / "pylorak.ini"), "[new]\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "pylorak.ini.tmp"));
}

TEST(PlatformWin32, WritesAreFlushedAndTheSizeFollows) {
  TempDir dir;
  File f;
  ASSERT_TRUE(File::Open(Backslashed(dir / "f.mdb"), OpenFor::CreateOrTruncate, f).Ok());
  const std::string page(4096, 'p');
  ASSERT_TRUE(f.WriteAt(page.data(), page.size(), 4096).Ok());
  EXPECT_TRUE(f.SyncData().Ok());
  EXPECT_TRUE(f.SyncAll().Ok());
  f.StartWriteBack(0, 8192);
  std::uint64_t size = 0;
  bool folder = true;
  ASSERT_TRUE(f.Size(size, folder).Ok());
  EXPECT_EQ(size, 8192u);
  EXPECT_FALSE(folder);
  ASSERT_TRUE(f.Truncate(100).Ok());
  ASSERT_TRUE(f.Size(size, folder).Ok());
  EXPECT_EQ(size, 100u);
  char c = 'x';
  EXPECT_EQ(f.ReadAt(&c, 1, 100).fault, Fault::EndOfFile);
}

TEST(PlatformWin32, TheProgramKnowsItsFolderAndTheUsersConfigurationFolder) {
  const std::string exe = platform::ExecutablePath();
  EXPECT_NE(exe.find(":\\"), std::string::npos) << exe;
  EXPECT_EQ(platform::ExecutableName(), "platform_tests");
  EXPECT_TRUE(std::filesystem::is_directory(platform::ExecutableFolder()));
  const std::string config = platform::UserConfigFolder();
  EXPECT_EQ(config.substr(config.size() - 8), "\\pylorak") << config;
}

}  // namespace
}  // namespace pylorak
