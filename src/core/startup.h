// The start-up of the program (the load event of frmPylorak), without any window toolkit: both
// front ends run it through the ports. The caller finds the facts that need the operating system
// (another copy running, the executable's name, where the settings file is) and passes them in.
//
// Holds references to the Global and the ports; they must outlive it.
#pragma once

#include <string>

#include "common/global.h"
#include "ports/ports.h"
#include "ports/window_names.h"

namespace pylorak {

struct StartupFacts {
  bool anotherInstance = false;  // another copy of the program runs
  std::string executableName;    // without extension, for the second-instance warning
  std::string iniPath;           // the settings file to use
};

class Startup {
 public:
  Startup(Global& g, StatusWindow& status, Prompt& prompt, Pump& pump)
      : g_(g), status_(status), prompt_(prompt), pump_(pump) {}

  // Shows the main window, warns about a second copy, sets IniPath and ProcessSelector, and
  // creates a missing settings file with its defaults (after saying so). A failing step is
  // skipped and the next one runs.
  void Load(const StartupFacts& facts);

  // Whether the settings file at `iniPath` exists, its name in any letter case.
  static bool SettingsFileExists(const std::string& iniPath);

 private:
  Global& g_;
  StatusWindow& status_;
  Prompt& prompt_;
  Pump& pump_;
};

}  // namespace pylorak
