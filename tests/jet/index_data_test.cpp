// The in-memory index entries: sorting rows added after a sort merges them into (key, row)
// order whatever their number and their keys' order (and the distinct keys are counted), a
// lower-bound search gives the same answer from any starting hint, and a search for a key prefix
// without sorting finds it among the sorted entries and the ones added since (keys sharing long
// prefixes, equal keys, keys of every length).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/jet/table.h"

namespace {

// Keys over a small alphabet with long shared prefixes, so that the 16 bytes kept beside each
// entry often tie and the full keys decide.
std::string RandomKey(std::mt19937& rng) {
  std::uniform_int_distribution<int> length(0, 24), symbol(0, 2);
  std::string key(static_cast<std::size_t>(length(rng)), 'a');
  for (char& c : key) c = static_cast<char>("\0ab"[symbol(rng)]);
  return key;
}

std::vector<std::pair<std::string, jet::RowPointer>> Entries(const jet::IndexData& ix) {
  std::vector<std::pair<std::string, jet::RowPointer>> out;
  for (std::size_t i = 0; i < ix.Size(); ++i) out.emplace_back(std::string(ix.Key(ix.At(i))), ix.At(i).row);
  return out;
}

// Keys in random order, or rising or falling with the rows (in order already, or reversed).
enum class KeyOrder { Random, Rising, Falling };

TEST(IndexData, RowsAddedAfterASortAreMergedIntoKeyOrder) {
  std::mt19937 rng(7);
  for (const KeyOrder order : {KeyOrder::Random, KeyOrder::Rising, KeyOrder::Falling}) {
    for (std::size_t tail :
         {std::size_t{1}, std::size_t{2}, std::size_t{17}, std::size_t{300}, std::size_t{2000}}) {
      SCOPED_TRACE(tail);
      SCOPED_TRACE(static_cast<int>(order));
      jet::IndexData ix;
      std::vector<std::pair<std::string, jet::RowPointer>> expected;
      jet::RowPointer row = 0;
      for (int round = 0; round < 4; ++round) {
        for (std::size_t i = 0; i < (round == 0 ? 1000 : tail); ++i) {
          // Counted keys: some neighbouring rows share one, so that equal keys meet.
          const std::size_t n = order == KeyOrder::Rising ? 2 * row / 3 : 100000 - 2 * row / 3;
          std::string key = order == KeyOrder::Random ? RandomKey(rng) : std::to_string(100000 + n);
          ix.Add(key, ++row);
          expected.emplace_back(std::move(key), row);
        }
        ix.Sort();
        std::sort(expected.begin(), expected.end());
        ASSERT_EQ(Entries(ix), expected);
        std::size_t distinct = 0;
        for (std::size_t k = 0; k < expected.size(); ++k)
          if (k == 0 || expected[k].first != expected[k - 1].first) ++distinct;
        ASSERT_EQ(ix.DistinctKeys(), distinct);
      }
    }
  }
}

TEST(IndexData, LowerBoundIsTheSameFromEveryHint) {
  std::mt19937 rng(11);
  jet::IndexData ix;
  for (jet::RowPointer row = 1; row <= 500; ++row) ix.Add(RandomKey(rng), row);
  ix.Sort();
  const auto entries = Entries(ix);
  std::vector<std::string> probes;
  for (int i = 0; i < 200; ++i) probes.push_back(RandomKey(rng));
  for (const auto& e : entries) probes.push_back(e.first);
  for (const std::string& probe : probes) {
    const auto expected = static_cast<std::size_t>(
        std::lower_bound(entries.begin(), entries.end(), probe,
                         [](const auto& e, const std::string& k) { return e.first < k; }) -
        entries.begin());
    for (std::size_t hint :
         {std::size_t{0}, std::size_t{1}, expected, expected + 1, expected == 0 ? 0 : expected - 1,
          std::size_t{250}, std::size_t{499}, std::size_t{500}, ~std::size_t{0}}) {
      ASSERT_EQ(ix.LowerBound(probe, hint), expected) << "hint " << hint;
    }
  }
}

TEST(IndexData, KeyPrefixIsFoundWithoutSortingAmongOldAndNewEntries) {
  std::mt19937 rng(5);
  jet::IndexData ix;
  jet::RowPointer row = 0;
  for (int i = 0; i < 400; ++i) ix.Add(RandomKey(rng), ++row);
  ix.Sort();
  const auto sorted = Entries(ix);
  std::vector<std::string> added;
  for (int i = 0; i < 40; ++i) {
    added.push_back(RandomKey(rng));
    ix.Add(added.back(), ++row);
  }
  auto startsWith = [](const std::string& key, const std::string& prefix) {
    return key.compare(0, prefix.size(), prefix) == 0;
  };
  std::vector<std::string> probes = added;
  for (int i = 0; i < 300; ++i) probes.push_back(RandomKey(rng).substr(0, static_cast<std::size_t>(i % 12)));
  for (const std::string& probe : probes) {
    std::size_t expected = ix.Size();
    for (std::size_t i = 0; i < sorted.size() && expected == ix.Size(); ++i)
      if (startsWith(sorted[i].first, probe)) expected = i;
    const bool expectedAdded =
        std::any_of(added.begin(), added.end(), [&](const std::string& k) { return startsWith(k, probe); });
    bool inAdded = false;
    ASSERT_EQ(ix.FindKeyPrefix(probe, inAdded), expected);
    ASSERT_EQ(inAdded, expectedAdded);
  }
  EXPECT_EQ(ix.UnsortedCount(), added.size());  // nothing was sorted
}

}  // namespace
