#pragma once
// The row kernels of VxSpans written once over a set of vector operations:
// VxSpans.cpp instantiates them with SSE2, VxSpansAvx2.cpp (built for AVX2)
// with AVX2. Everything but the kernel table has internal linkage, so that
// code built for AVX2 is never shared with the baseline set; for the same
// reason the kernels call no standard-library template.
//
// A register of pixels is split into two registers of 16-bit lanes, each
// channel in the low byte of its lane: red and blue (p & 0x00FF00FF) and
// alpha and green (p >> 8 in each lane). Every product then fits its lane, and
// w / 255 is (w * 0x8081) >> 23, exact for every 16-bit w.

#include <cstdint>
#include <cstring>

namespace vxspan {

struct KernelSet {
    // Blends: out, source, the pixels under (may be out), count.
    void (*blend)(std::uint32_t *, const std::uint32_t *, const std::uint32_t *, int);
    void (*blendConst)(std::uint32_t *, const std::uint32_t *, int, std::uint32_t);
    void (*blendModulated)(std::uint32_t *, const std::uint32_t *, const std::uint32_t *, int, std::uint32_t);
    void (*modulate)(std::uint32_t *, const std::uint32_t *, int, std::uint32_t);
    void (*bilinear)(std::uint32_t *, const std::uint32_t *, const std::uint32_t *, const int *, const int *,
                     const int *, std::uint32_t, int);
    const char *name;
};

// The AVX2 set (VxSpansAvx2.cpp); only called where the processor has AVX2.
const KernelSet &Avx2Kernels();

namespace {

// ---- One pixel, the reference arithmetic ----

inline std::uint32_t Mul8One(std::uint32_t a, std::uint32_t b) {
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
        out |= Mul8One((texel >> shift) & 255u, (color >> shift) & 255u) << shift;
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

inline void BilinearRowScalar(std::uint32_t *out, const std::uint32_t *rowA, const std::uint32_t *rowB,
                              const int *first, const int *second, const int *weights,
                              std::uint32_t rowWeight, int n) {
    for (int i = 0; i < n; ++i)
        out[i] = BilinearOne(rowA[first[i]], rowA[second[i]], rowB[first[i]], rowB[second[i]],
                             static_cast<std::uint32_t>(weights[i]), rowWeight);
}

// ---- Whole registers of pixels, over the operations of S ----

template <typename S> struct Channels {
    typename S::V rb;
    typename S::V ag;
};

template <typename S> inline Channels<S> Split(typename S::V p) {
    return {S::And(p, S::Set32(0x00FF00FFu)), S::ShiftRight16(p, 8)};
}

template <typename S> inline typename S::V Join(const Channels<S> &c) {
    return S::Or(c.rb, S::ShiftLeft16(c.ag, 8));
}

template <typename S> inline typename S::V Div255(typename S::V w) {
    return S::ShiftRight16(S::MulHigh16(w, S::Set16(0x8081)), 7);
}

// (a * b + 127) / 255 in every lane.
template <typename S> inline typename S::V Mul8(typename S::V a, typename S::V b) {
    return Div255<S>(S::Add16(S::Mul16(a, b), S::Set16(127)));
}

// (s * a + d * (255 - a) + 127) / 255 by the source's alpha.
template <typename S> inline typename S::V Over(const Channels<S> &s, typename S::V d) {
    const Channels<S> dst = Split<S>(d);
    const typename S::V a = S::SpreadHigh(s.ag);
    const typename S::V ia = S::Sub16(S::Set16(255), a);
    const typename S::V bias = S::Set16(127);
    const typename S::V rb = S::Add16(S::Add16(S::Mul16(s.rb, a), S::Mul16(dst.rb, ia)), bias);
    const typename S::V ag = S::Add16(S::Add16(S::Mul16(s.ag, a), S::Mul16(dst.ag, ia)), bias);
    return Join<S>({Div255<S>(rb), Div255<S>(ag)});
}

// Opaque and clear runs are common in pictures (a background is all opaque):
// the formula gives the source or the destination there exactly, and an
// opaque run does not even read the destination.
template <typename S> struct OverStep {
    typename S::V operator()(typename S::V s, const std::uint32_t *d) const {
        if (S::AllOpaque(s))
            return s;
        if (S::AllClear(s))
            return S::Load(d);
        return Over<S>(Split<S>(s), S::Load(d));
    }
};

// A colour whose red and blue are 255 leaves them as they are (x * 255 / 255).
template <typename S, bool kWhiteRedBlue> struct ModulatedOverStep {
    Channels<S> color;
    typename S::V operator()(typename S::V t, const std::uint32_t *d) const {
        // Texel alpha 0 stays 0 whatever the colour: the destination stays.
        if (S::AllClear(t))
            return S::Load(d);
        const Channels<S> texel = Split<S>(t);
        const Channels<S> s{kWhiteRedBlue ? texel.rb : Mul8<S>(texel.rb, color.rb),
                            Mul8<S>(texel.ag, color.ag)};
        return Over<S>(s, S::Load(d));
    }
};

template <typename S> struct ModulateStep {
    Channels<S> color;
    typename S::V operator()(typename S::V t, const std::uint32_t *) const {
        const Channels<S> texel = Split<S>(t);
        return Join<S>({Mul8<S>(texel.rb, color.rb), Mul8<S>(texel.ag, color.ag)});
    }
};

// The constant's s * a + 127 and 255 - a are the same for every pixel.
template <typename S> struct ConstantOverStep {
    Channels<S> base;
    typename S::V inverseAlpha;
    typename S::V operator()(typename S::V, const std::uint32_t *d) const {
        const Channels<S> dst = Split<S>(S::Load(d));
        return Join<S>({Div255<S>(S::Add16(base.rb, S::Mul16(dst.rb, inverseAlpha))),
                        Div255<S>(S::Add16(base.ag, S::Mul16(dst.ag, inverseAlpha)))});
    }
};

// out[i] = step(src[i], &dst[i]) along the row (the step loads from dst
// what it needs); the last pixels go through a register's worth of scratch.
// src or dst may be null for steps that take none.
template <typename S, typename Step>
inline void Run(std::uint32_t *out, const std::uint32_t *src, const std::uint32_t *dst, int n,
                const Step &step) {
    constexpr int kLanes = S::kLanes;
    const typename S::V zero = S::Set32(0);
    int i = 0;
    for (; i + kLanes <= n; i += kLanes)
        S::Store(out + i, step(src ? S::Load(src + i) : zero, dst ? dst + i : nullptr));
    if (i == n)
        return;
    const std::size_t bytes = static_cast<std::size_t>(n - i) * sizeof(std::uint32_t);
    std::uint32_t s[kLanes] = {}, d[kLanes] = {}, o[kLanes];
    if (src)
        std::memcpy(s, src + i, bytes);
    if (dst)
        std::memcpy(d, dst + i, bytes);
    S::Store(o, step(S::Load(s), d));
    std::memcpy(out + i, o, bytes);
}

template <typename S> inline Channels<S> ColorChannels(std::uint32_t color) {
    return Split<S>(S::Set32(color));
}

template <typename S>
void BlendSrcAlphaKernel(std::uint32_t *dst, const std::uint32_t *src, const std::uint32_t *under, int n) {
    Run<S>(dst, src, under, n, OverStep<S>{});
}

template <typename S>
void BlendSrcAlphaConstKernel(std::uint32_t *dst, const std::uint32_t *under, int n, std::uint32_t color) {
    const Channels<S> c = ColorChannels<S>(color);
    const typename S::V a = S::SpreadHigh(c.ag);
    const typename S::V bias = S::Set16(127);
    const ConstantOverStep<S> step{{S::Add16(S::Mul16(c.rb, a), bias), S::Add16(S::Mul16(c.ag, a), bias)},
                                   S::Sub16(S::Set16(255), a)};
    Run<S>(dst, nullptr, under, n, step);
}

template <typename S>
void BlendSrcAlphaModulatedKernel(std::uint32_t *dst, const std::uint32_t *src, const std::uint32_t *under,
                                  int n, std::uint32_t color) {
    if ((color & 0x00FF00FFu) == 0x00FF00FFu)
        Run<S>(dst, src, under, n, ModulatedOverStep<S, true>{ColorChannels<S>(color)});
    else
        Run<S>(dst, src, under, n, ModulatedOverStep<S, false>{ColorChannels<S>(color)});
}

template <typename S>
void ModulateKernel(std::uint32_t *out, const std::uint32_t *src, int n, std::uint32_t color) {
    Run<S>(out, src, nullptr, n, ModulateStep<S>{ColorChannels<S>(color)});
}

} // namespace

} // namespace vxspan
