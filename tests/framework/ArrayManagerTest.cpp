#include "plugin/framework/ArrayManager.h"

#include "os/Random.h"

#include <gtest/gtest.h>

namespace {

TEST(ArrayManagerTest, PickVariantIndexGoesInOrderThenRandomly) {
    CArrayManager tables;
    os::SeedRand(1);
    EXPECT_EQ(tables.PickVariantIndex(7, 3), 0);
    EXPECT_EQ(tables.PickVariantIndex(7, 3), 1);
    EXPECT_EQ(tables.PickVariantIndex(7, 3), 2);
    int previous = 2;
    for (int i = 0; i < 20; ++i) {
        int pick = tables.PickVariantIndex(7, 3);
        EXPECT_NE(pick, previous);
        EXPECT_GE(pick, 0);
        EXPECT_LT(pick, 3);
        previous = pick;
    }
    EXPECT_EQ(tables.PickVariantIndex(7, 1), 0);
    EXPECT_EQ(tables.PickVariantIndex(8, 2), 0); // keys are apart
    tables.ResetGameProgress();
    EXPECT_EQ(tables.PickVariantIndex(7, 3), 0);
    // Fewer variants than before never gives an index past them.
    EXPECT_EQ(tables.PickVariantIndex(9, 5), 0);
    EXPECT_EQ(tables.PickVariantIndex(9, 2), 0);
    EXPECT_EQ(tables.PickVariantIndex(9, 2), 1);
}

} // namespace
