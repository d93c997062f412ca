// The file-location dialog frmModFileLoc: seven Browse buttons, each choosing one path through a
// file dialog, and Accept writing all seven into the settings file (a file that cannot be
// written is said in a message box, and the dialog stays open). The path globals belong to
// the program's Global; the dialog changes them only while no command runs.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "common/global.h"

class QWidget;

namespace pylorak {

class FormHost;
class FormWindow;
class QtPorts;

struct BrowseSpec {
  const char* button;
  const char* label;
  int setting;  // index in kSettingsKeys
  const char* title;
  const char* filter;  // description and pattern separated by "|"
};

extern const BrowseSpec kBrowseButtons[7];

// Asks for a file: returns the chosen name, or nullopt when the user cancels.
using FileChooser = std::function<std::optional<std::string>(
    QWidget* parent, const std::string& title, const std::string& fileName, const std::string& filter)>;

// The standard file-open dialog, which also takes a name of a file that does not exist yet.
std::optional<std::string> ChooseWithFileDialog(QWidget* parent, const std::string& title,
                                                const std::string& fileName, const std::string& filter);

// The Qt filter for a "description | pattern" filter.
std::string QtFilter(const std::string& filter);

struct ModFileLocContext {
  Global& g;
  QtPorts& ports;
  FileChooser chooser;
  std::function<bool()> busy;  // a command runs: the buttons refuse
  std::function<void()> refuse;
};

// The load event of frmModFileLoc (reads the settings into the labels) and its buttons.
void LoadModFileLoc(FormWindow& form, ModFileLocContext& context);

// What a Browse stores: the name with blanks trimmed; lower-cased where letter case does not
// matter to the file system.
std::string BrowseResult(const std::string& fileName, bool ignoresCase);

}  // namespace pylorak
