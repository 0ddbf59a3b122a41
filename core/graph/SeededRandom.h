#pragma once

#include <cstdint>

// SplitMix64: a tiny seeded generator, so decorations look the same on every start.
struct SeededRandom {
  std::uint64_t state;

  explicit SeededRandom(std::uint64_t seed) : state(seed) {}

  std::uint64_t next() {
    state += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // In [0, 1): the top 53 bits.
  double unit() { return double(next() >> 11) * 0x1.0p-53; }
};
