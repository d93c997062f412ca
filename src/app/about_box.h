// The texts of the about box and its load event: name and version lines first, then the
// description and the author block, with a repaint after each pair.
#pragma once

#include <string>

namespace pylorak {

class FormWindow;

struct AboutTexts {
  std::string name, version, description, author;
};

AboutTexts MakeAboutTexts();

// The load event of frmAbout, and its OK button hiding it.
void LoadAboutBox(FormWindow& form);

}  // namespace pylorak
