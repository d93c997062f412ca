/*
 * Binary-searches the origins, which must be sorted by repairedLine, for the last one at or before
 * the line asked for.
 */
#include "import/repaired_file.h"

#include <algorithm>

namespace pylorak {

std::int64_t SourceLineOf(const Global& g, std::int64_t repairedLine) {
  const auto& origins = g.RepairedLineOrigins;
  auto after = std::upper_bound(
      origins.begin(), origins.end(), repairedLine,
      [](std::int64_t line, const Global::LineOrigin& origin) { return line < origin.repairedLine; });
  if (after == origins.begin()) return repairedLine;
  const Global::LineOrigin& origin = *(after - 1);
  return origin.sourceLine + (repairedLine - origin.repairedLine);
}

}  // namespace pylorak
