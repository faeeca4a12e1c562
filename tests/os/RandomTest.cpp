#include "os/Random.h"

#include <gtest/gtest.h>

TEST(Random, FollowsTheRuntimeSequenceFromOne) {
    os::SeedRand(1);
    // The first values of the original runtime's rand() when never seeded.
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    for (int value : expected)
        EXPECT_EQ(os::Rand(), value);
}

TEST(Random, StaysWithinFifteenBits) {
    os::SeedRand(0xDEADBEEF);
    for (int i = 0; i < 10000; ++i) {
        int value = os::Rand();
        ASSERT_GE(value, 0);
        ASSERT_LE(value, os::kRandMax);
    }
}
