// The AVX2 kernel set. This file alone is built for AVX2; the set is only
// chosen where the processor has it.

#include "engine/VxSpanKernels.h"

#include <immintrin.h>

namespace vxspan {

namespace {

// Carries the same member names as Sse2, so that the same kernel templates can be built from
// either, here with eight pixels to a vector. An operation added to one is needed in the other as
// soon as a shared template uses it.
struct Avx2 {
    using V = __m256i;
    static constexpr int kLanes = 8;
    static V Load(const std::uint32_t *p) { return _mm256_loadu_si256(reinterpret_cast<const V *>(p)); }
    static void Store(std::uint32_t *p, V v) { _mm256_storeu_si256(reinterpret_cast<V *>(p), v); }
    static V Set32(std::uint32_t x) { return _mm256_set1_epi32(static_cast<int>(x)); }
    static V Set16(int x) { return _mm256_set1_epi16(static_cast<short>(x)); }
    static V And(V a, V b) { return _mm256_and_si256(a, b); }
    static V Or(V a, V b) { return _mm256_or_si256(a, b); }
    static V Add16(V a, V b) { return _mm256_add_epi16(a, b); }
    static V Sub16(V a, V b) { return _mm256_sub_epi16(a, b); }
    static V Mul16(V a, V b) { return _mm256_mullo_epi16(a, b); }
    static V MulHigh16(V a, V b) { return _mm256_mulhi_epu16(a, b); }
    static V ShiftRight16(V a, int n) { return _mm256_srli_epi16(a, n); }
    static V ShiftLeft16(V a, int n) { return _mm256_slli_epi16(a, n); }
    // The odd lane of each pair (a pixel's alpha in its alpha-green half) in both.
    static V SpreadHigh(V a) {
        // The shuffle works within each 128-bit half, so the table holds the same 16 indices
        // twice. An index of -1 writes a zero byte: only the low byte of the odd lane is copied,
        // which is the whole value as long as the lanes hold 0..255.
        const V spread = _mm256_setr_epi8(2, -1, 2, -1, 6, -1, 6, -1, 10, -1, 10, -1, 14, -1, 14, -1, 2, -1,
                                          2, -1, 6, -1, 6, -1, 10, -1, 10, -1, 14, -1, 14, -1);
        return _mm256_shuffle_epi8(a, spread);
    }
    // testc is true when no bit of the mask is missing from p, that is when every alpha is 255.
    static bool AllOpaque(V p) { return _mm256_testc_si256(p, Set32(0xFF000000u)); }
    // testz is true when p and the mask share no bit, that is when every alpha is 0.
    static bool AllClear(V p) { return _mm256_testz_si256(p, Set32(0xFF000000u)); }
};

// Eight samples at a time, one channel after the other in 32-bit lanes (the
// same integer steps as BilinearOne).
void BilinearRowAvx2(std::uint32_t *out, const std::uint32_t *rowA, const std::uint32_t *rowB,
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
        // Weights are expected in 0..256, so that wx and iwx are both non-negative and add up to
        // 256.
        const __m256i wx = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(weights + i));
        const __m256i iwx = _mm256_sub_epi32(full, wx);
        // The indices count pixels (scale 4 turns them into bytes) and are not checked: every
        // first[i] and second[i] must be a column that exists in both rows.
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
            // The two weightings scale a channel by 65536, and adding half of that rounds to
            // nearest. With 100 and 200 above, 0 and 0 below, wx 64 and wy 128: top = 100 * 192 +
            // 200 * 64 = 32000, times 128 is 4096000, plus 32768 is 4128768, and the shift gives
            // 63. The largest sum, 255 * 65536 + 32768, fits a 32-bit lane and shifts down to 255,
            // so the value needs no mask before it is put back in its byte.
            const __m256i value = _mm256_srli_epi32(
                _mm256_add_epi32(
                    _mm256_add_epi32(_mm256_mullo_epi32(top, iwy), _mm256_mullo_epi32(bottom, wy)), half),
                16);
            result = _mm256_or_si256(result, _mm256_sll_epi32(value, count));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + i), result);
    }
    // The last n % 8 samples, or all of a row shorter than eight. rowA and rowB are not advanced,
    // because first and second hold columns counted from the start of the row; only the arrays
    // with one entry per sample move on.
    BilinearRowScalar(out + i, rowA, rowB, first + i, second + i, weights + i, rowWeight, n - i);
}

} // namespace

const KernelSet &Avx2Kernels() {
    // The entries are matched to KernelSet's fields by position, so their order must stay that of
    // the struct and of kSse2.
    static constexpr KernelSet kSet{BlendSrcAlphaKernel<Avx2>,
                                    BlendSrcAlphaConstKernel<Avx2>,
                                    BlendSrcAlphaModulatedKernel<Avx2>,
                                    ModulateKernel<Avx2>,
                                    BilinearRowAvx2,
                                    "avx2"};
    return kSet;
}

} // namespace vxspan
