/*
 * Picks file paths through a dialog, keeps them in the program's globals and writes them to the
 * settings file on Accept. A Browse click passes the current global to the chooser, tidies the
 * answer, stores it and shows it in the label; nothing reaches the disk until Accept. Every
 * handler asks busy() first, since a running command uses the same Global. The handlers hold the
 * context by reference, so it must outlive the window.
 */
#include "app/mod_file_loc.h"

#include <QFileDialog>
#include <QLabel>
#include <QPushButton>

#include "app/form_window.h"
#include "app/qt_ports.h"
#include "common/code.h"
#include "common/settings.h"
#include "platform/letter_case.h"
#include "platform/platform.h"
#include "ports/ports.h"

namespace pylorak {

// Each row ties a button, its label and one path together through the index: a click on
// cmdAntSite_A changes setting 2 and shows it in lblAntSite_A. A wrong index would store the
// choice under another path.
const BrowseSpec kBrowseButtons[7] = {
    {"cmdInputDataTableRaReg", "lblInputDataTableRaReg", 0,
     "Select the QEL 'RA' table from Registration data set!",
     "Input data (ra.dat, or the export's zip archive) | *.dat *.zip"},
    {"cmdOutputMDBFile", "lblOutputMDBFile", 1, "Select a name for the Application assignment database!",
     "QEL Database (*.mdb) | *.mdb"},
    {"cmdAntSite_A", "lblAntSite_A", 2, "Select Ant Site A !", "AntSite A (AntSite_A.mdb) | *.mdb"},
    {"cmdAntSite_B", "lblAntSite_B", 3, "Select AntSite B !", "AntSite B (AntSite_B.mdb) | *.mdb"},
    {"cmdAntSite_C", "lblAntSite_C", 4, "Select AntSite C !", "AntSite C (AntSite_C.mdb) | *.mdb"},
    {"cmdAntSite_D", "lblAntSite_D", 5, "Select AntSite D !", "AntSite D (AntSite_D.mdb) | *.mdb"},
    {"cmdAntSite_E", "lblAntSite_E", 6, "Select AntSite E !", "AntSite E (antSite_e.mdb) | *.mdb"},
};

// "AntSite A (AntSite_A.mdb) | *.mdb" becomes "AntSite A (AntSite_A.mdb) (*.mdb)"; Qt takes the
// patterns from the last parentheses. Without a bar the text passes unchanged.
std::string QtFilter(const std::string& filter) {
  const auto bar = filter.find('|');
  if (bar == std::string::npos) return filter;
  auto trim = [](std::string s) {
    s.erase(0, s.find_first_not_of(' '));
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  };
  return trim(filter.substr(0, bar)) + " (" + trim(filter.substr(bar + 1)) + ")";
}

std::optional<std::string> ChooseWithFileDialog(QWidget* parent, const std::string& title,
                                                const std::string& fileName, const std::string& filter) {
  QFileDialog dialog(parent, QString::fromStdString(title));
  // AnyFile together with AcceptOpen accepts a new name without the overwrite question of a save
  // dialog.
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setNameFilter(QString::fromStdString(QtFilter(filter)));
  if (!fileName.empty()) dialog.selectFile(QString::fromStdString(fileName));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().front().toStdString();
}

std::string BrowseResult(const std::string& fileName, bool ignoresCase) {
  std::string s = fileName;
  // For a name of blanks alone the search gives npos, so everything is erased here; below, npos +
  // 1 wraps to 0 and the empty string stays empty.
  s.erase(0, s.find_first_not_of(' '));
  s.erase(s.find_last_not_of(' ') + 1);
  return ignoresCase ? ToLowerAscii(s) : s;
}

void LoadModFileLoc(FormWindow& form, ModFileLocContext& context) {
  for (const BrowseSpec& b : kBrowseButtons) {
    QObject::connect(form.Button(b.button), &QPushButton::clicked, &form, [&form, &context, b] {
      if (context.busy()) return context.refuse();
      std::string& path = SettingGlobal(context.g, static_cast<std::size_t>(b.setting));
      // A cancelled dialog leaves the name it was given.
      const std::string chosen = context.chooser(&form, b.title, path, b.filter).value_or(path);
      path = BrowseResult(chosen, platform::kFileSystemIgnoresCase);
      form.Label(b.label)->setText(QString::fromStdString(path));
    });
  }
  QObject::connect(form.Button("cmdModFileLoc"), &QPushButton::clicked, &form, [&context] {
    if (context.busy()) return context.refuse();
    if (!WriteSettingsFromGlobals(context.g)) {
      // The dialog stays open with the paths chosen, so that nothing chosen is lost unsaid.
      context.ports.Ask({"The settings file " + context.g.IniPath +
                             " could not be written: the file locations were not saved.",
                         std::string(kProgramTitle), Buttons::OK, Icon::Critical, 1, ""});
      return;
    }
    context.ports.Hide("frmModFileLoc");
    context.ports.Unload("frmModFileLoc");
  });
  Code(context.g, context.ports, context.ports, context.ports).ReadSettings();
}

}  // namespace pylorak
