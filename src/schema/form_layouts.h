// The layouts of the two creation forms, frmMkQelDbS and frmAntSite, as data for the window
// program: the form's caption and size, and each frame with the one label inside it. Positions
// and sizes are in twips (1/1440 inch), a label's relative to its frame. Frame captions are drawn
// in blue, label texts in red. Everything here is constant and lives for the whole program.
#pragma once

#include <span>
#include <string_view>

namespace pylorak {

struct Placement {
  int left, top, width, height;
};

struct FramedLabel {
  std::string_view frame;
  std::string_view frameCaption;
  Placement framePlace;
  std::string_view label;
  std::string_view labelCaption;  // the design caption, before the load event clears it
  Placement labelPlace;
  bool greyBackground;            // the frame's background is light grey
};

struct FormLayout {
  std::string_view form;
  std::string_view caption;
  int width, height;
  bool boldFont;  // the form's font is bold; frames and labels are regular
  std::span<const FramedLabel> controls;
};

const FormLayout& MkQelDbSLayout();
const FormLayout& AntSiteLayout();

}  // namespace pylorak
