// Deterministic random numbers for the export generator. Every value is derived from the seed
// and a key (which file, which registration), never from call order across files, so the six
// files can be written in parallel and the same seed always gives the same bytes on every
// machine (no std:: distributions, whose results differ between standard libraries).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pylorak::gen {

constexpr std::uint64_t SplitMix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// A key from the seed, a stream number (what the numbers are for) and an index.
constexpr std::uint64_t StreamKey(std::uint64_t seed, std::uint64_t stream, std::uint64_t index) {
  return SplitMix(seed ^ SplitMix(stream * 0x2545F4914F6CDD1Dull + SplitMix(index)));
}

// A small, fast generator (xorshift-multiply on a 64-bit state).
class Rng {
 public:
  explicit Rng(std::uint64_t key) : state_(SplitMix(key) | 1) {}

  std::uint64_t Next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 0x2545F4914F6CDD1Dull;
  }

  // Uniform in [0, n); n > 0.
  std::uint32_t Below(std::uint32_t n) {
    return static_cast<std::uint32_t>(((Next() >> 32) * static_cast<std::uint64_t>(n)) >> 32);
  }

  // Uniform in [low, high].
  int Range(int low, int high) {
    return low + static_cast<int>(Below(static_cast<std::uint32_t>(high - low + 1)));
  }

  // True with probability per-mille / 1000.
  bool PerMille(std::uint32_t perMille) { return Below(1000) < perMille; }

  template <std::size_t N>
  std::string_view Pick(const std::string_view (&list)[N]) {
    return list[Below(static_cast<std::uint32_t>(N))];
  }

 private:
  std::uint64_t state_;
};

}  // namespace pylorak::gen
