#include "import/piece_text.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "text/trim.h"
#include "text/utf8.h"

namespace pylorak {
namespace {

// Characters first to first + count - 1 (1-based), clipped to the text.
std::string_view Mid(std::string_view text, std::size_t first, std::size_t count) {
  const std::size_t from = txt::OffsetOfChar(text, first - 1);
  const std::size_t to = from + txt::OffsetOfChar(text.substr(from), count);
  return text.substr(from, to - from);
}

}  // namespace

void SplitPieces(std::string_view line, int limit, Pieces& out) {
  // Separators are found eight bytes at a time: a byte equal to "|" becomes zero after the
  // exclusive or, and the zero-byte test marks it with its high bit. A borrow can also mark
  // the byte above a true zero, so every mark is checked.
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
  constexpr std::uint64_t kBars = kOnes * static_cast<unsigned char>('|');
  const char* data = line.data();
  const std::size_t size = line.size();
  if (limit > Pieces::kMax) limit = Pieces::kMax;
  const int last = limit < 1 ? 0 : limit - 1;  // separators to split at
  int count = 0;
  std::size_t start = 0;
  std::size_t i = 0;
  while (count < last && i + 8 <= size) {
    std::uint64_t word;
    std::memcpy(&word, data + i, 8);
    const std::uint64_t x = word ^ kBars;
    std::uint64_t marks = (x - kOnes) & ~x & kHighs;
    while (marks != 0 && count < last) {
      const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(marks)) / 8;
      marks &= marks - 1;
      if (data[at] != '|') continue;
      out.piece[static_cast<std::size_t>(count++)] = std::string_view(data + start, at - start);
      start = at + 1;
    }
    i += 8;
  }
  for (; count < last && i < size; ++i) {
    if (data[i] != '|') continue;
    out.piece[static_cast<std::size_t>(count++)] = std::string_view(data + start, i - start);
    start = i + 1;
  }
  out.piece[static_cast<std::size_t>(count++)] = std::string_view(data + start, size - start);
  out.count = count;
}

void ConvertDate(std::string_view piece, std::string& out) {
  const std::string_view text = txt::TrimSpaces(piece);
  out.clear();
  bool ascii = true;
  for (const char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) {  // one byte per character: the pieces are plain byte ranges
    auto part = [&](std::size_t first, std::size_t count) {
      if (first < text.size()) out.append(text.substr(first, count));
    };
    part(6, 4);
    part(0, 2);
    part(3, 2);
    return;
  }
  out.append(Mid(text, 7, 4));
  out.append(Mid(text, 1, 2));
  out.append(Mid(text, 4, 2));
}

void LowerCaseInto(std::string_view text, std::string& out) {
  out.assign(text);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto c = static_cast<unsigned char>(out[i]);
    if (c >= 'A' && c <= 'Z') {
      out[i] = static_cast<char>(c + 32);
    } else if (c == 0xC3 && i + 1 < out.size()) {
      // U+00C0..U+00DE (bytes C3 80..C3 9E) but U+00D7, the multiplication sign.
      const auto next = static_cast<unsigned char>(out[i + 1]);
      if (next >= 0x80 && next <= 0x9E && next != 0x97) out[i + 1] = static_cast<char>(next + 32);
      ++i;
    } else if (c == 0xC5 && i + 1 < out.size()) {
      // Š U+0160, Œ U+0152, Ž U+017D and Ÿ U+0178 (to ÿ U+00FF, bytes C3 BF).
      const auto next = static_cast<unsigned char>(out[i + 1]);
      if (next == 0xA0 || next == 0x92 || next == 0xBD) {
        out[i + 1] = static_cast<char>(next + 1);
      } else if (next == 0xB8) {
        out[i] = static_cast<char>(0xC3);
        out[i + 1] = static_cast<char>(0xBF);
      }
      ++i;
    }
  }
}

}  // namespace pylorak
