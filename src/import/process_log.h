// Text rules of the process log and of compaction, shared with their tests. The procedures
// themselves (WriteProcessLog, CompactRegistrationDb) are members of Code (core/code.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pylorak {

// The compacted copy of the registration database, made in DataFolder.
inline constexpr std::string_view kCompactionCopyName = "tmpQel.mdb";

// The most characters a ProcessLog ActionText holds.
inline constexpr std::size_t kLogActionTextLength = 50;

// The percentage a compaction saved, (1 - after / before) * 100, with the picture "0.0":
// negative when the file grew. A file of no bytes before saves nothing: "0.0".
std::string CompressionRatioText(std::int32_t before, std::int32_t after);

}  // namespace pylorak
