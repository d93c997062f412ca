#include "app/program.h"

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QPushButton>

#include "app/about_box.h"

namespace pylorak {

Program::Program(double dotsPerInch, QObject* parent)
    : QObject(parent),
      host_(dotsPerInch),
      ports_(host_),
      fileLocations_{g_, ports_, ChooseWithFileDialog, [this] { return Busy(); }, [this] { RefuseBusy(); }} {
  // The user has answered the exit question: leave the event loop at once. Asking the windows to
  // close (as quitting the application does) would put the question again through the main
  // window's close request, and the about box, which only hides, would refuse it.
  quit = [] { QCoreApplication::exit(0); };
  host_.SetLoadHook("frmPylorak", [this](FormWindow& w) { WireMainWindow(w); });
  host_.SetLoadHook("frmAbout", [](FormWindow& w) {
    LoadAboutBox(w);
    w.onCloseRequest = [&w] {
      w.hide();
      return false;
    };
  });
  host_.SetLoadHook("frmModFileLoc", [this](FormWindow& w) {
    w.onCloseRequest = [this] {
      ports_.Unload("frmModFileLoc");
      return false;
    };
    LoadModFileLoc(w, fileLocations_);
  });
  host_.SetLoadHook("frmStatus", [this](FormWindow& w) {
    w.onCloseRequest = [this] { return !Busy(); };
    w.repaint();
  });
  for (const char* form : {"frmMkQelDbS", "frmAntSite"})
    host_.SetLoadHook(form, [this](FormWindow& w) { w.onCloseRequest = [this] { return !Busy(); }; });
}

// Destroying a std::thread that is still joinable ends the process, and the worker uses the
// members, so it must finish first.
Program::~Program() { WaitForCommand(); }

void Program::Start(const StartupFacts& facts) { Startup(g_, ports_, ports_, ports_).Load(facts); }

void Program::WireMainWindow(FormWindow& main) {
  auto command = [this](auto member) {
    return [this, member] { RunCommand([member](Commands& c) { return (c.*member)(); }); };
  };
  QObject::connect(main.Button("cmdQelDb"), &QPushButton::clicked, this, command(&Commands::CmdQelDb));
  QObject::connect(main.Button("cmdTowers"), &QPushButton::clicked, this, command(&Commands::CmdTowers));
  QObject::connect(main.Button("cmdUpdateQelData"), &QPushButton::clicked, this,
                   command(&Commands::CmdUpdateQelData));
  QObject::connect(main.Button("cmdExit"), &QPushButton::clicked, this, [this] { ExitByButton(); });

  auto addMenu = [&](const char* name, const char* caption) {
    QMenu* menu = main.menuBar()->addMenu(QString::fromUtf8(caption));
    menu->setObjectName(name);
    return menu;
  };
  auto addItem = [&](QMenu* menu, const char* name, const char* caption, auto slot) {
    QAction* action = menu->addAction(QString::fromUtf8(caption));
    action->setObjectName(name);
    QObject::connect(action, &QAction::triggered, this, slot);
  };
  addItem(addMenu("mnuFile", "File"), "mnuFileExit", "Exit", [this] { ExitByMenu(); });
  addItem(addMenu("mnuSetup", "Setup"), "mnuSetupModifyFileLocation", "Modify File Location", [this] {
    if (Busy()) return RefuseBusy();
    Commands(g_, ports_, ports_, ports_).MnuSetupModifyFileLocation();
  });
  addItem(addMenu("mnuHelp", "Help"), "mnuHelpAbout", "About", [this] { ports_.Show("frmAbout"); });
  main.setFixedSize(main.sizeHint());  // the menu bar sits above the designed area
  main.onCloseRequest = [this] {
    ExitByButton();
    return false;  // the exit unloads the window itself
  };
}

void Program::RefuseBusy() {
  ports_.Ask({"A command is still running. Please wait until it has finished.",
              std::string(kProgramTitle),
              Buttons::OK,
              Icon::Information,
              1,
              {}});
}

bool Program::RunCommand(std::function<CommandResult(Commands&)> command,
                         std::function<void(CommandResult)> done) {
  if (Busy()) {
    RefuseBusy();
    return false;
  }
  if (worker_.joinable()) worker_.join();
  busy_ = true;
  worker_ = std::thread([this, command = std::move(command), done = std::move(done)] {
    Commands commands(g_, ports_, ports_, ports_);
    CommandResult result = CommandResult::Failed;
    try {
      result = command(commands);
    } catch (...) {
      // Commands report their own failures; nothing else may end the worker abnormally.
    }
    QMetaObject::invokeMethod(
        this,
        [this, done, result] {
          ports_.Flush();
          busy_ = false;
          if (done) done(result);
          // A command stops only on a request from outside the program, which ends it too.
          if (exitWhenDone_ || result == CommandResult::Stopped) EndProgram(true);
        },
        Qt::QueuedConnection);
  });
  return true;
}

// Must run on the UI thread, because busy_ is cleared by an event that this loop delivers. A bare
// join would hang if the worker were inside a blocking call such as Ask.
void Program::WaitForCommand() {
  if (worker_.joinable()) {
    // The worker may be waiting for the UI thread: keep serving it until it ends.
    while (Busy()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    worker_.join();
  }
}

bool Program::AskExitWhileBusy() {
  const MessageBoxSpec box{"Do you wish to Exit the program ?",
                           std::string(kProgramTitle),
                           Buttons::YesNoCancel,
                           Icon::Critical,
                           3,
                           {}};
  if (ports_.Ask(box) != Answer::Yes) return false;
  ports_.SetCaption(kMainForm, "lblStatus", "Exiting program . . . .");
  ports_.Refresh(kMainForm);
  exitWhenDone_ = true;  // the run ends first, so no database is left half written
  return true;
}

void Program::ExitByButton() {
  if (Busy()) {
    AskExitWhileBusy();
    return;
  }
  if (Commands(g_, ports_, ports_, ports_).AskExit()) EndProgram(true);
}

// Differs from ExitByButton only in passing false, which ends the program without UnloadAll.
void Program::ExitByMenu() {
  if (Busy()) {
    AskExitWhileBusy();
    return;
  }
  if (Commands(g_, ports_, ports_, ports_).AskExit()) EndProgram(false);
}

void Program::EndOnStopRequest() {
  if (Busy()) {
    exitWhenDone_ = true;  // the worker meets the request itself
    return;
  }
  EndProgram(true);
}

void Program::EndProgram(bool unloadWindows) {
  // Close every open file: no engine object outlives the program's end.
  g_.LogRecordset.reset();
  g_.TheDatabase.reset();
  g_.TheWorkspace = nullptr;
  if (unloadWindows) host_.UnloadAll();
  if (quit) quit();
}

}  // namespace pylorak
