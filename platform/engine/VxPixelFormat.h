#pragma once
// The engine's video formats and the conversions between them. Pictures are
// kept in system memory as 32-bit ARGB words (0xAARRGGBB, little-endian) and
// converted to the desired video format when they are uploaded; narrowing
// truncates (plain right shifts), widening replicates the top bits so that
// white stays white and black stays black.

#include <cstddef>
#include <cstdint>

// The engine's video-format numbers, as the game passes them.
inline constexpr int kVideoFormatUnknown = 0;
inline constexpr int kVideoFormatArgb8888 = 1;
inline constexpr int kVideoFormatRgb565 = 4;
inline constexpr int kVideoFormatArgb1555 = 6;
inline constexpr int kVideoFormatArgb4444 = 7;

// Bytes per pixel of a supported format, 0 for any other.
int VxBytesPerPixel(int format);
bool VxIsSupportedFormat(int format);

// Converts count ARGB8888 pixels to the format (dst holds count * bytes per
// pixel bytes). False, writing nothing, for an unsupported format.
bool VxConvertFromArgb8888(int format, const std::uint32_t *src, void *dst, std::size_t count);
// Widens count pixels of the format back to ARGB8888.
bool VxConvertToArgb8888(int format, const void *src, std::uint32_t *dst, std::size_t count);

// Single-pixel forms, inline so that the bulk loops build on them.
inline std::uint16_t VxArgbTo565(std::uint32_t c) {
    return static_cast<std::uint16_t>(((c >> 8) & 0xF800u) | ((c >> 5) & 0x07E0u) | ((c >> 3) & 0x001Fu));
}
inline std::uint16_t VxArgbTo1555(std::uint32_t c) {
    return static_cast<std::uint16_t>(((c >> 16) & 0x8000u) | ((c >> 9) & 0x7C00u) | ((c >> 6) & 0x03E0u) |
                                      ((c >> 3) & 0x001Fu));
}
inline std::uint16_t VxArgbTo4444(std::uint32_t c) {
    return static_cast<std::uint16_t>(((c >> 16) & 0xF000u) | ((c >> 12) & 0x0F00u) | ((c >> 8) & 0x00F0u) |
                                      ((c >> 4) & 0x000Fu));
}
// Widening replicates the top bits into the low ones.
inline std::uint32_t VxExpand5(std::uint32_t v) {
    return (v << 3) | (v >> 2);
}
inline std::uint32_t VxExpand6(std::uint32_t v) {
    return (v << 2) | (v >> 4);
}
inline std::uint32_t VxExpand4(std::uint32_t v) {
    return (v << 4) | v;
}
inline std::uint32_t Vx565ToArgb(std::uint16_t p) {
    return 0xFF000000u | (VxExpand5((p >> 11) & 31u) << 16) | (VxExpand6((p >> 5) & 63u) << 8) |
           VxExpand5(p & 31u);
}
inline std::uint32_t Vx1555ToArgb(std::uint16_t p) {
    const std::uint32_t a = (p & 0x8000u) ? 0xFF000000u : 0u;
    return a | (VxExpand5((p >> 10) & 31u) << 16) | (VxExpand5((p >> 5) & 31u) << 8) | VxExpand5(p & 31u);
}
inline std::uint32_t Vx4444ToArgb(std::uint16_t p) {
    return (VxExpand4((p >> 12) & 15u) << 24) | (VxExpand4((p >> 8) & 15u) << 16) |
           (VxExpand4((p >> 4) & 15u) << 8) | VxExpand4(p & 15u);
}
