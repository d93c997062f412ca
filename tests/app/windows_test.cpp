// The windows as designed: names, captions, places, colours, menus, and the about box.
#include <QFontMetrics>
#include <QGroupBox>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QWindow>

#include "app/window_layouts.h"
#include "app_fixture.h"

using namespace pylorak;

// Checks the built windows against the layouts from AllWindowLayouts and against what the ports
// and menu actions do to them. Windows are reached by two routes: Host().Load makes a form by its
// layout name, while Start, Ports().Show and triggered menu actions go through the program as a
// run does. Every test makes its own AppFixture, so no window is carried from one test to the
// next. The application palette is shared by the whole process, so the dark palette test has to
// put the light one back itself.
class WindowsTest : public QObject {
  Q_OBJECT

 private slots:
  // Walks every layout and compares each control with its entry. The Qt check macros return from
  // the function on the first mismatch, so one failure hides the controls and windows after it.
  void everyControlIsPlacedAsDesigned() {
    AppFixture f;
    for (const WindowLayout* layout : AllWindowLayouts()) {
      FormWindow* w = f.program.Host().Load(layout->name);
      QVERIFY(w != nullptr);
      QCOMPARE(w->objectName().toStdString(), std::string(layout->name));
      QCOMPARE(w->windowTitle().toStdString(), std::string(layout->caption));
      for (const ControlLayout& c : layout->controls) {
        QWidget* control = w->Control(c.name);
        QVERIFY2(control != nullptr, std::string(c.name).c_str());
        // 15 twips a pixel at 96 dots per inch.
        const QRect designed(qRound(c.left / 15.0), qRound(c.top / 15.0), qRound(c.width / 15.0),
                             qRound(c.height / 15.0));
        // Left, top, width and height are each divided by 15 and rounded on their own, so 100
        // twips (6.67) becomes 7 pixels. Position and height must match exactly; the width has its
        // own rule below.
        QCOMPARE(control->pos(), designed.topLeft());
        QCOMPARE(control->height(), designed.height());
        // Only a fixed caption that the font makes wider than designed may widen its label.
        const bool fixedCaption = c.kind == ControlKind::Label && !c.caption.empty() && c.caption != c.name;
        // A caption equal to the control's own name is a placeholder that a run replaces, so such
        // a label does not count as fixed and must keep its designed width exactly.
        if (fixedCaption)
          QVERIFY(control->width() >= designed.width());
        else
          QCOMPARE(control->width(), designed.width());
        const QString caption = QString::fromUtf8(c.caption.data(), c.caption.size());
        // qobject_cast gives null for any other widget class, so one loop body serves frames,
        // buttons and labels alike, and a control of another kind passes without a caption check.
        if (auto* frame = qobject_cast<QGroupBox*>(control)) QCOMPARE(frame->title(), caption);
        if (auto* button = qobject_cast<QPushButton*>(control)) QCOMPARE(button->text(), caption);
        // The dialog and the about box fill their labels when they load.
        const bool filledAtLoad = layout->name == "frmModFileLoc" || layout->name == "frmAbout";
        if (auto* label = qobject_cast<QLabel*>(control); label && !filledAtLoad)
          QCOMPARE(label->text(), caption);
        // The pure hues are expected only on a light background, so this test relies on a light
        // application palette. Controls with the default colour are not checked here.
        if (c.colour == ControlColour::Blue)
          QCOMPARE(control->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        if (c.colour == ControlColour::Red)
          QCOMPARE(control->palette().color(QPalette::WindowText), QColor(255, 0, 0));
      }
    }
  }

  // Reads the menus, one button and the client size after a normal start. The menu titles are
  // compared as a list, so their order counts as well as their text.
  void mainWindowHasItsMenusAndShowsOneAmpersand() {
    AppFixture f;
    f.Start();
    FormWindow* main = f.Form("frmPylorak");
    QVERIFY(main != nullptr);
    QStringList menus;
    for (QAction* a : main->menuBar()->actions()) menus << a->text();
    QCOMPARE(menus, (QStringList{"File", "Setup", "Help"}));
    QCOMPARE(main->findChild<QAction*>("mnuFileExit")->text(), QString("Exit"));
    QCOMPARE(main->findChild<QAction*>("mnuSetupModifyFileLocation")->text(),
             QString("Modify File Location"));
    QCOMPARE(main->findChild<QAction*>("mnuHelpAbout")->text(), QString("About"));
    // "&&" is the toolkit's way of showing one ampersand, as in the design.
    QCOMPARE(main->Button("cmdTowers")->text(), QString("Of Tower Databases: A, B, C, D && E"));
    // The central widget is measured and not the window, because the menu bar takes its height
    // outside the designed area.
    QCOMPARE(main->centralWidget()->size(), QSize(455, 387));  // 6825 x 5805 twips
  }

  // Takes the status window through show, change, unload and show again, to prove that unloading
  // really drops its state.
  void statusWindowStartsFromItsDesignState() {
    AppFixture f;
    f.program.Ports().Show("frmStatus");
    FormWindow* w = f.Form("frmStatus");
    QCOMPARE(w->windowTitle(), QString("Status"));
    // Until a run sets it, this label shows its own name, which is its designed caption.
    QCOMPARE(w->Label("lblRecordCount")->text(), QString("lblRecordCount"));
    QCOMPARE(w->Bar("ProgressBar1")->value(), 0);
    QVERIFY(w->Frame("fraTotalRecords")->isVisible());
    f.program.Ports().SetProgress("frmStatus", 100.0f);
    f.program.Ports().SetFrameVisible("frmStatus", "fraTotalRecords", false);
    f.program.Ports().SetCaption("frmStatus", "lblPercentCompleted", "  100.0");
    QCOMPARE(w->Bar("ProgressBar1")->value(), 100);
    QVERIFY(!w->Frame("fraTotalRecords")->isVisible());
    f.program.Ports().Unload("frmStatus");
    // Unload must destroy the form and not just hide it; otherwise the next Show would bring back
    // the old values.
    QVERIFY(f.Form("frmStatus") == nullptr);
    f.program.Ports().Show("frmStatus");
    // The caption set to 100.0 above is gone and the label shows its name again, so this is a
    // newly built form.
    QCOMPARE(f.Form("frmStatus")->Label("lblPercentCompleted")->text(), QString("lblPercentCompleted"));
    QVERIFY(f.Form("frmStatus")->Frame("fraTotalRecords")->isVisible());
  }

  // Start has to come first, because the main window's handle is what each run window is compared
  // with.
  void runWindowsStayAboveTheMainWindow() {
    AppFixture f;
    f.Start();
    FormWindow* main = f.Form("frmPylorak");
    for (const char* form : {"frmStatus", "frmMkQelDbS", "frmAntSite"}) {
      f.program.Ports().Show(form);
      FormWindow* w = f.Form(form);
      QVERIFY(w->isWindow() && w->isVisible());
      // A window of its own, which the window system keeps above the main window.
      QVERIFY(w->windowHandle() != nullptr);
      QCOMPARE(w->windowHandle()->transientParent(), main->windowHandle());
      // The stay-on-top flag would also lift the window above other programs, so the order must
      // come from the transient parent alone.
      QVERIFY(!(w->windowFlags() & Qt::WindowStaysOnTopHint));
      f.program.Ports().Unload(form);
    }
  }

  void enterAndEscapeCloseTheAboutBox() {
    // Each key closes the box, so every round starts with a new fixture and a newly opened box.
    for (const int key : {int(Qt::Key_Return), int(Qt::Key_Enter), int(Qt::Key_Escape)}) {
      AppFixture f;
      f.Start();
      // trigger() returns while the box is still open, and the test depends on that: a call that
      // blocked until the box closed would never reach the key press.
      f.Form("frmPylorak")->findChild<QAction*>("mnuHelpAbout")->trigger();
      FormWindow* about = f.Form("frmAbout");
      about->activateWindow();
      // QApplication::focusWidget() is null while no window of the program is active, so the focus
      // check has to wait for activation.
      QVERIFY(QTest::qWaitForWindowActive(about));
      QCOMPARE(QApplication::focusWidget(), about->Button("cmdOK"));
      // The key goes to the widget that has the focus, as a real key press would, so this covers
      // the OK button's own key handling too.
      QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
      QVERIFY2(!about->isVisible(), std::to_string(key).c_str());
      QCOMPARE(f.Form("frmAbout"), about);  // hidden, as OK leaves it
    }
  }

  // Every designed colour on a dark palette: readable, and still its hue (a frame with its own light
  // grey keeps the design).
  static void ExpectReadableColours(FormWindow* w) {
    // A failed check returns from this helper only: the test is marked as failed, but the caller
    // goes on with its next window.
    for (const ControlLayout& c : w->Layout().controls) {
      if (c.colour == ControlColour::Default) continue;
      QWidget* control = w->Control(c.name);
      // The text is drawn on the nearest widget that fills its own background, so climb from the
      // control until one is found. The climb stops at the window, so parentWidget() is never
      // followed past the top.
      QWidget* ground = control;
      while (!ground->isWindow() && !ground->autoFillBackground()) ground = ground->parentWidget();
      const QColor text = control->palette().color(QPalette::WindowText);
      const QColor background = ground->palette().color(QPalette::Window);
      const std::string where = w->objectName().toStdString() + "." + std::string(c.name);
      // On a light ground nothing needs adjusting, and the designed colour must be there
      // unchanged.
      if (background.lightnessF() >= 0.5) {
        QCOMPARE(text, c.colour == ControlColour::Blue ? QColor(0, 0, 255) : QColor(255, 0, 0));
        continue;
      }
      QVERIFY2(ContrastRatio(text, background) >= 4.5, where.c_str());
      const bool blue = c.colour == ControlColour::Blue;
      const int designed = blue ? text.blue() : text.red();
      // The designed channel must be strictly the largest. For blue, (120, 120, 255) passes since
      // 255 > 120, while a grey (200, 200, 200) fails because 200 is not above 200.
      QVERIFY2(designed > std::max(blue ? text.red() : text.blue(), text.green()), where.c_str());
    }
  }

  // Covers both ways to meet a dark palette: windows built while it is set, and windows already
  // shown when it changes.
  void captionsReadWellOnADarkPalette() {
    // Black on white gives 21, the highest ratio there is, so the measure itself is checked before
    // anything is judged by it.
    QCOMPARE(qRound(ContrastRatio(Qt::black, Qt::white)), 21);
    const QPalette light = QApplication::palette();
    QPalette dark = light;
    dark.setColor(QPalette::Window, QColor(53, 53, 53));
    dark.setColor(QPalette::WindowText, QColor(255, 255, 255));
    QVERIFY(ContrastRatio(QColor(0, 0, 255), QColor(53, 53, 53)) < 1.5);  // the designed blue there

    QApplication::setPalette(dark);  // built on it
    {
      // The inner scope destroys these windows before the light palette returns, so this half
      // tests only building on dark and not switching.
      AppFixture f;
      for (const WindowLayout* layout : AllWindowLayouts()) {
        FormWindow* w = f.program.Host().Load(layout->name);
        QCOMPARE(w->palette().color(QPalette::Window), QColor(53, 53, 53));
        ExpectReadableColours(w);
      }
    }
    QApplication::setPalette(light);

    AppFixture f;  // switched to it while shown, and back
    f.Start();
    f.program.Ports().Show("frmStatus");
    QApplication::setPalette(dark);
    QCoreApplication::processEvents();  // the windows take the new palette
    for (const char* form : {"frmPylorak", "frmStatus"}) {
      QCOMPARE(f.Form(form)->palette().color(QPalette::Window), QColor(53, 53, 53));
      ExpectReadableColours(f.Form(form));
    }
    QApplication::setPalette(light);
    QCoreApplication::processEvents();
    // Back on the light palette the colours must be exactly the designed ones. An adjustment made
    // on top of the previous colour, and not from the design, would not return to pure blue and
    // red.
    QCOMPARE(f.Form("frmStatus")->Frame("fraRecordCount")->palette().color(QPalette::WindowText),
             QColor(0, 0, 255));
    QCOMPARE(f.Form("frmPylorak")->Label("lblStatus")->palette().color(QPalette::WindowText),
             QColor(255, 0, 0));
  }

  // Sets the widest values one by one and checks that each is drawn whole, in a legible size,
  // without a tip.
  void valuesShowWholeInTheStatusWindow() {
    AppFixture f;
    f.program.Ports().Show("frmStatus");
    FormWindow* w = f.Form("frmStatus");
    // The widest text each label is given in a run.
    const std::pair<const char*, QString> widest[] = {
        {"lblDateTimeStart", "12/28/2026 10:35:12 PM"},
        {"lblRecordCount", "2,147,483,647"},
        {"lblTotalRecords", "2,147,483,647"},
        {"lblFileSize", "2,147,483,647"},
        {"lblAmtProcessed", "2,147,483,647"},
        {"lblPercentCompleted", "  100.0"},
        {"lblStepCurrent", " 7"},
        {"lblStepTotal", "6"},
    };
    // 2,147,483,647 is the largest signed 32-bit number; with its separators it takes 13
    // characters.
    for (const auto& [name, text] : widest) {
      f.program.Ports().SetCaption("frmStatus", name, text.toStdString());
      auto* label = dynamic_cast<FormLabel*>(w->Label(name));
      QVERIFY(label != nullptr);
      // ShownText is what the label draws, which can differ from text(), so a shortened value is
      // caught here.
      QCOMPARE(label->ShownText(), text);
      // Measured with the font the label really draws with. The lower limit of 6 points below
      // keeps a label from passing by shrinking its text without end.
      QVERIFY2(QFontMetrics(label->ShownFont()).horizontalAdvance(text) <= label->contentsRect().width(),
               name);
      QVERIFY2(label->ShownFont().pointSizeF() >= 6.0, name);
      QVERIFY(label->TipText().isEmpty());
    }
  }

  // The tip is the sign that a text did not fit: a short message must leave it empty, and a long
  // one must put the whole message there.
  void aLongMessageBreaksAndCanBeReadWhole() {
    AppFixture f;
    f.program.Ports().Show("frmStatus");
    auto* label = dynamic_cast<FormLabel*>(f.Form("frmStatus")->Label("lblStatus"));
    f.program.Ports().SetCaption("frmStatus", "lblStatus", "Processing 'RA' data !  Please wait . . . .");
    QCOMPARE(label->TipText(), QString());
    // The folder part has 17 characters and is repeated 20 times, so the message is 20 + 340 + 7 =
    // 367 characters long.
    const QString message = "Could not find file " + QString("/very/long/folder").repeated(20) + "/ra.dat";
    f.program.Ports().SetCaption("frmStatus", "lblStatus", message.toStdString());
    QCOMPARE(label->text(), message);
    QCOMPARE(label->TipText(), message);
  }

  void changesFromTheWorkerArriveInOrder() {
    AppFixture f;
    f.program.Ports().Show("frmStatus");
    // The ports are called here from a second thread, as in a run, while this thread keeps the
    // windows.
    std::thread worker([&] {
      QtPorts& p = f.program.Ports();
      for (int i = 1; i <= 500; ++i) p.SetCaption("frmStatus", "lblRecordCount", std::to_string(i));
      p.Hide("frmStatus");  // waits until everything queued before it is shown
      p.SetCaption("frmStatus", "lblStatus", "after");
    });
    // qWaitFor handles events while it waits, and the worker's Hide needs that to finish. Joining
    // first would block both threads: this one on the worker, the worker on this one.
    QVERIFY(QTest::qWaitFor([&] { return !f.Form("frmStatus")->isVisible(); }, 30000));
    worker.join();
    // Hide returned only after the captions queued before it were shown, so the last of the 500
    // must be visible here.
    QCOMPARE(f.Form("frmStatus")->Label("lblRecordCount")->text(), QString("500"));
    QCOMPARE(f.Text("frmStatus", "lblStatus"), QString("after"));
  }

  // OK only hides the box. The test moves it while it is hidden and opens it again, to show that
  // the same form returns where it was left.
  void aboutBoxIsLoadedOnceAndKeepsItsPlace() {
    AppFixture f;
    f.Start();
    f.Form("frmPylorak")->findChild<QAction*>("mnuHelpAbout")->trigger();
    FormWindow* about = f.Form("frmAbout");
    QVERIFY(about != nullptr && about->isVisible());
    QCOMPARE(about->Label("lblProgramVersion")->text(),
             QString("Version  --  Beta version 1.0.0  --  2008.07.25"));
    // Only the start and the end of these texts are compared, so the words between them are not
    // covered.
    QVERIFY(about->Label("lblProgramName")->text().startsWith("Convert "));
    QVERIFY(about->Label("lblProgramName")->text().endsWith("'s QEL exported data sets (Pylorak)"));
    QVERIFY(about->Label("lblProgramDistription")->text().endsWith("into MS ACCESS database!."));
    QVERIFY(about->Label("lblProgramAuthor")->text().startsWith("This program was written by:\n\n    "));
    for (const char* name :
         {"lblProgramName", "lblProgramVersion", "lblProgramDistription", "lblProgramAuthor"})
      QVERIFY2(dynamic_cast<FormLabel*>(about->Label(name))->TipText().isEmpty(), name);  // all of it shows
    QTest::mouseClick(about->Button("cmdOK"), Qt::LeftButton);
    QVERIFY(!about->isVisible());
    // The offset makes the position differ from where the box first opened; without it, a box
    // placed anew on every opening would pass too.
    about->move(about->pos() + QPoint(40, 30));
    const QPoint moved = about->pos();
    f.Form("frmPylorak")->findChild<QAction*>("mnuHelpAbout")->trigger();
    QCOMPARE(f.Form("frmAbout"), about);
    QCOMPARE(about->pos(), moved);
  }
};

// Creates the application object and runs the private slots that take no arguments. The class is
// declared in a .cpp file, so the generated moc file must be included after it.
QTEST_MAIN(WindowsTest)
#include "windows_test.moc"
