#pragma once
// Row kernels of the rasteriser: whole runs of 32-bit ARGB pixels at a time,
// with SSE2 as the baseline and AVX2 chosen at run time where the processor
// has it (the build targets no particular processor). Every kernel gives the
// same bits as the rasteriser's per-pixel arithmetic:
// - a product of two channels is (a * b + 127) / 255;
// - source alpha over the destination is (s * a + d * (255 - a) + 127) / 255.
// Both divisions are done as (w + 1 + (w >> 8)) >> 8, exact for w <= 65152.

#include <cstddef>
#include <cstdint>

namespace vxspan {

// dst[0..n) = color.
void Fill(std::uint32_t *dst, int n, std::uint32_t color);
// The blends read the pixels they go over from under (null: dst itself), so
// that a row can be drawn over pixels kept elsewhere in one pass.
// dst[i] = src[i] over under[i] by the source's alpha.
void BlendSrcAlpha(std::uint32_t *dst, const std::uint32_t *src, int n, const std::uint32_t *under = nullptr);
// dst[i] = color over under[i] by the colour's alpha.
void BlendSrcAlphaConst(std::uint32_t *dst, int n, std::uint32_t color, const std::uint32_t *under = nullptr);
// dst[i] = (src[i] times color) over under[i]: Modulate and BlendSrcAlpha in
// one pass.
void BlendSrcAlphaModulated(std::uint32_t *dst, const std::uint32_t *src, int n, std::uint32_t color,
                            const std::uint32_t *under = nullptr);
// out[i] = src[i] times color, channel by channel (out may be src).
void Modulate(std::uint32_t *out, const std::uint32_t *src, int n, std::uint32_t color);

// Bilinear samples along a row: out[i] mixes rowA and rowB (weight of rowB:
// rowWeight / 256) at columns first[i] and second[i] (weight of the second:
// weights[i] / 256); each channel is
// ((a (256 - wx) + b wx) (256 - wy) + (c (256 - wx) + d wx) wy + 32768) >> 16.
void BilinearRow(std::uint32_t *out, const std::uint32_t *rowA, const std::uint32_t *rowB, const int *first,
                 const int *second, const int *weights, std::uint32_t rowWeight, int n);

// dst[0..n) = src[0..n) for a whole picture that is not read again soon:
// stored past the caches, so that the copy neither reads the destination in
// nor pushes the frame being drawn out of them.
void CopyPicture(std::uint32_t *dst, const std::uint32_t *src, std::size_t n);

// Which kernels run: "avx2" or "sse2".
const char *InstructionSet();
// Forces the SSE2 kernels (false: back to the best the processor has), so
// that tests can compare both sets on one machine.
void ForceBaseline(bool baseline);

} // namespace vxspan
