/*
 * Puts sample texts into the program's windows through the ports and saves a picture of each as a
 * PNG file. SaveScreenshots takes the windows one after another and adds up the failures, while
 * Save shows, paints and grabs one window. Captions set through the ports are only queued, so Save
 * has to flush them before it grabs. The code handles widgets and runs the event loop itself, so
 * it belongs on the UI thread.
 */
#include "app/screenshots.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QThread>

#include "app/program.h"
#include "common/formats.h"

namespace pylorak {
namespace {

// The form name serves both as the key for the window and as the file name. A window that is not
// loaded counts as a failure, just like a file that cannot be written.
bool Save(Program& program, const char* form, const QString& folder) {
  FormWindow* w = program.Host().Loaded(form);
  if (w == nullptr) return false;
  w->show();
  // Without this the captions set just before would wait for the timer and could be absent from
  // the picture.
  program.Ports().Flush();
  QApplication::processEvents();
  QThread::msleep(150);  // let the window manager draw the frame
  // Handles the events, such as repaints, that arrived during the wait.
  QApplication::processEvents();
  return w->grab().save(folder + "/" + form + ".png");
}

}  // namespace

int SaveScreenshots(Program& program, const std::string& folder) {
  // Creates parent folders too. A folder that cannot be created shows up below as failed saves.
  QDir().mkpath(QString::fromStdString(folder));
  const QString dir = QString::fromStdString(folder);
  QtPorts& ports = program.Ports();
  int failed = 0;

  ports.SetCaption("frmPylorak", "lblStatus", "FINISHED creating QEL Raw Registration database !");
  failed += !Save(program, "frmPylorak", dir);

  ports.Show("frmStatus");
  ports.SetTitle("frmStatus", "Processing the QEL Registration data set.");
  // A fixed start time, so the picture changes only when the window does.
  ports.SetCaption("frmStatus", "lblDateTimeStart",
                   FormatGeneralDateTime(std::chrono::system_clock::from_time_t(1797849312)));
  ports.SetFrameVisible("frmStatus", "fraTotalRecords", false);
  ports.SetCaption("frmStatus", "lblRecordCount", FormatCount(48200));
  ports.SetCaption("frmStatus", "lblFileSize", FormatCount(10485760));
  ports.SetCaption("frmStatus", "lblAmtProcessed", FormatCount(5976883));
  // Uses the same two numbers as the captions above, so the picture agrees with itself: 5976883 of
  // 10485760 is about 57 percent. Change them together.
  ports.SetCaption("frmStatus", "lblPercentCompleted", FormatPercent(PercentOf(5976883, 10485760)));
  ports.SetProgress("frmStatus", PercentOf(5976883, 10485760));
  ports.SetCaption("frmStatus", "lblStatus", "Processing 'RA' data !  Please wait . . . .");
  ports.SetCaption("frmStatus", "lblStepCurrent", StepText(3));
  ports.SetCaption("frmStatus", "lblStepTotal", "6");
  failed += !Save(program, "frmStatus", dir);
  ports.Hide("frmStatus");
  ports.Unload("frmStatus");

  // This window is opened by the command rather than by Show; if it is not loaded afterwards, Save
  // counts a failure.
  Commands(program.Globals(), ports, ports, ports).MnuSetupModifyFileLocation();
  failed += !Save(program, "frmModFileLoc", dir);
  ports.Hide("frmModFileLoc");

  ports.Show("frmAbout");
  failed += !Save(program, "frmAbout", dir);
  ports.Hide("frmAbout");

  ports.Show("frmMkQelDbS");
  ports.SetCaption("frmMkQelDbS", "lblDataBaseName", program.Globals().RegistrationDbPath);
  ports.SetCaption("frmMkQelDbS", "lblAction", "Creating Tables . . . .");
  ports.SetCaption("frmMkQelDbS", "lblTableName", "RegHs Table");
  failed += !Save(program, "frmMkQelDbS", dir);
  ports.Hide("frmMkQelDbS");

  ports.Show("frmAntSite");
  ports.SetCaption("frmAntSite", "lblDataBaseName", program.Globals().TowerDbPaths[0]);
  ports.SetCaption("frmAntSite", "lblAction", "Creating Tables . . . .");
  ports.SetCaption("frmAntSite", "lblTableName", "Ant Site A Table");
  failed += !Save(program, "frmAntSite", dir);
  ports.Hide("frmAntSite");
  return failed;
}

}  // namespace pylorak
