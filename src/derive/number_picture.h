// Format pictures of digit places, as the site texts use them: "000", "00.0" and the three-section
// total-seconds pictures such as "00000000.0;-000000.0;00000000.0".
//
// A picture is up to three sections separated by ";": for a positive value, a negative value and
// zero. In a section "0" is a digit place that shows a leading or trailing zero when the number has
// no digit there, "#" a digit place that shows nothing then, "." the decimal point; every other
// character is copied as it stands (so the "-" of a negative section is a literal). A negative
// value takes the second section with its absolute value; with a single section it is shown with a
// leading "-". Integer digits beyond the places of the picture are all shown.
//
// Rounding: the number is rounded to the decimal places of its section, half away from zero, from
// the shortest decimal text that reads back as the same number (so a single 0.35 rounds to 0.4, as
// it reads). The section is chosen after rounding: a value that rounds to zero takes the zero
// section, never a negative zero.
#pragma once

#include <string>
#include <string_view>

namespace pylorak {

std::string FormatNumberPicture(double value, std::string_view picture);
// A single-precision value, rounded from its own shortest text (7 significant digits at most).
std::string FormatNumberPicture(float value, std::string_view picture);

}  // namespace pylorak
