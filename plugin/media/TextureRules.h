#pragma once
// Picture formats chosen from the colour depth, the names of animation
// frames, and the frame clock of animated pictures; free of the engine so that
// they can be checked on plain numbers.

#include <string>
#include <string_view>

// The engine's video-format numbers used by the picture loaders.
inline constexpr int kTextureFormat32 = 1;   // 8-8-8-8 with alpha
inline constexpr int kTextureFormat565 = 4;  // 5-6-5
inline constexpr int kTextureFormat1555 = 6; // 1-5-5-5 with alpha
inline constexpr int kTextureFormat4444 = 7; // 4-4-4-4 with alpha

// 16-bit mode: the colour depth chosen in the options is 16.
inline bool IsSixteenBitMode(int bitDepth) {
    return bitDepth == 16;
}

// Loaded textures keep one bit of alpha in 16-bit mode.
inline int TextureFormatForDepth(int bitDepth) {
    return IsSixteenBitMode(bitDepth) ? kTextureFormat1555 : kTextureFormat32;
}
// Background sprites need no alpha.
inline int SpriteFormatForDepth(int bitDepth) {
    return IsSixteenBitMode(bitDepth) ? kTextureFormat565 : kTextureFormat32;
}

// Name of frame `index` of an animation: the name followed by two digits, or
// three from 100 on.
std::string AnimationFrameName(std::string_view name, int index);

// The frame clock of an animated picture.
struct FrameClock {
    int currentFrame = 0;
    float elapsed = 0.0f; // ms accumulated toward the next frame
};

// Moves the clock by one engine frame of frameMs and returns the frame to
// show. The period is 1000 / frameRate whole milliseconds (at least 1); a slow
// game frame skips pictures and the remainder carries over; the index wraps
// over all `frameCount` frames. A frame rate of 0 or less holds the current
// frame. Returns -1 when there are no frames.
int StepFrameClock(FrameClock &clock, float frameMs, int frameRate, int frameCount);
