#include "engine/jet/text_codec.h"

#include <cstring>

namespace jet {
namespace {

constexpr char16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Decodes one UTF-8 character at s[i], advancing i. Invalid bytes are taken as cp1252.
char32_t NextChar(std::string_view s, std::size_t& i) {
  auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int extra = (b0 >= 0xC2 && b0 < 0xE0)   ? 1
              : (b0 >= 0xE0 && b0 < 0xF0) ? 2
              : (b0 >= 0xF0 && b0 < 0xF5) ? 3
                                          : 0;
  if (extra > 0 && i + static_cast<std::size_t>(extra) < s.size()) {
    char32_t c = b0 & (0x3F >> extra);
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
      if ((b & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      c = (c << 6) | (b & 0x3F);
    }
    if (ok && !(extra == 2 && c < 0x800) && !(extra == 3 && (c < 0x10000 || c > 0x10FFFF)) &&
        !(c >= 0xD800 && c < 0xE000)) {
      i += static_cast<std::size_t>(extra) + 1;
      return c;
    }
  }
  ++i;
  return Cp1252ToUnicode(b0);
}

// Whether every byte is ASCII and none is NUL, eight bytes at a time.
bool AsciiWithoutNul(std::string_view s) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
  const char* p = s.data();
  std::size_t n = s.size();
  std::uint64_t bad = 0;
  for (; n >= 8; p += 8, n -= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    bad |= (w | ((w - kOnes) & ~w)) & kHighs;  // a high bit, or a zero byte
  }
  for (; n > 0; ++p, --n) {
    const auto b = static_cast<unsigned char>(*p);
    if (b == 0 || b >= 0x80) return false;
  }
  return bad == 0;
}

bool Ascii(std::string_view s) {
  constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
  const char* p = s.data();
  std::size_t n = s.size();
  std::uint64_t bits = 0;
  for (; n >= 8; p += 8, n -= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    bits |= w;
  }
  for (; n > 0; ++p, --n) bits |= static_cast<unsigned char>(*p);
  return (bits & kHighs) == 0;
}

void PutUnit(std::vector<std::uint8_t>& out, char16_t u) {
  out.push_back(static_cast<std::uint8_t>(u & 0xFF));
  out.push_back(static_cast<std::uint8_t>(u >> 8));
}

void PutChar16(std::vector<std::uint8_t>& out, char32_t c) {
  if (c >= 0x10000) {
    c -= 0x10000;
    PutUnit(out, static_cast<char16_t>(0xD800 + (c >> 10)));
    PutUnit(out, static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  } else {
    PutUnit(out, static_cast<char16_t>(c));
  }
}

// Appends the UTF-16LE units in b[from, to) (to - from even) as UTF-8.
void AppendUnits(std::span<const std::uint8_t> b, std::size_t from, std::size_t to, std::string& out) {
  std::size_t i = from;
  while (i + 2 <= to) {
    // A run of ASCII units becomes one byte each, without the general conversion.
    std::size_t j = i;
    while (j + 2 <= to && b[j + 1] == 0 && b[j] < 0x80) j += 2;
    if (j > i) {
      std::size_t at = out.size();
      out.resize(at + (j - i) / 2);
      for (std::size_t k = i; k < j; k += 2) out[at++] = static_cast<char>(b[k]);
      i = j;
      if (i + 2 > to) break;
    }
    char32_t u = static_cast<char32_t>(b[i] | (b[i + 1] << 8));
    i += 2;
    if (u >= 0xD800 && u < 0xDC00 && i + 2 <= to) {
      char32_t lo = static_cast<char32_t>(b[i] | (b[i + 1] << 8));
      if (lo >= 0xDC00 && lo < 0xE000) {
        u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
        i += 2;
      }
    }
    AppendUtf8(u, out);
  }
}

}  // namespace

char32_t Cp1252ToUnicode(std::uint8_t b) {
  if (b >= 0x80 && b < 0xA0) return kCp1252High[b - 0x80];
  return b;
}

std::string Cp1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char ch : bytes) AppendUtf8(Cp1252ToUnicode(static_cast<std::uint8_t>(ch)), out);
  return out;
}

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
  std::size_t n = 0, i = 0;
  if (Ascii(utf8)) return utf8.size();
  while (i < utf8.size()) n += NextChar(utf8, i) >= 0x10000 ? 2 : 1;
  return n;
}

