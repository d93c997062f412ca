/*
 * Turns the layer's failures into dao::ThrowError calls, each carrying its page number or file
 * path as structured context beside the message.
 */
#include "engine/jet/errors.h"

#include "engine/jet/byte_order.h"

namespace jet {

void ThrowCorrupt(std::uint32_t page, const std::string& what) {
  dao::ThrowError(dao::kErrCorrupt,
                  std::string(dao::kCorruptPageText) + "page " + std::to_string(page) + ": " + what + ".",
                  {.page = page});
}

void ThrowCorruptFile(const std::string& path, std::uint32_t page, const std::string& what) {
  try {
    ThrowCorrupt(page, what);
  } catch (dao::EngineError& e) {
    // Catching by reference and rethrowing with a bare throw keeps the same exception object, so
    // the page number set by ThrowCorrupt survives alongside the path.
    e.NameFile(path);
    throw;
  }
}

void ThrowFileNotFound(const std::string& path) {
  dao::ThrowError(dao::kErrFileNotFound, dao::ErrorText(dao::kErrFileNotFound, path), {.file = path});
}

void ThrowFileExists(const std::string& path) {
  dao::ThrowError(dao::kErrFileExists, dao::ErrorText(dao::kErrFileExists), {.file = path});
}

void ThrowDiskIo(const std::string& path, const std::string& what) {
  dao::ThrowError(dao::kErrDiskIo, "Disk or network error. (" + what + ")", {.file = path});
}

}  // namespace jet
