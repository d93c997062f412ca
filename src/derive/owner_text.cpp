/*
 * Derives the owner key and the owner name by fallback: a first choice with any character in it is
 * taken untrimmed, and only an empty one leads to a text built from trimmed parts.
 */
#include "derive/owner_text.h"

#include "text/trim.h"
#include "text/utf8.h"

namespace pylorak {
namespace {
constexpr std::size_t kZipPrefixChars = 5;
constexpr std::size_t kOwnerNameChars = 80;
}  // namespace

std::string OwnerKey(std::string_view frn, std::string_view zipCode, std::string_view fileNumber) {
  if (!frn.empty()) return std::string(frn);
  std::string key(txt::FirstChars(txt::TrimSpaces(zipCode), kZipPrefixChars));
  key += '-';
  key += txt::TrimSpaces(fileNumber);
  return key;
}

std::string OwnerName(std::string_view entityName, std::string_view lastName, std::string_view firstName,
                      std::string_view mi) {
  if (!entityName.empty()) return std::string(txt::FirstChars(entityName, kOwnerNameChars));
  std::string name(txt::TrimSpaces(lastName));
  name += ", ";
  name += txt::TrimSpaces(firstName);
  name += txt::TrimSpaces(mi);
  // Without a first name or initial, "SMITH, " becomes "SMITH,": the trim takes the space but
  // leaves the comma.
  return std::string(txt::TrimSpaces(name));
}

}  // namespace pylorak
