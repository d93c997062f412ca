// Start-up, the exit question from every place it is asked, and the raw-database confirmation,
// through the real message boxes where the default button matters.
#include <QMessageBox>
#include <QTimer>
#include <filesystem>

#include "app_fixture.h"
#include "common/settings_file.h"

using namespace pylorak;

namespace {

// Presses Enter on the next message box as soon as it is shown.
void PressEnterOnNextBox() {
  // Call it before the box is opened: showing a box blocks the caller, and the timer then fires
  // inside the box's own event loop. The wait covers the time until the box is active and gives up
  // after 10 seconds without pressing anything.
  QTimer::singleShot(0, [] {
    if (!QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 10000)) return;
    if (QWidget* box = QApplication::activeModalWidget()) QTest::keyClick(box, Qt::Key_Return);
  });
}

}  // namespace

// Most tests record the boxes and answer them from the fixture's script. Where the effect of Enter
// is in question they put RunMessageBox in place, so that the real default button decides. Tests
// that are not about a missing settings file write one first, even an empty one, to keep its
// message out of the recorded boxes.
class StartupExitTest : public QObject {
  Q_OBJECT

 private slots:
  void missingSettingsFileIsCreatedOnceWithItsMessage() {
    AppFixture f;
    f.Start();
    QCOMPARE(f.boxes.size(), size_t(1));
    QCOMPARE(f.boxes[0].text, std::string("INI file not found, creating !"));
    QCOMPARE(f.boxes[0].title, std::string("Loading Pylorak !"));
    QVERIFY(f.Form("frmPylorak")->isVisible());
    QCOMPARE(f.Text("frmPylorak", "lblStatus"), QString(""));
    QCOMPARE(GetProfileString("DataFiles", "TwrLocMdbFileC", "NONE", 100, f.Ini()),
             std::string("AntSite_C.mdb"));

    AppFixture again;
    // Program::Start is called directly, as the fixture's own Start would name a file in the
    // second, still empty folder. Using the file the first program made shows that it is found and
    // not announced again.
    again.program.Start({false, "pylorak", f.Ini()});
    QVERIFY(again.boxes.empty());
  }

  // The program is given the name pylorak.ini, while the folder holds only PYLORAK.INI. On a file
  // system that tells case apart, the absence of a box shows that the search ignores case.
  void settingsFileInCapitalsCountsAsPresent() {
    AppFixture f;
    f.dir.Write("PYLORAK.INI", "[DataFiles]\n");
    f.Start();
    QVERIFY(f.boxes.empty());
  }

  // The warning must not stop the start: the main window is visible and its Help menu still opens
  // the about box.
  void secondCopyIsWarnedAboutAndWorks() {
    AppFixture f;
    f.dir.Write("pylorak.ini", "");
    f.Start(true);
    QCOMPARE(f.boxes.size(), size_t(1));
    QCOMPARE(f.boxes[0].text, std::string("pylorak already running"));
    QCOMPARE(f.boxes[0].icon, Icon::Exclamation);
    QVERIFY(f.Form("frmPylorak")->isVisible());
    f.Form("frmPylorak")->findChild<QAction*>("mnuHelpAbout")->trigger();
    QVERIFY(f.Form("frmAbout")->isVisible());
  }

  // The three ways out are run in turn, each on a new program. Enter must act as a refusal on all
  // of them: nothing ends, the window stays, and the status text set beforehand is unchanged.
  void enterAtTheExitQuestionKeepsTheProgramRunning() {
    for (int from = 0; from < 3; ++from) {  // button, File menu, title bar
      AppFixture f;
      f.dir.Write("pylorak.ini", "");
      f.Start();
      f.program.Ports().showBox = RunMessageBox;  // the real box
      f.program.Ports().SetCaption("frmPylorak", "lblStatus", "FINISHED processing QEL Registration data !");
      FormWindow* main = f.Form("frmPylorak");
      // Queued before the exit is triggered, because the click, the menu action or close() returns
      // only after the box has been answered.
      PressEnterOnNextBox();
      if (from == 0) QTest::mouseClick(main->Button("cmdExit"), Qt::LeftButton);
      if (from == 1) main->findChild<QAction*>("mnuFileExit")->trigger();
      if (from == 2) main->close();
      QVERIFY(!f.ended);
      QVERIFY(main->isVisible());
      QCOMPARE(f.Text("frmPylorak", "lblStatus"), QString("FINISHED processing QEL Registration data !"));
    }
  }

