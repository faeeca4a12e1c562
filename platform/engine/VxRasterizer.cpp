// How a triangle is drawn (DrawTriangle):
// 1. Set-up: non-finite or degenerate triangles and culled windings are
//    dropped, the vertices put in clockwise order, the bounding box cut to the
//    clip rectangle; each edge gets its top-left ownership and each attribute
//    (depth, u, v, 1/w, colour channels) a plane value = origin + dx x + dy y.
// 2. Spans: for every row, each edge's crossing is guessed from its slope and
//    settled by the exact edge function at one or two pixels, giving the
//    covered run [lo, hi]; no pixel inside the run is edge-tested.
// 3. Shading, one of two ways:
//    - RowShader: flat colour without depth, stencil or perspective (sprites,
//      screen quads, fills, veils and fades): texels fetched for the whole run
//      (straight from the texture row for a picture drawn at its own size),
//      then modulated, alpha-tested and blended by the row kernels (VxSpans).
//    - the per-pixel loop: every state (Gouraud colour, perspective, depth,
//      stencil, any texture blend); stencil and depth are tested before the
//      pixel is shaded unless an alpha test and stencil operations both
//      apply (then the pipeline's order decides which operation runs), and
//      Gouraud colour and bilinear mixing go through SSE2.
//    A strip or fan of four corners making a screen-aligned rectangle (a
//    sprite, a screen quad, a veil) is shaded as whole rows when the row
//    shader takes it and both triangles give every pixel the same texture
//    coordinates: the two triangles together cover exactly the rectangle's
//    pixels under the top-left rule.
//    Both evaluate the planes with the same expressions and the same 8-bit
//    arithmetic, so they give the same bits; a test draws a table of state
//    combinations both ways (SetFastPaths) and compares every pixel. Work on
//    3D drawing (lighting, fog, more texture stages) goes into the per-pixel
//    loop first; a state joins the row shader only with its entry in that test.

#include "engine/VxRasterizer.h"

#include "engine/VxSpans.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <emmintrin.h>

namespace {

struct Rgba {
    std::uint32_t a, r, g, b;
};

inline Rgba Split(std::uint32_t c) {
    return {c >> 24, (c >> 16) & 255u, (c >> 8) & 255u, c & 255u};
}
inline std::uint32_t Join(const Rgba &c) {
    return (c.a << 24) | (c.r << 16) | (c.g << 8) | c.b;
}
inline std::uint32_t Mul8(std::uint32_t a, std::uint32_t b) {
    return (a * b + 127u) / 255u;
}

template <typename T> inline bool Compare(int func, T value, T reference) {
    switch (func) {
    case 1:
        return false;
    case 2:
        return value < reference;
    case 3:
        return value == reference;
    case 4:
        return value <= reference;
    case 5:
        return value > reference;
    case 6:
        return value != reference;
    case 7:
        return value >= reference;
    default:
        return true;
    }
}

inline int Address(int i, int n, int mode) {
    // Every mode leaves a texel inside the texture where it is; the divisions
    // below are for the few outside.
    if (i >= 0 && i < n)
        return i;
    switch (mode) {
    case kAddressWrap: {
        const int m = i % n;
        return m < 0 ? m + n : m;
    }
    case kAddressMirror: {
        const int period = 2 * n;
        int m = i % period;
        if (m < 0)
            m += period;
        return m < n ? m : period - 1 - m;
    }
    default:
        return i < 0 ? 0 : (i >= n ? n - 1 : i);
    }
}

inline int FloorToInt(float f) {
    // Saturate far outside any texture so that wrap arithmetic cannot overflow.
    if (!(f > -1.0e8f))
        return -100000000;
    if (f > 1.0e8f)
        return 100000000;
    // floor without a library call: truncation, one down for negative fractions.
    const int truncated = static_cast<int>(f);
    return static_cast<float>(truncated) > f ? truncated - 1 : truncated;
}

std::uint32_t SampleNearest(const VxRasterTexture &t, float u, float v, int mode) {
    const int x = Address(FloorToInt(u * static_cast<float>(t.width)), t.width, mode);
    const int y = Address(FloorToInt(v * static_cast<float>(t.height)), t.height, mode);
    return t.pixels[static_cast<std::size_t>(y) * t.width + x];
}

// Bilinear weights are kept to 1/256: a sample that lands within rounding of a
// texel centre then takes that texel alone.
inline void SplitCoord(float f, int &base, std::uint32_t &weight) {
    const int b = FloorToInt(f);
    const float frac = f - static_cast<float>(b);
    int w = static_cast<int>(frac * 256.0f + 0.5f);
    base = b;
    if (w >= 256) {
        ++base;
        w = 0;
    } else if (w < 0) {
        w = 0;
    }
    weight = static_cast<std::uint32_t>(w);
}

// The two texels a bilinear sample reads along one axis, and the weight of
// the second in 1/256.
struct LinearTaps {
    int first;
    int second;
    std::uint32_t weight;
};

inline LinearTaps TapsOf(float coordinate, int size, int mode) {
    int base;
    std::uint32_t weight;
    SplitCoord(coordinate * static_cast<float>(size) - 0.5f, base, weight);
    return {Address(base, size, mode), Address(base + 1, size, mode), weight};
}

// The mix below with SSE2: the channels of both texel rows in one register
// of 16-bit lanes for the first step (each sum fits 16 bits), the products of
// the second step in 32-bit lanes.
inline std::uint32_t BilinearMix(std::uint32_t c00, std::uint32_t c10, std::uint32_t c01, std::uint32_t c11,
                                 std::uint32_t wx, std::uint32_t wy) {
    const __m128i zero = _mm_setzero_si128();
    auto channels = [&](std::uint32_t top, std::uint32_t bottom) {
        return _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(top)),
                                                    _mm_cvtsi32_si128(static_cast<int>(bottom))),
                                 zero);
    };
    const __m128i across =
        _mm_add_epi16(_mm_mullo_epi16(channels(c00, c01), _mm_set1_epi16(static_cast<short>(256u - wx))),
                      _mm_mullo_epi16(channels(c10, c11), _mm_set1_epi16(static_cast<short>(wx))));
    const auto iwy = static_cast<short>(256u - wy), swy = static_cast<short>(wy);
    const __m128i down = _mm_set_epi16(swy, swy, swy, swy, iwy, iwy, iwy, iwy);
    const __m128i low = _mm_mullo_epi16(across, down), high = _mm_mulhi_epu16(across, down);
    const __m128i sum = _mm_add_epi32(
        _mm_add_epi32(_mm_unpacklo_epi16(low, high), _mm_unpackhi_epi16(low, high)), _mm_set1_epi32(32768));
    const __m128i value = _mm_srli_epi32(sum, 16);
    return static_cast<std::uint32_t>(
        _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(value, value), zero)));
}

// simd: mixed with BilinearMix, which gives the same bits.
inline std::uint32_t Bilinear(const VxRasterTexture &t, const LinearTaps &x, const LinearTaps &y,
                              bool simd = false) {
    const std::uint32_t *rowA = t.pixels + static_cast<std::size_t>(y.first) * t.width;
    const std::uint32_t *rowB = t.pixels + static_cast<std::size_t>(y.second) * t.width;
    const std::uint32_t c00 = rowA[x.first], c10 = rowA[x.second], c01 = rowB[x.first], c11 = rowB[x.second];
    const std::uint32_t wx = x.weight, wy = y.weight;
    if (wx == 0 && wy == 0)
        return c00;
    if (simd)
        return BilinearMix(c00, c10, c01, c11, wx, wy);
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t top = ((c00 >> shift) & 255u) * (256u - wx) + ((c10 >> shift) & 255u) * wx;
        const std::uint32_t bottom = ((c01 >> shift) & 255u) * (256u - wx) + ((c11 >> shift) & 255u) * wx;
        const std::uint32_t value = (top * (256u - wy) + bottom * wy + 32768u) >> 16;
        out |= value << shift;
    }
    return out;
}

