#include "engine/VxPixelFormat.h"

#include <cstring>

// The loops below are plain per-pixel expressions over restrict pointers so
// that the compiler turns them into vector code; the file is built with -O3
// for that (see CMakeLists.txt).

int VxBytesPerPixel(int format) {
    switch (format) {
    case kVideoFormatArgb8888:
        return 4;
    case kVideoFormatRgb565:
    case kVideoFormatArgb1555:
    case kVideoFormatArgb4444:
        return 2;
    default:
        return 0;
    }
}

bool VxIsSupportedFormat(int format) {
    return VxBytesPerPixel(format) != 0;
}

namespace {

// The loops are integer-only, so wider vector units give the same results;
// each loop is compiled for AVX2 as well and the best one is picked at load.
#define MORVANE_PIXEL_LOOP __attribute__((target_clones("avx2", "default")))

MORVANE_PIXEL_LOOP void Narrow565(const std::uint32_t *__restrict s, std::uint16_t *__restrict d,
                                  std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        d[i] = VxArgbTo565(s[i]);
}
MORVANE_PIXEL_LOOP void Narrow1555(const std::uint32_t *__restrict s, std::uint16_t *__restrict d,
                                   std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        d[i] = VxArgbTo1555(s[i]);
}
MORVANE_PIXEL_LOOP void Narrow4444(const std::uint32_t *__restrict s, std::uint16_t *__restrict d,
                                   std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        d[i] = VxArgbTo4444(s[i]);
}
MORVANE_PIXEL_LOOP void Widen565(const std::uint16_t *__restrict s, std::uint32_t *__restrict d,
                                 std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        d[i] = Vx565ToArgb(s[i]);
}
MORVANE_PIXEL_LOOP void Widen1555(const std::uint16_t *__restrict s, std::uint32_t *__restrict d,
                                  std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        d[i] = Vx1555ToArgb(s[i]);
}
MORVANE_PIXEL_LOOP void Widen4444(const std::uint16_t *__restrict s, std::uint32_t *__restrict d,
                                  std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        d[i] = Vx4444ToArgb(s[i]);
}

} // namespace

bool VxConvertFromArgb8888(int format, const std::uint32_t *src, void *dst, std::size_t count) {
    switch (format) {
    case kVideoFormatArgb8888:
        std::memcpy(dst, src, count * 4);
        return true;
    case kVideoFormatRgb565:
        Narrow565(src, static_cast<std::uint16_t *>(dst), count);
        return true;
    case kVideoFormatArgb1555:
        Narrow1555(src, static_cast<std::uint16_t *>(dst), count);
        return true;
    case kVideoFormatArgb4444:
        Narrow4444(src, static_cast<std::uint16_t *>(dst), count);
        return true;
    default:
        return false;
    }
}

bool VxConvertToArgb8888(int format, const void *src, std::uint32_t *dst, std::size_t count) {
    switch (format) {
    case kVideoFormatArgb8888:
        std::memcpy(dst, src, count * 4);
        return true;
    case kVideoFormatRgb565:
        Widen565(static_cast<const std::uint16_t *>(src), dst, count);
        return true;
    case kVideoFormatArgb1555:
        Widen1555(static_cast<const std::uint16_t *>(src), dst, count);
        return true;
    case kVideoFormatArgb4444:
        Widen4444(static_cast<const std::uint16_t *>(src), dst, count);
        return true;
    default:
        return false;
    }
}
