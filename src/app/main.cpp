// pylorak: the window program. Options: --ini FILE uses another settings file.
#include <QApplication>
#include <QScreen>
#include <cstdio>
#include <string>

#include "app/program.h"
#include "app/screenshots.h"
#include "common/platform/file_lookup.h"
#include "common/platform/platform.h"
#include "common/settings_location.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  std::string ini, screenshots;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--ini" && i + 1 < argc) {
      ini = argv[++i];
    } else if (a == "--screenshot" && i + 1 < argc) {  // for the documentation
      screenshots = argv[++i];
    } else {
      std::fprintf(stderr, "Usage: pylorak [--ini FILE]\n");
      return 2;
    }
  }
  const QScreen* screen = QApplication::primaryScreen();
  const double dpi = screen != nullptr ? screen->logicalDotsPerInch() : 96.0;

  pylorak::platform::InstanceLock instance("pylorak");
  pylorak::StartupFacts facts;
  facts.anotherInstance = screenshots.empty() && !instance.Acquire();
  facts.executableName = pylorak::platform::ExecutableName();
  facts.iniPath = ini.empty() ? pylorak::LocateSettingsFile() : pylorak::ResolveIgnoringCase(ini);

  pylorak::Program program(dpi);
  program.Start(facts);
  if (!screenshots.empty()) return pylorak::SaveScreenshots(program, screenshots) == 0 ? 0 : 1;
  return app.exec();
}
