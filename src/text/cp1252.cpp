#include "text/cp1252.h"

#include <array>
#include <cstring>

#include "text/utf8.h"

namespace txt {
namespace {

// Unicode code points of the bytes 0x80 to 0x9F; 0xA0 to 0xFF equal their code points.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char ByteOf(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
  for (std::size_t i = 0; i < kHighControls.size(); ++i) {
    if (kHighControls[i] == cp) return static_cast<char>(0x80 + i);
  }
  return '?';
}

// The length of the leading run of ASCII bytes, tested eight bytes at a time.
std::size_t AsciiPrefix(std::string_view bytes) {
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + i, 8);
    if ((word & 0x8080808080808080ULL) != 0) break;
  }
  while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80) ++i;
  return i;
}

}  // namespace

char32_t Cp1252ToUnicode(std::uint8_t byte) {
  if (byte >= 0x80 && byte < 0xA0) return kHighControls[byte - 0x80];
  return byte;
}

void AppendCp1252AsUtf8(std::string_view bytes, std::string& out) {
  // Plain ASCII runs, by far the most common text, are copied in one piece.
  std::size_t i = AsciiPrefix(bytes);
  out.append(bytes.data(), i);
  while (i < bytes.size()) {
    std::size_t run = i;
    while (run < bytes.size() && static_cast<unsigned char>(bytes[run]) < 0x80) ++run;
    out.append(bytes.data() + i, run - i);
    if (run == bytes.size()) break;
    AppendUtf8(Cp1252ToUnicode(static_cast<std::uint8_t>(bytes[run])), out);
    i = run + 1;
  }
}

std::string Cp1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  AppendCp1252AsUtf8(bytes, out);
  return out;
}

std::string Utf8ToCp1252(std::string_view utf8) {
  // Unlike NextChar, a byte that starts no sequence is "?": it is no text of this code page.
  // A complete sequence is its code point's byte, "?" when the code page lacks it.
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    const Utf8Sequence seq = ReadUtf8Sequence(utf8, i);
    if (seq.length == 0) {
      out.push_back('?');
      ++i;
    } else {
      out.push_back(ByteOf(seq.code));
      i += seq.length;
    }
  }
  return out;
}

}  // namespace txt
