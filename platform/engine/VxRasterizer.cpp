#include "engine/VxRasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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
    return static_cast<int>(std::floor(f));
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

std::uint32_t SampleLinear(const VxRasterTexture &t, float u, float v, int mode) {
    int x0, y0;
    std::uint32_t wx, wy;
    SplitCoord(u * static_cast<float>(t.width) - 0.5f, x0, wx);
    SplitCoord(v * static_cast<float>(t.height) - 0.5f, y0, wy);
    const int xa = Address(x0, t.width, mode), xb = Address(x0 + 1, t.width, mode);
    const int ya = Address(y0, t.height, mode), yb = Address(y0 + 1, t.height, mode);
    const std::uint32_t *rowA = t.pixels + static_cast<std::size_t>(ya) * t.width;
    const std::uint32_t *rowB = t.pixels + static_cast<std::size_t>(yb) * t.width;
    const std::uint32_t c00 = rowA[xa], c10 = rowA[xb], c01 = rowB[xa], c11 = rowB[xb];
    if (wx == 0 && wy == 0)
        return c00;
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t top = ((c00 >> shift) & 255u) * (256u - wx) + ((c10 >> shift) & 255u) * wx;
        const std::uint32_t bottom = ((c01 >> shift) & 255u) * (256u - wx) + ((c11 >> shift) & 255u) * wx;
        const std::uint32_t value = (top * (256u - wy) + bottom * wy + 32768u) >> 16;
        out |= value << shift;
    }
    return out;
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
    m_Color.assign(n, 0);
    m_Depth.assign(n, 1.0f);
    m_Stencil.assign(n, 0);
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
    for (int y = r.top; y < r.bottom; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * m_Width;
        if (color)
            std::fill(m_Color.begin() + row + r.left, m_Color.begin() + row + r.right, argb);
        if (depth)
            std::fill(m_Depth.begin() + row + r.left, m_Depth.begin() + row + r.right, z);
        if (stencil)
            std::fill(m_Stencil.begin() + row + r.left, m_Stencil.begin() + row + r.right, stencilValue);
    }
}

std::uint32_t VxRasterizer::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_Width || y >= m_Height)
        return 0;
    return m_Color[static_cast<std::size_t>(y) * m_Width + x];
}

float VxRasterizer::Depth(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_Width || y >= m_Height)
        return 1.0f;
    return m_Depth[static_cast<std::size_t>(y) * m_Width + x];
}

std::uint8_t VxRasterizer::Stencil(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_Width || y >= m_Height)
        return 0;
    return m_Stencil[static_cast<std::size_t>(y) * m_Width + x];
}

VxImage VxRasterizer::Snapshot() const {
    VxImage image;
    image.width = m_Width;
    image.height = m_Height;
    image.pixels = m_Color;
    return image;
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
        // Every other triangle swaps two vertices to keep one winding.
        for (std::size_t i = 0; i + 2 < count; ++i) {
            if (i % 2 == 0)
                draw(i, i + 1, i + 2);
            else
                draw(i + 1, i, i + 2);
        }
        break;
    case kPrimitiveTriangleFan:
        for (std::size_t i = 1; i + 1 < count; ++i)
            draw(0, i, i + 1);
        break;
    default:
        break;
    }
    return drawn;
}