void EncodeText(std::string_view utf8, bool compress, std::vector<std::uint8_t>& out) {
  if (compress && utf8.size() >= 3) {
    // Fast path for ASCII without NUL, the common case.
    if (AsciiWithoutNul(utf8)) {
      out.push_back(0xFF);
      out.push_back(0xFE);
      // As bytes, so that the copy is one block move rather than a loop of conversions.
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(utf8.data());
      out.insert(out.end(), bytes, bytes + utf8.size());
      return;
    }
    std::size_t start = out.size();
    out.push_back(0xFF);
    out.push_back(0xFE);
    std::size_t i = 0, chars = 0;
    bool ok = true;
    while (i < utf8.size()) {
      char32_t c = NextChar(utf8, i);
      if (c == 0 || c > 0xFF) {
        ok = false;
        break;
      }
      out.push_back(static_cast<std::uint8_t>(c));
      ++chars;
    }
    if (ok && chars >= 3) return;
    out.resize(start);
  }
  std::size_t start = out.size();
  if (Ascii(utf8)) {  // short codes mostly: one unit per byte, never a leading U+FEFF
    out.resize(start + 2 * utf8.size());
    std::uint8_t* p = out.data() + start;
    for (std::size_t k = 0; k < utf8.size(); ++k) {
      p[2 * k] = static_cast<std::uint8_t>(utf8[k]);
      p[2 * k + 1] = 0;
    }
    return;
  }
  std::size_t i = 0;
  while (i < utf8.size()) PutChar16(out, NextChar(utf8, i));
  if (out.size() >= start + 2 && out[start] == 0xFF && out[start + 1] == 0xFE) {
    // A leading U+FEFF would read as the compression marker: store the whole value compressed
    // with a toggle to two-byte characters instead, which every reader decodes.
    std::vector<std::uint8_t> plain(out.begin() + static_cast<std::ptrdiff_t>(start), out.end());
    out.resize(start);
    out.push_back(0xFF);
    out.push_back(0xFE);
    out.push_back(0x00);
    out.insert(out.end(), plain.begin(), plain.end());
  }
}

void EncodeUcs2(std::string_view utf8, std::vector<std::uint8_t>& out) {
  std::size_t i = 0;
  while (i < utf8.size()) PutChar16(out, NextChar(utf8, i));
}

std::string DecodeUcs2(std::span<const std::uint8_t> b) {
  std::string out;
  out.reserve(b.size() / 2);
  AppendUnits(b, 0, b.size() & ~std::size_t{1}, out);
  return out;
}

std::string DecodeText(std::span<const std::uint8_t> b) {
  if (b.size() < 2 || b[0] != 0xFF || b[1] != 0xFE) return DecodeUcs2(b);
  std::string out;
  out.reserve(b.size());
  bool compressed = true;
  std::size_t i = 2;
  while (i < b.size()) {
    if (b[i] == 0) {  // a 00 byte at a character boundary toggles the mode
      compressed = !compressed;
      ++i;
      continue;
    }
    if (compressed) {
      // A run of ASCII bytes is copied as it stands; other bytes are Latin-1 code points.
      std::size_t j = i;
      while (j < b.size() && b[j] != 0 && b[j] < 0x80) ++j;
      if (j > i) {
        out.append(reinterpret_cast<const char*>(b.data() + i), j - i);
        i = j;
      } else {
        AppendUtf8(b[i], out);
        ++i;
      }
    } else {
      if (i + 2 > b.size()) break;
      AppendUnits(b, i, i + 2, out);
      i += 2;
    }
  }
  return out;
}

bool NamesEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

}  // namespace jet
