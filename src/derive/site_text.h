// The texts of an antenna-site row: its key, the position texts of latitude and longitude and the
// tower record's total-seconds texts. Pure functions of the values; no engine.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pylorak {

// Total-seconds pictures of a tower site: positive, negative and zero sections.
inline constexpr std::string_view kLatTotalSecPicture = "00000000.0;-000000.0;00000000.0";
inline constexpr std::string_view kLonTotalSecPicture = "00000000.0;-0000000.0;00000000.0";

// "A" followed by the registration number without its leading and trailing spaces.
std::string SiteKey(std::string_view registrationNumber);

// The direction letter as it stands, the degrees as "000", the minutes as "00" and the seconds as
// "00.0", joined: N, 5, 7, 3.2 give N0050703.2. The seconds are rounded on their own, so 59.96
// shows as 60.0 and the minutes stay as they are.
std::string PositionText(std::string_view direction, std::int16_t degrees, std::int16_t minutes,
                         float seconds);

// "<lat>|<lon>|NAD83", the site information of a tower site database row.
std::string TowerSiteInfo(std::string_view latDms, std::string_view lonDms);

}  // namespace pylorak
