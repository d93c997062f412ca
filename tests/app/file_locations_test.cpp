// The file-location dialog: the Setup menu, Browse with Cancel and with a choice, and Accept.
#include <QFontMetrics>
#include <QHelpEvent>
#include <QPushButton>
#include <QToolTip>
#include <filesystem>
#include <optional>

#include "app/mod_file_loc.h"
#include "app_fixture.h"
#include "common/settings_file.h"

using namespace pylorak;

// Each test builds its own Dialog, and with it a fresh program and settings folder, so no path or
// recorded call carries over from one test to the next. The tests press the real buttons and then
// compare three places that can differ: the labels, the program's Globals and the settings file.
class FileLocationsTest : public QObject {
  Q_OBJECT

  struct Dialog {
    AppFixture f;
    std::vector<std::string> titles, given, filters;
    // Taken from the front, one for each Browse, so a test lists them in the order of its clicks.
    std::deque<std::optional<std::string>> choices;  // nullopt: Cancel
    // The settings are written before Start, as a missing file would be created with default paths
    // and bring up a message box. The chooser stands in for the system's file dialog: it records
    // what it was asked and returns at once.
    Dialog() {
      f.dir.Write("pylorak.ini",
                  "[DataFiles]\r\nInputFileRaReg=  /Data/Export/RA.DAT\r\nOutputFile=/Data/QelDb.mdb\r\n"
                  "TwrLocMdbFileA=/t/A.mdb\r\nTwrLocMdbFileB=/t/B.mdb\r\nTwrLocMdbFileC=/t/C.mdb\r\n"
                  "TwrLocMdbFileD=/t/D.mdb\r\nTwrLocMdbFileE=/t/E.mdb\r\n");
      f.Start();
      f.program.FileLocations().chooser = [this](QWidget*, const std::string& title, const std::string& name,
                                                 const std::string& filter) {
        titles.push_back(title);
        given.push_back(name);
        filters.push_back(filter);
        // With no choice left the answer is Cancel, so a test that expects no Browse needs no
        // script and can still see an unexpected one in titles. c is a copy, so it outlives the
        // pop_front below.
        auto c = choices.empty() ? std::nullopt : choices.front();
        if (!choices.empty()) choices.pop_front();
        return c;
      };
    }
    void OpenFromMenu() {
      f.Form("frmPylorak")->findChild<QAction*>("mnuSetupModifyFileLocation")->trigger();
    }
    // Looked up afresh on each call: the window is gone once the dialog has been accepted or
    // closed, and the result is then null.
    FormWindow* Window() { return f.Form("frmModFileLoc"); }
    void Click(const char* button) { QTest::mouseClick(Window()->Button(button), Qt::LeftButton); }
  };

 private slots:
  // The stored InputFileRaReg has two blanks before its path; the label has to show the path
  // without them.
  void setupMenuShowsTheStoredPathsUnderItsHeading() {
    Dialog d;
    d.OpenFromMenu();
    QVERIFY(d.Window() != nullptr && d.Window()->isVisible());
    QCOMPARE(d.f.Text("frmModFileLoc", "lblModFileLoc"), QString("QEL data set!"));
    QCOMPARE(d.f.Text("frmModFileLoc", "lblInputDataTableRaReg"), QString("/Data/Export/RA.DAT"));
    QCOMPARE(d.f.Text("frmModFileLoc", "lblAntSite_E"), QString("/t/E.mdb"));
  }

