// The text side of reading an export line: trimming (space characters only), splitting on "|"
// into at most a given number of pieces, and the date, cut and lower-case conversions of a
// piece. Lines and pieces are UTF-8; positions and lengths count characters, not bytes.
// Everything here is a pure function over views; nothing allocates except into a caller's string.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace pylorak {

// Removes leading and trailing space characters (only " "; tabs and other blanks stay).
std::string_view StripSpaces(std::string_view text);

// The pieces of one line, as views into it.
struct Pieces {
  static constexpr int kMax = 64;
  std::array<std::string_view, kMax> piece{};
  int count = 0;
  std::string_view operator[](int number) const {  // numbered from 1
    return piece[static_cast<std::size_t>(number - 1)];
  }
};

// The pieces of one line held elsewhere (a Pieces, or a record of the engine's bulk append). A number
// beyond count reads as an empty piece.
struct PieceView {
  const std::string_view* piece = nullptr;
  int count = 0;
  PieceView() = default;
  PieceView(const std::string_view* first, int n) : piece(first), count(n) {}
  PieceView(const Pieces& pieces) : piece(pieces.piece.data()), count(pieces.count) {}  // NOLINT
  std::string_view operator[](int number) const {                                       // numbered from 1
    return number >= 1 && number <= count ? piece[number - 1] : std::string_view();
  }
};

// Splits line on "|" into at most limit pieces (1 <= limit <= Pieces::kMax): splitting stops
// after limit - 1 separators, and the last piece keeps the rest of the line, separators and all.
void SplitPieces(std::string_view line, int limit, Pieces& out);

// MM/DD/YYYY to YYYYMMDD: characters 7 to 10, 1 to 2 and 4 to 5 of the trimmed piece, each
// position past its end contributing nothing. Nothing is validated. Writes into out.
void ConvertDate(std::string_view piece, std::string& out);

// The first count characters of text (all of it when shorter).
std::string_view FirstChars(std::string_view text, std::size_t count);

// Lower case of text for the letters of the Western code page (A-Z, À-Þ but ×, Š, Œ, Ž, Ÿ).
void LowerCaseInto(std::string_view text, std::string& out);

}  // namespace pylorak
