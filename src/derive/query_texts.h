// The two snapshot queries of the owner and site derivation, as the SQL text they run.
#pragma once

#include <string>

namespace pylorak {

// Current registrations (content indicator REG, status C or G, archive flag C) joined with their
// owner entity and their array and tower coordinates, in file-number order.
std::string OwnerSiteQueryText();

// Every antenna site with its position texts and registration number, in site-key order.
std::string TowerSiteQueryText();

}  // namespace pylorak