std::uint32_t SampleLinear(const VxRasterTexture &t, float u, float v, int mode, bool simd = false) {
    return Bilinear(t, TapsOf(u, t.width, mode), TapsOf(v, t.height, mode), simd);
}

inline std::uint32_t Combine(int blend, std::uint32_t texel, std::uint32_t diffuse) {
    const Rgba t = Split(texel), d = Split(diffuse);
    switch (blend) {
    case kTextureBlendDecal:
    case kTextureBlendCopy:
        return texel;
    case kTextureBlendModulate:
        return Join({t.a, Mul8(t.r, d.r), Mul8(t.g, d.g), Mul8(t.b, d.b)});
    case kTextureBlendDecalAlpha:
        return Join({d.a, (t.r * t.a + d.r * (255u - t.a) + 127u) / 255u,
                     (t.g * t.a + d.g * (255u - t.a) + 127u) / 255u,
                     (t.b * t.a + d.b * (255u - t.a) + 127u) / 255u});
    case kTextureBlendAdd:
        return Join({Mul8(t.a, d.a), std::min(255u, t.r + d.r), std::min(255u, t.g + d.g),
                     std::min(255u, t.b + d.b)});
    default:
        return Join({Mul8(t.a, d.a), Mul8(t.r, d.r), Mul8(t.g, d.g), Mul8(t.b, d.b)});
    }
}

inline std::uint32_t Fogged(std::uint32_t color, std::uint32_t fog) {
    const std::uint32_t amount = fog >> 24;
    const Rgba c = Split(color), f = Split(fog);
    auto mix = [amount](std::uint32_t a, std::uint32_t b) {
        return (a * (255u - amount) + b * amount + 127u) / 255u;
    };
    return Join({c.a, mix(c.r, f.r), mix(c.g, f.g), mix(c.b, f.b)});
}

inline std::uint32_t Factor(int factor, std::uint32_t srcChannel, std::uint32_t dstChannel, std::uint32_t sa,
                            std::uint32_t da, bool alphaChannel) {
    switch (factor) {
    case 1:
        return 0;
    case 2:
        return 255;
    case 3:
        return srcChannel;
    case 4:
        return 255u - srcChannel;
    case 5:
        return sa;
    case 6:
        return 255u - sa;
    case 7:
        return da;
    case 8:
        return 255u - da;
    case 9:
        return dstChannel;
    case 10:
        return 255u - dstChannel;
    case 11:
        return alphaChannel ? 255u : std::min(sa, 255u - da);
    default:
        return 255;
    }
}

