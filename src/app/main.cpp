// pylorak: the window program. Options: --ini FILE uses another settings file.
//
// Two options for unattended runs, left out of the usage text: --screenshot FOLDER saves a picture
// of every window (scripts/screenshots.sh), and --run import|towers|update runs that command of
// the main window as its button does, with the windows drawn as for a person, answers Yes to the
// confirmation question and every other message box with its default button (printing each box
// to standard error, as pylorak-cli does), and ends when the command ends: exit status 0 when it
// ran to its end, 1 otherwise. bench/window_bench.sh times it against pylorak-cli.
#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <string>

#include "app/program.h"
#include "app/screenshots.h"
#include "common/settings_location.h"
#include "common/stop_request.h"
#include "platform/file_lookup.h"
#include "platform/platform.h"
#include "ports/default_answer.h"

int main(int argc, char** argv) {
  platform::KeepFreedMemoryForReuse();
  QApplication app(argc, argv);
  std::string ini, screenshots, run;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--ini" && i + 1 < argc) {
      ini = argv[++i];
    } else if (a == "--screenshot" && i + 1 < argc) {  // for the documentation
      screenshots = argv[++i];
    } else if (a == "--run" && i + 1 < argc) {  // for the benchmark
      run = argv[++i];
      if (run != "import" && run != "towers" && run != "update") {
        std::fprintf(stderr, "pylorak: --run takes import, towers or update\n");
        return 2;
      }
    } else {
      std::fprintf(stderr, "Usage: pylorak [--ini FILE]\n");
      return 2;
    }
  }
  const QScreen* screen = QApplication::primaryScreen();
  const double dpi = screen != nullptr ? screen->logicalDotsPerInch() : 96.0;

  platform::InstanceLock instance("pylorak");
  pylorak::StartupFacts facts;
  facts.anotherInstance = screenshots.empty() && run.empty() && !instance.Acquire();
  facts.executableName = platform::ExecutableName();
  facts.iniPath = ini.empty() ? pylorak::LocateSettingsFile() : pylorak::ResolveIgnoringCase(ini);

  pylorak::Program program(dpi);
  if (!run.empty()) {
    program.Ports().showBox = [](const pylorak::MessageBoxSpec& box, QWidget*) {
      const pylorak::Answer answer =
          box.buttons == pylorak::Buttons::YesNo ? pylorak::Answer::Yes : pylorak::DefaultAnswer(box);
      std::fprintf(stderr, "%s: %s  -> %s\n", box.title.c_str(), box.text.c_str(),
                   pylorak::AnswerName(answer));
      return answer;
    };
  }
  program.Start(facts);
  if (!screenshots.empty()) return pylorak::SaveScreenshots(program, screenshots) == 0 ? 0 : 1;

  // Ctrl-C and SIGTERM end a running command at its next safe point, with its files in order,
  // and then the program, with exit status 130 or 143 as a shell reports those signals. A
  // request that comes while a message box waits for the user is taken up once it is answered.
  platform::CatchStopRequests();
  program.quit = [] {
    const int stop = platform::StopRequest();
    if (stop != 0) std::fprintf(stderr, "pylorak: %s\n", std::string(pylorak::kStoppedByUser).c_str());
    QApplication::exit(stop != 0 ? 128 + stop : 0);
  };
  QTimer stopWatch;
  QObject::connect(&stopWatch, &QTimer::timeout, &program, [&program, &stopWatch] {
    if (platform::StopRequest() == 0 || (!program.Busy() && QApplication::activeModalWidget() != nullptr))
      return;
    stopWatch.stop();
    program.EndOnStopRequest();
  });
  stopWatch.start(100);
  if (!run.empty()) {
    QTimer::singleShot(0, &program, [&program, &app, run] {
      auto command = run == "import"   ? &pylorak::Commands::CmdQelDb
                     : run == "towers" ? &pylorak::Commands::CmdTowers
                                       : &pylorak::Commands::CmdUpdateQelData;
      program.RunCommand([command](pylorak::Commands& c) { return (c.*command)(); },
                         [&app](pylorak::CommandResult result) {
                           app.exit(result == pylorak::CommandResult::Done ? 0 : 1);
                         });
    });
  }
  return app.exec();
}
