#include "engine/VxSpans.h"

#include <algorithm>

#include <immintrin.h>

namespace vxspan {

namespace {

// ---- One pixel, the reference arithmetic ----

inline std::uint32_t Mul8(std::uint32_t a, std::uint32_t b) {
    return (a * b + 127u) / 255u;
}

inline std::uint32_t OverOne(std::uint32_t src, std::uint32_t dst) {
    const std::uint32_t sa = src >> 24, ia = 255u - sa;
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t s = (src >> shift) & 255u, d = (dst >> shift) & 255u;
        out |= ((s * sa + d * ia + 127u) / 255u) << shift;
    }
    return out;
}

inline std::uint32_t ModulateOne(std::uint32_t texel, std::uint32_t color) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= Mul8((texel >> shift) & 255u, (color >> shift) & 255u) << shift;
    return out;
}

inline std::uint32_t BilinearOne(std::uint32_t c00, std::uint32_t c10, std::uint32_t c01, std::uint32_t c11,
                                 std::uint32_t wx, std::uint32_t wy) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t top = ((c00 >> shift) & 255u) * (256u - wx) + ((c10 >> shift) & 255u) * wx;
        const std::uint32_t bottom = ((c01 >> shift) & 255u) * (256u - wx) + ((c11 >> shift) & 255u) * wx;
        out |= ((top * (256u - wy) + bottom * wy + 32768u) >> 16) << shift;
    }
    return out;
}

void BilinearRowScalar(std::uint32_t *out, const std::uint32_t *rowA, const std::uint32_t *rowB,
                       const int *first, const int *second, const int *weights, std::uint32_t rowWeight,
                       int n) {
    for (int i = 0; i < n; ++i)
        out[i] = BilinearOne(rowA[first[i]], rowA[second[i]], rowB[first[i]], rowB[second[i]],
                             static_cast<std::uint32_t>(weights[i]), rowWeight);
}

// ---- SSE2: four pixels, two in each register of 16-bit channels ----

inline __m128i Div255(__m128i w) {
    const __m128i one = _mm_set1_epi16(1);
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(w, one), _mm_srli_epi16(w, 8)), 8);
}

inline __m128i AlphaOf(__m128i wide) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(wide, 0xFF), 0xFF);
}

inline __m128i OverWide(__m128i s, __m128i d) {
    const __m128i a = AlphaOf(s);
    const __m128i ia = _mm_sub_epi16(_mm_set1_epi16(255), a);
    const __m128i w =
        _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(s, a), _mm_mullo_epi16(d, ia)), _mm_set1_epi16(127));
    return Div255(w);
}

void BlendSrcAlphaSse2(std::uint32_t *dst, const std::uint32_t *src, int n) {
    const __m128i zero = _mm_setzero_si128();
    int i = 0;
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    for (; i + 4 <= n; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i));
        // Four opaque pixels are the source as it is; four clear ones leave
        // the destination.
        const int opaque = _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(s, alpha), alpha));
        if (opaque == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + i), s);
            continue;
        }
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(s, alpha), zero)) == 0xFFFF)
            continue;
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i *>(dst + i));
        const __m128i lo = OverWide(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero));
        const __m128i hi = OverWide(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + i), _mm_packus_epi16(lo, hi));
    }
    for (; i < n; ++i)
        dst[i] = OverOne(src[i], dst[i]);
}

void BlendSrcAlphaConstSse2(std::uint32_t *dst, int n, std::uint32_t color) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i s = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(color)), zero);
    const __m128i a = AlphaOf(s);
    // s * a + 127 is the same for every pixel.
    const __m128i base = _mm_add_epi16(_mm_mullo_epi16(s, a), _mm_set1_epi16(127));
    const __m128i ia = _mm_sub_epi16(_mm_set1_epi16(255), a);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i *>(dst + i));
        const __m128i lo = Div255(_mm_add_epi16(base, _mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), ia)));
        const __m128i hi = Div255(_mm_add_epi16(base, _mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), ia)));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + i), _mm_packus_epi16(lo, hi));
    }
    for (; i < n; ++i)
        dst[i] = OverOne(color, dst[i]);
}

