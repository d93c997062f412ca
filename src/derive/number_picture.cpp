#include "derive/number_picture.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace pylorak {
namespace {

// The digits of a number's absolute value, split at the decimal point.
struct Decimal {
  bool negative = false;
  std::string intDigits;   // without leading zeros; empty for 0
  std::string fracDigits;  // as many as asked for after rounding
  bool IsZero() const {
    return intDigits.find_first_not_of('0') == std::string::npos &&
           fracDigits.find_first_not_of('0') == std::string::npos;
  }
};

// shortestText is the fixed-notation text of a finite number ("-138330.5", "0.0001").
Decimal Round(std::string_view shortestText, std::size_t decimals) {
  Decimal d;
  if (!shortestText.empty() && shortestText.front() == '-') {
    d.negative = true;
    shortestText.remove_prefix(1);
  }
  const std::size_t point = shortestText.find('.');
  std::string intPart(shortestText.substr(0, point));
  std::string fracPart =
      point == std::string_view::npos ? std::string() : std::string(shortestText.substr(point + 1));
  const bool roundUp = fracPart.size() > decimals && fracPart[decimals] >= '5';
  fracPart.resize(decimals, '0');
  if (roundUp) {
    // Carry from the last kept place leftwards through the fraction, then the integer part.
    std::size_t i = fracPart.size();
    bool carry = true;
    while (carry && i > 0) {
      --i;
      if (fracPart[i] == '9') {
        fracPart[i] = '0';
      } else {
        ++fracPart[i];
        carry = false;
      }
    }
    i = intPart.size();
    while (carry && i > 0) {
      --i;
      if (intPart[i] == '9') {
        intPart[i] = '0';
      } else {
        ++intPart[i];
        carry = false;
      }
    }
    if (carry) intPart.insert(intPart.begin(), '1');
  }
  const std::size_t firstDigit = intPart.find_first_not_of('0');
  d.intDigits = firstDigit == std::string::npos ? std::string() : intPart.substr(firstDigit);
  d.fracDigits = std::move(fracPart);
  return d;
}

// One section of a picture, split into its parts.
struct Section {
  struct Token {
    enum Kind { Literal, IntPlace, Point, FracPlace } kind;
    char ch;  // the literal, or '0' / '#' for a place
  };
  std::vector<Token> tokens;
  std::size_t intPlaces = 0;
  std::size_t fracPlaces = 0;
  std::size_t minIntDigits = 0;  // places from the leftmost integer "0" to the point
};

Section ParseSection(std::string_view text) {
  Section s;
  bool afterPoint = false;
  std::size_t firstZero = std::string::npos;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '0' || c == '#') {
      if (afterPoint) {
        s.tokens.push_back({Section::Token::FracPlace, c});
        ++s.fracPlaces;
      } else {
        if (c == '0' && firstZero == std::string::npos) firstZero = s.intPlaces;
        s.tokens.push_back({Section::Token::IntPlace, c});
        ++s.intPlaces;
      }
    } else if (c == '.' && !afterPoint) {
      afterPoint = true;
      s.tokens.push_back({Section::Token::Point, c});
    } else if (c == '\\' && i + 1 < text.size()) {
      s.tokens.push_back({Section::Token::Literal, text[++i]});
    } else if (c == '"') {
      while (++i < text.size() && text[i] != '"') s.tokens.push_back({Section::Token::Literal, text[i]});
    } else {
      s.tokens.push_back({Section::Token::Literal, c});
    }
  }
  s.minIntDigits = firstZero == std::string::npos ? 0 : s.intPlaces - firstZero;
  return s;
}

std::string Render(const Section& s, const Decimal& d, bool minusSign) {
  std::string digits = d.intDigits;
  if (digits.size() < s.minIntDigits) digits.insert(0, s.minIntDigits - digits.size(), '0');
  // Integer places are filled from the right; digits beyond them go to the leftmost place.
  const std::ptrdiff_t extra =
      static_cast<std::ptrdiff_t>(digits.size()) - static_cast<std::ptrdiff_t>(s.intPlaces);
  std::string out;
  if (minusSign) out += '-';
  std::size_t intPlace = 0;
  std::size_t fracPlace = 0;
  bool wroteInt = false;
  auto writeLeadingDigits = [&] {
    if (!wroteInt && extra > 0) out.append(digits, 0, static_cast<std::size_t>(extra));
    wroteInt = true;
  };
  for (const Section::Token& t : s.tokens) {
    switch (t.kind) {
      case Section::Token::Literal: out += t.ch; break;
      case Section::Token::IntPlace: {
        writeLeadingDigits();
        const std::ptrdiff_t at = extra + static_cast<std::ptrdiff_t>(intPlace++);
        if (at >= 0) out += digits[static_cast<std::size_t>(at)];
        break;
      }
      case Section::Token::Point:
        writeLeadingDigits();
        out += '.';
        break;
      case Section::Token::FracPlace: {
        const std::size_t at = fracPlace++;
        const bool restZero = d.fracDigits.find_first_not_of('0', at) == std::string::npos;
        if (t.ch == '0' || !restZero) out += d.fracDigits[at];
        break;
      }
    }
  }
  writeLeadingDigits();  // a picture without integer places still shows the integer digits
  return out;
}

// The sections of a picture (at most three), parsed once per picture text: the site texts use a
// handful of pictures for every row.
const std::vector<Section>& PictureSections(std::string_view picture) {
  thread_local std::vector<std::pair<std::string, std::vector<Section>>> parsed;
  for (const auto& [text, sections] : parsed)
    if (text == picture) return sections;
  if (parsed.size() >= 32) parsed.clear();  // only while a caller holds no reference
  std::vector<Section> sections;
  for (std::size_t start = 0; sections.size() < 3;) {
    const std::size_t semi = picture.find(';', start);
    sections.push_back(
        ParseSection(picture.substr(start, semi == std::string_view::npos ? semi : semi - start)));
    if (semi == std::string_view::npos) break;
    start = semi + 1;
  }
  parsed.emplace_back(std::string(picture), std::move(sections));
  return parsed.back().second;
}

std::string Format(std::string_view shortestText, std::string_view picture) {
  const std::vector<Section>& sections = PictureSections(picture);
  const bool negative = !shortestText.empty() && shortestText.front() == '-';
  std::size_t which = negative && sections.size() >= 2 ? 1 : 0;
  Decimal d = Round(shortestText, sections[which].fracPlaces);
  if (d.IsZero() && sections.size() >= 3) {
    which = 2;
    d = Round("0", sections[2].fracPlaces);
  } else if (d.IsZero() && which == 1) {
    which = 0;  // a negative value that rounds to zero is shown as zero, without its sign
    d = Round("0", sections[0].fracPlaces);
  }
  const bool minusSign = negative && which == 0 && !d.IsZero();
  return Render(sections[which], d, minusSign);
}

template <class T>
std::string ShortestFixed(T value) {
  char buffer[512];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  return std::string(buffer, result.ptr);
}

}  // namespace

std::string FormatNumberPicture(double value, std::string_view picture) {
  if (!std::isfinite(value)) return ShortestFixed(value);
  // A whole number (degrees, minutes) has the digits of the integer as its shortest text.
  if (value != 0 && std::fabs(value) < 1e15 && std::trunc(value) == value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(value));
    return Format(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)), picture);
  }
  return Format(ShortestFixed(value), picture);
}

std::string FormatNumberPicture(float value, std::string_view picture) {
  if (!std::isfinite(value)) return ShortestFixed(value);
  return Format(ShortestFixed(value), picture);
}

}  // namespace pylorak