// Source alpha over the destination, two channels at a time: each 16-bit lane
// holds s * a + d * (255 - a) + 127 (at most 65152), and
// (w + 1 + (w >> 8)) >> 8 is exactly w / 255 over that range.
inline std::uint32_t BlendSrcAlpha(std::uint32_t src, std::uint32_t dst) {
    const std::uint32_t sa = src >> 24, ia = 255u - sa;
    const std::uint32_t rb = (src & 0x00FF00FFu) * sa + (dst & 0x00FF00FFu) * ia + 0x007F007Fu;
    const std::uint32_t ag = ((src >> 8) & 0x00FF00FFu) * sa + ((dst >> 8) & 0x00FF00FFu) * ia + 0x007F007Fu;
    const std::uint32_t rbOut = ((rb + 0x00010001u + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    const std::uint32_t agOut = ((ag + 0x00010001u + ((ag >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    return rbOut | (agOut << 8);
}

std::uint32_t Blend(int srcFactor, int dstFactor, std::uint32_t src, std::uint32_t dst) {
    if (srcFactor == 5 && dstFactor == 6)
        return BlendSrcAlpha(src, dst);
    const std::uint32_t sa = src >> 24, da = dst >> 24;
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t s = (src >> shift) & 255u, d = (dst >> shift) & 255u;
        const bool alpha = shift == 24;
        const std::uint32_t value =
            (s * Factor(srcFactor, s, d, sa, da, alpha) + d * Factor(dstFactor, s, d, sa, da, alpha) + 127u) /
            255u;
        out |= std::min(value, 255u) << shift;
    }
    return out;
}

inline std::uint8_t StencilOp(int op, std::uint8_t value, std::uint8_t reference, std::uint32_t writeMask) {
    std::uint32_t result;
    switch (op) {
    case 2:
        result = 0;
        break;
    case 3:
        result = reference;
        break;
    case 4:
        result = value < 255 ? value + 1u : 255u;
        break;
    case 5:
        result = value > 0 ? value - 1u : 0u;
        break;
    case 6:
        result = ~std::uint32_t{value} & 255u;
        break;
    case 7:
        result = (value + 1u) & 255u;
        break;
    case 8:
        result = (value + 255u) & 255u;
        break;
    default:
        return value;
    }
    const std::uint32_t mask = writeMask & 255u;
    return static_cast<std::uint8_t>((value & ~mask) | (result & mask));
}

// One attribute as a plane over the screen: value = origin + dx * x + dy * y.
struct Plane {
    double origin = 0, dx = 0, dy = 0;
};

// Twice the signed area of (a, b, p): positive when p lies to the right of a
// to b on the screen (y grows downwards).
inline double Orient(const VxScreenVertex &a, const VxScreenVertex &b, double px, double py) {
    return (double{b.x} - a.x) * (py - a.y) - (double{b.y} - a.y) * (px - a.x);
}

// A triangle's corners in clockwise order and twice its area; area 0 when it
// is not drawn (a corner not finite, degenerate, or culled).
struct Corners {
    const VxScreenVertex *v[3];
    double area = 0;
};

Corners OrderCorners(const VxRasterState &state, const VxScreenVertex &a, const VxScreenVertex &b,
                     const VxScreenVertex &c) {
    Corners t{{&a, &b, &c}};
    for (const VxScreenVertex *p : t.v)
        if (!std::isfinite(p->x) || !std::isfinite(p->y) || !std::isfinite(p->z) || !std::isfinite(p->rhw))
            return t;
    double area = Orient(a, b, c.x, c.y);
    if (area == 0.0)
        return t;
    // Positive area is clockwise on the screen.
    if ((state.cullMode == 2 && area > 0) || (state.cullMode == 3 && area < 0))
        return t;
    if (area < 0) {
        std::swap(t.v[1], t.v[2]);
        area = -area;
    }
    t.area = area;
    return t;
}

// An attribute with values f0..f2 at the corners as a plane, from the
// barycentric weights: the weight of the corner opposite edge i (corner i to
// corner i + 1) is that edge's function over the area.
Plane PlaneThrough(const Corners &t, float f0, float f1, float f2) {
    const float f[3] = {f0, f1, f2};
    Plane p;
    for (int i = 0; i < 3; ++i) {
        const double value = f[(i + 2) % 3];
        const VxScreenVertex &a = *t.v[i];
        const VxScreenVertex &b = *t.v[(i + 1) % 3];
        // w(x, y) = (bx - ax)(y - ay) - (by - ay)(x - ax)
        const double wdx = -(double{b.y} - a.y), wdy = double{b.x} - a.x;
        const double w00 = -(double{b.x} - a.x) * a.y + (double{b.y} - a.y) * a.x;
        p.origin += value * w00 / t.area;
        p.dx += value * wdx / t.area;
        p.dy += value * wdy / t.area;
    }
    return p;
}

bool Textured(const VxRasterState &state) {
    return state.texture.pixels && state.texture.width > 0 && state.texture.height > 0;
}

bool Perspective(const Corners &t) {
    const VxScreenVertex *const *v = t.v;
    return !(v[0]->rhw == v[1]->rhw && v[1]->rhw == v[2]->rhw) && v[0]->rhw > 0 && v[1]->rhw > 0 &&
           v[2]->rhw > 0;
}

// A depth test that always passes and writes nothing needs no depth at all.
bool NeedsDepth(const VxRasterState &state) {
    return state.zEnable && !(state.zFunc == 8 && !state.zWrite);
}

// Texture coordinates as planes (divided by w: q is 1 / w) and the filter
// that applies: minification when one pixel covers more than one texel.
struct TextureMapping {
    Plane u, v, q;
    int filter = kFilterNearest;
};

TextureMapping MapTexture(const VxRasterState &state, const Corners &t, bool perspective) {
    const VxScreenVertex *const *v = t.v;
    TextureMapping m;
    if (perspective) {
        m.u = PlaneThrough(t, v[0]->u * v[0]->rhw, v[1]->u * v[1]->rhw, v[2]->u * v[2]->rhw);
        m.v = PlaneThrough(t, v[0]->v * v[0]->rhw, v[1]->v * v[1]->rhw, v[2]->v * v[2]->rhw);
        m.q = PlaneThrough(t, v[0]->rhw, v[1]->rhw, v[2]->rhw);
    } else {
        m.u = PlaneThrough(t, v[0]->u, v[1]->u, v[2]->u);
        m.v = PlaneThrough(t, v[0]->v, v[1]->v, v[2]->v);
    }
    const double footprint =
        std::fabs(m.u.dx * m.v.dy - m.u.dy * m.v.dx) * state.texture.width * state.texture.height;
    const double scale = perspective ? double{v[0]->rhw} * v[0]->rhw : 1.0;
    m.filter = footprint > scale * 1.000001 ? state.minFilter : state.magFilter;
    return m;
}

// Whether two planes of a texture coordinate give the same coordinate (as the
// shaders round it, to float) at every pixel of a rectangle: the same planes,
// or planes along one axis only (along x, or along y) that agree at every
// column (or row) from..to; other is the first row (or column).
bool SameCoordinates(const Plane &p, const Plane &o, bool alongX, int from, int to, int other) {
    if (p.origin == o.origin && p.dx == o.dx && p.dy == o.dy)
        return true;
    const double across = alongX ? p.dy : p.dx, otherAcross = alongX ? o.dy : o.dx;
    if (across != 0 || otherAcross != 0)
        return false;
    for (int i = from; i <= to; ++i) {
        const double x = alongX ? i : other, y = alongX ? other : i;
        if (static_cast<float>(p.origin + p.dy * y + p.dx * x) !=
            static_cast<float>(o.origin + o.dy * y + o.dx * x))
            return false;
    }
    return true;
}

// Whether the row shader can take a triangle's rows.
bool RowShadable(const VxRasterState &state, bool textured, bool flatColor, bool perspective) {
    return flatColor && !perspective && !NeedsDepth(state) && !state.stencilEnable &&
           (state.fog >> 24) == 0 &&
           (!textured || state.textureBlend == kTextureBlendModulateAlpha ||
            state.textureBlend == kTextureBlendCopy || state.textureBlend == kTextureBlendDecal);
}

// Gouraud colour along a row, the four channels two at a time with SSE2:
// each channel is (origin + dx px) + dy py, plus one half, truncated and
// clamped to 0..255 (by the saturating packs), as the per-pixel loop reads
// its colour planes.
class GouraudRow {
public:
    // planes: alpha, red, green, blue.
    explicit GouraudRow(const Plane (&planes)[4]) {
        for (int half = 0; half < 2; ++half) {
            // Lanes in memory order of a pixel: blue, green | red, alpha.
            const Plane &low = planes[3 - 2 * half], &high = planes[2 - 2 * half];
            m_Origin[half] = _mm_set_pd(high.origin, low.origin);
            m_Dx[half] = _mm_set_pd(high.dx, low.dx);
            m_Dy[half] = _mm_set_pd(high.dy, low.dy);
        }
    }
    void SetRow(int py) {
        const __m128d y = _mm_set1_pd(static_cast<double>(py));
        for (int half = 0; half < 2; ++half)
            m_Row[half] = _mm_mul_pd(m_Dy[half], y);
    }
    std::uint32_t At(int px) const {
        const __m128d x = _mm_set1_pd(static_cast<double>(px)), roundHalf = _mm_set1_pd(0.5);
        __m128i lanes[2];
        for (int half = 0; half < 2; ++half)
            lanes[half] = _mm_cvttpd_epi32(_mm_add_pd(
                _mm_add_pd(_mm_add_pd(m_Origin[half], _mm_mul_pd(m_Dx[half], x)), m_Row[half]), roundHalf));
        const __m128i words = _mm_unpacklo_epi64(lanes[0], lanes[1]);
        const __m128i shorts = _mm_packs_epi32(words, words);
        return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(shorts, shorts)));
    }

private:
    __m128d m_Origin[2], m_Dx[2], m_Dy[2], m_Row[2] = {};
};

// The texel index of a texture coordinate under nearest sampling, as
// SampleNearest computes it.
inline int NearestIndex(double coordinate, float size, int count, int mode) {
    return Address(FloorToInt(static_cast<float>(coordinate) * size), count, mode);
}

// NearestIndex(base + step * k + offset) for k = first .. first + count - 1,
// four at a time with the same double and float steps (a screen quad's
// columns and rows are worked out for every quad). A group with a texel
// outside the texture, or a value far outside any, goes one at a time.
void NearestIndices(double base, double step, double offset, int first, int count, float size, int n,
                    int mode, int *out) {
    const __m128d b = _mm_set1_pd(base), s = _mm_set1_pd(step), o = _mm_set1_pd(offset);
    const __m128 scale = _mm_set1_ps(size), low = _mm_set1_ps(-1.0e8f), high = _mm_set1_ps(1.0e8f);
    const __m128i last = _mm_set1_epi32(n - 1);
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const int k = first + i;
        const __m128d k01 = _mm_cvtepi32_pd(_mm_setr_epi32(k, k + 1, 0, 0));
        const __m128d k23 = _mm_cvtepi32_pd(_mm_setr_epi32(k + 2, k + 3, 0, 0));
        const __m128d c01 = _mm_add_pd(_mm_add_pd(b, _mm_mul_pd(s, k01)), o);
        const __m128d c23 = _mm_add_pd(_mm_add_pd(b, _mm_mul_pd(s, k23)), o);
        const __m128 f = _mm_mul_ps(_mm_movelh_ps(_mm_cvtpd_ps(c01), _mm_cvtpd_ps(c23)), scale);
        // FloorToInt: truncated, one down where that went up.
        const __m128i truncated = _mm_cvttps_epi32(f);
        const __m128i floored =
            _mm_add_epi32(truncated, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(truncated), f)));
        const __m128 sane = _mm_and_ps(_mm_cmpgt_ps(f, low), _mm_cmple_ps(f, high));
        const __m128i outside =
            _mm_or_si128(_mm_cmplt_epi32(floored, _mm_setzero_si128()), _mm_cmpgt_epi32(floored, last));
        if (_mm_movemask_ps(sane) == 15 && _mm_movemask_epi8(outside) == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), floored);
            continue;
        }
        for (int j = i; j < i + 4; ++j)
            out[j] = NearestIndex(base + step * (first + j) + offset, size, n, mode);
    }
    for (; i < count; ++i)
        out[i] = NearestIndex(base + step * (first + i) + offset, size, n, mode);
}

