// Fault tools for files on disk: cut a file short, flip bits at an offset, patch a byte, copy a
// folder's files. Each works in place on a file the test owns (a copy in a temporary folder) and
// throws std::runtime_error naming the file when it cannot. SmallDisk mounts a small file system
// of its own on a folder, to fill it up or make it read-only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace pylorak::faults {

// Cuts the file to its first size bytes.
void TruncateFile(const std::filesystem::path& file, std::uintmax_t size);
// XORs the byte at offset with mask (offset must lie inside the file).
void FlipBits(const std::filesystem::path& file, std::uintmax_t offset, std::uint8_t mask);
// Sets the byte at offset to value.
void PatchByte(const std::filesystem::path& file, std::uintmax_t offset, std::uint8_t value);
// The byte at offset.
std::uint8_t ByteAt(const std::filesystem::path& file, std::uintmax_t offset);
// Copies every regular file of from into to (created when missing), keeping the names.
void CopyFiles(const std::filesystem::path& from, const std::filesystem::path& to);

// Where a table of a Jet file lies, found by the engine's reader (before a test damages it).
struct TablePlace {
  std::uint32_t definition = 0;           // its definition page
  std::uint32_t firstDataPage = 0;        // 0 when it has none
  std::uint32_t indexRoot = 0;            // root page of its first index
  std::uintmax_t ownedMapRow = 0;         // file offset of the usage-map row of its data pages
  std::uintmax_t indexMapRow = 0;         // file offset of the usage-map row of its first index
  std::vector<std::uint32_t> indexPages;  // pages that map names
};
TablePlace PlaceOf(const std::filesystem::path& file, const std::string& table);
// File offset of the global usage map's row (row 0 of page 1).
std::uintmax_t GlobalMapRow(const std::filesystem::path& file);
// Flips the bit of page in the inline usage map whose row starts at file offset row.
void FlipMapBit(const std::filesystem::path& file, std::uintmax_t row, std::uint32_t page);

// A tmpfs of a given size mounted on an empty folder for the life of the object: a disk that
// fills up, or (SetReadOnly) one that refuses every write. Mounting needs root and a system
// that allows it (a container may not): Mount returns null then, with the reason in why, and
// the test skips. The destructor unmounts (lazily when a file is still open), whatever happened.
class SmallDisk {
 public:
  static std::unique_ptr<SmallDisk> Mount(const std::filesystem::path& folder, std::uintmax_t bytes,
                                          std::string& why);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  const std::filesystem::path& Folder() const { return folder_; }
  // Remounts read-only (true) or read-write (false); throws std::runtime_error when refused.
  void SetReadOnly(bool readOnly);
  // Remounts with another size (the files stay); throws std::runtime_error when refused.
  void Resize(std::uintmax_t bytes);

 private:
  SmallDisk(std::filesystem::path folder, std::string options)
      : folder_(std::move(folder)), options_(std::move(options)) {}
  std::filesystem::path folder_;
  std::string options_;  // the size option, kept for remounting
};

}  // namespace pylorak::faults