  // Each case needs a new Dialog, because most of them unload the window and some rewrite the
  // settings. The outcome is read from three signs: whether the window is still loaded, which path
  // for site C the file holds, and how often the chooser was called.
  void enterAcceptsAndEscapeClosesWithoutWriting() {
    struct Case {
      Qt::Key key;
      const char* focus;  // nullptr: where the dialog puts it
      bool unloaded, written;
      std::size_t browsed;
    };
    const Case cases[] = {
        {Qt::Key_Return, nullptr, true, true, 0},  // the default button, Accept
        {Qt::Key_Enter, nullptr, true, true, 0},
        {Qt::Key_Escape, nullptr, true, false, 0},          // as the title bar: closed, nothing written
        {Qt::Key_Return, "cmdAntSite_B", false, false, 1},  // the focused button
        {Qt::Key_Escape, "cmdAntSite_B", true, false, 0},
    };
    for (const Case& c : cases) {
      Dialog d;
      d.OpenFromMenu();
      FormWindow* w = d.Window();
      w->activateWindow();
      // The key is sent to the application's focus widget, which is null as long as no window of
      // the program is active.
      QVERIFY(QTest::qWaitForWindowActive(w));
      if (c.focus != nullptr) w->Button(c.focus)->setFocus();
      // Index 2 is site C. The change is made in memory after the dialog has read the settings, so
      // the file holds /out/C.mdb only if Accept ran, and keeps /t/C.mdb otherwise.
      d.f.program.Globals().TowerDbPaths[2] = "/out/C.mdb";
      QTest::keyClick(QApplication::focusWidget(), c.key);
      QCoreApplication::processEvents();
      QCOMPARE(d.Window() == nullptr, c.unloaded);
      QCOMPARE(GetProfileString("DataFiles", "TwrLocMdbFileC", "NONE", 100, d.f.Ini()),
               std::string(c.written ? "/out/C.mdb" : "/t/C.mdb"));
      // Return on the focused cmdAntSite_B browses once instead of accepting. The chooser has no
      // choices and cancels, so that dialog stays loaded and its file unchanged.
      QCOMPARE(d.titles.size(), c.browsed);
      if (c.browsed != 0) QCOMPARE(d.titles[0], std::string("Select AntSite B !"));
    }
  }