// Shades whole rows of a triangle whose colour is flat and that needs neither
// depth nor stencil nor perspective: texels fetched for the row (straight from
// the texture row when it is drawn at its own size), modulated, alpha-tested
// and blended with the row kernels. Texture coordinates are evaluated from the
// planes with the per-pixel path's own expressions, so both give the same bits.
class RowShader {
public:
    void Prepare(const VxRasterState &state, std::uint32_t flat, bool textured, int filter, const Plane &u,
                 const Plane &v, int x0, int x1, int y0, VxRowScratch &scratch);
    // For rows y0..y1 that all start at column lo: the texel row of each,
    // worked out in one go rather than row by row between the kernels.
    void PrepareRows(int y0, int y1, int lo, VxRowScratch &scratch);
    // Shades lo..hi of a row over the pixels of under (indexed like row, and
    // maybe row itself): every pixel lo..hi is written.
    void Shade(std::uint32_t *row, const std::uint32_t *under, int py, int lo, int hi);

private:
    enum class AlphaTest { kNone, kNever, kPerPixel };
    enum class Write { kPlain, kSourceAlpha, kFactors };

    void ShadeConstant(std::uint32_t *out, const std::uint32_t *under, int n) const;
    const std::uint32_t *Fetch(int py, int lo, int hi);
    void Store(std::uint32_t *out, const std::uint32_t *under, const std::uint32_t *colors, int n) const;
    // Where nothing is drawn, out keeps the pixels under.
    static void Keep(std::uint32_t *out, const std::uint32_t *under, int n) {
        if (out != under)
            std::memcpy(out, under, static_cast<std::size_t>(n) * sizeof *out);
    }
    bool Passes(std::uint32_t color) const {
        return Compare<int>(m_State->alphaFunc, static_cast<int>(color >> 24), m_State->alphaRef);
    }

    const VxRasterState *m_State = nullptr;
    std::uint32_t m_Flat = 0;
    bool m_Textured = false;
    bool m_Modulate = false;
    // Modulated texels over the destination by their alpha, in one kernel:
    // decided once per triangle rather than per row.
    bool m_ModulatedOver = false;
    bool m_Linear = false;
    AlphaTest m_AlphaTest = AlphaTest::kNone;
    Write m_Write = Write::kPlain;
    Plane m_U, m_V;
    float m_TexW = 0, m_TexH = 0;
    // Texel columns of the pixels x0..x1 when u does not change down the
    // screen; consecutive when the picture is drawn at its own width.
    bool m_FixedColumns = false;
    bool m_ConsecutiveColumns = false;
    // Bilinear sampling keeps each column's two texels and weight; where no
    // column has a weight, a row without one reads single texels.
    int *m_SecondColumns = nullptr;
    int *m_ColumnWeights = nullptr;
    bool m_UnweightedColumns = false;
    // One texel row per screen row when v does not change along it, from
    // m_TexelRows (rows from m_FirstRow) where PrepareRows made them.
    bool m_FixedRow = false;
    const int *m_TexelRows = nullptr;
    int m_FirstRow = 0;
    int m_X0 = 0;
    std::uint32_t *m_Colors = nullptr;
    int *m_Columns = nullptr;
};

void RowShader::Prepare(const VxRasterState &state, std::uint32_t flat, bool textured, int filter,
                        const Plane &u, const Plane &v, int x0, int x1, int y0, VxRowScratch &scratch) {
    m_State = &state;
    m_Flat = flat;
    m_Textured = textured;
    m_Modulate = textured && state.textureBlend == kTextureBlendModulateAlpha && flat != 0xFFFFFFFFu;
    m_Linear = filter == kFilterLinear;
    const bool plainWrite = !state.alphaBlend || (state.srcBlend == 2 && state.dstBlend == 1);
    m_Write = plainWrite
                  ? Write::kPlain
                  : (state.srcBlend == 5 && state.dstBlend == 6 ? Write::kSourceAlpha : Write::kFactors);
    m_AlphaTest = AlphaTest::kPerPixel;
    if (!state.alphaTest || state.alphaFunc < 1 || state.alphaFunc > 7)
        m_AlphaTest = AlphaTest::kNone;
    else if (state.alphaFunc == 1)
        m_AlphaTest = AlphaTest::kNever;
    else if (m_Write == Write::kSourceAlpha && state.alphaRef == 0 &&
             (state.alphaFunc == 5 || state.alphaFunc == 6))
        // It only rejects alpha 0, which leaves the destination as it is.
        m_AlphaTest = AlphaTest::kNone;
    m_ModulatedOver = m_Modulate && m_Write == Write::kSourceAlpha && m_AlphaTest == AlphaTest::kNone;
    m_U = u;
    m_V = v;
    m_TexW = static_cast<float>(state.texture.width);
    m_TexH = static_cast<float>(state.texture.height);
    m_X0 = x0;
    const std::size_t span = static_cast<std::size_t>(x1 - x0 + 1);
    std::vector<std::uint32_t> &colors = scratch.colors;
    std::vector<int> &columns = scratch.columns;
    if (colors.size() < span)
        colors.resize(span);
    if (columns.size() < 3 * span)
        columns.resize(3 * span);
    m_Colors = colors.data();
    m_Columns = columns.data();
    m_SecondColumns = m_Columns + span;
    m_ColumnWeights = m_SecondColumns + span;
    m_FixedRow = v.dx == 0;
    m_TexelRows = nullptr;
    m_FixedColumns = textured && u.dy == 0;
    m_ConsecutiveColumns = false;
    m_UnweightedColumns = false;
    if (!m_FixedColumns)
        return;
    // u.dy * py is a zero of the same sign on every row.
    const double uRow = u.origin + u.dy * y0;
    // The two triangles of a screen quad share their columns: the table of
    // the last triangle serves when it was made from the same values.
    const VxRowScratch::ColumnKey key{uRow, u.dx, x0, x1, state.texture.width, state.addressMode, m_Linear};
    if (scratch.key == key) {
        m_ConsecutiveColumns = scratch.consecutive;
        m_UnweightedColumns = scratch.unweighted;
        return;
    }
    m_ConsecutiveColumns = true;
    m_UnweightedColumns = true;
    if (m_Linear) {
        for (int px = x0; px <= x1; ++px) {
            const std::size_t i = static_cast<std::size_t>(px - x0);
            const LinearTaps taps =
                TapsOf(static_cast<float>(uRow + u.dx * px), state.texture.width, state.addressMode);
            m_Columns[i] = taps.first;
            m_SecondColumns[i] = taps.second;
            m_ColumnWeights[i] = static_cast<int>(taps.weight);
            m_UnweightedColumns = m_UnweightedColumns && taps.weight == 0;
        }
    } else {
        NearestIndices(uRow, u.dx, 0.0, x0, x1 - x0 + 1, m_TexW, state.texture.width, state.addressMode,
                       m_Columns);
    }
    for (std::size_t i = 1; i < span; ++i)
        m_ConsecutiveColumns = m_ConsecutiveColumns && m_Columns[i] == m_Columns[i - 1] + 1;
    scratch.key = key;
    scratch.consecutive = m_ConsecutiveColumns;
    scratch.unweighted = m_UnweightedColumns;
}

