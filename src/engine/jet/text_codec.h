// Text as Jet 4 stores it: UCS-2 little-endian, or "compressed Unicode" (FF FE, then one byte per
// character U+0001..U+00FF, a 00 byte toggling to two-byte characters). The engine's interface
// carries UTF-8 (text/utf8.h); these functions convert at the boundary. Stray bytes that are not UTF-8 are
// taken as code page 1252 characters, so no input byte is lost.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace jet {


// Appends the stored form of the text. With compress, a value of at least 3 characters that lies
// entirely in U+0001..U+00FF is written compressed; anything else is written as plain UCS-2
// (and never with a leading U+FEFF, which readers would take for the compression marker).
void EncodeText(std::string_view utf8, bool compress, std::vector<std::uint8_t>& out);
// Plain UCS-2 of a name (table definition names are never compressed).
void EncodeUcs2(std::string_view utf8, std::vector<std::uint8_t>& out);

// Decodes stored text (compressed or plain) to UTF-8. An odd trailing byte is dropped.
std::string DecodeText(std::span<const std::uint8_t> stored);
std::string DecodeUcs2(std::span<const std::uint8_t> stored);

// Letter-case-insensitive comparison of names (ASCII and Latin-1 letters).
bool NamesEqual(std::string_view a, std::string_view b);

}  // namespace jet