  // text() holds the whole path while ShownText() is the part that is drawn. The long path for B
  // must be shortened, and the short one for A must be drawn in full; both have their whole text
  // as the tip.
  void aLongPathShowsItsEndAndWholeAsItsTip() {
    Dialog d;
    d.OpenFromMenu();
    const std::string longPath = "/home/user/some/rather/long/folder/name/for/the/qel-export/AntSite_B.mdb";
    d.choices = {longPath};
    d.Click("cmdAntSite_B");
    for (const char* name : {"lblAntSite_B", "lblAntSite_A"}) {  // browsed, and read from the settings
      auto* label = dynamic_cast<FormLabel*>(d.Window()->Label(name));
      QVERIFY(label != nullptr);
      const QString whole = label->text();
      QCOMPARE(label->TipText(), whole);
      QVERIFY(QFontMetrics(label->font()).horizontalAdvance(label->ShownText()) <=
              label->contentsRect().width());
      if (std::string(name) == "lblAntSite_B") {
        QCOMPARE(whole, QString::fromStdString(longPath));
        // U+2026 is the ellipsis. It stands at the front because the end of a path, with the file
        // name, tells the files apart.
        QVERIFY(label->ShownText().startsWith(QChar(0x2026)));
        QVERIFY(label->ShownText().endsWith("/qel-export/AntSite_B.mdb"));
      } else {
        QCOMPARE(label->ShownText(), QString("/t/A.mdb"));
      }
    }
    // Hovering shows the whole path.
    QLabel* label = d.Window()->Label("lblAntSite_B");
    // The tool tip event is sent directly, so the test does not depend on the mouse position or on
    // the delay before a tip appears.
    QHelpEvent hover(QEvent::ToolTip, QPoint(5, 5), label->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(label, &hover);
    QCOMPARE(QToolTip::text(), QString::fromStdString(longPath));
    // The tip belongs to the application and not to this dialog, so it is taken down before the
    // next test.
    QToolTip::hideText();
  }

  // The first click gets Cancel and the second a path with blanks around it, which must be trimmed
  // both in the label and in Globals.
  void browseCancelKeepsThePathAndBrowseChoiceSetsIt() {
    Dialog d;
    d.OpenFromMenu();
    d.choices = {std::nullopt, std::string("  /new/qeldb.mdb ")};
    d.Click("cmdInputDataTableRaReg");
    d.Click("cmdOutputMDBFile");
    QCOMPARE(d.titles, (std::vector<std::string>{"Select the QEL 'RA' table from Registration data set!",
                                                 "Select a name for the Application assignment database!"}));
    // The chooser is handed the current path as its starting name.
    QCOMPARE(d.given[0], std::string("/Data/Export/RA.DAT"));
    QCOMPARE(d.filters[0], std::string("Input data (ra.dat, or the export's zip archive) | *.dat *.zip"));
    // Letter case matters on this file system: Cancel keeps the path as it was.
    QCOMPARE(d.f.program.Globals().RaInputPath, std::string("/Data/Export/RA.DAT"));
    QCOMPARE(d.f.Text("frmModFileLoc", "lblOutputMDBFile"), QString("/new/qeldb.mdb"));
    QCOMPARE(d.f.program.Globals().RegistrationDbPath, std::string("/new/qeldb.mdb"));

    // Not accepted: the next reading of the settings brings the stored path back.
    d.f.program.Ports().Hide("frmModFileLoc");
    d.OpenFromMenu();
    QCOMPARE(d.f.program.Globals().RegistrationDbPath, std::string("/Data/QelDb.mdb"));
  }

  // Only site C is changed. The RA input and site E are read back as well, to show that writing
  // the new path leaves the others with their values.
  void acceptWritesAllSevenAndUnloadsTheDialog() {
    Dialog d;
    d.OpenFromMenu();
    d.choices = {std::string("/out/AntSite_C.mdb")};
    d.Click("cmdAntSite_C");
    d.Click("cmdModFileLoc");
    QCoreApplication::processEvents();
    QVERIFY(d.Window() == nullptr);
    const std::string ini = d.f.Ini();
    QCOMPARE(GetProfileString("DataFiles", "TwrLocMdbFileC", "NONE", 100, ini),
             std::string("/out/AntSite_C.mdb"));
    QCOMPARE(GetProfileString("DataFiles", "InputFileRaReg", "NONE", 100, ini),
             std::string("/Data/Export/RA.DAT"));
    QCOMPARE(GetProfileString("DataFiles", "TwrLocMdbFileE", "NONE", 100, ini), std::string("/t/E.mdb"));
  }

  // The second argument says whether letter case is to be ignored: with true the path is trimmed
  // and lower-cased, with false only trimmed. QtFilter turns "description | pattern" into the form
  // Qt expects, with the pattern in parentheses at the end.
  void browseResultIsTrimmedAndLowerCasedOnlyWhereCaseDoesNotMatter() {
    QCOMPARE(BrowseResult("  C:\\Data\\RA.DAT ", true), std::string("c:\\data\\ra.dat"));
    QCOMPARE(BrowseResult("  /Data/RA.DAT ", false), std::string("/Data/RA.DAT"));
    QCOMPARE(QtFilter("AntSite E (antSite_e.mdb) | *.mdb"), std::string("AntSite E (antSite_e.mdb) (*.mdb)"));
  }

  void acceptThatCannotWriteTheSettingsSaysSoAndKeepsTheDialog() {
    Dialog d;
    d.OpenFromMenu();
    d.choices = {std::string("/out/AntSite_C.mdb")};
    d.Click("cmdAntSite_C");
    // A folder where the settings file was: nothing can be written there.
    const std::string ini = d.f.Ini();
    // The file has to go first, since a directory cannot be created under a name that a file
    // holds.
    std::filesystem::remove(ini);
    std::filesystem::create_directory(ini);
    d.Click("cmdModFileLoc");
    QCoreApplication::processEvents();
    // The settings file existed at start-up, so the failure message is the only box. The chosen
    // path must still be in its label afterwards, so that the user loses nothing.
    QCOMPARE(d.f.boxes.size(), std::size_t{1});
    QCOMPARE(d.f.boxes[0].text,
             "The settings file " + ini + " could not be written: the file locations were not saved.");
    QVERIFY(d.Window() != nullptr && d.Window()->isVisible());
    QCOMPARE(d.f.Text("frmModFileLoc", "lblAntSite_C"), QString("/out/AntSite_C.mdb"));
  }

  // Not even the folder of this path exists. Browse and Accept must take it all the same, because
  // the output database may be one that is still to be made.
  void aNameThatDoesNotExistYetIsAccepted() {
    Dialog d;
    d.OpenFromMenu();
    d.choices = {std::string("/not/yet/there.mdb")};
    d.Click("cmdOutputMDBFile");
    d.Click("cmdModFileLoc");
    QCOMPARE(GetProfileString("DataFiles", "OutputFile", "NONE", 100, d.f.Ini()),
             std::string("/not/yet/there.mdb"));
  }
};

QTEST_MAIN(FileLocationsTest)
#include "file_locations_test.moc"