void RowShader::PrepareRows(int y0, int y1, int lo, VxRowScratch &scratch) {
    if (!m_Textured || !m_FixedRow || !m_FixedColumns || m_Linear || y1 < y0)
        return;
    const VxRasterTexture &t = m_State->texture;
    std::vector<int> &rows = scratch.texelRows;
    rows.resize(static_cast<std::size_t>(y1 - y0 + 1));
    // (origin + dy py) + dx lo, as Fetch works out a row's texel row.
    NearestIndices(m_V.origin, m_V.dy, m_V.dx * lo, y0, y1 - y0 + 1, m_TexH, t.height, m_State->addressMode,
                   rows.data());
    m_TexelRows = rows.data();
    m_FirstRow = y0;
}

void RowShader::Shade(std::uint32_t *row, const std::uint32_t *under, int py, int lo, int hi) {
    std::uint32_t *out = row + lo;
    under += lo;
    const int n = hi - lo + 1;
    if (m_AlphaTest == AlphaTest::kNever) {
        Keep(out, under, n);
        return;
    }
    if (!m_Textured) {
        ShadeConstant(out, under, n);
        return;
    }
    const std::uint32_t *colors = Fetch(py, lo, hi);
    if (m_ModulatedOver) {
        vxspan::BlendSrcAlphaModulated(out, colors, n, m_Flat, under);
        return;
    }
    if (m_Modulate) {
        vxspan::Modulate(m_Colors, colors, n, m_Flat);
        colors = m_Colors;
    }
    Store(out, under, colors, n);
}

void RowShader::ShadeConstant(std::uint32_t *out, const std::uint32_t *under, int n) const {
    if (m_AlphaTest == AlphaTest::kPerPixel && !Passes(m_Flat)) {
        Keep(out, under, n);
        return;
    }
    switch (m_Write) {
    case Write::kPlain:
        vxspan::Fill(out, n, m_Flat);
        break;
    case Write::kSourceAlpha:
        vxspan::BlendSrcAlphaConst(out, n, m_Flat, under);
        break;
    case Write::kFactors:
        for (int i = 0; i < n; ++i)
            out[i] = Blend(m_State->srcBlend, m_State->dstBlend, m_Flat, under[i]);
        break;
    }
}

const std::uint32_t *RowShader::Fetch(int py, int lo, int hi) {
    const VxRasterTexture &t = m_State->texture;
    const int mode = m_State->addressMode;
    const double uRow = m_U.origin + m_U.dy * py, vRow = m_V.origin + m_V.dy * py;
    std::uint32_t *colors = m_Colors;
    if (m_Linear) {
        if (!m_FixedColumns || !m_FixedRow) {
            for (int px = lo; px <= hi; ++px)
                colors[px - lo] = SampleLinear(t, static_cast<float>(uRow + m_U.dx * px),
                                               static_cast<float>(vRow + m_V.dx * px), mode);
            return colors;
        }
        const LinearTaps rows = TapsOf(static_cast<float>(vRow + m_V.dx * lo), t.height, mode);
        if (!m_UnweightedColumns || rows.weight != 0) {
            const std::size_t i = static_cast<std::size_t>(lo - m_X0);
            vxspan::BilinearRow(colors, t.pixels + static_cast<std::size_t>(rows.first) * t.width,
                                t.pixels + static_cast<std::size_t>(rows.second) * t.width, m_Columns + i,
                                m_SecondColumns + i, m_ColumnWeights + i, rows.weight, hi - lo + 1);
            return colors;
        }
        // Every sample falls on a texel centre: single texels, as nearest.
    }
    if (m_FixedColumns && m_FixedRow) {
        const int y = m_Linear      ? TapsOf(static_cast<float>(vRow + m_V.dx * lo), t.height, mode).first
                      : m_TexelRows ? m_TexelRows[py - m_FirstRow]
                                    : NearestIndex(vRow + m_V.dx * lo, m_TexH, t.height, mode);
        const std::uint32_t *texels = t.pixels + static_cast<std::size_t>(y) * t.width;
        const int *columns = m_Columns + (lo - m_X0);
        if (m_ConsecutiveColumns)
            return texels + columns[0];
        for (int i = 0; i <= hi - lo; ++i)
            colors[i] = texels[columns[i]];
        return colors;
    }
    for (int px = lo; px <= hi; ++px) {
        const int x =
            m_FixedColumns ? m_Columns[px - m_X0] : NearestIndex(uRow + m_U.dx * px, m_TexW, t.width, mode);
        const int y = NearestIndex(vRow + m_V.dx * px, m_TexH, t.height, mode);
        colors[px - lo] = t.pixels[static_cast<std::size_t>(y) * t.width + x];
    }
    return colors;
}

void RowShader::Store(std::uint32_t *out, const std::uint32_t *under, const std::uint32_t *colors,
                      int n) const {
    if (m_AlphaTest == AlphaTest::kPerPixel) {
        for (int i = 0; i < n; ++i) {
            if (!Passes(colors[i])) {
                out[i] = under[i];
                continue;
            }
            switch (m_Write) {
            case Write::kPlain:
                out[i] = colors[i];
                break;
            case Write::kSourceAlpha:
                out[i] = BlendSrcAlpha(colors[i], under[i]);
                break;
            case Write::kFactors:
                out[i] = Blend(m_State->srcBlend, m_State->dstBlend, colors[i], under[i]);
                break;
            }
        }
        return;
    }
    switch (m_Write) {
    case Write::kPlain:
        std::memcpy(out, colors, static_cast<std::size_t>(n) * sizeof *out);
        break;
    case Write::kSourceAlpha:
        vxspan::BlendSrcAlpha(out, colors, n, under);
        break;
    case Write::kFactors:
        for (int i = 0; i < n; ++i)
            out[i] = Blend(m_State->srcBlend, m_State->dstBlend, colors[i], under[i]);
        break;
    }
}

} // namespace

std::uint32_t VxSampleTexture(const VxRasterTexture &texture, float u, float v, int filter, int addressMode) {
    if (!texture.pixels || texture.width <= 0 || texture.height <= 0)
        return 0xFFFFFFFFu;
    if (!std::isfinite(u) || !std::isfinite(v))
        return texture.pixels[0];
    return filter == kFilterLinear ? SampleLinear(texture, u, v, addressMode)
                                   : SampleNearest(texture, u, v, addressMode);
}

VxRasterizer::VxRasterizer(int width, int height) {
    Resize(width, height);
}

void VxRasterizer::Resize(int width, int height) {
    m_Width = std::max(width, 0);
    m_Height = std::max(height, 0);
    const std::size_t n = static_cast<std::size_t>(m_Width) * m_Height;
    m_Image.width = m_Shown.width = m_Width;
    m_Image.height = m_Shown.height = m_Height;
    m_Image.pixels.assign(n, 0);
    m_Shown.pixels.assign(n, 0);
    m_RowHome.assign(static_cast<std::size_t>(m_Height), kRowBoth);
    m_ClearRow.assign(static_cast<std::size_t>(m_Width), 0);
    m_Depth.assign(n, 1.0f);
    m_Stencil.assign(n, 0);
    m_DepthClear.reset();
    m_StencilClear.reset();
}

void VxRasterizer::Present() {
    // Either the stale rows come back and the buffers swap, or the changed
    // rows go to the picture: whichever copies fewer. After a whole clear no
    // row is as presented: always a swap.
    int stale = 0, changed = 0;
    bool cleared = false;
    for (const std::uint8_t home : m_RowHome) {
        stale += home == kRowShown;
        changed += home == kRowChanged;
        cleared = cleared || home == kRowCleared;
    }
    if (stale <= changed || cleared) {
        SettleAll();
        m_Image.pixels.swap(m_Shown.pixels);
        std::fill(m_RowHome.begin(), m_RowHome.end(), std::uint8_t{kRowShown});
        return;
    }
    const std::size_t width = static_cast<std::size_t>(m_Width);
    for (std::size_t y = 0; y < m_RowHome.size(); ++y)
        if (m_RowHome[y] == kRowChanged) {
            std::memcpy(m_Shown.pixels.data() + y * width, m_Image.pixels.data() + y * width,
                        width * sizeof(std::uint32_t));
            m_RowHome[y] = kRowBoth;
        }
}

