// The texts of an owner row: the owner key and the owner name. Pure functions of the entity
// record's values; no engine.
#pragma once

#include <string>
#include <string_view>

namespace pylorak {

// The owner's FRN unchanged when it has at least one character; otherwise the first five
// characters of the trimmed ZIP code, "-" and the trimmed file number: 12345-A0001234.
std::string OwnerKey(std::string_view frn, std::string_view zipCode, std::string_view fileNumber);

// The first 80 characters of the entity name when it has any (spaces count and stay); otherwise
// "<last>, <first><mi>" of the trimmed parts, trimmed once more: SMITH, JOHNQ.
std::string OwnerName(std::string_view entityName, std::string_view lastName, std::string_view firstName,
                      std::string_view mi);

}  // namespace pylorak
