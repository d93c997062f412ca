/*
 * Brings up the main window, then runs four start-up steps in order, each in its own guard. The
 * steps share state through the Global: the settings path one stores is the path the last one
 * checks and writes to.
 */
#include "core/startup.h"

#include <exception>
#include <filesystem>

#include "common/code.h"
#include "platform/file_lookup.h"

namespace pylorak {
namespace {

// Runs one start-up step; a failing step is skipped.
template <class Step>
void Skippable(Step step) {
  // Only std::exception and its descendants are swallowed; anything else thrown leaves Load.
  try {
    step();
  } catch (const std::exception&) {}
}

}  // namespace

bool Startup::SettingsFileExists(const std::string& iniPath) {
  const std::filesystem::path path(iniPath);
  return FindNameIgnoringCase(path.parent_path().string(), path.filename().string()).has_value();
}

void Startup::Load(const StartupFacts& facts) {
  status_.Hide(kMainForm);
  status_.SetCaption(kMainForm, main_window::kStatus, "");
  status_.Refresh(kMainForm);
  status_.Show(kMainForm);  // the window centres itself when it is first shown

  Skippable([&] {
    // This return ends only the lambda, so the later steps still run.
    if (!facts.anotherInstance) return;
    g_.MessageText = facts.executableName + " already running";
    prompt_.Ask({g_.MessageText, std::string(kProgramTitle), Buttons::OK, Icon::Exclamation, 1, {}});
  });
  Skippable([&] { g_.IniPath = facts.iniPath; });
  Skippable([&] {
    g_.ProcessSelector = 0;
    status_.Refresh(kMainForm);
  });
  Skippable([&] {
    if (SettingsFileExists(g_.IniPath)) return;
    g_.MessageText = "INI file not found, creating !";
    prompt_.Ask({g_.MessageText, "Loading Pylorak !", Buttons::OK, Icon::None, 1, {}});
    status_.Refresh(kMainForm);
    // Writes to g_.IniPath, so the step that sets it must come first.
    Code(g_, status_, prompt_, pump_).WriteDefaultSettings();
  });
  status_.Show(kMainForm);
}

}  // namespace pylorak