void VxRasterizer::BringBack(int y, int from, int to) const {
    if (from >= to)
        return;
    const std::size_t row = static_cast<std::size_t>(y) * m_Width;
    std::uint32_t *out = m_Image.pixels.data() + row;
    if (m_RowHome[static_cast<std::size_t>(y)] == kRowCleared)
        std::fill(out + from, out + to, m_ClearColor);
    else
        std::memcpy(out + from, m_Shown.pixels.data() + row + from,
                    static_cast<std::size_t>(to - from) * sizeof(std::uint32_t));
}

void VxRasterizer::Settle(int y) const {
    std::uint8_t &home = m_RowHome[static_cast<std::size_t>(y)];
    if (home == kRowChanged || home == kRowBoth)
        return;
    BringBack(y, 0, m_Width);
    home = home == kRowShown ? kRowBoth : kRowChanged;
}

void VxRasterizer::SettleAll() const {
    for (int y = 0; y < m_Height; ++y)
        Settle(y);
}

std::uint32_t *VxRasterizer::RowForChange(int y) {
    Settle(y);
    m_RowHome[static_cast<std::size_t>(y)] = kRowChanged;
    return m_Image.pixels.data() + static_cast<std::size_t>(y) * m_Width;
}

const std::uint32_t *VxRasterizer::RowUnder(int y, int lo, int hi) {
    std::uint8_t &home = m_RowHome[static_cast<std::size_t>(y)];
    const std::size_t row = static_cast<std::size_t>(y) * m_Width;
    const std::uint32_t *under = m_Image.pixels.data() + row;
    if (home == kRowShown)
        under = m_Shown.pixels.data() + row;
    else if (home == kRowCleared)
        under = m_ClearRow.data();
    if (home == kRowShown || home == kRowCleared) {
        BringBack(y, 0, lo);
        BringBack(y, hi + 1, m_Width);
    }
    home = kRowChanged;
    return under;
}

std::uint32_t *VxRasterizer::Pixels() {
    for (int y = 0; y < m_Height; ++y)
        RowForChange(y);
    return m_Image.pixels.data();
}

const std::uint32_t *VxRasterizer::Pixels() const {
    SettleAll();
    return m_Image.pixels.data();
}

void VxRasterizer::ApplyPendingClears(bool depth, bool stencil) {
    if (depth && m_DepthClear) {
        std::fill(m_Depth.begin(), m_Depth.end(), *m_DepthClear);
        m_DepthClear.reset();
    }
    if (stencil && m_StencilClear) {
        std::fill(m_Stencil.begin(), m_Stencil.end(), *m_StencilClear);
        m_StencilClear.reset();
    }
}

void VxRasterizer::Clear(const VxRasterRect *rect, bool color, std::uint32_t argb, bool depth, float z,
                         bool stencil, std::uint8_t stencilValue) {
    VxRasterRect r{0, 0, m_Width, m_Height};
    if (rect) {
        r.left = std::max(r.left, rect->left);
        r.top = std::max(r.top, rect->top);
        r.right = std::min(r.right, rect->right);
        r.bottom = std::min(r.bottom, rect->bottom);
    }
    if (r.left >= r.right || r.top >= r.bottom)
        return;
    // A 2D frame clears depth and stencil every frame and never reads them:
    // a whole-buffer clear is only noted, and done when a triangle needs it.
    const bool whole = r.left == 0 && r.top == 0 && r.right == m_Width && r.bottom == m_Height;
    if (whole && depth) {
        m_DepthClear = z;
        depth = false;
    }
    if (whole && stencil) {
        m_StencilClear = stencilValue;
        stencil = false;
    }
    ApplyPendingClears(depth, stencil);
    // A whole colour clear is only noted as well: rows drawn over read the
    // colour from one row of it, and the rest are filled when needed.
    if (color && whole) {
        m_ClearColor = argb;
        std::fill(m_ClearRow.begin(), m_ClearRow.end(), argb);
        std::fill(m_RowHome.begin(), m_RowHome.end(), std::uint8_t{kRowCleared});
        color = false;
    }
    for (int y = r.top; y < r.bottom; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * m_Width;
        if (color) {
            RowUnder(y, r.left, r.right - 1);
            std::fill(m_Image.pixels.begin() + row + r.left, m_Image.pixels.begin() + row + r.right, argb);
        }
        if (depth)
            std::fill(m_Depth.begin() + row + r.left, m_Depth.begin() + row + r.right, z);
        if (stencil)
            std::fill(m_Stencil.begin() + row + r.left, m_Stencil.begin() + row + r.right, stencilValue);
    }
}

std::uint32_t VxRasterizer::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_Width || y >= m_Height)
        return 0;
    Settle(y);
    return m_Image.pixels[static_cast<std::size_t>(y) * m_Width + x];
}

float VxRasterizer::Depth(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_Width || y >= m_Height)
        return 1.0f;
    if (m_DepthClear)
        return *m_DepthClear;
    return m_Depth[static_cast<std::size_t>(y) * m_Width + x];
}

std::uint8_t VxRasterizer::Stencil(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_Width || y >= m_Height)
        return 0;
    if (m_StencilClear)
        return *m_StencilClear;
    return m_Stencil[static_cast<std::size_t>(y) * m_Width + x];
}

VxImage VxRasterizer::Snapshot() const {
    SettleAll();
    VxImage image;
    image.width = m_Width;
    image.height = m_Height;
    image.pixels = m_Image.pixels;
    return image;
}

template <typename VertexAt>
int VxRasterizer::DrawQuadAsRectangle(const VxRasterState &state, int primitiveType, std::size_t count,
                                      const VertexAt &vertexAt) {
    if (count != 4 || !m_FastPaths)
        return -1;
    const VxScreenVertex *q[4] = {vertexAt(0), vertexAt(1), vertexAt(2), vertexAt(3)};
    if (!q[0] || !q[1] || !q[2] || !q[3])
        return -1;
    const VxScreenVertex &a = *q[0], &b = *q[1], &c = *q[2], &d = *q[3];
    if (primitiveType == kPrimitiveTriangleStrip) {
        // a and b share a side, c and d the opposite one: b and c, the
        // shared edge, are opposite corners.
        if (!(a.x == b.x && c.x == d.x && a.y == c.y && b.y == d.y))
            return -1;
        return DrawScreenRectangle(state, {&a, &b, &c}, {&c, &b, &d});
    }
    // A fan around a: a and c, the shared edge, are opposite corners.
    if (!(a.x == b.x && c.x == d.x && a.y == d.y && b.y == c.y) &&
        !(a.x == d.x && b.x == c.x && a.y == b.y && c.y == d.y))
        return -1;
    return DrawScreenRectangle(state, {&a, &b, &c}, {&a, &c, &d});
}

