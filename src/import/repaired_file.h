// The repaired temporary file that line repair writes and the import steps read, and the map
// from its lines back to the lines of the step's own input file (for reports).
#pragma once

#include <cstdint>
#include <string_view>

#include "common/global.h"

namespace pylorak {

// In DataFolder.
inline constexpr std::string_view kRepairedFileName = "datafile.tmp";

// The line of the step's own input file that line repairedLine of the repaired file came from,
// by Global::RepairedLineOrigins.
std::int64_t SourceLineOf(const Global& g, std::int64_t repairedLine);

}  // namespace pylorak
