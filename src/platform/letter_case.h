// Letter-case rules for names of files, settings sections and keys: ASCII letters only, as the
// platform's own comparisons of these names do. Bytes outside ASCII compare exactly.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pylorak {

inline char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string ToLowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = LowerAscii(c);
  return out;
}

inline bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

// Offset of the first occurrence of `needle` in `haystack`, letter case ignored; npos if none.
inline std::size_t FindIgnoringCase(std::string_view haystack, std::string_view needle) {
  if (needle.size() > haystack.size()) return std::string_view::npos;
  for (std::size_t i = 0; i + needle.size() <= haystack.size(); ++i)
    if (EqualsIgnoringCase(haystack.substr(i, needle.size()), needle)) return i;
  return std::string_view::npos;
}

}  // namespace pylorak
