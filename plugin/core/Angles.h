#pragma once
// Degrees and radians, converted with the game's own single-precision factors
// (the cursor direction, the stick's dead angle and the Euler orientations
// depend on their last bit).

inline constexpr float kRadiansPerDegree = 0.017453292f;
inline constexpr float kDegreesPerRadian = 57.2957763671875f;

constexpr float DegreesToRadians(float degrees) {
    return degrees * kRadiansPerDegree;
}
constexpr float RadiansToDegrees(float radians) {
    return radians * kDegreesPerRadian;
}
