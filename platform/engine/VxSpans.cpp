/*
 * Runs rows of pixels through a table of kernel function pointers and copies whole pictures with
 * its own SSE2 loop. Sse2 supplies the vector steps from which the shared kernel templates are
 * built; Best picks between that table and the AVX2 one, and g_Active remembers the choice from
 * the first call on. The wrappers drop runs of zero or negative length, and the blends turn a null
 * under into dst, so a kernel gets a positive count and a real pointer. Fill and CopyPicture do
 * not go through the table.
 */
#include "engine/VxSpans.h"

#include "engine/VxSpanKernels.h"

#include <algorithm>

#include <emmintrin.h>

namespace vxspan {

namespace {

// The baseline kernel set: SSE2, which every x86-64 processor has.
struct Sse2 {
    using V = __m128i;
    static constexpr int kLanes = 4;
    static V Load(const std::uint32_t *p) { return _mm_loadu_si128(reinterpret_cast<const V *>(p)); }
    static void Store(std::uint32_t *p, V v) { _mm_storeu_si128(reinterpret_cast<V *>(p), v); }
    static V Set32(std::uint32_t x) { return _mm_set1_epi32(static_cast<int>(x)); }
    static V Set16(int x) { return _mm_set1_epi16(static_cast<short>(x)); }
    static V And(V a, V b) { return _mm_and_si128(a, b); }
    static V Or(V a, V b) { return _mm_or_si128(a, b); }
    static V Add16(V a, V b) { return _mm_add_epi16(a, b); }
    static V Sub16(V a, V b) { return _mm_sub_epi16(a, b); }
    static V Mul16(V a, V b) { return _mm_mullo_epi16(a, b); }
    // The lanes count as unsigned: a channel product can reach 255 * 255 = 65025, which a signed
    // multiply would take as negative.
    static V MulHigh16(V a, V b) { return _mm_mulhi_epu16(a, b); }
    static V ShiftRight16(V a, int n) { return _mm_srli_epi16(a, n); }
    static V ShiftLeft16(V a, int n) { return _mm_slli_epi16(a, n); }
    // The odd lane of each pair (a pixel's alpha in its alpha-green half) in both.
    static V SpreadHigh(V a) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(a, 0xF5), 0xF5); }
    static bool AllOpaque(V p) {
        const V alpha = Set32(0xFF000000u);
        // The mask has one bit for each of the 16 bytes, so 0xFFFF means that all four pixels
        // matched.
        return _mm_movemask_epi8(_mm_cmpeq_epi32(And(p, alpha), alpha)) == 0xFFFF;
    }
    static bool AllClear(V p) {
        return _mm_movemask_epi8(_mm_cmpeq_epi32(And(p, Set32(0xFF000000u)), _mm_setzero_si128())) == 0xFFFF;
    }
};

// ---- Dispatch ----

constexpr KernelSet kSse2{BlendSrcAlphaKernel<Sse2>,
                          BlendSrcAlphaConstKernel<Sse2>,
                          BlendSrcAlphaModulatedKernel<Sse2>,
                          ModulateKernel<Sse2>,
                          BilinearRowScalar,
                          "sse2"};

const KernelSet &Best() {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2 ? Avx2Kernels() : kSse2;
}

// Null until the first kernel call or ForceBaseline; after that it points to a table that lives as
// long as the process.
const KernelSet *g_Active = nullptr;

const KernelSet &Active() {
    if (!g_Active)
        g_Active = &Best();
    return *g_Active;
}

} // namespace

void Fill(std::uint32_t *dst, int n, std::uint32_t color) {
    if (n > 0)
        std::fill_n(dst, n, color);
}

void BlendSrcAlpha(std::uint32_t *dst, const std::uint32_t *src, int n, const std::uint32_t *under) {
    if (n > 0)
        Active().blend(dst, src, under ? under : dst, n);
}

void BlendSrcAlphaConst(std::uint32_t *dst, int n, std::uint32_t color, const std::uint32_t *under) {
    if (n > 0)
        Active().blendConst(dst, under ? under : dst, n, color);
}

void BlendSrcAlphaModulated(std::uint32_t *dst, const std::uint32_t *src, int n, std::uint32_t color,
                            const std::uint32_t *under) {
    if (n > 0)
        Active().blendModulated(dst, src, under ? under : dst, n, color);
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

void CopyPicture(std::uint32_t *dst, const std::uint32_t *src, std::size_t n) {
    std::size_t i = 0;
    // The streaming store needs a destination on a 16-byte boundary, so single pixels go first:
    // with dst at an address ending in 4, three of them. The source may stay unaligned, as it is
    // read with an unaligned load.
    for (; i < n && reinterpret_cast<std::uintptr_t>(dst + i) % 16 != 0; ++i)
        dst[i] = src[i];
    for (; i + 4 <= n; i += 4)
        _mm_stream_si128(reinterpret_cast<__m128i *>(dst + i),
                         _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i)));
    for (; i < n; ++i)
        dst[i] = src[i];
    // Streaming stores are weakly ordered. The fence puts them before any later store, such as a
    // flag telling another thread that the picture is complete.
    _mm_sfence();
}

const char *InstructionSet() {
    return Active().name;
}

void ForceBaseline(bool baseline) {
    g_Active = baseline ? &kSse2 : &Best();
}

} // namespace vxspan
