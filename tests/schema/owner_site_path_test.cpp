// Where the owner and site database goes, for the shapes a registration database path takes.
#include <gtest/gtest.h>

#include "schema/owner_site_path.h"

namespace pylorak {
namespace {

TEST(OwnerSiteDbPath, BesideTheRegistrationDatabase) {
  struct Case {
    const char* registrationDbPath;
    const char* ownerSiteDbPath;
    int namePosition;
  } const cases[] = {
      {"/data/qel/qeldb.mdb", "/data/qel/pylorak.mdb", 11},
      {"qeldb.mdb", "pylorak.mdb", 1},                                   // no folder: the current one
      {"sub/QELDB.MDB", "sub/pylorak.mdb", 5},                           // letter case of the name kept apart
      {"/data/qeldb.mdb/qeldb.mdb", "/data/qeldb.mdb/pylorak.mdb", 17},  // folder holding the name
      {"  /data/x.mdb", "/data/pylorak.mdb", 9},                         // blanks around the folder dropped
      {"/", "/pylorak.mdb", 2},
      {"", "pylorak.mdb", 1},
  };
  for (const Case& c : cases) {
    std::int16_t namePosition = -1;
    EXPECT_EQ(OwnerSiteDbPathFor(c.registrationDbPath, namePosition), c.ownerSiteDbPath)
        << c.registrationDbPath;
    EXPECT_EQ(namePosition, c.namePosition) << c.registrationDbPath;
  }
}

}  // namespace
}  // namespace pylorak