int VxRasterizer::DrawTriangles(const VxRasterState &state, int primitiveType,
                                std::span<const VxScreenVertex> vertices,
                                std::span<const std::uint16_t> indices) {
    const std::size_t count = indices.empty() ? vertices.size() : indices.size();
    auto vertexAt = [&](std::size_t i) -> const VxScreenVertex * {
        const std::size_t index = indices.empty() ? i : indices[i];
        return index < vertices.size() ? &vertices[index] : nullptr;
    };
    int drawn = 0;
    auto draw = [&](std::size_t i0, std::size_t i1, std::size_t i2) {
        const VxScreenVertex *a = vertexAt(i0), *b = vertexAt(i1), *c = vertexAt(i2);
        if (a && b && c && DrawTriangle(state, *a, *b, *c))
            ++drawn;
    };
    switch (primitiveType) {
    case kPrimitiveTriangleList:
        for (std::size_t i = 0; i + 2 < count; i += 3)
            draw(i, i + 1, i + 2);
        break;
    case kPrimitiveTriangleStrip:
        if (const int triangles = DrawQuadAsRectangle(state, primitiveType, count, vertexAt); triangles >= 0)
            return triangles;
        // Every other triangle swaps two vertices to keep one winding.
        for (std::size_t i = 0; i + 2 < count; ++i) {
            if (i % 2 == 0)
                draw(i, i + 1, i + 2);
            else
                draw(i + 1, i, i + 2);
        }
        break;
    case kPrimitiveTriangleFan:
        if (const int triangles = DrawQuadAsRectangle(state, primitiveType, count, vertexAt); triangles >= 0)
            return triangles;
        for (std::size_t i = 1; i + 1 < count; ++i)
            draw(0, i, i + 1);
        break;
    default:
        break;
    }
    return drawn;
}

int VxRasterizer::DrawScreenRectangle(const VxRasterState &state, const VxScreenVertex *const (&one)[3],
                                      const VxScreenVertex *const (&two)[3]) {
    const VxScreenVertex &a = *one[0];
    for (const VxScreenVertex *p : {one[1], one[2], two[0], two[1], two[2]})
        if (p->color != a.color)
            return -1;
    const Corners first = OrderCorners(state, *one[0], *one[1], *one[2]);
    const Corners second = OrderCorners(state, *two[0], *two[1], *two[2]);
    if (first.area == 0.0 || second.area == 0.0 || Perspective(first) || Perspective(second))
        return -1;
    const bool textured = Textured(state);
    if (!RowShadable(state, textured, true, false))
        return -1;
    double left = a.x, right = a.x, top = a.y, bottom = a.y;
    for (const VxScreenVertex *p : {one[1], one[2], two[0], two[1], two[2]}) {
        left = std::min<double>(left, p->x);
        right = std::max<double>(right, p->x);
        top = std::min<double>(top, p->y);
        bottom = std::max<double>(bottom, p->y);
    }
    const int clipL = std::max(0, state.clip.left), clipT = std::max(0, state.clip.top);
    const int clipR = std::min(m_Width, state.clip.right), clipB = std::min(m_Height, state.clip.bottom);
    // The box both triangles would shade from, and the pixels the rule gives.
    const int x0 = static_cast<int>(std::max<double>(clipL, std::ceil(left)));
    const int x1 = static_cast<int>(std::min<double>(clipR - 1, std::floor(right)));
    const int y0 = static_cast<int>(std::max<double>(clipT, std::ceil(top)));
    const int y1 = static_cast<int>(std::min<double>(clipB - 1, std::floor(bottom)));
    const int lastColumn = static_cast<int>(std::min<double>(clipR - 1, std::ceil(right) - 1));
    const int lastRow = static_cast<int>(std::min<double>(clipB - 1, std::ceil(bottom) - 1));
    if (x0 > x1 || y0 > y1 || x0 > lastColumn || y0 > lastRow)
        return 2;
    TextureMapping mapping;
    if (textured) {
        mapping = MapTexture(state, first, false);
        const TextureMapping other = MapTexture(state, second, false);
        if (mapping.filter != other.filter ||
            !SameCoordinates(mapping.u, other.u, true, x0, lastColumn, y0) ||
            !SameCoordinates(mapping.v, other.v, false, y0, lastRow, x0))
            return -1;
    }
    std::uint32_t *const pixels = m_Image.pixels.data();
    RowShader rows;
    rows.Prepare(state, a.color, textured, mapping.filter, mapping.u, mapping.v, x0, x1, y0, m_RowScratch);
    rows.PrepareRows(y0, lastRow, x0, m_RowScratch);
    const bool fullRows = x0 == 0 && lastColumn == m_Width - 1;
    for (int py = y0; py <= lastRow; ++py) {
        const std::size_t row = static_cast<std::size_t>(py) * m_Width;
        const std::uint32_t *under = RowUnder(py, x0, lastColumn);
        // A full-width row runs on into the next, which the processor
        // fetches by itself.
        if (py < lastRow && !fullRows)
            for (int px = x0; px <= lastColumn + 16; px += 16)
                __builtin_prefetch(pixels + row + m_Width + std::min(px, lastColumn), 1);
        rows.Shade(pixels + row, under, py, x0, lastColumn);
    }
    return 2;
}