void BlendSrcAlphaModulatedSse2(std::uint32_t *dst, const std::uint32_t *src, int n, std::uint32_t color) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i c = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(color)), zero);
    const __m128i bias = _mm_set1_epi16(127);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i *>(dst + i));
        const __m128i sLo = Div255(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(t, zero), c), bias));
        const __m128i sHi = Div255(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(t, zero), c), bias));
        const __m128i lo = OverWide(sLo, _mm_unpacklo_epi8(d, zero));
        const __m128i hi = OverWide(sHi, _mm_unpackhi_epi8(d, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + i), _mm_packus_epi16(lo, hi));
    }
    for (; i < n; ++i)
        dst[i] = OverOne(ModulateOne(src[i], color), dst[i]);
}

void ModulateSse2(std::uint32_t *out, const std::uint32_t *src, int n, std::uint32_t color) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i c = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(color)), zero);
    const __m128i bias = _mm_set1_epi16(127);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i));
        const __m128i lo = Div255(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(t, zero), c), bias));
        const __m128i hi = Div255(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(t, zero), c), bias));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_packus_epi16(lo, hi));
    }
    for (; i < n; ++i)
        out[i] = ModulateOne(src[i], color);
}

// ---- AVX2: eight pixels, the same steps in each 128-bit half ----

#define VX_AVX2 __attribute__((target("avx2")))

VX_AVX2 inline __m256i Div255Avx2(__m256i w) {
    const __m256i one = _mm256_set1_epi16(1);
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(w, one), _mm256_srli_epi16(w, 8)), 8);
}

VX_AVX2 inline __m256i AlphaOfAvx2(__m256i wide) {
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(wide, 0xFF), 0xFF);
}

VX_AVX2 inline __m256i OverWideAvx2(__m256i s, __m256i d) {
    const __m256i a = AlphaOfAvx2(s);
    const __m256i ia = _mm256_sub_epi16(_mm256_set1_epi16(255), a);
    const __m256i w = _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(s, a), _mm256_mullo_epi16(d, ia)),
                                       _mm256_set1_epi16(127));
    return Div255Avx2(w);
}

VX_AVX2 inline __m256i ModulateWideAvx2(__m256i t, __m256i c) {
    return Div255Avx2(_mm256_add_epi16(_mm256_mullo_epi16(t, c), _mm256_set1_epi16(127)));
}

// The eight-pixel steps: source and destination pixels in, result out.
// Opaque and clear runs are common in pictures (a background is all
// opaque): the formula gives the source or the destination there exactly.
struct OverStep {
    VX_AVX2 __m256i operator()(__m256i s, __m256i d) const {
        const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
        if (_mm256_testc_si256(s, alpha))
            return s;
        if (_mm256_testz_si256(s, alpha))
            return d;
        const __m256i zero = _mm256_setzero_si256();
        const __m256i lo = OverWideAvx2(_mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi8(d, zero));
        const __m256i hi = OverWideAvx2(_mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi8(d, zero));
        return _mm256_packus_epi16(lo, hi);
    }
};

struct ModulatedOverStep {
    __m256i color; // the colour's channels as 16-bit lanes
    VX_AVX2 __m256i operator()(__m256i t, __m256i d) const {
        const __m256i zero = _mm256_setzero_si256();
        const __m256i sLo = ModulateWideAvx2(_mm256_unpacklo_epi8(t, zero), color);
        const __m256i sHi = ModulateWideAvx2(_mm256_unpackhi_epi8(t, zero), color);
        const __m256i lo = OverWideAvx2(sLo, _mm256_unpacklo_epi8(d, zero));
        const __m256i hi = OverWideAvx2(sHi, _mm256_unpackhi_epi8(d, zero));
        return _mm256_packus_epi16(lo, hi);
    }
};

struct ModulateStep {
    __m256i color;
    VX_AVX2 __m256i operator()(__m256i t, __m256i) const {
        const __m256i zero = _mm256_setzero_si256();
        const __m256i lo = ModulateWideAvx2(_mm256_unpacklo_epi8(t, zero), color);
        const __m256i hi = ModulateWideAvx2(_mm256_unpackhi_epi8(t, zero), color);
        return _mm256_packus_epi16(lo, hi);
    }
};

