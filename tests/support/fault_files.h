// Fault tools for files on disk: cut a file short, flip bits at an offset, patch a byte, copy a
// folder's files. Each works in place on a file the test owns (a copy in a temporary folder) and
// throws std::runtime_error naming the file when it cannot.
#pragma once

#include <cstdint>
#include <filesystem>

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

}  // namespace pylorak::faults
