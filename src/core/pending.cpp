// Procedures not written yet. Each is removed from here when its real definition lands.
#include "common/code.h"

namespace pylorak {}  // namespace pylorak
