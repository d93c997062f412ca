// Page 0, the database definition page: engine name, format version, code page, sort order,
// creation date and the masked password area, with its 128-byte obfuscated region.
// Building and parsing are pure functions over page bytes.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "engine/jet/page_file.h"

namespace jet {

struct HeaderInfo {
  int version = 0;  // 1 = Jet 4
  std::uint16_t codePage = 0;
  std::uint16_t sortOrder = 0;
  double creationDate = 0;  // days since 1899-12-30
};

// The creation date every file this engine makes carries. The access-control and owner bytes of
// the catalog are encoded with this file's date, so the date and those bytes travel together
// (see catalog.h).
inline constexpr std::array<std::uint8_t, 8> kTemplateCreationDate = {0x81, 0xAF, 0xD4, 0x6B,
                                                                      0x4F, 0xEC, 0xE4, 0x40};

// The 128-byte key stream that obfuscates bytes 0x18..0x97 of page 0.
const std::array<std::uint8_t, 128>& HeaderKeyStream();

std::array<std::uint8_t, kPageSize> BuildHeaderPage();
// Refuses anything but a Jet 4 file (3343, naming Jet 3 and the newer formats).
HeaderInfo ParseHeaderPage(std::span<const std::uint8_t> page, const std::string& path);

}  // namespace jet