// The constant's s * a + 127 and 255 - a are the same for every pixel.
struct ConstantOverStep {
    __m256i base;
    __m256i inverseAlpha;
    VX_AVX2 __m256i operator()(__m256i, __m256i d) const {
        const __m256i zero = _mm256_setzero_si256();
        const __m256i lo = Div255Avx2(
            _mm256_add_epi16(base, _mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), inverseAlpha)));
        const __m256i hi = Div255Avx2(
            _mm256_add_epi16(base, _mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), inverseAlpha)));
        return _mm256_packus_epi16(lo, hi);
    }
};

VX_AVX2 inline __m256i WideColor(std::uint32_t color) {
    return _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(color)), _mm256_setzero_si256());
}

// out[i] = step(src[i], dst[i]) over the row, the last 1 to 7 pixels loaded
// and stored under a lane mask; src may be null for steps that take none.
template <typename Step>
VX_AVX2 inline void RunAvx2(std::uint32_t *out, const std::uint32_t *src, const std::uint32_t *dst, int n,
                            const Step &step) {
    int i = 0;
    const __m256i zero = _mm256_setzero_si256();
    for (; i + 8 <= n; i += 8) {
        const __m256i s = src ? _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src + i)) : zero;
        const __m256i d = dst ? _mm256_loadu_si256(reinterpret_cast<const __m256i *>(dst + i)) : zero;
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + i), step(s, d));
    }
    if (i == n)
        return;
    const __m256i mask =
        _mm256_cmpgt_epi32(_mm256_set1_epi32(n - i), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    const __m256i s = src ? _mm256_maskload_epi32(reinterpret_cast<const int *>(src + i), mask) : zero;
    const __m256i d = dst ? _mm256_maskload_epi32(reinterpret_cast<const int *>(dst + i), mask) : zero;
    _mm256_maskstore_epi32(reinterpret_cast<int *>(out + i), mask, step(s, d));
}

VX_AVX2 void BlendSrcAlphaAvx2(std::uint32_t *dst, const std::uint32_t *src, int n) {
    RunAvx2(dst, src, dst, n, OverStep{});
}

VX_AVX2 void BlendSrcAlphaConstAvx2(std::uint32_t *dst, int n, std::uint32_t color) {
    const __m256i s = WideColor(color);
    const __m256i a = AlphaOfAvx2(s);
    const ConstantOverStep step{_mm256_add_epi16(_mm256_mullo_epi16(s, a), _mm256_set1_epi16(127)),
                                _mm256_sub_epi16(_mm256_set1_epi16(255), a)};
    RunAvx2(dst, nullptr, dst, n, step);
}

VX_AVX2 void BlendSrcAlphaModulatedAvx2(std::uint32_t *dst, const std::uint32_t *src, int n,
                                        std::uint32_t color) {
    RunAvx2(dst, src, dst, n, ModulatedOverStep{WideColor(color)});
}

VX_AVX2 void ModulateAvx2(std::uint32_t *out, const std::uint32_t *src, int n, std::uint32_t color) {
    RunAvx2(out, src, nullptr, n, ModulateStep{WideColor(color)});
}

