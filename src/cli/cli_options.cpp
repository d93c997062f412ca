/*
 * Turns the arguments into a CliOptions in one pass from left to right, then checks that the
 * options suit the command. A mistake does not end the pass; its message goes into error, which a
 * caller has to test before using the other members. Setting names and the length limit come from
 * the settings code, so a --set pair is checked before anything is written.
 */
#include "cli/cli_options.h"

#include "common/settings.h"

namespace pylorak {

const char* const kCliUsage =
    "Usage: pylorak-cli [--ini FILE] [--timings] COMMAND [options]\n"
    "\n"
    "Commands (those of the main window, with the same results):\n"
    "  import [--yes]   create the registration database empty and import the six export files;\n"
    "                   asks first on a terminal, needs --yes otherwise\n"
    "  towers           create the five tower site databases A to E, empty\n"
    "  update           fill tower site database A from the antenna sites\n"
    "  settings [--set KEY=VALUE]...\n"
    "                   print the seven settings and the settings file in use; --set changes one\n"
    "\n"
    "Options:\n"
    "  --ini FILE       use this settings file instead of the program's own\n"
    "  --yes            answer Yes to the confirmation question\n"
    "  --timings        print the wall time of each step to standard error at the end\n"
    "  --help           print this text\n"
    "  --version        print the version\n"
    "\n"
    "Exit status: 0 success, 1 failed or declined run, 2 bad usage.\n";

CliOptions ParseCommandLine(const std::vector<std::string>& args) {
  CliOptions o;
  auto fail = [&](std::string message) {
    // Only the first message is kept. With "--ini" as the last argument, value reports the missing
    // value and the empty-path message that follows is dropped.
    if (o.error.empty()) o.error = std::move(message);
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves i on, so the loop does not see the value again as an argument. The next argument is
    // taken as it stands, even one that begins with a dash.
    auto value = [&](const std::string& name) -> std::string {
      if (i + 1 >= args.size()) {
        fail(name + " needs a value");
        return {};
      }
      return args[++i];
    };
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "--yes" || a == "-y") {
      o.yes = true;
    } else if (a == "--timings") {
      o.timings = true;
    } else if (a == "--ini" || a.starts_with("--ini=")) {
      // "--ini=" and "--set=" are both six characters long, hence substr(6) in both branches.
      o.iniPath = a == "--ini" ? value(a) : a.substr(6);
      if (o.iniPath.empty()) fail("--ini needs a file name");
    } else if (a == "--set" || a.starts_with("--set=")) {
      const std::string kv = a == "--set" ? value(a) : a.substr(6);
      // The first equals sign divides key from value, so "OutputFile=a=b" sets OutputFile to
      // "a=b", and "OutputFile=" sets it to empty.
      const auto eq = kv.find('=');
      if (eq == std::string::npos) {
        fail("--set needs KEY=VALUE, got \"" + kv + "\"");
        continue;
      }
      const std::string key = kv.substr(0, eq), val = kv.substr(eq + 1);
      const int index = SettingIndex(key);
      if (index < 0) {
        fail("unknown setting \"" + key +
             "\"; the keys are InputFileRaReg, OutputFile and TwrLocMdbFileA to TwrLocMdbFileE");
      } else if (val.find_first_of("\r\n") != std::string::npos) {
        fail("the value of " + key + " holds a line break");
      } else if (val.size() >= kSettingsBufferSize) {
        fail("the value of " + key + " has " + std::to_string(val.size()) + " characters; at most " +
             std::to_string(kSettingsBufferSize - 1) + " are read back");
      } else {
        // Stores the key as the table spells it. Repeated keys stay in the order given and are
        // written in that order.
        o.sets.emplace_back(std::string(kSettingsKeys[static_cast<std::size_t>(index)].key), val);
      }
    } else if (!a.empty() && a[0] == '-') {
      fail("unknown option \"" + a + "\"");
    } else if (o.command.empty()) {
      if (a != "import" && a != "towers" && a != "update" && a != "settings")
        fail("unknown command \"" + a + "\"");
      o.command = a;
    } else {
      fail("unexpected argument \"" + a + "\"");
    }
  }
  // With --help or --version no command is required, but an error found in the pass above still
  // stands.
  if (o.error.empty() && !o.help && !o.version) {
    if (o.command.empty())
      fail("no command given");
    else if (!o.sets.empty() && o.command != "settings")
      fail("--set belongs to the settings command");
    else if (o.yes && o.command != "import")
      fail("--yes belongs to the import command");
  }
  return o;
}

}  // namespace pylorak
