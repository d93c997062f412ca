// Pictures of every window for the documentation: each window is shown with the texts a user
// sees during a run and saved as DIR/<window name>.png.
#pragma once

#include <string>

namespace pylorak {

class Program;

// Returns the number of pictures that could not be saved.
int SaveScreenshots(Program& program, const std::string& folder);

}  // namespace pylorak
