/*
 * Steps one shared 32-bit state per call and returns its bits 16 to 30; state 1 gives 41 first.
 */
#include "os/Random.h"

namespace os {

namespace {
std::uint32_t g_RandState = 1;
}

int Rand() {
    g_RandState = g_RandState * 214013u + 2531011u;
    return static_cast<int>((g_RandState >> 16) & 0x7FFFu);
}

void SeedRand(std::uint32_t seed) {
    g_RandState = seed;
}

} // namespace os