bool VxRasterizer::DrawTriangle(const VxRasterState &state, const VxScreenVertex &a0,
                                const VxScreenVertex &b0, const VxScreenVertex &c0) {
    const Corners corners = OrderCorners(state, a0, b0, c0);
    if (corners.area == 0.0)
        return false;
    const VxScreenVertex *const *v = corners.v;

    // Pixels whose sample points can be inside, cut to the clip rectangle.
    const double minX = std::min({v[0]->x, v[1]->x, v[2]->x}), maxX = std::max({v[0]->x, v[1]->x, v[2]->x});
    const double minY = std::min({v[0]->y, v[1]->y, v[2]->y}), maxY = std::max({v[0]->y, v[1]->y, v[2]->y});
    const int clipL = std::max(0, state.clip.left), clipT = std::max(0, state.clip.top);
    const int clipR = std::min(m_Width, state.clip.right), clipB = std::min(m_Height, state.clip.bottom);
    const int x0 = static_cast<int>(std::max<double>(clipL, std::ceil(minX)));
    const int x1 = static_cast<int>(std::min<double>(clipR - 1, std::floor(maxX)));
    const int y0 = static_cast<int>(std::max<double>(clipT, std::ceil(minY)));
    const int y1 = static_cast<int>(std::min<double>(clipB - 1, std::floor(maxY)));
    if (x0 > x1 || y0 > y1)
        return true;

    struct Edge {
        const VxScreenVertex *a;
        const VxScreenVertex *b;
        double stepX; // change of the edge function per pixel to the right
        bool inclusive;
        // Where the edge crosses row y: rootAt0 + rootStep * y. Only a first
        // guess: the exact edge tests settle the pixel.
        double rootAt0;
        double rootStep;
        // A vertical edge's function depends on x alone: its bound (first or
        // last inside column) is the same on every row.
        bool vertical;
        int bound;
    };
    Edge edges[3];
    for (int i = 0; i < 3; ++i) {
        const VxScreenVertex *a = v[i];
        const VxScreenVertex *b = v[(i + 1) % 3];
        const double dx = double{b->x} - a->x, dy = double{b->y} - a->y;
        // Top edges (horizontal, inside below) and left edges (going up) own
        // the pixels that lie exactly on them.
        const double step = dy == 0 ? 0.0 : dx / dy;
        edges[i] = {a, b, -dy, dy < 0 || (dy == 0 && dx > 0), a->x - step * a->y, step, dx == 0 && dy != 0,
                    0};
    }
    auto inside = [&](const Edge &e, int px, int py) {
        const double w = Orient(*e.a, *e.b, px, py);
        return w > 0 || (w == 0 && e.inclusive);
    };
    // The edge function is monotonic along a row, so the two walks find the
    // exact first (or last) inside pixel of [lo, hi] from any guess: lo or
    // hi moved past the run when there is none.
    auto firstInside = [&](const Edge &e, int py, int lo, int hi) {
        int guess = static_cast<int>(std::clamp(e.rootAt0 + e.rootStep * py, double(lo), double(hi) + 1.0));
        while (guess > lo && inside(e, guess - 1, py))
            --guess;
        while (guess <= hi && !inside(e, guess, py))
            ++guess;
        return guess;
    };
    auto lastInside = [&](const Edge &e, int py, int lo, int hi) {
        int guess = static_cast<int>(std::clamp(e.rootAt0 + e.rootStep * py, double(lo) - 1.0, double(hi)));
        while (guess < hi && inside(e, guess + 1, py))
            ++guess;
        while (guess >= lo && !inside(e, guess, py))
            --guess;
        return guess;
    };
    for (Edge &e : edges)
        if (e.vertical)
            e.bound = e.stepX > 0 ? firstInside(e, y0, x0, x1) : lastInside(e, y0, x0, x1);

    auto plane = [&](float f0, float f1, float f2) { return PlaneThrough(corners, f0, f1, f2); };
    const bool textured = Textured(state);
    const bool perspective = Perspective(corners);
    const Plane zPlane = plane(v[0]->z, v[1]->z, v[2]->z);
    const TextureMapping mapping = textured ? MapTexture(state, corners, perspective) : TextureMapping{};
    const Plane &uPlane = mapping.u, &vPlane = mapping.v, &qPlane = mapping.q;
    const int filter = mapping.filter;
    const bool flatColor = v[0]->color == v[1]->color && v[1]->color == v[2]->color;
    Plane colorPlanes[4];
    if (!flatColor)
        for (int c = 0; c < 4; ++c) {
            const int shift = 24 - 8 * c;
            colorPlanes[c] = plane(static_cast<float>((v[0]->color >> shift) & 255u),
                                   static_cast<float>((v[1]->color >> shift) & 255u),
                                   static_cast<float>((v[2]->color >> shift) & 255u));
        }
    const bool plainWrite = !state.alphaBlend || (state.srcBlend == 2 && state.dstBlend == 1);
    const bool needDepth = NeedsDepth(state);
    const std::uint8_t stencilRef = static_cast<std::uint8_t>(state.stencilRef);
    // The pipeline's order is alpha test, stencil test, depth test. Without an
    // alpha test, or without stencil operations to tell which test failed,
    // testing stencil and depth first drops the same pixels, and a hidden
    // pixel is then never shaded.
    const bool testsFirst =
        m_FastPaths && (state.stencilEnable || needDepth) && !(state.alphaTest && state.stencilEnable);
    const bool rowShading = m_FastPaths && RowShadable(state, textured, flatColor, perspective);
    ApplyPendingClears(needDepth, state.stencilEnable);
    std::uint32_t *const pixels = m_Image.pixels.data();
    GouraudRow gouraud(colorPlanes);
    RowShader rows;
    if (rowShading)
        rows.Prepare(state, v[0]->color, textured, filter, uPlane, vPlane, x0, x1, y0, m_RowScratch);

    for (int py = y0; py <= y1; ++py) {
        int lo = x0, hi = x1;
        for (const Edge &e : edges) {
            if (lo > hi)
                break;
            if (e.stepX == 0) {
                if (!inside(e, lo, py))
                    lo = hi + 1;
                continue;
            }
            if (e.vertical) {
                if (e.stepX > 0)
                    lo = std::max(lo, e.bound);
                else
                    hi = std::min(hi, e.bound);
            } else if (e.stepX > 0) {
                lo = firstInside(e, py, lo, hi);
            } else {
                hi = lastInside(e, py, lo, hi);
            }
        }
        if (lo > hi)
            continue;
        const std::size_t row = static_cast<std::size_t>(py) * m_Width;
        if (rowShading) {
            const std::uint32_t *under = RowUnder(py, lo, hi);
            // The next row's pixels are a frame width away, too far for the
            // processor to guess: asked for while this row is shaded.
            if (py < y1)
                for (int px = lo; px <= hi + 16; px += 16)
                    __builtin_prefetch(pixels + row + m_Width + std::min(px, hi), 1);
            rows.Shade(pixels + row, under, py, lo, hi);
            continue;
        }
        RowForChange(py);
        const double zRow = zPlane.origin + zPlane.dy * py;
        const double uRow = uPlane.origin + uPlane.dy * py, vRow = vPlane.origin + vPlane.dy * py;
        const double qRow = qPlane.origin + qPlane.dy * py;
        // The stencil and depth tests with their stencil operations; z is the
        // pixel's depth for the write.
        auto passesStencilAndDepth = [&](std::size_t index, int px, float &z) {
            if (state.stencilEnable) {
                const std::uint8_t s = m_Stencil[index];
                const std::uint32_t mask = state.stencilMask & 255u;
                if (!Compare<std::uint32_t>(state.stencilFunc, stencilRef & mask, s & mask)) {
                    m_Stencil[index] = StencilOp(state.stencilFail, s, stencilRef, state.stencilWriteMask);
                    return false;
                }
            }
            if (needDepth) {
                z = static_cast<float>(zRow + zPlane.dx * px);
                if (!Compare<float>(state.zFunc, z, m_Depth[index])) {
                    if (state.stencilEnable)
                        m_Stencil[index] = StencilOp(state.stencilZFail, m_Stencil[index], stencilRef,
                                                     state.stencilWriteMask);
                    return false;
                }
            }
            return true;
        };
        gouraud.SetRow(py);
        for (int px = lo; px <= hi; ++px) {
            const std::size_t index = row + px;
            float z = 0.0f;
            if (testsFirst && !passesStencilAndDepth(index, px, z))
                continue;
            std::uint32_t color = v[0]->color;
            if (!flatColor && m_FastPaths) {
                color = gouraud.At(px);
            } else if (!flatColor) {
                color = 0;
                for (int c = 0; c < 4; ++c) {
                    const double value =
                        colorPlanes[c].origin + colorPlanes[c].dx * px + colorPlanes[c].dy * py;
                    const int channel = std::clamp(static_cast<int>(value + 0.5), 0, 255);
                    color |= static_cast<std::uint32_t>(channel) << (24 - 8 * c);
                }
            }
            if (textured) {
                float u = static_cast<float>(uRow + uPlane.dx * px);
                float t = static_cast<float>(vRow + vPlane.dx * px);
                if (perspective) {
                    const double q = qRow + qPlane.dx * px;
                    if (q != 0) {
                        u = static_cast<float>((uRow + uPlane.dx * px) / q);
                        t = static_cast<float>((vRow + vPlane.dx * px) / q);
                    }
                }
                const std::uint32_t texel =
                    filter == kFilterLinear
                        ? SampleLinear(state.texture, u, t, state.addressMode, m_FastPaths)
                        : SampleNearest(state.texture, u, t, state.addressMode);
                color = Combine(state.textureBlend, texel, color);
            }
            if (state.fog >> 24)
                color = Fogged(color, state.fog);
            if (state.alphaTest &&
                !Compare<int>(state.alphaFunc, static_cast<int>(color >> 24), state.alphaRef))
                continue;
            if (!testsFirst && !passesStencilAndDepth(index, px, z))
                continue;
            pixels[index] = plainWrite ? color : Blend(state.srcBlend, state.dstBlend, color, pixels[index]);
            if (needDepth && state.zWrite)
                m_Depth[index] = z;
            if (state.stencilEnable)
                m_Stencil[index] =
                    StencilOp(state.stencilPass, m_Stencil[index], stencilRef, state.stencilWriteMask);
        }
    }
    return true;
}
