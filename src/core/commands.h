// The main window's commands without any window toolkit: raw registration database, tower
// databases, update / populate, the Setup menu and the exit question. Both front ends call
// these; everything they show goes through the ports.
//
// A failure inside a command is caught here: the status window is taken down, the engine objects
// of the run are released, a message box shows the failing step's heading and the error's report,
// and the command returns Failed. The program goes on. A run ended by a stop request is taken
// down the same way, says "Stopped by the user" in the main window instead of a box, and
// returns Stopped.
//
// Holds references to the Global and the ports; they must outlive it.
#pragma once

#include <string>

#include "common/global.h"
#include "ports/ports.h"

namespace pylorak {

class Code;

enum class CommandResult {
  Done,      // the command ran to its end
  Declined,  // the user answered No to the confirmation
  Refused,   // the settings do not allow the command, or the run could not succeed; nothing changed
  Failed,    // a step failed; its message box has been shown
  Stopped,   // a stop was requested (Ctrl-C, SIGINT, SIGTERM): the run ended at a safe point
};

class Commands {
 public:
  Commands(Global& g, StatusWindow& status, Prompt& prompt, Pump& pump)
      : g_(g), status_(status), prompt_(prompt), pump_(pump) {}

  CommandResult CmdQelDb();           // "Of Raw QEL Database"
  CommandResult CmdTowers();          // "Of Tower Databases: A, B, C, D & E"
  CommandResult CmdUpdateQelData();   // "Update / Populate QEL Database"
  void MnuSetupModifyFileLocation();  // reads the settings and shows frmModFileLoc

  // The exit question of the Exit button, the File menu and the title bar. On Yes the status line
  // says so and true is returned; the caller then closes the windows and ends the program.
  bool AskExit();

  // The confirmation box of the raw-database command for the current RegistrationDbPath.
  MessageBoxSpec Confirmation() const;

 private:
  template <class Body>
  CommandResult Guarded(Body body);
  // Shows message as the refusal of the command; false (and nothing shown) when it is empty.
  bool Refuse(const std::string& message);
  bool RefuseWithoutRaFile();
  void ReportFailure(const std::string& report);
  void ReleaseRun();  // what a failed or stopped run may have left open or shown
  std::string Heading() const;
  void SetMainStatus(std::string_view text);
  // RunProcess with the status window shown around it, then `finished` in the main window.
  void RunInStatusWindow(Code& code, std::string_view finished);

  Global& g_;
  StatusWindow& status_;
  Prompt& prompt_;
  Pump& pump_;
  std::string phase_;  // what the command is doing, for the heading of a failure
};

}  // namespace pylorak