// Eight samples at a time, one channel after the other in 32-bit lanes (the
// same integer steps as BilinearOne).
VX_AVX2 void BilinearRowAvx2(std::uint32_t *out, const std::uint32_t *rowA, const std::uint32_t *rowB,
                             const int *first, const int *second, const int *weights, std::uint32_t rowWeight,
                             int n) {
    const __m256i byte = _mm256_set1_epi32(255);
    const __m256i full = _mm256_set1_epi32(256);
    const __m256i wy = _mm256_set1_epi32(static_cast<int>(rowWeight));
    const __m256i iwy = _mm256_sub_epi32(full, wy);
    const __m256i half = _mm256_set1_epi32(32768);
    const auto *a = reinterpret_cast<const int *>(rowA);
    const auto *b = reinterpret_cast<const int *>(rowB);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i x0 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(first + i));
        const __m256i x1 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(second + i));
        const __m256i wx = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(weights + i));
        const __m256i iwx = _mm256_sub_epi32(full, wx);
        const __m256i c00 = _mm256_i32gather_epi32(a, x0, 4), c10 = _mm256_i32gather_epi32(a, x1, 4);
        const __m256i c01 = _mm256_i32gather_epi32(b, x0, 4), c11 = _mm256_i32gather_epi32(b, x1, 4);
        __m256i result = _mm256_setzero_si256();
        for (int shift = 0; shift < 32; shift += 8) {
            const __m128i count = _mm_cvtsi32_si128(shift);
            const __m256i p00 = _mm256_and_si256(_mm256_srl_epi32(c00, count), byte);
            const __m256i p10 = _mm256_and_si256(_mm256_srl_epi32(c10, count), byte);
            const __m256i p01 = _mm256_and_si256(_mm256_srl_epi32(c01, count), byte);
            const __m256i p11 = _mm256_and_si256(_mm256_srl_epi32(c11, count), byte);
            const __m256i top = _mm256_add_epi32(_mm256_mullo_epi32(p00, iwx), _mm256_mullo_epi32(p10, wx));
            const __m256i bottom =
                _mm256_add_epi32(_mm256_mullo_epi32(p01, iwx), _mm256_mullo_epi32(p11, wx));
            const __m256i value = _mm256_srli_epi32(
                _mm256_add_epi32(
                    _mm256_add_epi32(_mm256_mullo_epi32(top, iwy), _mm256_mullo_epi32(bottom, wy)), half),
                16);
            result = _mm256_or_si256(result, _mm256_sll_epi32(value, count));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + i), result);
    }
    BilinearRowScalar(out + i, rowA, rowB, first + i, second + i, weights + i, rowWeight, n - i);
}

#undef VX_AVX2

// ---- Dispatch ----

struct Kernels {
    void (*blend)(std::uint32_t *, const std::uint32_t *, int);
    void (*blendConst)(std::uint32_t *, int, std::uint32_t);
    void (*blendModulated)(std::uint32_t *, const std::uint32_t *, int, std::uint32_t);
    void (*modulate)(std::uint32_t *, const std::uint32_t *, int, std::uint32_t);
    void (*bilinear)(std::uint32_t *, const std::uint32_t *, const std::uint32_t *, const int *, const int *,
                     const int *, std::uint32_t, int);
    const char *name;
};

constexpr Kernels kSse2{BlendSrcAlphaSse2, BlendSrcAlphaConstSse2, BlendSrcAlphaModulatedSse2,
                        ModulateSse2,      BilinearRowScalar,      "sse2"};
constexpr Kernels kAvx2{BlendSrcAlphaAvx2, BlendSrcAlphaConstAvx2, BlendSrcAlphaModulatedAvx2,
                        ModulateAvx2,      BilinearRowAvx2,        "avx2"};

const Kernels &Best() {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2 ? kAvx2 : kSse2;
}

const Kernels *g_Active = nullptr;

const Kernels &Active() {
    if (!g_Active)
        g_Active = &Best();
    return *g_Active;
}

} // namespace

void Fill(std::uint32_t *dst, int n, std::uint32_t color) {
    if (n > 0)
        std::fill_n(dst, n, color);
}

void BlendSrcAlpha(std::uint32_t *dst, const std::uint32_t *src, int n) {
    if (n > 0)
        Active().blend(dst, src, n);
}

void BlendSrcAlphaConst(std::uint32_t *dst, int n, std::uint32_t color) {
    if (n > 0)
        Active().blendConst(dst, n, color);
}

void BlendSrcAlphaModulated(std::uint32_t *dst, const std::uint32_t *src, int n, std::uint32_t color) {
    if (n > 0)
        Active().blendModulated(dst, src, n, color);
}

void Modulate(std::uint32_t *out, const std::uint32_t *src, int n, std::uint32_t color) {
    if (n > 0)
        Active().modulate(out, src, n, color);
}

void BilinearRow(std::uint32_t *out, const std::uint32_t *rowA, const std::uint32_t *rowB, const int *first,
                 const int *second, const int *weights, std::uint32_t rowWeight, int n) {
    if (n > 0)
        Active().bilinear(out, rowA, rowB, first, second, weights, rowWeight, n);
}

const char *InstructionSet() {
    return Active().name;
}

void ForceBaseline(bool baseline) {
    g_Active = baseline ? &kSse2 : &Best();
}

} // namespace vxspan
