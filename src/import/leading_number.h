// The numeric value of an export piece by the leading-number rule: spaces, tabs and line feeds
// anywhere are ignored; then an optional sign, digits with an optional decimal point (always
// a period) and an optional exponent introduced by E or D are read, or, after the prefix &H or
// &O, hexadecimal or octal digits. Reading stops at the first character that cannot continue
// the number; an empty or non-numeric piece is 0. Pure function, no allocation.
#pragma once

#include <string_view>

namespace pylorak {

// Sets value and returns true, or returns false when the number lies beyond the range of a
// double (an overflow, which the caller reports).
bool LeadingNumber(std::string_view piece, double& value);

}  // namespace pylorak
