#include "fault_files.h"

#include <fstream>
#include <stdexcept>
#include <string>

namespace pylorak::faults {
namespace {

std::fstream OpenAt(const std::filesystem::path& file, std::uintmax_t offset) {
  if (offset >= std::filesystem::file_size(file)) {
    throw std::runtime_error("offset " + std::to_string(offset) + " lies beyond the end of " + file.string());
  }
  std::fstream io(file, std::ios::binary | std::ios::in | std::ios::out);
  if (!io) throw std::runtime_error("cannot open " + file.string());
  io.seekg(static_cast<std::streamoff>(offset));
  return io;
}

}  // namespace

void TruncateFile(const std::filesystem::path& file, std::uintmax_t size) {
  std::filesystem::resize_file(file, size);
}

std::uint8_t ByteAt(const std::filesystem::path& file, std::uintmax_t offset) {
  std::fstream io = OpenAt(file, offset);
  char c = 0;
  if (!io.get(c)) throw std::runtime_error("cannot read " + file.string());
  return static_cast<std::uint8_t>(c);
}

void PatchByte(const std::filesystem::path& file, std::uintmax_t offset, std::uint8_t value) {
  std::fstream io = OpenAt(file, offset);
  io.seekp(static_cast<std::streamoff>(offset));
  io.put(static_cast<char>(value));
  if (!io.flush()) throw std::runtime_error("cannot write " + file.string());
}

void FlipBits(const std::filesystem::path& file, std::uintmax_t offset, std::uint8_t mask) {
  PatchByte(file, offset, static_cast<std::uint8_t>(ByteAt(file, offset) ^ mask));
}

void CopyFiles(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::filesystem::create_directories(to);
  for (const auto& entry : std::filesystem::directory_iterator(from)) {
    if (entry.is_regular_file()) {
      std::filesystem::copy_file(entry.path(), to / entry.path().filename(),
                                 std::filesystem::copy_options::overwrite_existing);
    }
  }
}

}  // namespace pylorak::faults
