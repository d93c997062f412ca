// UTF-8 text: reading and writing characters, counting them, cutting a text after a number of
// them. Every layer carries text as UTF-8; bytes that are not UTF-8 are read as code page 1252
// characters (the export's code page), so no byte is ever lost on the way.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "text/cp1252.h"

namespace txt {

// Whether every byte is ASCII: such bytes are already their own UTF-8 form.
bool IsAscii(std::string_view bytes);
// The same, and none of the bytes is NUL.
bool IsAsciiWithoutNul(std::string_view bytes);

// Appends the UTF-8 form of the code point c to out.
void AppendUtf8(char32_t c, std::string& out);

// One UTF-8 sequence as its bytes spell it. length is 0 when no sequence starts at the byte: it
// is a continuation byte or 0xF8 to 0xFF, a continuation byte is missing, or the text ends first.
// A sequence that spells an overlong form, a surrogate or a code point past U+10FFFF has its
// length but is not well formed.
struct Utf8Sequence {
  char32_t code = 0;
  std::size_t length = 0;
  bool wellFormed = false;
};

// Reads the sequence at s[i] (i < s.size()). Leads 0xC0 to 0xDF take one continuation byte, 0xE0
// to 0xEF two, 0xF0 to 0xF7 three.
inline Utf8Sequence ReadUtf8Sequence(std::string_view s, std::size_t i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) return {b0, 1, true};
  const std::size_t extra = b0 >= 0xC0 && b0 < 0xE0   ? 1
                            : b0 >= 0xE0 && b0 < 0xF0 ? 2
                            : b0 >= 0xF0 && b0 < 0xF8 ? 3
                                                      : 0;
  if (extra == 0 || i + extra >= s.size()) return {};
  char32_t c = b0 & (0x3F >> extra);
  for (std::size_t k = 1; k <= extra; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return {};
    c = (c << 6) | (b & 0x3F);
  }
  constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};  // below these a form is overlong
  const bool wellFormed = c >= kSmallest[extra] && c <= 0x10FFFF && !(c >= 0xD800 && c < 0xE000);
  return {c, extra + 1, wellFormed};
}

// Decodes the character at s[i] and moves i past it. A byte that does not start a well-formed
// UTF-8 character is one code page 1252 character.
inline char32_t NextChar(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  const Utf8Sequence seq = ReadUtf8Sequence(s, i);
  if (seq.wellFormed) {
    i += seq.length;
    return seq.code;
  }
  ++i;
  return Cp1252ToUnicode(b0);
}

// Number of UTF-16 code units of the text (what Jet's column sizes count).
std::size_t Utf16Length(std::string_view utf8);

// The byte offset of character number index (0-based) of the text; its size when shorter.
std::size_t OffsetOfChar(std::string_view utf8, std::size_t index);
// The first count characters of the text (all of it when shorter).
inline std::string_view FirstChars(std::string_view utf8, std::size_t count) {
  return utf8.substr(0, OffsetOfChar(utf8, count));
}

}  // namespace txt
