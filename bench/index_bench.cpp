// Index key encoding and tree writing: keys per second for the column kinds an import indexes,
// and entries per second for building a tree from sorted entries.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/jet/index_key.h"
#include "engine/jet/index_tree.h"

namespace {

// Register-style texts; with marks, they also hold a hyphen, an apostrophe and an accent,
// which take the full sort-order path.
std::vector<std::string> SampleTexts(std::size_t count, bool marks) {
  std::vector<std::string> texts;
  texts.reserve(count);
  char buffer[64];
  for (std::size_t k = 0; k < count; ++k) {
    // Both formats take the same two arguments, so one call serves either. Without marks, k = 2
    // gives "A0015838 SMITH, JOHN Q 2". The space after the accent's second byte also ends its hex
    // escape.
    std::snprintf(buffer, sizeof buffer,
                  marks ? "A%07zu-O'NEIL, REN\xC3\x89 %zu" : "A%07zu SMITH, JOHN Q %zu", k * 7919 % 10000000,
                  k % 97);
    texts.emplace_back(buffer);
  }
  return texts;
}

void BM_TextKey(benchmark::State& state) {
  const std::vector<std::string> texts = SampleTexts(4096, state.range(0) != 0);
  // The values are converted before the loop, which leaves only the encoding to be timed.
  std::vector<dao::Value> values(texts.begin(), texts.end());
  std::string key;
  std::size_t k = 0;
  for (auto _ : state) {
    // AppendIndexKey adds to the end of the string, so without this the key would grow with each
    // iteration.
    key.clear();
    jet::AppendIndexKey(key, jet::ColumnType::Text, values[k++ & 4095], true);
    benchmark::DoNotOptimize(key.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TextKey)->Arg(0)->Arg(1);

void BM_LongKey(benchmark::State& state) {
  std::string key;
  std::int32_t v = 0;
  for (auto _ : state) {
    key.clear();
    // The value rises by one each time, so no two neighbouring iterations encode the same key.
    jet::AppendIndexKey(key, jet::ColumnType::Long, dao::Value(v++), true);
    benchmark::DoNotOptimize(key.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LongKey);

void BM_WriteTree(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  std::vector<jet::IndexEntry> entries;
  entries.reserve(count);
  char buffer[64];
  for (std::size_t k = 0; k < count; ++k) {
    // The zero padding makes text order equal to number order, so the entries come out sorted
    // without a sort.
    std::snprintf(buffer, sizeof buffer, "QEL%09zu", k);
    // Entries point to 60 rows a page from page 100 on: k = 125 gives page 102, row 5.
    entries.push_back({jet::IndexKey(jet::ColumnType::Text, buffer),
                       static_cast<jet::PageNumber>(100 + k / 60), static_cast<std::uint8_t>(k % 60)});
  }
  std::size_t bytes = 0;
  jet::PageNumber next = 1;
  // The first callback hands out page numbers, the second receives each page and only adds up its
  // size, so no disk writing is measured. Both refer to the locals above, which must outlive the
  // sink.
  jet::IndexPageSink sink{
      [&next] { return next++; },
      [&bytes](jet::PageNumber, std::span<const std::uint8_t> page) { bytes += page.size(); }};
  for (auto _ : state) {
    // Numbering starts over for each tree, so next - 1 after the loop is the page count of one
    // tree and not of all iterations.
    next = 1;
    benchmark::DoNotOptimize(jet::WriteIndexTree(entries, 10, sink));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
  state.counters["pages"] = static_cast<double>(next - 1);
}
BENCHMARK(BM_WriteTree)->Arg(300000)->Arg(2000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
