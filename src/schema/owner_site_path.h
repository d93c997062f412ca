// Where the owner and site database lives: beside the registration database, under the fixed
// name "pylorak.mdb". Computed by the creation of the databases and again, the same way, by the
// tower-site population.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pylorak {

// The folder part of registrationDbPath (up to and with its last separator; nothing when there
// is none), leading and trailing blanks removed, followed by "pylorak.mdb". namePosition is set
// to the 1-based position at which the file name starts in registrationDbPath.
std::string OwnerSiteDbPathFor(std::string_view registrationDbPath, std::int16_t& namePosition);

}  // namespace pylorak
