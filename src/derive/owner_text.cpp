#include "derive/owner_text.h"

#include "derive/space_trim.h"

namespace pylorak {
namespace {
constexpr std::size_t kZipPrefixChars = 5;
constexpr std::size_t kOwnerNameChars = 80;
}  // namespace

std::string OwnerKey(std::string_view frn, std::string_view zipCode, std::string_view fileNumber) {
  if (!frn.empty()) return std::string(frn);
  std::string key(LeftChars(TrimSpaces(zipCode), kZipPrefixChars));
  key += '-';
  key += TrimSpaces(fileNumber);
  return key;
}

std::string OwnerName(std::string_view entityName, std::string_view lastName, std::string_view firstName,
                      std::string_view mi) {
  if (!entityName.empty()) return std::string(LeftChars(entityName, kOwnerNameChars));
  std::string name(TrimSpaces(lastName));
  name += ", ";
  name += TrimSpaces(firstName);
  name += TrimSpaces(mi);
  return std::string(TrimSpaces(name));
}

}  // namespace pylorak
