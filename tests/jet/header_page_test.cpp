// Page 0: the obfuscation key stream, and the page the engine builds equals, byte for byte, the
// one of the engine-made fixture whose creation date (and with it the password mask) it shares.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/base/engine_error.h"
#include "engine/jet/byte_order.h"
#include "engine/jet/header_page.h"
#include "support/prerequisites.h"

namespace {

// Tests the header page in three ways: the key stream against known bytes at both ends, a built
// page against its parsed fields and a fixture's first page, and altered or shortened pages that
// the parser must refuse. The refusal cases start from a page that BuildHeaderPage makes and the
// second test shows to parse, so each refusal comes from the one change made.
TEST(HeaderPage, KeyStreamIsRc4OfTheFixedKey) {
  const auto& ks = jet::HeaderKeyStream();
  const std::uint8_t first[] = {0xb5, 0x6f, 0x03, 0x62, 0x61, 0x08, 0xc2, 0x55,
                                0xeb, 0xa9, 0x67, 0x72, 0x43, 0x3f, 0x00, 0x9c};
  const std::uint8_t last[] = {0x78, 0x16, 0x0c, 0xed, 0xe9, 0x2d, 0x62, 0xd4};
  EXPECT_TRUE(std::equal(std::begin(first), std::end(first), ks.begin()));
  EXPECT_TRUE(std::equal(std::begin(last), std::end(last), ks.begin() + 120));
}

TEST(HeaderPage, BuiltPageParsesAndMatchesTheEngineMadeFixture) {
  auto page = jet::BuildHeaderPage();
  jet::HeaderInfo info = jet::ParseHeaderPage(page, "x.mdb");
  EXPECT_EQ(info.version, 1);
  EXPECT_EQ(info.codePage, 1252);
  EXPECT_EQ(info.sortOrder, 0x0409);
  // The date counts days, so the tolerance of 1e-4 is about 8.6 seconds.
  EXPECT_NEAR(info.creationDate, 42850.4819, 1e-4);
  std::filesystem::path fixture = std::filesystem::path(PYLORAK_FIXTURES_DIR) / "emptyJet4.mdb";
  // Asked for only here, so the checks on the parsed fields above run even without the fixture.
  PYLORAK_NEED(pylorak::MissingFixture(fixture));
  std::ifstream in(fixture, std::ios::binary);
  std::vector<char> theirs(jet::kPageSize);
  in.read(theirs.data(), static_cast<std::streamsize>(theirs.size()));
  EXPECT_TRUE(std::equal(page.begin(), page.end(), reinterpret_cast<const std::uint8_t*>(theirs.data())));
}

TEST(HeaderPage, RefusesWhatIsNotJet4) {
  struct Case {
    const char* what;
    std::size_t offset;
    std::uint8_t value;
  } cases[] = {{"page type", 0, 0x01}, {"engine name", 4, 'X'}, {"Jet 3", 0x14, 0}, {"ACE", 0x14, 3}};
  for (const auto& c : cases) {
    // A fresh page for each case keeps the changes from adding up.
    auto page = jet::BuildHeaderPage();
    page[c.offset] = c.value;
    EXPECT_THROW(jet::ParseHeaderPage(page, "x.mdb"), dao::EngineError) << c.what;
  }
  auto short_page = jet::BuildHeaderPage();
  // The first 100 bytes are unaltered, so only the length can be the reason for refusal.
  EXPECT_THROW(jet::ParseHeaderPage(std::span<const std::uint8_t>(short_page.data(), 100), "x.mdb"),
               dao::EngineError);
}

}  // namespace
