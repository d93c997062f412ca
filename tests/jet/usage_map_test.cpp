// Usage maps: inline while the pages fit 512 pages from a multiple of 8, reference maps (with
// their bitmap pages) beyond, and both decode to the pages they were given.
#include <gtest/gtest.h>

#include <map>

#include "engine/jet/usage_map.h"

namespace {

TEST(UsageMap, EncodesInlineOrReferenceAndDecodesBack) {
  const std::vector<std::vector<jet::PageNumber>> cases = {
      {},
      {17},
      {8, 9, 519},          // fits: 519 - 8 < 512
      {7, 519},             // start 0: 519 >= 512, so a reference map
      {100, 40000, 70000},  // three bitmap pages
      {32735, 32736},       // both sides of a bitmap page boundary
  };
  for (const auto& pages : cases) {
    jet::UsageMap map;
    for (auto p : pages) map.Add(p);
    std::map<jet::PageNumber, std::vector<std::uint8_t>> written;
    jet::PageNumber next = 1000000;
    std::vector<std::uint8_t> row(jet::kMapRowSize);
    map.Encode(
        row, [&] { return next++; },
        [&](jet::PageNumber n, std::span<const std::uint8_t> d) { written[n].assign(d.begin(), d.end()); });
    bool inlineForm = pages.empty() || pages.back() - (pages.front() & ~7u) < 512;
    EXPECT_EQ(row[0], inlineForm ? 0 : 1);
    EXPECT_EQ(written.empty(), inlineForm);
    jet::UsageMap back;
    back.Decode(row, 6, [&](jet::PageNumber n, std::span<std::uint8_t> out) {
      auto& d = written.at(n);
      std::copy(d.begin(), d.end(), out.begin());
    });
    EXPECT_EQ(back.Pages(), pages);
    // Re-encoding reuses the bitmap pages it already has.
    std::size_t before = written.size();
    map.Encode(
        row, [&] { return next++; },
        [&](jet::PageNumber n, std::span<const std::uint8_t> d) { written[n].assign(d.begin(), d.end()); });
    EXPECT_EQ(written.size(), before);
  }
}

TEST(UsageMap, GlobalMapBitsMeanFree) {
  std::vector<std::uint8_t> row(5 + 2, 0);
  row[5] = 0b00000110;  // pages 1 and 2 free
  jet::UsageMap map;
  map.Decode(row, 1, nullptr, true, 12);
  // Free pages below the page count: only the two marked ones.
  EXPECT_EQ(map.Pages(), (std::vector<jet::PageNumber>{1, 2}));
  row[0] = 9;
  EXPECT_THROW(map.Decode(row, 1, nullptr), std::exception);
}

}  // namespace
