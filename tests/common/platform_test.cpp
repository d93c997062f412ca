/*
 * Checks the parts that depend on the operating system: finding files in any letter case, choosing
 * the settings file, the single instance lock and the program's own path. The tests use real
 * temporary folders, and expected names follow kFileSystemIgnoresCase, because the same lookup
 * gives a different spelling on each kind of file system.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "common/settings_location.h"
#include "platform/file_lookup.h"
#include "platform/platform.h"
#include "support/temp_dir.h"

namespace pylorak {
namespace {

TEST(FileLookup, FindsANameInAnyLetterCase) {
  TempDir dir;
  dir.Write("PYLORAK.INI", "");
  dir.Write("Ra.Dat", "");
  const std::string folder = dir.Path().string();
  // A file system that ignores case finds the name as it is asked for.
  const bool asked = platform::kFileSystemIgnoresCase;
  EXPECT_EQ(FindNameIgnoringCase(folder, "pylorak.ini"), asked ? "pylorak.ini" : "PYLORAK.INI");
  EXPECT_EQ(FindNameIgnoringCase(folder, "RA.DAT"), asked ? "RA.DAT" : "Ra.Dat");
  EXPECT_EQ(FindNameIgnoringCase(folder, "co.dat"), std::nullopt);
  EXPECT_EQ(FindNameIgnoringCase(folder + "/missing", "ra.dat"), std::nullopt);
  EXPECT_EQ(ResolveIgnoringCase(folder + "/ra.dat"), folder + (asked ? "/ra.dat" : "/Ra.Dat"));
  // A file that is not there leaves the path as it was given, so the caller still has a name to
  // create or report.
  EXPECT_EQ(ResolveIgnoringCase(folder + "/co.dat"), folder + "/co.dat");
}

TEST(SettingsLocation, ProgramFolderUnlessItCannotBeWritten) {
  TempDir program, config;
  const std::string sep(1, platform::kSeparator);
  SettingsPlaces places{program.Path().string(), (config / "pylorak").string(), true, false};
  EXPECT_EQ(LocateSettingsFile(places), program.Path().string() + sep + "pylorak.ini");

  places.programFolder = "  " + program.Path().string() + "  ";  // blanks trimmed, case kept
  EXPECT_EQ(LocateSettingsFile(places), program.Path().string() + sep + "pylorak.ini");

  // From here on the same places are used again with one change at a time, so the order of these
  // steps matters.
  places.programFolderWritable = false;  // an installed program: the user's folder, created
  EXPECT_EQ(LocateSettingsFile(places), (config / "pylorak").string() + sep + "pylorak.ini");
  EXPECT_TRUE(std::filesystem::is_directory(config / "pylorak"));

  program.Write("Pylorak.INI", "");  // a file beside the program always wins, in any case
  EXPECT_EQ(
      LocateSettingsFile(places),
      program.Path().string() + sep + (platform::kFileSystemIgnoresCase ? "pylorak.ini" : "Pylorak.INI"));
}

// Three locks live in the inner scope: the second with the same name is refused even inside one
// process, while another name is free.
TEST(InstanceLock, OnlyOneHolderAtATime) {
  TempDir runtime;
#ifndef _WIN32  // the lock file's folder (Windows names a mutex instead)
  ::setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
#endif
  {
    platform::InstanceLock first("pylorak-test");
    ASSERT_TRUE(first.Acquire());
    platform::InstanceLock second("pylorak-test");
    EXPECT_FALSE(second.Acquire());
    platform::InstanceLock other("pylorak-other");
    EXPECT_TRUE(other.Acquire());
  }
  // The first lock was released when its scope ended, without any explicit call, so the name can
  // be taken again.
  platform::InstanceLock later("pylorak-test");
  EXPECT_TRUE(later.Acquire());
#ifndef _WIN32
  ::unsetenv("XDG_RUNTIME_DIR");
#endif
}

TEST(Platform, KnowsItsOwnExecutable) {
  // This is the name of the test program itself, so renaming the build target means changing this
  // line too.
  EXPECT_EQ(platform::ExecutableName(), "common_test");
  EXPECT_TRUE(std::filesystem::is_directory(platform::ExecutableFolder()));
}

}  // namespace
}  // namespace pylorak
