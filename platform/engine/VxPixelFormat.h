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

// Single-pixel forms, for tests and for code that touches a few pixels.
std::uint16_t VxArgbTo565(std::uint32_t argb);
std::uint16_t VxArgbTo1555(std::uint32_t argb);
std::uint16_t VxArgbTo4444(std::uint32_t argb);
std::uint32_t Vx565ToArgb(std::uint16_t p);
std::uint32_t Vx1555ToArgb(std::uint16_t p);
std::uint32_t Vx4444ToArgb(std::uint16_t p);
