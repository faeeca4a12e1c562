#include "engine/VxPixelFormat.h"

#include <cstring>

#include <immintrin.h>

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

MORVANE_PIXEL_LOOP void Narrow565Loop(const std::uint32_t *__restrict s, std::uint16_t *__restrict d,
                                      std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        d[i] = VxArgbTo565(s[i]);
}
MORVANE_PIXEL_LOOP void Narrow1555Loop(const std::uint32_t *__restrict s, std::uint16_t *__restrict d,
                                       std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        d[i] = VxArgbTo1555(s[i]);
}
MORVANE_PIXEL_LOOP void Narrow4444Loop(const std::uint32_t *__restrict s, std::uint16_t *__restrict d,
                                       std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        d[i] = VxArgbTo4444(s[i]);
}
MORVANE_PIXEL_LOOP void Widen565Loop(const std::uint16_t *__restrict s, std::uint32_t *__restrict d,
                                     std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        d[i] = Vx565ToArgb(s[i]);
}
MORVANE_PIXEL_LOOP void Widen1555Loop(const std::uint16_t *__restrict s, std::uint32_t *__restrict d,
                                      std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        d[i] = Vx1555ToArgb(s[i]);
}
MORVANE_PIXEL_LOOP void Widen4444Loop(const std::uint16_t *__restrict s, std::uint32_t *__restrict d,
                                      std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        d[i] = Vx4444ToArgb(s[i]);
}

// Widening by hand with AVX2: sixteen pixels stay in 16-bit lanes, where the
// compiler would spread them to 32-bit ones, and each output pixel is two
// lanes (blue and green, red and alpha) interleaved at the end. A channel v
// of k bits at bit p of the lane is widened with one multiply-high: the high
// half of (v << p) * (2^(24 - k - p) + 2^(24 - 2k - p)) is
// (v << (8 - k)) | (v >> (2k - 8)), the top bits replicated, for every v.
#define MORVANE_AVX2 __attribute__((target("avx2")))

MORVANE_AVX2 inline __m256i LoadPixels(const std::uint16_t *s) {
    // Quarters 0 2 1 3, so that the in-lane interleaves below give pixels 0-7
    // and 8-15 in order.
    return _mm256_permute4x64_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(s)), 0xD8);
}
MORVANE_AVX2 inline __m256i Lanes(int x) {
    return _mm256_set1_epi16(static_cast<short>(x));
}
MORVANE_AVX2 inline __m256i Widened(__m256i p, int mask, int factor) {
    return _mm256_mulhi_epu16(_mm256_and_si256(p, Lanes(mask)), Lanes(factor));
}
// Pixels (blue | green << 8, red | alpha << 8) to ARGB words.
MORVANE_AVX2 inline void StoreWords(std::uint32_t *d, __m256i blueGreen, __m256i redAlpha) {
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(d), _mm256_unpacklo_epi16(blueGreen, redAlpha));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + 8), _mm256_unpackhi_epi16(blueGreen, redAlpha));
}
MORVANE_AVX2 inline __m256i Blue5(__m256i p) {
    return _mm256_mulhi_epu16(_mm256_slli_epi16(p, 11), Lanes(0x0108));
}

MORVANE_AVX2 void Widen565Avx2(const std::uint16_t *s, std::uint32_t *d, std::size_t n) {
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m256i p = LoadPixels(s + i);
        const __m256i green = Widened(p, 0x07E0, 0x2080);
        const __m256i blueGreen = _mm256_or_si256(Blue5(p), _mm256_slli_epi16(green, 8));
        const __m256i redAlpha = _mm256_or_si256(Widened(p, 0xF800, 0x0108), Lanes(0xFF00));
        StoreWords(d + i, blueGreen, redAlpha);
    }
    Widen565Loop(s + i, d + i, n - i);
}

MORVANE_AVX2 void Widen1555Avx2(const std::uint16_t *s, std::uint32_t *d, std::size_t n) {
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m256i p = LoadPixels(s + i);
        const __m256i green = Widened(p, 0x03E0, 0x4200);
        const __m256i blueGreen = _mm256_or_si256(Blue5(p), _mm256_slli_epi16(green, 8));
        const __m256i alpha = _mm256_and_si256(_mm256_srai_epi16(p, 15), Lanes(0xFF00));
        const __m256i redAlpha = _mm256_or_si256(Widened(p, 0x7C00, 0x0210), alpha);
        StoreWords(d + i, blueGreen, redAlpha);
    }
    Widen1555Loop(s + i, d + i, n - i);
}

