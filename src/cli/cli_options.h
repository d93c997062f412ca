// The command line of pylorak-cli, parsed: global options, the command and its options. Parsing
// only; a mistake gives a message for standard error and exit status 2.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace pylorak {

struct CliOptions {
  std::string command;  // import, towers, update, settings; empty with --help / --version
  std::string iniPath;  // --ini FILE; empty: the program's own settings file
  bool yes = false;
  bool timings = false;
  bool help = false;
  bool version = false;
  std::vector<std::pair<std::string, std::string>> sets;  // settings --set KEY=VALUE
  std::string error;                                      // set when the command line is not understood
};

CliOptions ParseCommandLine(const std::vector<std::string>& args);

extern const char* const kCliUsage;

}  // namespace pylorak
