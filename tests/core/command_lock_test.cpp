// The folder lock of a command: a folder whose lock cannot be taken refuses the command, naming
// the folder, rather than letting it run unguarded; a folder that does not exist is left out.
// Each case runs in a child process, as a user without special rights when the test runs as
// root (who may open any folder), so that the folder's rights decide.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/run_error.h"
#include "core/command_lock.h"
#include "support/temp_dir.h"

namespace pylorak {
namespace {

constexpr uid_t kNobody = 65534;

// Takes the locks of files in a child process; returns "locked", or the error number and the
// message the refusal gave.
std::string LockInChild(const std::vector<std::string>& files) {
  int out[2];
  if (::pipe(out) != 0) return "no pipe";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(out[0]);
    std::string said;
    if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) said = "cannot leave root";
    if (said.empty()) {
      try {
        CommandLock lock(files, "Starting the command");
        said = "locked";
      } catch (const RunError& error) {
        said = std::to_string(error.Number()) + " " + error.what();
      } catch (const std::exception& error) {
        said = std::string("other ") + error.what();
      }
    }
    (void)!::write(out[1], said.data(), said.size());
    ::_exit(0);
  }
  ::close(out[1]);
  std::string said;
  char buffer[4096];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
    said.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return said;
}

TEST(CommandLock, AFolderWhoseLockCannotBeTakenRefusesTheCommand) {
  TempDir dir("pylorak-lock");
  std::filesystem::permissions(dir.Path(), std::filesystem::perms::owner_all |
                                               std::filesystem::perms::others_exec |
                                               std::filesystem::perms::group_exec);
  const auto folder = [&](const char* name, std::filesystem::perms rights) {
    const std::filesystem::path path = dir / name;
    std::filesystem::create_directories(path);
    std::filesystem::permissions(path, rights);
    return path;
  };
  using std::filesystem::perms;
  const auto open = folder("open", perms::all);
  const auto enterOnly = folder("enter-only", perms::owner_exec | perms::group_exec | perms::others_exec);
  const auto closed = folder("closed", perms::none);
  const struct {
    const char* name;
    std::vector<std::string> files;
    std::string refused;  // the folder named, or empty when the locks are taken
  } cases[] = {
      {"folders that can be read", {(open / "ra.dat").string(), (open / "qeldb.mdb").string()}, ""},
      {"a folder that does not exist",
       {(open / "ra.dat").string(), (dir / "missing" / "qeldb.mdb").string()},
       ""},
      {"a folder that can be entered but not read",
       {(open / "ra.dat").string(), (enterOnly / "qeldb.mdb").string()},
       enterOnly.string()},
      {"a folder inside one the user may not enter",
       {(closed / "inner" / "AntSite_A.mdb").string()},
       (closed / "inner").string()},
  };
  for (const auto& c : cases) {
    const std::string said = LockInChild(c.files);
    if (c.refused.empty()) {
      EXPECT_EQ(said, "locked") << c.name;
    } else {
      EXPECT_TRUE(said.starts_with(std::to_string(kErrPathFileAccess) + " ")) << c.name << ": " << said;
      EXPECT_NE(said.find("File: " + c.refused), std::string::npos) << c.name << ": " << said;
      EXPECT_NE(said.find("cannot be locked against other commands of Pylorak"), std::string::npos) << said;
    }
  }
  for (const auto& path : {enterOnly, closed}) std::filesystem::permissions(path, perms::owner_all);
}

}  // namespace
}  // namespace pylorak
