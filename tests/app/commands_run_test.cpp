// The commands in the window program: the run goes on the worker thread while the windows stay
// live, and a failure is shown in a message box after which the program goes on.
#include <cstdlib>
#include <filesystem>

#include "app_fixture.h"
#include "support/outside_readers.h"
#include "support/prerequisites.h"

using namespace pylorak;

class CommandsRunTest : public QObject {
  Q_OBJECT

  static void WriteSettings(AppFixture& f, const std::string& output) {
    const std::string folder = f.dir.Path().string() + "/";
    std::string ini = "[DataFiles]\nInputFileRaReg=" + folder + "ra.dat\nOutputFile=" + output + "\n";
    for (char l : std::string("ABCDE"))
      ini += std::string("TwrLocMdbFile") + l + "=" + folder + "AntSite_" + l + ".mdb\n";
    f.dir.Write("pylorak.ini", ini);
    for (const char* name : {"co.dat", "en.dat", "hs.dat", "ra.dat", "re.dat", "sc.dat"})
      f.dir.Write(name, "");
  }

 private slots:
  void rawDatabaseCommandRunsToItsEnd() {
    AppFixture f;
    WriteSettings(f, (f.dir / "qeldb.mdb").string());
    f.Start();
    // Accepts the confirmation. With an empty script the fixture would give the default answer,
    // which declines and creates no database.
    f.answers = {Answer::Yes};
    QTest::mouseClick(f.Form("frmPylorak")->Button("cmdQelDb"), Qt::LeftButton);
    QVERIFY(f.WaitIdle());
    QCOMPARE(f.Text("frmPylorak", "lblStatus"), QString("FINISHED creating QEL Raw Registration database !"));
    QVERIFY(f.Form("frmStatus") == nullptr);  // hidden and unloaded
    // Unlike frmStatus this window stays loaded and is only hidden, so the test asks for a
    // non-null pointer before it asks about visibility.
    QVERIFY(f.Form("frmMkQelDbS") != nullptr && !f.Form("frmMkQelDbS")->isVisible());
    QVERIFY(std::filesystem::exists(f.dir / "qeldb.mdb"));
    QCOMPARE(f.program.Globals().ProcessSelector, std::int16_t(1));
    // The run's reading of the settings does not load the file-location dialog behind the user.
    QVERIFY(f.Form("frmModFileLoc") == nullptr);
  }

  void aFailureIsReportedAndTheProgramGoesOn() {
    AppFixture f;
    WriteSettings(f, (f.dir / "qeldb.mdb").string());
    // A folder where the new registration database is built: its creation fails.
    std::filesystem::create_directory(f.dir / "qeldb.mdb.creating");
    f.Start();
    f.answers = {Answer::Yes};
    QTest::mouseClick(f.Form("frmPylorak")->Button("cmdQelDb"), Qt::LeftButton);
    QVERIFY(f.WaitIdle());
    QCOMPARE(f.boxes.size(), size_t(2));
    QCOMPARE(f.boxes[1].icon, Icon::Critical);
    QVERIFY(f.boxes[1].text.find("  ---  ") != std::string::npos);
    QVERIFY(f.Form("frmStatus") == nullptr);
    QCOMPARE(f.Text("frmPylorak", "lblStatus"), QString("Stopped by an error !"));
    // The next command runs normally.
    QTest::mouseClick(f.Form("frmPylorak")->Button("cmdTowers"), Qt::LeftButton);
    QVERIFY(f.WaitIdle());
    QCOMPARE(f.Text("frmPylorak", "lblStatus"), QString("FINISHED Populating Ant Site A  !"));
    QVERIFY(std::filesystem::exists(f.dir / "AntSite_E.mdb"));
  }

  // The tower command of the window and `pylorak-cli towers` make the same five databases.
  void towersCommandMakesTheSameFilesAsTheCommandLine() {
    if (const Missing missing = MissingMdbTools(); !missing.why.empty()) {
      if (InCi()) QFAIL(("a CI run needs it: " + missing.why).c_str());
      QSKIP(missing.why.c_str());
    }
    AppFixture f;
    WriteSettings(f, (f.dir / "qeldb.mdb").string());
    f.Start();
    QTest::mouseClick(f.Form("frmPylorak")->Button("cmdTowers"), Qt::LeftButton);
    QVERIFY(f.WaitIdle());

    const std::filesystem::path cliFolder = f.dir / "cli";
    std::filesystem::create_directory(cliFolder);
    std::string ini = "[DataFiles]\n";
    for (char l : std::string("ABCDE"))
      ini += std::string("TwrLocMdbFile") + l + "=" +
             (cliFolder / ("AntSite_" + std::string(1, l) + ".mdb")).string() + "\n";
    f.dir.Write("cli/pylorak.ini", ini);
    const std::string command = std::string("'") + PYLORAK_CLI + "' --ini '" +
                                (cliFolder / "pylorak.ini").string() + "' towers >/dev/null 2>&1";
    QCOMPARE(std::system(command.c_str()), 0);

    for (char l : std::string("ABCDE")) {
      const std::string name = "AntSite_" + std::string(1, l) + ".mdb";
      const auto fromWindow = f.dir / name;
      const auto fromCli = cliFolder / name;
      QCOMPARE(std::filesystem::file_size(fromWindow), std::filesystem::file_size(fromCli));
      QVERIFY2(outside::MdbTables(fromWindow) == outside::MdbTables(fromCli), name.c_str());
      QVERIFY2(outside::MdbSchemaText(fromWindow) == outside::MdbSchemaText(fromCli), name.c_str());
    }
  }
};

QTEST_MAIN(CommandsRunTest)
#include "commands_run_test.moc"
