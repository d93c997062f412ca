/*
 * Turns counts, percentages, step numbers and times into display text. No function here keeps
 * state or calls another of the file. PercentOf yields the float that FormatPercent accepts,
 * capped at 100 but not raised to 0 for a negative counter.
 */
#include "common/formats.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "platform/platform.h"

namespace pylorak {

std::string FormatCount(std::int64_t value, char thousandsSeparator) {
  const bool negative = value < 0;
  // Work on the magnitude as unsigned so the most negative value does not overflow.
  std::uint64_t magnitude =
      negative ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
  std::string digits;
  int inGroup = 0;
  do {
    // The separator waits until a fourth digit is due, so 999 gets none; 1234567 grows from 567 to
    // 4,567 and ends as 1,234,567.
    if (inGroup == 3) {
      digits.insert(digits.begin(), thousandsSeparator);
      inGroup = 0;
    }
    digits.insert(digits.begin(), static_cast<char>('0' + magnitude % 10));
    magnitude /= 10;
    ++inGroup;
  } while (magnitude != 0);
  return negative ? "-" + digits : digits;
}

std::string FormatPercent(float percent, char decimalSeparator) {
  char buffer[64];
  // Infinity and NaN print as 0.0; the largest finite float, 39 digits before the point, still
  // fits the buffer.
  const double value = std::isfinite(percent) ? static_cast<double>(percent) : 0.0;
  std::snprintf(buffer, sizeof buffer, "%.1f", value);
  std::string text(buffer);
  // A small negative such as -0.04 rounds to -0.0, so the sign is dropped.
  if (text == "-0.0") text = "0.0";
  if (decimalSeparator != '.') {
    const auto dot = text.find('.');
    if (dot != std::string::npos) text[dot] = decimalSeparator;
  }
  return "  " + text;
}

float PercentOf(double counter, double total) {
  if (total == 0) return 100.0f;
  const double percent = counter / total * 100.0;
  if (std::isnan(percent) || percent >= 100.0) return 100.0f;
  return static_cast<float>(percent);
}

std::string StepText(std::int16_t step) {
  return step < 0 ? std::to_string(step) : " " + std::to_string(step);
}

std::string FormatGeneralDateTime(DateTime when) {
  const std::time_t t = std::chrono::system_clock::to_time_t(when);
  const std::tm local = platform::LocalTime(t);
  // Hour 0 becomes 12 AM, 12 stays 12 PM and 13 becomes 1 PM.
  const int hour12 = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%d/%d/%d %d:%02d:%02d %s", local.tm_mon + 1, local.tm_mday,
                local.tm_year + 1900, hour12, local.tm_min, local.tm_sec, local.tm_hour < 12 ? "AM" : "PM");
  return buffer;
}

}  // namespace pylorak
