// The three ports between the work and the windows. The work never calls a window toolkit: it
// talks to these. The Qt program, the command line and the tests each implement them.
//
// Windows and controls are named as the program's forms name them ("frmStatus", "lblStatus",
// "frmMkQelDbS", "frmPylorak", ...; declared once in ports/window_names.h), so every front end
// sees the same sequence of calls.
#pragma once

#include <string>
#include <string_view>

#include "ports/window_names.h"  // kMainForm, kStatusForm and the controls' names

namespace pylorak {

// The program's title (the caption of its message boxes).
inline constexpr std::string_view kProgramTitle = "Pylorak";

// Showing, hiding and writing into the program's windows.
class StatusWindow {
 public:
  virtual ~StatusWindow() = default;
  virtual void Show(std::string_view form) = 0;  // modeless; loads the form if needed
  virtual void Hide(std::string_view form) = 0;
  virtual void Unload(std::string_view form) = 0;  // back to its design state
  virtual bool IsVisible(std::string_view form) const = 0;
  virtual void SetTitle(std::string_view form, std::string_view text) = 0;
  virtual void SetCaption(std::string_view form, std::string_view control, std::string_view text) = 0;
  virtual void SetFrameVisible(std::string_view form, std::string_view frame, bool visible) = 0;
  virtual void SetProgress(std::string_view form, float percent) = 0;  // ProgressBar1, 0..100
  virtual void Refresh(std::string_view form) = 0;                     // repaint now
};

enum class Buttons { OK, YesNo, YesNoCancel };
enum class Icon { None, Critical, Exclamation, Information };
enum class Answer { OK, Yes, No, Cancel };

struct MessageBoxSpec {
  std::string text;
  std::string title;
  Buttons buttons = Buttons::OK;
  Icon icon = Icon::None;
  int defaultButton = 1;  // 1-based, in the order the buttons are listed
  // Where the box comes from (input file and line, registration): the window shows the box as
  // the program always has, the command line prints this after the text.
  std::string detail;
};

// Modal message boxes.
class Prompt {
 public:
  virtual ~Prompt() = default;
  virtual Answer Ask(const MessageBoxSpec& box) = 0;
};

// "Yield to the window system": lets the windows process pending events.
class Pump {
 public:
  virtual ~Pump() = default;
  virtual void DoEvents() = 0;
};

}  // namespace pylorak
