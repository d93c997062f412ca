#include "derive/site_text.h"

#include <string>

#include "derive/number_picture.h"
#include "text/trim.h"

namespace pylorak {

std::string SiteKey(std::string_view registrationNumber) {
  return "A" + std::string(txt::TrimSpaces(registrationNumber));
}

namespace {

// value under the picture of width zeros ("000", "00"): the digits, padded with zeros on the left
// to width places; a negative value takes its minus sign before them.
void AppendZeroPadded(std::string& text, int value, std::size_t width) {
  if (value < 0) text += '-';
  const std::string digits = std::to_string(value < 0 ? -value : value);
  if (digits.size() < width) text.append(width - digits.size(), '0');
  text += digits;
}

}  // namespace

std::string PositionText(std::string_view direction, std::int16_t degrees, std::int16_t minutes,
                         float seconds) {
  std::string text;
  text.reserve(direction.size() + 12);
  text += direction;
  AppendZeroPadded(text, degrees, 3);
  AppendZeroPadded(text, minutes, 2);
  text += FormatNumberPicture(seconds, "00.0");
  return text;
}

std::string TowerSiteInfo(std::string_view latDms, std::string_view lonDms) {
  std::string info(txt::TrimSpaces(latDms));
  info += '|';
  info += txt::TrimSpaces(lonDms);
  info += "|NAD83";
  return info;
}

}  // namespace pylorak
