// pylorak-cli: the main window's commands without windows, on the same settings file and with
// the same results, for scripts, tests and benchmarks.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "cli/cli_options.h"
#include "cli/terminal_ports.h"
#include "common/code.h"
#include "common/settings.h"
#include "common/settings_file.h"
#include "common/settings_location.h"
#include "core/commands.h"
#include "core/startup.h"
#include "platform/file_lookup.h"
#include "platform/platform.h"

#ifndef PYLORAK_VERSION
// Used when the build defines no version, so that the file still compiles.
#define PYLORAK_VERSION "0"
#endif

namespace pylorak {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// Writes the --set pairs in order and stops at the first failure; pairs written before it stay in
// the file.
int Settings(Global& g, const CliOptions& o, TerminalPorts& ports) {
  for (const auto& [key, value] : o.sets) {
    if (!WriteProfileString(kSettingsSection, key, value, g.IniPath)) {
      std::fprintf(stderr, "pylorak-cli: cannot write %s to %s\n", key.c_str(), g.IniPath.c_str());
      return kExitFailed;
    }
  }
  // The settings in g were loaded before the pairs were written, so they are read again and the
  // printout shows what the file now gives.
  Code(g, ports, ports, ports).ReadSettings();
  std::printf("Settings file: %s\n", g.IniPath.c_str());
  for (std::size_t i = 0; i < kSettingsKeys.size(); ++i)
    std::printf("%s=%s\n", std::string(kSettingsKeys[i].key).c_str(), SettingGlobal(g, i).c_str());
  // Settings that no command would use are shown as read, and said so.
  if (!g.SettingsRefusal.empty()) {
    // The values go to standard output and the message to standard error; without the flush the
    // message could come out first when both are redirected to one place.
    std::fflush(stdout);
    ports.Ask({g.SettingsRefusal, std::string(kProgramTitle), Buttons::OK, Icon::Exclamation, 1, {}});
    return kExitFailed;
  }
  return kExitOk;
}

// Errors, help and version are dealt with before the settings file is looked for, so they work
// without one.
int Run(const std::vector<std::string>& args) {
  const CliOptions o = ParseCommandLine(args);
  if (!o.error.empty()) {
    std::fprintf(stderr, "pylorak-cli: %s\n\n%s", o.error.c_str(), kCliUsage);
    return kExitUsage;
  }
  if (o.help) {
    std::fputs(kCliUsage, stdout);
    return kExitOk;
  }
  if (o.version) {
    std::printf("pylorak-cli %s\n", PYLORAK_VERSION);
    return kExitOk;
  }
  TerminalOptions terminal;
  terminal.assumeYes = o.yes;
  // The question is written to standard error and answered on standard input, so asking needs both
  // to be terminals; the live progress line needs only the first.
  terminal.interactive = platform::StdinIsTerminal() && platform::StderrIsTerminal();
  terminal.liveLine = platform::StderrIsTerminal();
  // Stops here with the usage status, before any settings are loaded, because Ask could only give
  // the default answer to a question nobody can see.
  if (o.command == "import" && !o.yes && !terminal.interactive) {
    std::fprintf(stderr,
                 "pylorak-cli: import replaces the registration database and the owner and site "
                 "database with new ones; give --yes to confirm when not on a terminal\n");
    return kExitUsage;
  }

  Global g;
  TerminalPorts ports(terminal);
  StartupFacts facts;
  facts.executableName = platform::ExecutableName();
  std::error_code ec;
  // The overload with ec reports failure instead of throwing; the path is then used as typed.
  const std::string given =
      o.iniPath.empty() ? std::string() : std::filesystem::absolute(o.iniPath, ec).string();
  facts.iniPath = o.iniPath.empty() ? LocateSettingsFile() : ResolveIgnoringCase(ec ? o.iniPath : given);
  Startup(g, ports, ports, ports).Load(facts);

  if (o.command == "settings") return Settings(g, o, ports);

  Commands commands(g, ports, ports, ports);
  // The parser has let through only known commands and settings has returned above, so exactly one
  // of the three calls runs and replaces this value.
  CommandResult result = CommandResult::Done;
  if (o.command == "import") result = commands.CmdQelDb();
  if (o.command == "towers") result = commands.CmdTowers();
  if (o.command == "update") result = commands.CmdUpdateQelData();
  // Comes before the status is worked out, so a failed or stopped run also ends its progress line
  // and prints its timings.
  ports.Finish(o.timings);
  // As a shell reports a program its signal ended: 130 for SIGINT, 143 for SIGTERM.
  if (result == CommandResult::Stopped) return 128 + platform::StopRequest();
  return result == CommandResult::Done ? kExitOk : kExitFailed;
}

}  // namespace
}  // namespace pylorak

int main(int argc, char** argv) {
  platform::KeepFreedMemoryForReuse();
  // Ctrl-C and SIGTERM end a run at its next safe point, with its files in order.
  platform::CatchStopRequests();
  // An exception that left main would end the process without a message or a proper status; here
  // it gives its text and status 1.
  try {
    return pylorak::Run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pylorak-cli: %s\n", e.what());
    return 1;
  }
}
