#pragma once
// A colour as the engine keeps it: four floats 0..1; packed form 0xAARRGGBB.

#include <algorithm>
#include <cstdint>

struct VxColor {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;

    constexpr VxColor() = default;
    constexpr VxColor(float red, float green, float blue, float alpha = 1.0f)
        : r(red), g(green), b(blue), a(alpha) {}
    // From a packed 0xAARRGGBB word.
    explicit constexpr VxColor(std::uint32_t argb)
        : r(float((argb >> 16) & 255u) / 255.0f), g(float((argb >> 8) & 255u) / 255.0f),
          b(float(argb & 255u) / 255.0f), a(float(argb >> 24) / 255.0f) {}

    // Packed 0xAARRGGBB, each channel clamped to 0..1 and rounded to the
    // nearest step.
    constexpr std::uint32_t GetRGBA() const {
        return (Channel(a) << 24) | (Channel(r) << 16) | (Channel(g) << 8) | Channel(b);
    }
    friend constexpr bool operator==(const VxColor &, const VxColor &) = default;

private:
    static constexpr std::uint32_t Channel(float v) {
        const float c = std::clamp(v, 0.0f, 1.0f);
        return static_cast<std::uint32_t>(c * 255.0f + 0.5f);
    }
};
