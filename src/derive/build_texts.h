// Fixed texts of the owner and site build and the tower-site population: status lines, message
// boxes, log texts and the headings of their failure reports.
#pragma once

#include <string_view>

#include "ports/window_names.h"

namespace pylorak {

// Owner and site build.
inline constexpr std::string_view kBuildLogText = "CO Reg data!";
inline constexpr std::string_view kBuildFinished = "FINISHED building 'Lice' Table !";
inline constexpr std::string_view kArrayOnlyMessage = "Array only";
inline constexpr std::string_view kBuildErrorHeading = "Error in building 'Lice' Table";

// Tower-site population.
inline constexpr std::string_view kPopulateProcessing =
    "Processing 'LO - Ant Site A' data !  Please wait . . . .";
inline constexpr std::string_view kPopulatePopulating = "Populating Ant Site A Database";
inline constexpr std::string_view kPopulateFinished = "FINISHED processing 'LO - Ant Site A' data !";
inline constexpr std::string_view kPopulateErrorHeading = "Error in populating 'LO - Ant Site A' data";

}  // namespace pylorak
