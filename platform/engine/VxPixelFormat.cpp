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

std::uint16_t VxArgbTo565(std::uint32_t c) {
    return static_cast<std::uint16_t>(((c >> 8) & 0xF800u) | ((c >> 5) & 0x07E0u) | ((c >> 3) & 0x001Fu));
}

std::uint16_t VxArgbTo1555(std::uint32_t c) {
    return static_cast<std::uint16_t>(((c >> 16) & 0x8000u) | ((c >> 9) & 0x7C00u) | ((c >> 6) & 0x03E0u) |
                                      ((c >> 3) & 0x001Fu));
}

std::uint16_t VxArgbTo4444(std::uint32_t c) {
    return static_cast<std::uint16_t>(((c >> 16) & 0xF000u) | ((c >> 12) & 0x0F00u) | ((c >> 8) & 0x00F0u) |
                                      ((c >> 4) & 0x000Fu));
}

namespace {

inline std::uint32_t Expand5(std::uint32_t v) {
    return (v << 3) | (v >> 2);
}
inline std::uint32_t Expand6(std::uint32_t v) {
    return (v << 2) | (v >> 4);
}
inline std::uint32_t Expand4(std::uint32_t v) {
    return (v << 4) | v;
}

} // namespace

std::uint32_t Vx565ToArgb(std::uint16_t p) {
    return 0xFF000000u | (Expand5((p >> 11) & 31u) << 16) | (Expand6((p >> 5) & 63u) << 8) | Expand5(p & 31u);
}

std::uint32_t Vx1555ToArgb(std::uint16_t p) {
    const std::uint32_t a = (p & 0x8000u) ? 0xFF000000u : 0u;
    return a | (Expand5((p >> 10) & 31u) << 16) | (Expand5((p >> 5) & 31u) << 8) | Expand5(p & 31u);
}

std::uint32_t Vx4444ToArgb(std::uint16_t p) {
    return (Expand4((p >> 12) & 15u) << 24) | (Expand4((p >> 8) & 15u) << 16) |
           (Expand4((p >> 4) & 15u) << 8) | Expand4(p & 15u);
}

bool VxConvertFromArgb8888(int format, const std::uint32_t *src, void *dst, std::size_t count) {
    switch (format) {
    case kVideoFormatArgb8888:
        std::memcpy(dst, src, count * 4);
        return true;
    case kVideoFormatRgb565: {
        auto *__restrict d = static_cast<std::uint16_t *>(dst);
        const std::uint32_t *__restrict s = src;
        for (std::size_t i = 0; i < count; ++i)
            d[i] = VxArgbTo565(s[i]);
        return true;
    }
    case kVideoFormatArgb1555: {
        auto *__restrict d = static_cast<std::uint16_t *>(dst);
        const std::uint32_t *__restrict s = src;
        for (std::size_t i = 0; i < count; ++i)
            d[i] = VxArgbTo1555(s[i]);
        return true;
    }
    case kVideoFormatArgb4444: {
        auto *__restrict d = static_cast<std::uint16_t *>(dst);
        const std::uint32_t *__restrict s = src;
        for (std::size_t i = 0; i < count; ++i)
            d[i] = VxArgbTo4444(s[i]);
        return true;
    }
    default:
        return false;
    }
}

bool VxConvertToArgb8888(int format, const void *src, std::uint32_t *dst, std::size_t count) {
    switch (format) {
    case kVideoFormatArgb8888:
        std::memcpy(dst, src, count * 4);
        return true;
    case kVideoFormatRgb565: {
        const auto *__restrict s = static_cast<const std::uint16_t *>(src);
        std::uint32_t *__restrict d = dst;
        for (std::size_t i = 0; i < count; ++i)
            d[i] = Vx565ToArgb(s[i]);
        return true;
    }
    case kVideoFormatArgb1555: {
        const auto *__restrict s = static_cast<const std::uint16_t *>(src);
        std::uint32_t *__restrict d = dst;
        for (std::size_t i = 0; i < count; ++i)
            d[i] = Vx1555ToArgb(s[i]);
        return true;
    }
    case kVideoFormatArgb4444: {
        const auto *__restrict s = static_cast<const std::uint16_t *>(src);
        std::uint32_t *__restrict d = dst;
        for (std::size_t i = 0; i < count; ++i)
            d[i] = Vx4444ToArgb(s[i]);
        return true;
    }
    default:
        return false;
    }
}
