// The window program: owns the Global, the windows and the ports, wires the main window's
// buttons and menus to the commands, and runs each command on a worker thread so the windows
// stay live. One command at a time: a click while a run lasts is answered with a message box.
// The exit question comes from the Exit button, the File menu and the title bar alike.
#pragma once

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "app/form_host.h"
#include "app/mod_file_loc.h"
#include "app/qt_ports.h"
#include "common/global.h"
#include "core/commands.h"
#include "core/startup.h"

namespace pylorak {

class Program : public QObject {
 public:
  explicit Program(double dotsPerInch, QObject* parent = nullptr);
  ~Program() override;

  // The load event of the main window.
  void Start(const StartupFacts& facts);

  // Runs `command` on the worker thread; refused while another runs. `done` runs on the UI
  // thread when it ends.
  bool RunCommand(std::function<CommandResult(Commands&)> command,
                  std::function<void(CommandResult)> done = {});
  bool Busy() const { return busy_; }
  // Waits for the running command to end (tests and shutdown).
  void WaitForCommand();

  void ExitByButton();
  void ExitByMenu();
  // A stop was requested from outside (Ctrl-C, SIGTERM): a running command ends at its next safe
  // point and then the program; without one the program ends now.
  void EndOnStopRequest();

  Global& Globals() { return g_; }
  QtPorts& Ports() { return ports_; }
  FormHost& Host() { return host_; }
  ModFileLocContext& FileLocations() { return fileLocations_; }

  // Called when the program should end (the default leaves the application's event loop).
  std::function<void()> quit;

 private:
  void WireMainWindow(FormWindow& main);
  bool AskExitWhileBusy();
  void EndProgram(bool unloadWindows);
  void RefuseBusy();

  Global g_;
  FormHost host_;
  QtPorts ports_;
  ModFileLocContext fileLocations_;
  std::atomic<bool> busy_{false};
  bool exitWhenDone_ = false;
  std::thread worker_;
};

}  // namespace pylorak
