// The number, percentage and date pictures of the status window, shared by every writer of it
// and by both front ends. Separators are parameters so a front end can pass the locale's; the
// defaults are the comma and the full stop.
#pragma once

#include <cstdint>
#include <string>

#include "common/global.h"

namespace pylorak {

// "###,###,##0" (and "###,###,###0"): every digit, groups of three, at least one digit.
std::string FormatCount(std::int64_t value, char thousandsSeparator = ',');

// "  ##0.0": two spaces, then the value rounded to one decimal, at least one digit before it.
std::string FormatPercent(float percent, char decimalSeparator = '.');

// counter / total * 100 in double precision, stored as single; 100 or more gives exactly 100.
// A total of 0 (an empty file or table) counts as done and gives 100; so does a result that is
// not a number.
float PercentOf(double counter, double total);

// A 16-bit step number as text with the sign position of a non-negative number: 1 gives " 1".
std::string StepText(std::int16_t step);

// The general date-and-time form, in local time: "12/21/2026 9:05:07 AM".
std::string FormatGeneralDateTime(DateTime when);

}  // namespace pylorak
