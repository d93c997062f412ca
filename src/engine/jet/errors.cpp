#include "engine/jet/errors.h"

#include "engine/jet/byte_order.h"

namespace jet {

dao::EngineError MakeError(int number, const std::string& description) {
  return dao::EngineError(number, description);
}

void ThrowError(int number, const std::string& description) { throw MakeError(number, description); }

void ThrowCorrupt(std::uint32_t page, const std::string& what) {
  dao::EngineError e(dao::kErrCorrupt,
                     std::string(dao::kCorruptPageText) + "page " + std::to_string(page) + ": " + what + ".");
  e.page = page;
  throw e;
}

void ThrowCorruptFile(const std::string& path, std::uint32_t page, const std::string& what) {
  try {
    ThrowCorrupt(page, what);
  } catch (dao::EngineError& e) {
    e.NameFile(path);
    throw;
  }
}

void ThrowFileNotFound(const std::string& path) {
  dao::EngineError e(dao::kErrFileNotFound, "Could not find file '" + path + "'.");
  e.file = path;
  throw e;
}

void ThrowFileExists(const std::string& path) {
  dao::EngineError e(dao::kErrFileExists, "Database already exists.");
  e.file = path;
  throw e;
}

void ThrowDiskIo(const std::string& path, const std::string& what) {
  dao::EngineError e(dao::kErrDiskIo, "Disk or network error. (" + what + ")");
  e.file = path;
  throw e;
}

}  // namespace jet
