// The engine's error texts in one place, and helpers that raise them with their context.
// Every failure of the file-format layer is a dao::EngineError carrying a DAO error number.
#pragma once

#include <cstdint>
#include <string>

#include "engine/engine_error.h"

namespace jet {

dao::EngineError MakeError(int number, const std::string& description);
[[noreturn]] void ThrowError(int number, const std::string& description);
// A page that does not hold what it should: 3049 with the page number.
[[noreturn]] void ThrowCorrupt(std::uint32_t page, const std::string& what);
// The same for a file whose path is known: DAO's text of 3049 naming it, then what was wrong.
[[noreturn]] void ThrowCorruptFile(const std::string& path, std::uint32_t page, const std::string& what);
[[noreturn]] void ThrowFileNotFound(const std::string& path);
[[noreturn]] void ThrowFileExists(const std::string& path);
[[noreturn]] void ThrowDiskIo(const std::string& path, const std::string& what);

}  // namespace jet
