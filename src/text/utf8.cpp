/*
 * Tests, encodes and measures UTF-8 text. The two ASCII checks read eight bytes at a time and
 * leave the verdict on those blocks to one mask test at the end. Utf16Length asks IsAscii first,
 * and only text that fails it is decoded character by character through NextChar. OffsetOfChar
 * decodes nothing and steps over continuation bytes.
 */
#include "text/utf8.h"

#include <cstdint>
#include <cstring>

namespace txt {

bool IsAscii(std::string_view bytes) {
  // Eight bytes at a time: any high bit among them rules the text out.
  constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
  const char* p = bytes.data();
  std::size_t n = bytes.size();
  std::uint64_t bits = 0;
  for (; n >= 8; p += 8, n -= 8) {
    std::uint64_t w;
    // memcpy, since p need not be aligned for a 64-bit read.
    std::memcpy(&w, p, 8);
    bits |= w;
  }
  for (; n > 0; ++p, --n) bits |= static_cast<unsigned char>(*p);
  return (bits & kHighs) == 0;
}

bool IsAsciiWithoutNul(std::string_view bytes) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
  const char* p = bytes.data();
  std::size_t n = bytes.size();
  std::uint64_t bad = 0;
  for (; n >= 8; p += 8, n -= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    // For 0x00 the subtraction gives 0xFF and the high bit stays; 0x41 gives 0x40 & 0xBE = 0. A
    // borrow can also mark the byte above a zero, but by then the text has failed anyway.
    bad |= (w | ((w - kOnes) & ~w)) & kHighs;  // a high bit, or a zero byte
  }
  for (; n > 0; ++p, --n) {
    const auto b = static_cast<unsigned char>(*p);
    if (b == 0 || b >= 0x80) return false;
  }
  return bad == 0;
}

// U+20AC takes the three-byte branch: 0xE0 | 0x2, 0x80 | 0x02, 0x80 | 0x2C, so E2 82 AC.
void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::size_t Utf16Length(std::string_view utf8) {
  if (IsAscii(utf8)) return utf8.size();
  std::size_t n = 0, i = 0;
  while (i < utf8.size()) n += NextChar(utf8, i) >= 0x10000 ? 2 : 1;
  return n;
}

std::size_t OffsetOfChar(std::string_view utf8, std::size_t index) {
  // A character is its lead byte and the continuation bytes (10xxxxxx) after it.
  std::size_t at = 0;
  for (std::size_t n = 0; n < index && at < utf8.size(); ++n) {
    ++at;
    while (at < utf8.size() && (static_cast<unsigned char>(utf8[at]) & 0xC0) == 0x80) ++at;
  }
  return at;
}

}  // namespace txt
