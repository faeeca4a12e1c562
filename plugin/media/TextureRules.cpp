/*
 * Builds zero-padded frame names for an animation and advances its frame clock on plain numbers;
 * the clock's state stays with the caller.
 */
#include "plugin/media/TextureRules.h"

#include <cstdio>

std::string AnimationFrameName(std::string_view name, int index) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%.2d", index);
    std::string result(name);
    result += digits;
    return result;
}

int StepFrameClock(FrameClock &clock, float frameMs, int frameRate, int frameCount) {
    if (frameCount <= 0) {
        return -1;
    }
    if (clock.currentFrame < 0 || clock.currentFrame >= frameCount) {
        clock.currentFrame = 0;
    }
    // Without a rate the picture has no period: it stays where it is.
    if (frameRate <= 0) {
        return clock.currentFrame;
    }
    clock.elapsed += frameMs;
    int period = 1000 / frameRate;
    if (period < 1) {
        period = 1;
    }
    // At 25 frames a second the period is 40 ms: from frame 3 with 100 ms elapsed, 2.5 + 3 is cut
    // to 5, so two frames pass and 20 ms stay.
    const int next =
        static_cast<int>(clock.elapsed / static_cast<float>(period) + static_cast<float>(clock.currentFrame));
    const int advanced = next - clock.currentFrame;
    if (advanced > 0) {
        clock.currentFrame = next % frameCount;
        clock.elapsed -= static_cast<float>(period * advanced);
    }
    return clock.currentFrame;
}
