// Owner keys and owner names of owner rows.
#include "derive/owner_text.h"

#include <gtest/gtest.h>

#include <string>

namespace pylorak {
namespace {

// Checks OwnerKey and OwnerName against tables of inputs and exact expected texts, with no
// database or fixture involved.
struct KeyCase {
  const char* frn;
  const char* zip;
  const char* fileNumber;
  const char* expected;
};

TEST(OwnerKey, FrnOrZipPrefixAndFileNumber) {
  // Without an FRN, the ZIP is trimmed before its first five characters are taken: "  12345 "
  // gives 12345, where cutting first would leave 123. The hyphen stays even when both parts are
  // empty.
  const KeyCase cases[] = {
      {"0001234567", "123456789", "A0001234", "0001234567"},
      {" 12 ", "123456789", "A0001234", " 12 "},  // an FRN is taken unchanged, spaces and all
      {"", "123456789", "A0001234", "12345-A0001234"},
      {"", "1234", "A0001234", "1234-A0001234"},
      {"", "", "A0001234", "-A0001234"},
      {"", "  12345 ", " A0001234 ", "12345-A0001234"},
      {"", "", "", "-"},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(OwnerKey(c.frn, c.zip, c.fileNumber), c.expected) << c.frn << "|" << c.zip;
  }
}

struct NameCase {
  std::string entity, last, first, mi;
  std::string expected;
};

TEST(OwnerName, EntityNameOrComposedParts) {
  const std::string hundred = std::string(60, 'X') + std::string(40, 'Y');
  const std::string accented = std::string(79, 'a') + "\xC3\xA9\xC3\xA9";  // "é" is two bytes
  // An entity name is only cut to 80 characters. The composed form trims each part, puts no space
  // before the initial, and is trimmed again as a whole, so a last name alone ends in its bare
  // comma.
  const NameCase cases[] = {
      {"ACME TOWERS LLC", "SMITH", "JOHN", "Q", "ACME TOWERS LLC"},
      {hundred, "", "", "", hundred.substr(0, 80)},
      {accented, "", "", "", std::string(79, 'a') + "\xC3\xA9"},  // 80 characters, not bytes
      {"   ", "SMITH", "JOHN", "", "   "},                        // spaces count as a name and are kept
      {" ACME ", "", "", "", " ACME "},
      {"", "SMITH", "JOHN", "Q", "SMITH, JOHNQ"},
      {"", " SMITH ", " JOHN ", " Q ", "SMITH, JOHNQ"},
      {"", "SMITH", "", "", "SMITH,"},
      {"", "", "JOHN", "", ", JOHN"},
      {"", "", "", "", ","},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(OwnerName(c.entity, c.last, c.first, c.mi), c.expected) << c.entity << "|" << c.last;
  }
}

}  // namespace
}  // namespace pylorak
