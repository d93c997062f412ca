/*
 * Damages files byte by byte and finds the offsets worth damaging in a Jet file. The byte tools go
 * through OpenAt, which opens the file anew for each call, so no handle or buffer outlives a call.
 * A test first asks PlaceOf or GlobalMapRow for an offset while the file is still readable, then
 * passes it to FlipBits, PatchByte or FlipMapBit. SmallDisk is separate: it keeps its mount
 * options so that a remount can repeat them.
 */
#include "fault_files.h"

#ifndef _WIN32
#include <sys/mount.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>

#include <fstream>
#include <stdexcept>
#include <string>

#include "engine/jet/database.h"

namespace pylorak::faults {
namespace {

std::fstream OpenAt(const std::filesystem::path& file, std::uintmax_t offset) {
  // An offset equal to the size is refused too: a write there would make the file longer instead
  // of changing a byte of it.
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
  // The flush brings a failed write to light here; left to the destructor of the stream, the error
  // would be lost.
  if (!io.flush()) throw std::runtime_error("cannot write " + file.string());
}

void FlipBits(const std::filesystem::path& file, std::uintmax_t offset, std::uint8_t mask) {
  // Being an XOR, a second call with the same mask restores the byte.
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

#ifndef _WIN32  // a small file system is a Linux tmpfs
std::unique_ptr<SmallDisk> SmallDisk::Mount(const std::filesystem::path& folder, std::uintmax_t bytes,
                                            std::string& why) {
  if (::geteuid() != 0) {
    why = "mounting a small file system needs root";
    return nullptr;
  }
  std::filesystem::create_directories(folder);
  std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
  if (::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
    why = "cannot mount a tmpfs on " + folder.string() + ": " + std::strerror(errno);
    return nullptr;
  }
  // The constructor is private, so std::make_unique cannot reach it.
  return std::unique_ptr<SmallDisk>(new SmallDisk(folder, std::move(options)));
}

SmallDisk::~SmallDisk() {
  if (::umount2(folder_.c_str(), 0) != 0) ::umount2(folder_.c_str(), MNT_DETACH);
}

void SmallDisk::Resize(std::uintmax_t bytes) {
  options_ = "size=" + std::to_string(bytes) + ",mode=0755";
  // The remount that applies the new size also makes a read-only disk writable again.
  SetReadOnly(false);
}

void SmallDisk::SetReadOnly(bool readOnly) {
  // A remount sets the flags afresh, so nosuid and nodev are repeated here to keep them.
  const unsigned long flags = MS_REMOUNT | MS_NOSUID | MS_NODEV | (readOnly ? MS_RDONLY : 0);
  if (::mount("tmpfs", folder_.c_str(), "tmpfs", flags, options_.c_str()) != 0) {
    throw std::runtime_error("cannot remount " + folder_.string() + ": " + std::strerror(errno));
  }
}
#endif

TablePlace PlaceOf(const std::filesystem::path& file, const std::string& table) {
  auto db = jet::Database::OpenReadOnly(file.string());
  jet::Table* t = db->FindTable(table);
  if (t == nullptr) throw std::runtime_error("no table " + table + " in " + file.string());
  db->LoadTable(*t);
  TablePlace place;
  place.definition = t->tdefPage;
  if (!t->owned.Pages().empty()) place.firstDataPage = t->owned.Pages().front();
  // The file offset of the row a map pointer names.
  auto rowOffset = [&](jet::RowPointer map) {
    // Pages are 4096 bytes, with a table of two-byte little-endian row slots from byte 14; the low
    // 13 bits of a slot are the row's offset in its page. Page 3, row 2: the page starts at 12288
    // and the slot lies at 12306; slot bytes 40 0F give 0x0F40 = 3904, so the row is at 16192.
    const std::uintmax_t pageStart = std::uintmax_t{jet::PointerPage(map)} * 4096;
    const std::uintmax_t slot = pageStart + 14 + 2 * jet::PointerRow(map);
    return pageStart + ((ByteAt(file, slot) | (ByteAt(file, slot + 1) << 8)) & 0x1FFFu);
  };
  place.ownedMapRow = rowOffset(t->def.ownedMap);
  if (!t->def.realIndexes.empty()) {
    place.indexRoot = t->def.realIndexes[0].rootPage;
    place.indexPages = t->indexes[0].pages.Pages();
    place.indexMapRow = rowOffset(t->def.realIndexes[0].usageMap);
  }
  return place;
}

std::uintmax_t GlobalMapRow(const std::filesystem::path& file) {
  constexpr std::uintmax_t kSlot0 = 4096 + 14;
  return 4096 + ((ByteAt(file, kSlot0) | (ByteAt(file, kSlot0 + 1) << 8)) & 0x1FFFu);
}

void FlipMapBit(const std::filesystem::path& file, std::uintmax_t row, std::uint32_t page) {
  if (ByteAt(file, row) != 0) throw std::runtime_error("not an inline usage map in " + file.string());
  std::uint32_t start = 0;
  for (unsigned b = 0; b < 4; ++b) start |= std::uint32_t{ByteAt(file, row + 1 + b)} << (8 * b);
  // The map covers 512 pages from start. Testing page < start first keeps the unsigned subtraction
  // from wrapping.
  if (page < start || page - start >= 64 * 8)
    throw std::runtime_error("page outside the inline map in " + file.string());
  const std::uint32_t bit = page - start;
  // The bits follow the type byte and the four bytes of the start page, lowest bit first. With
  // start 0, page 19 is bit 3 of the byte at row + 7, so the mask is 8.
  FlipBits(file, row + 5 + bit / 8, static_cast<std::uint8_t>(1u << (bit % 8)));
}

}  // namespace pylorak::faults
