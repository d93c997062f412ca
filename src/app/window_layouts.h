// The layouts of the program's windows as data: every control with its name, kind, parent,
// caption, place and size in twips and colour, as the windows were designed. One table per window,
// read by the window builder (app/form_window.h); nothing else knows a position.
#pragma once

#include <span>
#include <string_view>

namespace pylorak {

enum class ControlKind { Frame, Label, Button, ProgressBar };
enum class ControlColour { Default, Blue, Red };

struct ControlLayout {
  std::string_view name;
  ControlKind kind;
  std::string_view parent;  // empty: the window itself
  std::string_view caption;
  int left, top, width, height;  // twips, relative to the parent
  ControlColour colour = ControlColour::Default;
  double fontPoints = 0;  // 0: the window's font
  bool wordWrap = false;
  bool centred = false;
  bool greyBackground = false;
  bool showsPath = false;  // a file path: where it is too long, its end shows
};

struct WindowLayout {
  std::string_view name;
  std::string_view caption;
  int width, height;  // twips, the whole window
  std::span<const ControlLayout> controls;
  double fontPoints = 8.25;
  bool boldFont = false;
  // The window it stays above while both are shown (empty: none); a run's progress windows
  // belong to the main window.
  std::string_view owner = {};
  // Pressed by Enter when no other button has the focus, and focused when the window is built.
  std::string_view defaultButton = {};
  bool escapeCloses = false;  // Escape closes the window as its title bar does
};

// The layout of the window named `name` (frmPylorak, frmStatus, frmModFileLoc, frmAbout,
// frmMkQelDbS, frmAntSite); nullptr for any other name.
const WindowLayout* FindWindowLayout(std::string_view name);

// Every window, in the order above.
std::span<const WindowLayout* const> AllWindowLayouts();

}  // namespace pylorak
