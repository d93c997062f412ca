#include "derive/site_text.h"

#include "derive/number_picture.h"
#include "derive/space_trim.h"

namespace pylorak {

std::string SiteKey(std::string_view registrationNumber) {
  return "A" + std::string(TrimSpaces(registrationNumber));
}

std::string PositionText(std::string_view direction, std::int16_t degrees, std::int16_t minutes,
                         float seconds) {
  std::string text(direction);
  text += FormatNumberPicture(static_cast<double>(degrees), "000");
  text += FormatNumberPicture(static_cast<double>(minutes), "00");
  text += FormatNumberPicture(seconds, "00.0");
  return text;
}

std::string TowerSiteInfo(std::string_view latDms, std::string_view lonDms) {
  std::string info(TrimSpaces(latDms));
  info += '|';
  info += TrimSpaces(lonDms);
  info += "|NAD83";
  return info;
}

}  // namespace pylorak
