// Code page 1252 (Windows Western) to Unicode and UTF-8 and back. The export files are
// single-byte text in this code page; the reader decodes each line once, and everything past it
// works in UTF-8. The five bytes the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D)
// map to the C1 control of the same number, as Windows does, so that every byte survives a
// round trip.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace txt {

// The Unicode code point of a code page 1252 byte.
char32_t Cp1252ToUnicode(std::uint8_t byte);

// Appends the UTF-8 form of the code page 1252 bytes to out (out is not cleared).
void AppendCp1252AsUtf8(std::string_view bytes, std::string& out);
std::string Cp1252ToUtf8(std::string_view bytes);

// The code page 1252 form of UTF-8 text; a character the code page lacks, or a malformed
// sequence, becomes "?".
std::string Utf8ToCp1252(std::string_view utf8);

}  // namespace txt