// Four-bit channels are widened in place, a nibble in each byte: v * 17 is
// v | v << 4.
MORVANE_AVX2 void Widen4444Avx2(const std::uint16_t *s, std::uint32_t *d, std::size_t n) {
    const __m256i nibbles = Lanes(0x0F0F);
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m256i p = LoadPixels(s + i);
        const __m256i blueRed = _mm256_and_si256(p, nibbles);
        const __m256i greenAlpha = _mm256_and_si256(_mm256_srli_epi16(p, 4), nibbles);
        const __m256i low = _mm256_or_si256(blueRed, _mm256_slli_epi16(blueRed, 4));
        const __m256i high = _mm256_or_si256(greenAlpha, _mm256_slli_epi16(greenAlpha, 4));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + i), _mm256_unpacklo_epi8(low, high));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + i + 8), _mm256_unpackhi_epi8(low, high));
    }
    Widen4444Loop(s + i, d + i, n - i);
}

// Narrowing with AVX2: the kept bits of each channel are masked in place and
// two multiply-adds move them to their places at once, bytes pairwise into
// 16-bit lanes (blue with green, red with alpha), then the two lanes of each
// pixel into one 32-bit sum. The factors are whole numbers, so each sum is
// the narrow pixel times 2^shift exactly; it is shifted down and packed.
struct NarrowSteps {
    std::uint32_t keep;
    std::uint32_t byteFactors; // blue, green, red, alpha
    std::uint32_t laneFactors; // blue-green, red-alpha
    int shift;
};
constexpr NarrowSteps kNarrow565{0x00F8FCF8u, 0x00014001u, 0x08000001u, 3};
constexpr NarrowSteps kNarrow1555{0x80F8F8F8u, 0x02012001u, 0x04000001u, 3};
constexpr NarrowSteps kNarrow4444{0xF0F0F0F0u, 0x10011001u, 0x01000001u, 4};

MORVANE_AVX2 inline __m256i Words(std::uint32_t x) {
    return _mm256_set1_epi32(static_cast<int>(x));
}
MORVANE_AVX2 inline __m256i NarrowEight(const std::uint32_t *s, const NarrowSteps &steps) {
    const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s));
    const __m256i pairs =
        _mm256_maddubs_epi16(_mm256_and_si256(p, Words(steps.keep)), Words(steps.byteFactors));
    return _mm256_srli_epi32(_mm256_madd_epi16(pairs, Words(steps.laneFactors)), steps.shift);
}
// Sixteen pixels a step; returns how many were done.
MORVANE_AVX2 std::size_t NarrowAvx2(const std::uint32_t *s, std::uint16_t *d, std::size_t n,
                                    const NarrowSteps &steps) {
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        // The pack works within halves: quarters 0 2 1 3 put them in order.
        const __m256i packed = _mm256_packus_epi32(NarrowEight(s + i, steps), NarrowEight(s + i + 8, steps));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + i), _mm256_permute4x64_epi64(packed, 0xD8));
    }
    return i;
}

bool HasAvx2() {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}

void Narrow565(const std::uint32_t *s, std::uint16_t *d, std::size_t n) {
    const std::size_t done = HasAvx2() ? NarrowAvx2(s, d, n, kNarrow565) : 0;
    Narrow565Loop(s + done, d + done, n - done);
}
void Narrow1555(const std::uint32_t *s, std::uint16_t *d, std::size_t n) {
    const std::size_t done = HasAvx2() ? NarrowAvx2(s, d, n, kNarrow1555) : 0;
    Narrow1555Loop(s + done, d + done, n - done);
}
void Narrow4444(const std::uint32_t *s, std::uint16_t *d, std::size_t n) {
    const std::size_t done = HasAvx2() ? NarrowAvx2(s, d, n, kNarrow4444) : 0;
    Narrow4444Loop(s + done, d + done, n - done);
}
void Widen565(const std::uint16_t *s, std::uint32_t *d, std::size_t n) {
    HasAvx2() ? Widen565Avx2(s, d, n) : Widen565Loop(s, d, n);
}
void Widen1555(const std::uint16_t *s, std::uint32_t *d, std::size_t n) {
    HasAvx2() ? Widen1555Avx2(s, d, n) : Widen1555Loop(s, d, n);
}
void Widen4444(const std::uint16_t *s, std::uint32_t *d, std::size_t n) {
    HasAvx2() ? Widen4444Avx2(s, d, n) : Widen4444Loop(s, d, n);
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
