// ChildProcess: runs a program (pylorak-cli in the fault tests) as a child process, with its
// standard output and standard error going to files, so that a test can stop it at any moment
// with SIGKILL, cap the size of the files it may write, or just wait for its exit status.
//
// The object owns the child: the destructor kills a child that is still running and reaps it, so
// no test leaves a process behind. The output files are the caller's (any path); they are
// created anew at Start.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pylorak {

struct ChildOptions {
  std::filesystem::path workingDir;  // empty: the test's own
  std::filesystem::path stdoutFile;  // required
  std::filesystem::path stderrFile;  // required
  // Largest file the child may write, in bytes (RLIMIT_FSIZE); a write beyond it fails with
  // EFBIG (SIGXFSZ is ignored in the child, so it is not killed by it).
  std::optional<long long> fileSizeLimit;
};

// How a child ended: its exit status, or the signal that ended it.
struct ChildEnd {
  int exitStatus = -1;  // -1 when it was ended by a signal
  int signal = 0;       // 0 when it exited
  bool Exited(int status) const { return signal == 0 && exitStatus == status; }
};

class ChildProcess {
 public:
  // Starts argv[0] (a path, not looked up) with the other elements as its arguments, standard
  // input from /dev/null. Throws std::runtime_error when it cannot start.
  ChildProcess(const std::vector<std::string>& argv, const ChildOptions& options);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t Pid() const { return pid_; }
  // Waits for the end of the child.
  ChildEnd Wait();
  // True when the child has ended (then Wait returns at once).
  bool Ended();
  // SIGKILL, then waits for it.
  ChildEnd Kill();

 private:
  pid_t pid_ = -1;
  std::optional<ChildEnd> end_;
};

// What a finished run printed.
struct ChildRun {
  ChildEnd end;
  std::string out;
  std::string err;
};

// Runs the child to its end and reads both outputs back. The output files are written next to
// outputStem ("<stem>.out", "<stem>.err").
ChildRun RunToEnd(const std::vector<std::string>& argv, const std::filesystem::path& outputStem,
                  ChildOptions options = {});

}  // namespace pylorak
