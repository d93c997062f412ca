#include "engine/jet/text_codec.h"

#include <cstring>

#include "text/utf8.h"

namespace jet {
namespace {

using txt::AppendUtf8;
using txt::NextChar;

void PutUnit(std::vector<std::uint8_t>& out, char16_t u) {
  out.push_back(static_cast<std::uint8_t>(u & 0xFF));
  out.push_back(static_cast<std::uint8_t>(u >> 8));
}

// Characters above U+FFFF become a surrogate pair: U+1F600 less 0x10000 is 0xF600, giving D83D and
// DE00, stored as 3D D8 00 DE.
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
      // The run may have used up the range, and the general step below would then read past it.
      if (i + 2 > to) break;
    }
    char32_t u = static_cast<char32_t>(b[i] | (b[i + 1] << 8));
    i += 2;
    // Joins a high surrogate only with a low one that lies inside the range. Otherwise the unit is
    // converted alone and the next one is left for the following round.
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

void EncodeText(std::string_view utf8, bool compress, std::vector<std::uint8_t>& out) {
  if (compress && utf8.size() >= 3) {
    // Fast path for ASCII without NUL, the common case.
    if (txt::IsAsciiWithoutNul(utf8)) {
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
  if (txt::IsAscii(utf8)) {  // short codes mostly: one unit per byte, never a leading U+FEFF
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

// Needs no guard against a leading U+FEFF, because its counterpart DecodeUcs2 does not look for a
// marker.
void EncodeUcs2(std::string_view utf8, std::vector<std::uint8_t>& out) {
  std::size_t i = 0;
  while (i < utf8.size()) PutChar16(out, NextChar(utf8, i));
}

std::string DecodeUcs2(std::span<const std::uint8_t> b) {
  std::string out;
  out.reserve(b.size() / 2);
  // Clearing the lowest bit of the size drops an odd last byte.
  AppendUnits(b, 0, b.size() & ~std::size_t{1}, out);
  return out;
}

std::string DecodeText(std::span<const std::uint8_t> b) {
  // Both marker bytes must be present; anything else, empty input included, is plain two-byte
  // text.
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
      // A lone last byte in two-byte mode is no full unit and ends the decoding.
      if (i + 2 > b.size()) break;
      AppendUnits(b, i, i + 2, out);
      i += 2;
    }
  }
  return out;
}

bool NamesEqual(std::string_view a, std::string_view b) {
  // Folding never changes the length, so differing sizes settle the answer at once.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    // Only a to z are folded, on single UTF-8 bytes; bytes from 0x80 up must match exactly.
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

}  // namespace jet
