/*
 * Turns the front of a piece into a double in one pass. A cursor hides the ignored characters, so
 * the parsing sees the number as if written without gaps. Radix numbers are summed directly;
 * decimal ones are copied in normalised form for std::from_chars, with the sign kept apart. For
 * example, "- 1 2.5D1" is read as 12.5e+1 and gives -125.
 */
#include "import/leading_number.h"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace pylorak {
namespace {

bool Ignored(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Walks the piece skipping the ignored characters.
class Cursor {
 public:
  // Skipping here and after each Advance keeps the invariant that the cursor is at the end or on a
  // character that counts.
  explicit Cursor(std::string_view text) : text_(text) { Skip(); }
  bool AtEnd() const { return at_ >= text_.size(); }
  // The null character given at the end fails the sign, digit and letter tests, so the parsing
  // stops without asking AtEnd.
  char Peek() const { return AtEnd() ? '\0' : text_[at_]; }
  void Advance() {
    ++at_;
    Skip();
  }

 private:
  void Skip() {
    while (at_ < text_.size() && Ignored(text_[at_])) ++at_;
  }
  std::string_view text_;
  std::size_t at_ = 0;
};

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // Above both radixes in use, so any other character ends the number.
  return 99;
}

bool RadixNumber(Cursor& cur, int radix, double& value) {
  double result = 0;
  while (!cur.AtEnd() && DigitValue(cur.Peek()) < radix) {
    result = result * radix + DigitValue(cur.Peek());
    cur.Advance();
  }
  value = result;
  // Summing in a double cannot wrap; false means the sum grew to infinity.
  return std::isfinite(result);
}

}  // namespace

bool LeadingNumber(std::string_view piece, double& value) {
  value = 0;
  Cursor cur(piece);
  if (cur.Peek() == '&') {
    cur.Advance();
    const char kind = cur.Peek();
    if (kind == 'H' || kind == 'h') {
      cur.Advance();
      return RadixNumber(cur, 16, value);
    }
    if (kind == 'O' || kind == 'o') {
      cur.Advance();
      return RadixNumber(cur, 8, value);
    }
    return true;
  }
  // The number without its ignored characters, in the form from_chars reads. Pieces are short;
  // a longer one (hundreds of digits) takes the rare heap path.
  char small[128];
  std::string large;
  std::size_t length = 0;
  auto put = [&](char c) {
    if (length < sizeof small) {
      small[length] = c;
    } else {
      // Happens once, at the 129th character; from then on large holds the whole number.
      if (large.empty()) large.assign(small, sizeof small);
      large.push_back(c);
    }
    ++length;
  };
  bool negative = false;
  if (cur.Peek() == '+' || cur.Peek() == '-') {
    negative = cur.Peek() == '-';
    cur.Advance();
  }
  std::size_t digits = 0;
  while (cur.Peek() >= '0' && cur.Peek() <= '9') {
    put(cur.Peek());
    cur.Advance();
    ++digits;
  }
  if (cur.Peek() == '.') {
    put('.');
    cur.Advance();
    while (cur.Peek() >= '0' && cur.Peek() <= '9') {
      put(cur.Peek());
      cur.Advance();
      ++digits;
    }
  }
  if (digits == 0) return true;  // no digits: 0
  bool negativeExponent = false;
  const char e = cur.Peek();
  if (e == 'E' || e == 'e' || e == 'D' || e == 'd') {
    cur.Advance();
    char sign = '+';
    if (cur.Peek() == '+' || cur.Peek() == '-') {
      sign = cur.Peek();
      cur.Advance();
    }
    // The exponent is copied only when a digit follows, so "5E+" still reads as 5.
    if (cur.Peek() >= '0' && cur.Peek() <= '9') {
      put('e');
      put(sign);
      negativeExponent = sign == '-';
      while (cur.Peek() >= '0' && cur.Peek() <= '9') {
        put(cur.Peek());
        cur.Advance();
      }
    }
  }
  const char* first = large.empty() ? small : large.data();
  double result = 0;
  const auto [ptr, ec] = std::from_chars(first, first + length, result);
  (void)ptr;
  // from_chars reports too large and too small alike, so the exponent's sign tells them apart:
  // "1E400" returns false, "1E-400" gives 0.
  if (ec == std::errc::result_out_of_range) {
    if (!negativeExponent) return false;
    result = 0;  // too small for a double: 0
  }
  value = negative && result != 0 ? -result : result;
  return true;
}

}  // namespace pylorak
