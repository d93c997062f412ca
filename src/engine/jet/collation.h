// The General sort order (Access 2000-2003, LANGID 0x0409, sort order version 0) for the
// characters of code page 1252: Latin-1 (U+0000-U+00FF) plus the 27 characters that cp1252
// puts at bytes 0x80-0x9F. Turns a text value into the bytes an index key holds for it, so
// that comparing keys byte by byte gives Access's text order (case-blind, accents as a
// tie-break, hyphens and apostrophes only as a last tie-break).
//
// Pure functions over caller-owned buffers; the code table is static data.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace jet {

// How a character takes part in the sort.
enum class SortClass : std::uint8_t {
  Ignored,      // contributes nothing (U+0000)
  Plain,        // primary weight bytes only
  Accented,     // primary weight bytes plus one secondary (accent) byte
  Unprintable,  // no primary weight; only a position-tagged entry at the end of the key
};

struct SortCode {
  SortClass cls;
  std::uint8_t length;    // number of primary weight bytes (0 to 2)
  std::uint8_t bytes[2];  // primary weight bytes; for Unprintable, bytes[0] is its code
  std::uint8_t extra;     // secondary byte of an Accented character
};

// The code of one UTF-16 code unit, or nullptr when the character lies outside the table
// (anything not in code page 1252).
const SortCode* GeneralSortCode(char16_t unit);

// Whether a text column's sort order (column block bytes 11-12 and 14) is the one this table
// encodes: General (1033), or 0 for the file's default, in version 0. Keys for any other sort
// order would not match Access's, so an index on such a column must not be written to.
inline constexpr bool IsGeneralSortOrder(std::uint16_t sortOrder, std::uint8_t version) {
  return (sortOrder == 0x0409 || sortOrder == 0) && version == 0;
}

// Longest text that takes part in a key, in UTF-16 code units; the rest is cut off.
inline constexpr std::size_t kMaxKeyTextUnits = 255;

// Appends the sort bytes of a UTF-8 text (the part of a key segment after its flag byte).
// Ascending keys end in 00; descending keys are the ascending bytes inverted, then 00.
// Bytes that are not UTF-8 count as code page 1252 characters. Returns false, leaving out
// unchanged, when the text holds a character outside the table.
bool AppendGeneralSortKey(std::string& out, std::string_view utf8, bool ascending);

}  // namespace jet
