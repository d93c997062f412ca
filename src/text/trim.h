// Trimming: the text without the given characters at either end (by default the space only,
// as the register's fields are padded; tabs and other white space stay).
#pragma once

#include <string_view>

namespace txt {

inline std::string_view Trim(std::string_view s, std::string_view characters) {
  const std::size_t first = s.find_first_not_of(characters);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(characters) - first + 1);
}

// Runs on every piece of every line of an import: a plain loop, where find_first_not_of would
// search the set of characters for each byte.
inline std::string_view TrimSpaces(std::string_view s) {
  std::size_t first = 0, end = s.size();
  while (first < end && s[first] == ' ') ++first;
  while (end > first && s[end - 1] == ' ') --end;
  return s.substr(first, end - first);
}

}  // namespace txt
