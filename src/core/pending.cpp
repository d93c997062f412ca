// Procedures not written yet. Each is removed from here when its real definition lands.
#include "core/code.h"

namespace pylorak {}  // namespace pylorak
