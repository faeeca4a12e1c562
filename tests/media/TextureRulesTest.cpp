/*
 * Checks the texture rules on plain numbers, without an engine context: video formats by colour
 * depth, names of animation frames, and the clock that turns elapsed milliseconds into a picture
 * index, with FrameClock carrying the unspent time between calls.
 */
#include "plugin/media/TextureRules.h"

#include <gtest/gtest.h>

namespace {

TEST(TextureRules, FormatsFollowTheColourDepth) {
    EXPECT_EQ(TextureFormatForDepth(16), 6);
    EXPECT_EQ(TextureFormatForDepth(32), 1);
    EXPECT_EQ(SpriteFormatForDepth(16), 4);
    EXPECT_EQ(SpriteFormatForDepth(32), 1);
}

TEST(TextureRules, AnimationFrameNames) {
    EXPECT_EQ(AnimationFrameName("Fire", 0), "Fire00");
    EXPECT_EQ(AnimationFrameName("Fire", 7), "Fire07");
    EXPECT_EQ(AnimationFrameName("Fire", 99), "Fire99");
    EXPECT_EQ(AnimationFrameName("Fire", 100), "Fire100");
}

TEST(TextureRules, FifteenFramesPerSecondHasAPeriodOf66Ms) {
    FrameClock clock;
    // 200 ms advances three pictures and keeps 2 ms.
    EXPECT_EQ(StepFrameClock(clock, 200.0f, 15, 8), 3);
    EXPECT_FLOAT_EQ(clock.elapsed, 2.0f);
    // 2 + 63 = 65 ms falls short of the 66 ms period, so picture 3 stays; one more millisecond
    // completes it.
    EXPECT_EQ(StepFrameClock(clock, 63.0f, 15, 8), 3);
    EXPECT_EQ(StepFrameClock(clock, 1.0f, 15, 8), 4);
    EXPECT_FLOAT_EQ(clock.elapsed, 0.0f);
}

TEST(TextureRules, AnimationWrapsOverEveryFrame) {
    FrameClock clock;
    int shown[6];
    for (int &s : shown) {
        // At 10 frames per second each 100 ms call spends exactly one period, so the index steps
        // by one and wraps after picture 2.
        s = StepFrameClock(clock, 100.0f, 10, 3);
    }
    const int expected[6] = {1, 2, 0, 1, 2, 0};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(shown[i], expected[i]) << i;
    }
    // A long frame that skips exactly a whole cycle still spends its time.
    clock = {};
    EXPECT_EQ(StepFrameClock(clock, 300.0f, 10, 3), 0);
    EXPECT_FLOAT_EQ(clock.elapsed, 0.0f);
}

TEST(TextureRules, DegenerateAnimationsAreSafe) {
    FrameClock clock;
    // Without frames there is no valid index, hence -1; further down, a rate of 0 holds picture 0
    // and gathers no time.
    EXPECT_EQ(StepFrameClock(clock, 500.0f, 15, 0), -1);
    EXPECT_EQ(StepFrameClock(clock, 500.0f, 15, 1), 0);
    EXPECT_EQ(StepFrameClock(clock, 500.0f, 15, 1), 0);
    clock = {};
    EXPECT_EQ(StepFrameClock(clock, 500.0f, 0, 4), 0);
    EXPECT_EQ(clock.elapsed, 0.0f);
    // Rates above 1000 have a 1 ms period rather than none.
    clock = {};
    EXPECT_EQ(StepFrameClock(clock, 3.0f, 5000, 10), 3);
}

} // namespace
