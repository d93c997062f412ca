// The file-format layer's own ways of raising the errors of engine/base/engine_error.h (damaged
// pages, missing and existing files, disk faults), each with its context. Every failure of this
// layer is a dao::EngineError carrying a DAO error number, thrown through dao::ThrowError.
#pragma once

#include <cstdint>
#include <string>

#include "engine/base/engine_error.h"

namespace jet {

// A page that does not hold what it should: 3049 with the page number.
[[noreturn]] void ThrowCorrupt(std::uint32_t page, const std::string& what);
// The same for a file whose path is known: DAO's text of 3049 naming it, then what was wrong.
[[noreturn]] void ThrowCorruptFile(const std::string& path, std::uint32_t page, const std::string& what);
[[noreturn]] void ThrowFileNotFound(const std::string& path);
[[noreturn]] void ThrowFileExists(const std::string& path);
[[noreturn]] void ThrowDiskIo(const std::string& path, const std::string& what);

}  // namespace jet
