/*
 * Starts a program with fork and execv, sends its output to files and collects its end exactly
 * once. The constructor fills pid_; Wait, Ended and Kill all store the result in end_, and once
 * that is set the process id is no longer used, since the system may give it to another process.
 * RunToEnd combines these steps for callers that need no control in between.
 */
#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace pylorak {
namespace {

// The two cases exclude each other, so the member that does not apply keeps its default.
ChildEnd EndOf(int raw) {
  ChildEnd end;
  if (WIFEXITED(raw)) end.exitStatus = WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) end.signal = WTERMSIG(raw);
  return end;
}

std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const ChildOptions& options) {
  if (argv.empty()) throw std::runtime_error("ChildProcess: no program");
  // Everything the child needs is prepared before fork: after it, only async-signal-safe calls.
  std::vector<std::string> args = argv;
  std::vector<char*> argp;
  // argp points into args, which must therefore stay unchanged until execv.
  for (std::string& a : args) argp.push_back(a.data());
  argp.push_back(nullptr);
  const std::string outPath = options.stdoutFile.string();
  const std::string errPath = options.stderrFile.string();
  const std::string dir = options.workingDir.string();
  rlimit limit{};
  if (options.fileSizeLimit) {
    limit.rlim_cur = static_cast<rlim_t>(*options.fileSizeLimit);
    limit.rlim_max = static_cast<rlim_t>(*options.fileSizeLimit);
  }

  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork: " + std::string(std::strerror(errno)));
  if (pid_ == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // From here on a failure reaches the parent as exit status 127. _exit avoids flushing stdio
    // buffers copied from the parent.
    if (in < 0 || out < 0 || err < 0) ::_exit(127);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    // Comes after the opens, so relative output paths refer to the parent's folder, while a
    // relative argv[0] is resolved in the new one.
    if (!dir.empty() && ::chdir(dir.c_str()) != 0) ::_exit(127);
    if (options.fileSizeLimit) {
      ::signal(SIGXFSZ, SIG_IGN);  // kept across exec: a write past the limit fails instead
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ::execv(argp[0], argp.data());
    ::_exit(127);
  }
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !end_) Kill();
}

ChildEnd ChildProcess::Wait() {
  if (end_) return *end_;
  int raw = 0;
  while (::waitpid(pid_, &raw, 0) < 0) {
    // A signal handled in the parent may interrupt the wait; only other errors are real.
    if (errno != EINTR) throw std::runtime_error("waitpid: " + std::string(std::strerror(errno)));
  }
  end_ = EndOf(raw);
  return *end_;
}

bool ChildProcess::Ended() {
  if (end_) return true;
  int raw = 0;
  const pid_t r = ::waitpid(pid_, &raw, WNOHANG);
  // WNOHANG gives 0 while the child still runs. A positive answer reaps it, so the result must be
  // kept for Wait.
  if (r == pid_) end_ = EndOf(raw);
  return end_.has_value();
}

ChildEnd ChildProcess::Kill() {
  if (!end_) ::kill(pid_, SIGKILL);
  return Wait();
}

ChildRun RunToEnd(const std::vector<std::string>& argv, const std::filesystem::path& outputStem,
                  ChildOptions options) {
  // Replaces any output paths set in the options.
  options.stdoutFile = outputStem.string() + ".out";
  options.stderrFile = outputStem.string() + ".err";
  ChildProcess child(argv, options);
  ChildRun run;
  run.end = child.Wait();
  run.out = ReadAll(options.stdoutFile);
  run.err = ReadAll(options.stderrFile);
  return run;
}

}  // namespace pylorak