  void yesAtTheExitQuestionEndsTheProgram() {
    for (int from = 0; from < 3; ++from) {
      AppFixture f;
      f.dir.Write("pylorak.ini", "");
      f.Start();
      // A second window is loaded, so that the check below covers more than the main window.
      f.program.Ports().Show("frmAbout");
      f.answers = {Answer::Yes};
      FormWindow* main = f.Form("frmPylorak");
      if (from == 0) QTest::mouseClick(main->Button("cmdExit"), Qt::LeftButton);
      if (from == 1) main->findChild<QAction*>("mnuFileExit")->trigger();
      if (from == 2) main->close();
      QVERIFY(f.ended);
      QCOMPARE(f.boxes.back().text, std::string("Do you wish to Exit the program ?"));
      // The fixture only records the end, so after the menu's exit (from == 1) the windows are
      // still loaded and empty() is false; for 0 and 2 it must be true.
      QCOMPARE(f.boxes.back().defaultButton, 3);
      // The button and the title bar unload every window; the menu leaves that to the end.
      QCOMPARE(f.program.Host().LoadOrder().empty(), from != 1);
    }
  }

  // The program's own end, in a running event loop: one question, and Yes ends the loop, also
  // with the about box and the file-location dialog loaded.
  void yesAtTheExitQuestionEndsTheEventLoopAfterOneQuestion() {
    // A bare Program is used because AppFixture replaces quit, and then exec() would never be
    // left. The folder is declared before the program, so it is removed only after the program is
    // gone.
    for (int from = 0; from < 3; ++from) {  // button, File menu, title bar
      TempDir dir("pylorak-app");
      dir.Write("pylorak.ini", "");
      Program program(96.0);  // ending as the program does, not as the fixture records it
      std::vector<std::string> asked;
      program.Ports().showBox = [&asked](const MessageBoxSpec& box, QWidget*) {
        asked.push_back(box.text);
        return box.text == "Do you wish to Exit the program ?" ? Answer::Yes : DefaultAnswer(box);
      };
      program.Start({false, "pylorak", (dir / "pylorak.ini").string()});
      FormWindow* main = program.Host().Loaded("frmPylorak");
      main->findChild<QAction*>("mnuHelpAbout")->trigger();
      main->findChild<QAction*>("mnuSetupModifyFileLocation")->trigger();
      // Queued now, run once exec() below has started: the exit has to happen inside the loop that
      // it is meant to end.
      QTimer::singleShot(0, main, [main, from] {
        if (from == 0) QTest::mouseClick(main->Button("cmdExit"), Qt::LeftButton);
        if (from == 1) main->findChild<QAction*>("mnuFileExit")->trigger();
        if (from == 2) main->close();
      });
      QTimer guard;  // a program that stays is ended here, with another status
      guard.setSingleShot(true);
      QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(7); });
      guard.start(5000);
      // Status 0 means that the program ended the loop itself; the guard's 7 makes this fail after
      // five seconds instead of hanging.
      QCOMPARE(QApplication::exec(), 0);
      // A window that asked again while being closed would add a second entry here.
      QCOMPARE(asked, std::vector<std::string>{"Do you wish to Exit the program ?"});
    }
  }

  void enterAtTheConfirmationDeclines() {
    AppFixture f;
    f.dir.Write("pylorak.ini", "[DataFiles]\nInputFileRaReg=" + (f.dir / "ra.dat").string() +
                                   "\nOutputFile=" + (f.dir / "qeldb.mdb").string() + "\n");
    f.dir.Write("ra.dat", "");
    f.Start();
    // Enter is queued for every box, not just the first: declining the confirmation brings up the
    // abort message, which is a real box too and would otherwise wait for a user.
    f.program.Ports().showBox = [&f](const MessageBoxSpec& box, QWidget* parent) {
      f.boxes.push_back(box);
      PressEnterOnNextBox();
      return RunMessageBox(box, parent);
    };
    QTest::mouseClick(f.Form("frmPylorak")->Button("cmdQelDb"), Qt::LeftButton);
    QVERIFY(f.WaitIdle());
    QCOMPARE(f.boxes.size(), size_t(2));
    QCOMPARE(f.boxes[1].text, std::string("Initilize of this database has been aborted !"));
    QCOMPARE(f.Text("frmPylorak", "lblStatus"), QString("Processing QEL Registration Data !"));
    QVERIFY(!std::filesystem::exists(f.dir / "qeldb.mdb"));
  }

  void aSecondCommandWaitsForTheFirst() {
    AppFixture f;
    f.dir.Write("pylorak.ini", "[DataFiles]\nInputFileRaReg=" + (f.dir / "ra.dat").string() + "\n");
    f.Start();
    // Starts as true, so the test also fails if the confirmation never opens and the second
    // command is never tried.
    bool second = true;
    // The refusal is itself a box and comes through this same handler while the first call is
    // still in progress. The size check keeps that nested call from starting yet another command.
    // The confirmation then gets its default answer, which declines, so the first command soon
    // ends.
    f.program.Ports().showBox = [&](const MessageBoxSpec& box, QWidget*) {
      f.boxes.push_back(box);
      // While the confirmation is open the first command is running: a second one is refused.
      if (f.boxes.size() == 1) second = f.program.RunCommand([](Commands& c) { return c.CmdTowers(); });
      return DefaultAnswer(box);
    };
    QVERIFY(f.program.RunCommand([](Commands& c) { return c.CmdQelDb(); }));
    QVERIFY(f.WaitIdle());
    QVERIFY(!second);
    QCOMPARE(f.boxes[1].text, std::string("A command is still running. Please wait until it has finished."));
  }

  // The exit is confirmed with Yes while the command still waits for its own answer. ended is
  // sampled as soon as the click returns and must still be false; after the command has finished
  // and the queued events have run, it must be true without a second request.
  void exitDuringACommandWaitsForItsEnd() {
    AppFixture f;
    f.dir.Write("pylorak.ini", "[DataFiles]\nInputFileRaReg=" + (f.dir / "ra.dat").string() + "\n");
    f.Start();
    // True until the sample is taken, so a confirmation that never came cannot pass for a delayed
    // exit.
    bool endedDuringRun = true;
    f.program.Ports().showBox = [&](const MessageBoxSpec& box, QWidget*) {
      f.boxes.push_back(box);
      if (f.boxes.size() == 1) {  // the confirmation: the command is running
        QTest::mouseClick(f.Form("frmPylorak")->Button("cmdExit"), Qt::LeftButton);
        endedDuringRun = f.ended;
      }
      return box.text == "Do you wish to Exit the program ?" ? Answer::Yes : DefaultAnswer(box);
    };
    QVERIFY(f.program.RunCommand([](Commands& c) { return c.CmdQelDb(); }));
    QVERIFY(f.WaitIdle());
    QCoreApplication::processEvents();
    QVERIFY(!endedDuringRun);
    QVERIFY(f.ended);
    QCOMPARE(f.boxes[1].text, std::string("Do you wish to Exit the program ?"));
  }
};

QTEST_MAIN(StartupExitTest)
#include "startup_exit_test.moc"