bool VxRasterizer::DrawTriangle(const VxRasterState &state, const VxScreenVertex &a0,
                                const VxScreenVertex &b0, const VxScreenVertex &c0) {
    const VxScreenVertex *v[3] = {&a0, &b0, &c0};
    for (const VxScreenVertex *p : v)
        if (!std::isfinite(p->x) || !std::isfinite(p->y) || !std::isfinite(p->z) || !std::isfinite(p->rhw))
            return false;
    auto orient = [](const VxScreenVertex &a, const VxScreenVertex &b, double px, double py) {
        return (double{b.x} - a.x) * (py - a.y) - (double{b.y} - a.y) * (px - a.x);
    };
    double area = orient(*v[0], *v[1], v[2]->x, v[2]->y);
    if (area == 0.0)
        return false;
    // Positive area is clockwise on the screen (y grows downwards).
    if ((state.cullMode == 2 && area > 0) || (state.cullMode == 3 && area < 0))
        return false;
    if (area < 0) {
        std::swap(v[1], v[2]);
        area = -area;
    }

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
    };
    Edge edges[3];
    for (int i = 0; i < 3; ++i) {
        const VxScreenVertex *a = v[i];
        const VxScreenVertex *b = v[(i + 1) % 3];
        const double dx = double{b->x} - a->x, dy = double{b->y} - a->y;
        // Top edges (horizontal, inside below) and left edges (going up) own
        // the pixels that lie exactly on them.
        edges[i] = {a, b, -dy, dy < 0 || (dy == 0 && dx > 0)};
    }
    auto inside = [&](const Edge &e, int px, int py) {
        const double w = orient(*e.a, *e.b, px, py);
        return w > 0 || (w == 0 && e.inclusive);
    };

    // Attribute planes from the barycentric weights: the weight of the vertex
    // opposite edge i is its edge function over the area.
    auto plane = [&](float f0, float f1, float f2) {
        const float f[3] = {f0, f1, f2};
        Plane p;
        for (int i = 0; i < 3; ++i) {
            const double value = f[(i + 2) % 3];
            const VxScreenVertex &a = *edges[i].a;
            const VxScreenVertex &b = *edges[i].b;
            // w(x, y) = (bx - ax)(y - ay) - (by - ay)(x - ax)
            const double wdx = -(double{b.y} - a.y), wdy = double{b.x} - a.x;
            const double w00 = -(double{b.x} - a.x) * a.y + (double{b.y} - a.y) * a.x;
            p.origin += value * w00 / area;
            p.dx += value * wdx / area;
            p.dy += value * wdy / area;
        }
        return p;
    };

    const bool textured = state.texture.pixels && state.texture.width > 0 && state.texture.height > 0;
    const bool perspective = !(v[0]->rhw == v[1]->rhw && v[1]->rhw == v[2]->rhw) && v[0]->rhw > 0 &&
                             v[1]->rhw > 0 && v[2]->rhw > 0;
    const Plane zPlane = plane(v[0]->z, v[1]->z, v[2]->z);
    Plane uPlane, vPlane, qPlane;
    int filter = kFilterNearest;
    if (textured) {
        if (perspective) {
            uPlane = plane(v[0]->u * v[0]->rhw, v[1]->u * v[1]->rhw, v[2]->u * v[2]->rhw);
            vPlane = plane(v[0]->v * v[0]->rhw, v[1]->v * v[1]->rhw, v[2]->v * v[2]->rhw);
            qPlane = plane(v[0]->rhw, v[1]->rhw, v[2]->rhw);
        } else {
            uPlane = plane(v[0]->u, v[1]->u, v[2]->u);
            vPlane = plane(v[0]->v, v[1]->v, v[2]->v);
        }
        // Minification when one pixel covers more than one texel.
        const double footprint = std::fabs(uPlane.dx * vPlane.dy - uPlane.dy * vPlane.dx) *
                                 state.texture.width * state.texture.height;
        const double scale = perspective ? double{v[0]->rhw} * v[0]->rhw : 1.0;
        filter = footprint > scale * 1.000001 ? state.minFilter : state.magFilter;
    }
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
    // A depth test that always passes and writes nothing needs no depth at all.
    const bool needDepth = state.zEnable && !(state.zFunc == 8 && !state.zWrite);
    const std::uint8_t stencilRef = static_cast<std::uint8_t>(state.stencilRef);
    // The interface's common case (flat colour, nearest sampling, modulate,
    // no depth or stencil, plain or source-alpha blending) has a quicker loop;
    // it steps texel coordinates in fixed point, so a sample that falls
    // exactly on a texel border may take the other texel.
    const bool fast = textured && flatColor && !perspective && filter != kFilterLinear && !needDepth &&
                      !state.stencilEnable && state.textureBlend == kTextureBlendModulateAlpha &&
                      (plainWrite || (state.srcBlend == 5 && state.dstBlend == 6));
    const std::uint32_t flat = v[0]->color;
    const bool white = flat == 0xFFFFFFFFu;
    // Only the alpha of a white colour modulates the texel (fades of pictures).
    const bool whiteRgb = (flat & 0x00FFFFFFu) == 0x00FFFFFFu;
    const std::uint32_t flatAlpha = flat >> 24;
    const float texW = static_cast<float>(state.texture.width),
                texH = static_cast<float>(state.texture.height);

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
            const double w0 = orient(*e.a, *e.b, 0.0, py);
            const double root = -w0 / e.stepX;
            if (e.stepX > 0) {
                int guess = static_cast<int>(std::clamp(std::ceil(root), double(lo), double(hi) + 1.0));
                while (guess > lo && inside(e, guess - 1, py))
                    --guess;
                while (guess <= hi && !inside(e, guess, py))
                    ++guess;
                lo = guess;
            } else {
                int guess = static_cast<int>(std::clamp(std::floor(root), double(lo) - 1.0, double(hi)));
                while (guess < hi && inside(e, guess + 1, py))
                    ++guess;
                while (guess >= lo && !inside(e, guess, py))
                    --guess;
                hi = guess;
            }
        }
        if (lo > hi)
            continue;
        const std::size_t row = static_cast<std::size_t>(py) * m_Width;
        const double zRow = zPlane.origin + zPlane.dy * py;
        const double uRow = uPlane.origin + uPlane.dy * py, vRow = vPlane.origin + vPlane.dy * py;
        const double qRow = qPlane.origin + qPlane.dy * py;
        if (fast) {
            // Texel coordinates step in 16.16 fixed point along the span.
            const VxRasterTexture &t = state.texture;
            const double su = (uRow + uPlane.dx * lo) * texW, sdu = uPlane.dx * texW;
            const double sv = (vRow + vPlane.dx * lo) * texH, sdv = vPlane.dx * texH;
            const double reach =
                std::fabs(su) + std::fabs(sv) + (std::fabs(sdu) + std::fabs(sdv)) * (hi - lo + 1);
            if (reach < 1.0e9) {
                std::int64_t fu = static_cast<std::int64_t>(std::floor(su * 65536.0));
                std::int64_t fv = static_cast<std::int64_t>(std::floor(sv * 65536.0));
                const std::int64_t du = static_cast<std::int64_t>(std::floor(sdu * 65536.0 + 0.5));
                const std::int64_t dv = static_cast<std::int64_t>(std::floor(sdv * 65536.0 + 0.5));
                std::uint32_t *out = m_Color.data() + row;
                const bool clamp = state.addressMode != kAddressWrap && state.addressMode != kAddressMirror;
                // A picture drawn at its own size: one texel a pixel along a
                // texel row, read straight from the row.
                const std::int64_t firstX = fu >> 16, lastX = (fu + du * (hi - lo)) >> 16, rowY = fv >> 16;
                if (whiteRgb && du == 65536 && dv == 0 && firstX >= 0 && lastX < t.width && rowY >= 0 &&
                    rowY < t.height && !(state.alphaTest && plainWrite && white)) {
                    const std::uint32_t *src = t.pixels + static_cast<std::size_t>(rowY) * t.width + firstX;
                    std::uint32_t *dst = out + lo;
                    const int n = hi - lo + 1;
                    if (plainWrite && white) {
                        std::memcpy(dst, src, static_cast<std::size_t>(n) * 4);
                    } else {
                        for (int i = 0; i < n; ++i) {
                            std::uint32_t c = src[i];
                            if (!white)
                                c = (Mul8(c >> 24, flatAlpha) << 24) | (c & 0x00FFFFFFu);
                            const std::uint32_t alpha = c >> 24;
                            if (state.alphaTest &&
                                !Compare<int>(state.alphaFunc, static_cast<int>(alpha), state.alphaRef))
                                continue;
                            if (plainWrite) {
                                dst[i] = c;
                                continue;
                            }
                            if (alpha == 255u)
                                dst[i] = c;
                            else if (alpha != 0u)
                                dst[i] = BlendSrcAlpha(c, dst[i]);
                        }
                    }
                    continue;
                }
                for (int px = lo; px <= hi; ++px, fu += du, fv += dv) {
                    int tx = static_cast<int>(fu >> 16), ty = static_cast<int>(fv >> 16);
                    if (clamp) {
                        tx = tx < 0 ? 0 : (tx >= t.width ? t.width - 1 : tx);
                        ty = ty < 0 ? 0 : (ty >= t.height ? t.height - 1 : ty);
                    } else {
                        tx = Address(tx, t.width, state.addressMode);
                        ty = Address(ty, t.height, state.addressMode);
                    }
                    std::uint32_t color = t.pixels[static_cast<std::size_t>(ty) * t.width + tx];
                    if (!white)
                        color = Combine(kTextureBlendModulateAlpha, color, flat);
                    const std::uint32_t alpha = color >> 24;
                    if (state.alphaTest &&
                        !Compare<int>(state.alphaFunc, static_cast<int>(alpha), state.alphaRef))
                        continue;
                    if (plainWrite || alpha == 255u)
                        out[px] = color;
                    else if (alpha != 0u)
                        out[px] = BlendSrcAlpha(color, out[px]);
                }
                continue;
            }
        }
        for (int px = lo; px <= hi; ++px) {
            const std::size_t index = row + px;
            std::uint32_t color = v[0]->color;
            if (!flatColor) {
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
                const std::uint32_t texel = filter == kFilterLinear
                                                ? SampleLinear(state.texture, u, t, state.addressMode)
                                                : SampleNearest(state.texture, u, t, state.addressMode);
                color = Combine(state.textureBlend, texel, color);
            }
            if (state.alphaTest &&
                !Compare<int>(state.alphaFunc, static_cast<int>(color >> 24), state.alphaRef))
                continue;
            if (state.stencilEnable) {
                const std::uint8_t s = m_Stencil[index];
                const std::uint32_t mask = state.stencilMask & 255u;
                if (!Compare<std::uint32_t>(state.stencilFunc, stencilRef & mask, s & mask)) {
                    m_Stencil[index] = StencilOp(state.stencilFail, s, stencilRef, state.stencilWriteMask);
                    continue;
                }
            }
            float z = 0.0f;
            if (needDepth) {
                z = static_cast<float>(zRow + zPlane.dx * px);
                if (!Compare<float>(state.zFunc, z, m_Depth[index])) {
                    if (state.stencilEnable)
                        m_Stencil[index] = StencilOp(state.stencilZFail, m_Stencil[index], stencilRef,
                                                     state.stencilWriteMask);
                    continue;
                }
            }
            m_Color[index] =
                plainWrite ? color : Blend(state.srcBlend, state.dstBlend, color, m_Color[index]);
            if (needDepth && state.zWrite)
                m_Depth[index] = z;
            if (state.stencilEnable)
                m_Stencil[index] =
                    StencilOp(state.stencilPass, m_Stencil[index], stencilRef, state.stencilWriteMask);
        }
    }
    return true;
}
