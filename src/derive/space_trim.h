// Text helpers of the owner and site rows: trimming of space characters only (tabs and other white
// space stay), and cutting UTF-8 text to a number of characters.
#pragma once

#include <cstddef>
#include <string_view>

namespace pylorak {

inline std::string_view TrimSpaces(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The first `count` characters (code points) of UTF-8 text; all of it when shorter.
inline std::string_view LeftChars(std::string_view text, std::size_t count) {
  std::size_t at = 0;
  for (std::size_t seen = 0; at < text.size(); ++at) {
    const bool startsCharacter = (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
    if (startsCharacter && seen++ == count) break;
  }
  return text.substr(0, at);
}

}  // namespace pylorak
