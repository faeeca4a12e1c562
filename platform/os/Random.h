#pragma once
// The game's pseudo-random generator: the 15-bit linear congruential one of the
// original runtime, starting from 1 and never seeded by the game, so that
// random picks follow the same sequence every run.

#include <cstdint>

namespace os {

inline constexpr int kRandMax = 0x7FFF;

int Rand();

// Restarts the sequence; the game never calls it, tests do.
void SeedRand(std::uint32_t seed);

} // namespace os
