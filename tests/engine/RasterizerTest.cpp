#include "engine/VxRasterizer.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// A screen quad as the interface draws it: (left, bottom), (left, top),
// (right, bottom), (right, top) as a strip.
std::array<VxScreenVertex, 4> Quad(float l, float t, float r, float b, std::uint32_t color = 0xFFFFFFFFu,
                                   float u0 = 0, float u1 = 1, float v0 = 0, float v1 = 1) {
    return {VxScreenVertex{l, b, 0, 1, color, u0, v1}, VxScreenVertex{l, t, 0, 1, color, u0, v0},
            VxScreenVertex{r, b, 0, 1, color, u1, v1}, VxScreenVertex{r, t, 0, 1, color, u1, v0}};
}

int DrawQuad(VxRasterizer &r, const VxRasterState &s, const std::array<VxScreenVertex, 4> &q) {
    return r.DrawTriangles(s, kPrimitiveTriangleStrip, q, {});
}

// A 4 x 2 texture with a distinct colour per texel.
struct Checker {
    std::vector<std::uint32_t> pixels{0xFF000001u, 0xFF000002u, 0xFF000003u, 0xFF000004u,
                                      0xFF000005u, 0xFF000006u, 0xFF000007u, 0xFF000008u};
    VxRasterTexture View() const { return {pixels.data(), 4, 2}; }
};

TEST(Rasterizer, HalfPixelShiftMapsTexelsExactly) {
    Checker tex;
    for (int filter : {kFilterNearest, kFilterLinear}) {
        VxRasterizer r(16, 8);
        VxRasterState s;
        s.texture = tex.View();
        s.minFilter = s.magFilter = filter;
        // The texture's size on screen, shifted by -0.5: one texel per pixel.
        EXPECT_EQ(DrawQuad(r, s, Quad(2 - 0.5f, 3 - 0.5f, 6 - 0.5f, 5 - 0.5f)), 2);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x) {
                const bool in = x >= 2 && x < 6 && y >= 3 && y < 5;
                const std::uint32_t want = in ? tex.pixels[(y - 3) * 4 + (x - 2)] : 0u;
                ASSERT_EQ(r.Pixel(x, y), want) << "filter " << filter << " at " << x << "," << y;
            }
    }
}

TEST(Rasterizer, UnshiftedRectangleCoversExactlyItsPixels) {
    // Without the shift the edges run through pixel centres; the top-left rule
    // keeps the left and top ones and drops the right and bottom ones.
    VxRasterizer r(8, 8);
    VxRasterState s;
    DrawQuad(r, s, Quad(1, 2, 4, 5, 0xFF00FF00u));
    int covered = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool in = x >= 1 && x < 4 && y >= 2 && y < 5;
            EXPECT_EQ(r.Pixel(x, y), in ? 0xFF00FF00u : 0u) << x << "," << y;
            covered += in;
        }
    EXPECT_EQ(covered, 9);
}

TEST(Rasterizer, SharedEdgesAreDrawnOnce) {
    // Additive blending shows any pixel drawn twice; a fan of odd triangles
    // around an inner point must still cover each pixel once.
    VxRasterizer r(32, 32);
    VxRasterState s;
    s.alphaBlend = true;
    s.srcBlend = 2;
    s.dstBlend = 2;
    const std::uint32_t one = 0x01010101u;
    const std::vector<VxScreenVertex> fan = {{13.3f, 11.7f, 0, 1, one}, {1.0f, 1.0f, 0, 1, one},
                                             {30.5f, 2.25f, 0, 1, one}, {29.0f, 29.0f, 0, 1, one},
                                             {3.75f, 27.5f, 0, 1, one}, {1.0f, 1.0f, 0, 1, one}};
    EXPECT_EQ(r.DrawTriangles(s, kPrimitiveTriangleFan, fan, {}), 4);
    int covered = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const std::uint32_t p = r.Pixel(x, y);
            ASSERT_TRUE(p == 0u || p == one) << x << "," << y << " " << std::hex << p;
            covered += p == one;
        }
    EXPECT_GT(covered, 600);
}

// Whether the pixel (px, py) belongs to the triangle by the sampling rule
// (centres at integer points, top-left edges own their pixels), pixel by pixel.
bool Covers(VxScreenVertex a, VxScreenVertex b, VxScreenVertex c, int px, int py) {
    auto orient = [](const VxScreenVertex &p, const VxScreenVertex &q, double x, double y) {
        return (double{q.x} - p.x) * (y - p.y) - (double{q.y} - p.y) * (x - p.x);
    };
    if (orient(a, b, c.x, c.y) < 0)
        std::swap(b, c);
    const VxScreenVertex *v[3] = {&a, &b, &c};
    for (int i = 0; i < 3; ++i) {
        const VxScreenVertex &p = *v[i], &q = *v[(i + 1) % 3];
        const double w = orient(p, q, px, py);
        const double dx = double{q.x} - p.x, dy = double{q.y} - p.y;
        if (!(w > 0 || (w == 0 && (dy < 0 || (dy == 0 && dx > 0)))))
            return false;
    }
    return true;
}

TEST(Rasterizer, RowSpansCoverExactlyThePixelsTheRuleGives) {
    // Triangles with vertical, horizontal and slanted edges, on and off pixel
    // centres, each drawn additively once: every pixel is 1 inside, 0 outside.
    std::uint32_t seed = 5;
    auto coordinate = [&](int range) {
        seed = seed * 1664525u + 1013904223u;
        const float whole = static_cast<float>(seed >> 8 & 0xFFFFu) / 65536.0f * static_cast<float>(range);
        // A third of the coordinates on pixel centres, a third on halves.
        switch (seed % 3) {
        case 0:
            return static_cast<float>(static_cast<int>(whole));
        case 1:
            return static_cast<float>(static_cast<int>(whole)) + 0.5f;
        default:
            return whole;
        }
    };
    VxRasterState s;
    s.alphaBlend = true;
    s.srcBlend = 2;
    s.dstBlend = 2;
    for (int n = 0; n < 300; ++n) {
        VxScreenVertex a{coordinate(40) - 4, coordinate(30) - 3, 0, 1, 1u};
        VxScreenVertex b{coordinate(40) - 4, coordinate(30) - 3, 0, 1, 1u};
        VxScreenVertex c{coordinate(40) - 4, coordinate(30) - 3, 0, 1, 1u};
        // Every other triangle gets a vertical edge, every third a horizontal one.
        if (n % 2 == 0)
            b.x = a.x;
        if (n % 3 == 0)
            c.y = b.y;
        VxRasterizer r(32, 24);
        r.DrawTriangle(s, a, b, c);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 32; ++x)
                ASSERT_EQ(r.Pixel(x, y), Covers(a, b, c, x, y) ? 1u : 0u)
                    << "triangle " << n << " at " << x << "," << y;
    }
}

TEST(Rasterizer, AlphaBlendIsExact) {
    VxRasterizer r(4, 1);
    r.Clear(nullptr, true, 0xFF204060u, false, 0, false, 0);
    VxRasterState s;
    s.alphaBlend = true;
    s.srcBlend = 5;
    s.dstBlend = 6;
    DrawQuad(r, s, Quad(0, 0, 4, 1, 0x80FF0000u));
    // Each channel: (src * 128 + dst * 127 + 127) / 255.
    EXPECT_EQ(r.Pixel(0, 0), 0xBF902030u);
    EXPECT_EQ(r.Pixel(3, 0), 0xBF902030u);
}

TEST(Rasterizer, TextureModulatesVertexColour) {
    std::vector<std::uint32_t> texel{0x80FF8040u};
    VxRasterizer r(2, 2);
    VxRasterState s;
    s.texture = {texel.data(), 1, 1};
    DrawQuad(r, s, Quad(0, 0, 2, 2, 0x80808080u));
    EXPECT_EQ(r.Pixel(1, 1), 0x40804020u);
    s.textureBlend = kTextureBlendDecal;
    DrawQuad(r, s, Quad(0, 0, 2, 2, 0x80808080u));
    EXPECT_EQ(r.Pixel(0, 0), 0x80FF8040u);
}

TEST(Rasterizer, AlphaTestDropsPixels) {
    std::vector<std::uint32_t> texels{0x00FFFFFFu, 0xFFFFFFFFu};
    VxRasterizer r(2, 1);
    r.Clear(nullptr, true, 0xFF0000FFu, false, 0, false, 0);
    VxRasterState s;
    s.texture = {texels.data(), 2, 1};
    s.alphaTest = true;
    s.alphaFunc = 5; // greater than 0
    DrawQuad(r, s, Quad(-0.5f, -0.5f, 1.5f, 0.5f));
    EXPECT_EQ(r.Pixel(0, 0), 0xFF0000FFu);
    EXPECT_EQ(r.Pixel(1, 0), 0xFFFFFFFFu);
}

TEST(Rasterizer, ClipRectangleCutsDrawing) {
    VxRasterizer r(10, 10);
    VxRasterState s;
    s.clip = {2, 3, 5, 7};
    DrawQuad(r, s, Quad(-100, -100, 100, 100, 0xFFFFFFFFu));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(r.Pixel(x, y), (x >= 2 && x < 5 && y >= 3 && y < 7) ? 0xFFFFFFFFu : 0u);
}

TEST(Rasterizer, DepthTestKeepsNearestSurface) {
    VxRasterizer r(4, 4);
    r.Clear(nullptr, true, 0, true, 1.0f, false, 0);
    VxRasterState s;
    s.zEnable = true;
    s.zWrite = true;
    s.zFunc = 4; // less or equal
    auto nearQuad = Quad(0, 0, 4, 4, 0xFFFF0000u);
    for (auto &v : nearQuad)
        v.z = 0.25f;
    auto farQuad = Quad(0, 0, 4, 4, 0xFF00FF00u);
    for (auto &v : farQuad)
        v.z = 0.75f;
    DrawQuad(r, s, nearQuad);
    DrawQuad(r, s, farQuad);
    EXPECT_EQ(r.Pixel(2, 2), 0xFFFF0000u);
    EXPECT_FLOAT_EQ(r.Depth(2, 2), 0.25f);
    s.zWrite = false;
    s.zFunc = 8; // always
    DrawQuad(r, s, farQuad);
    EXPECT_EQ(r.Pixel(2, 2), 0xFF00FF00u);
    EXPECT_FLOAT_EQ(r.Depth(2, 2), 0.25f);
}

TEST(Rasterizer, StencilMarksAndMasks) {
    VxRasterizer r(4, 1);
    VxRasterState mark;
    mark.stencilEnable = true;
    mark.stencilFunc = 8;
    mark.stencilPass = 3; // replace
    mark.stencilRef = 255;
    DrawQuad(r, mark, Quad(0, 0, 2, 1, 0xFF111111u));
    EXPECT_EQ(r.Stencil(1, 0), 255);
    EXPECT_EQ(r.Stencil(2, 0), 0);
    VxRasterState masked;
    masked.stencilEnable = true;
    masked.stencilFunc = 3; // equal
    masked.stencilRef = 255;
    DrawQuad(r, masked, Quad(0, 0, 4, 1, 0xFF222222u));
    EXPECT_EQ(r.Pixel(0, 0), 0xFF222222u);
    EXPECT_EQ(r.Pixel(3, 0), 0u);
}

TEST(Rasterizer, CullingAndBadIndices) {
    VxRasterizer r(4, 4);
    VxRasterState s;
    const std::vector<VxScreenVertex> v = {
        {0, 0, 0, 1, 0xFFFFFFFFu}, {4, 0, 0, 1, 0xFFFFFFFFu}, {0, 4, 0, 1, 0xFFFFFFFFu}};
    const std::vector<std::uint16_t> clockwise{0, 1, 2}, counter{0, 2, 1}, broken{0, 1, 7};
    s.cullMode = 3; // counter-clockwise culled
    EXPECT_EQ(r.DrawTriangles(s, kPrimitiveTriangleList, v, counter), 0);
    EXPECT_EQ(r.DrawTriangles(s, kPrimitiveTriangleList, v, clockwise), 1);
    s.cullMode = 2;
    EXPECT_EQ(r.DrawTriangles(s, kPrimitiveTriangleList, v, clockwise), 0);
    EXPECT_EQ(r.DrawTriangles(s, kPrimitiveTriangleList, v, broken), 0);
}

TEST(Rasterizer, BilinearBlendsNeighbours) {
    std::vector<std::uint32_t> texels{0xFF000000u, 0xFFFF0000u};
    VxRasterTexture t{texels.data(), 2, 1};
    // Halfway between the two texel centres.
    EXPECT_EQ(VxSampleTexture(t, 0.5f, 0.5f, kFilterLinear, kAddressClamp), 0xFF800000u);
    // Clamped at the border: the edge texel alone.
    EXPECT_EQ(VxSampleTexture(t, 0.0f, 0.5f, kFilterLinear, kAddressClamp), 0xFF000000u);
    EXPECT_EQ(VxSampleTexture(t, 1.0f, 0.5f, kFilterNearest, kAddressClamp), 0xFFFF0000u);
    EXPECT_EQ(VxSampleTexture(t, 1.25f, 0.5f, kFilterNearest, kAddressWrap), 0xFF000000u);
}

} // namespace

namespace {

// The source-alpha blend is computed two channels at a time; it must match
// the plain per-channel formula for every alpha and channel pair.
TEST(Rasterizer, SourceAlphaBlendMatchesTheFormula) {
    VxRasterizer r(1, 1);
    VxRasterState s;
    s.alphaBlend = true;
    s.srcBlend = 5;
    s.dstBlend = 6;
    for (std::uint32_t a = 0; a < 256; a += 3)
        for (std::uint32_t c = 0; c < 256; c += 5)
            for (std::uint32_t d : {0u, 1u, 127u, 128u, 200u, 254u, 255u}) {
                r.Clear(nullptr, true, (d << 24) | (d << 16) | (255u - d) << 8 | d, false, 0, false, 0);
                const std::uint32_t src = (a << 24) | (c << 16) | ((255u - c) << 8) | c;
                const std::array<VxScreenVertex, 4> q = {
                    VxScreenVertex{0, 1, 0, 1, src}, VxScreenVertex{0, 0, 0, 1, src},
                    VxScreenVertex{1, 1, 0, 1, src}, VxScreenVertex{1, 0, 0, 1, src}};
                r.DrawTriangles(s, kPrimitiveTriangleStrip, q, {});
                auto mix = [&](std::uint32_t sc, std::uint32_t dc) {
                    return (sc * a + dc * (255u - a) + 127u) / 255u;
                };
                const std::uint32_t want =
                    (mix(a, d) << 24) | (mix(c, d) << 16) | (mix(255u - c, 255u - d) << 8) | mix(c, d);
                ASSERT_EQ(r.Pixel(0, 0), want) << a << " " << c << " " << d;
            }
}

TEST(Rasterizer, ThePresentedPictureStaysWhileRowsChangeOneByOne) {
    // Rows are put aside as they first change: a picture read in the middle
    // of a frame, and after more drawing, is still the presented one.
    VxRasterizer r(8, 6);
    for (int y = 0; y < 6; ++y) {
        const VxRasterRect row{0, y, 8, y + 1};
        r.Clear(&row, true, 0xFF000000u | static_cast<std::uint32_t>(y), false, 1, false, 0);
    }
    r.Present();
    auto frontRows = [&] {
        std::vector<std::uint32_t> firsts;
        for (int y = 0; y < 6; ++y)
            firsts.push_back(r.Front().pixels[static_cast<std::size_t>(y) * 8 + 5]);
        return firsts;
    };
    const std::vector<std::uint32_t> presented = frontRows();
    DrawQuad(r, VxRasterState{}, Quad(0, 1, 8, 3, 0xFFFF0000u));
    EXPECT_EQ(frontRows(), presented);
    const VxRasterRect lowest{2, 5, 6, 6};
    r.Clear(&lowest, true, 0xFF00FF00u, false, 1, false, 0);
    DrawQuad(r, VxRasterState{}, Quad(0, 0, 8, 1, 0xFF0000FFu));
    EXPECT_EQ(frontRows(), presented);
    EXPECT_EQ(r.Pixel(5, 1), 0xFFFF0000u);
    EXPECT_EQ(r.Pixel(5, 5), 0xFF00FF00u);
    EXPECT_EQ(r.Pixel(5, 0), 0xFF0000FFu);
    EXPECT_EQ(r.Pixel(5, 3), 0xFF000003u);
    r.Present();
    EXPECT_EQ(r.Front().pixels[5], 0xFF0000FFu);
    // A whole clear after some rows moved keeps the picture whole too.
    DrawQuad(r, VxRasterState{}, Quad(0, 4, 8, 5, 0xFFFFFFFFu));
    r.Clear(nullptr, true, 0xFF123456u, false, 1, false, 0);
    EXPECT_EQ(r.Front().pixels[5], 0xFF0000FFu);
    EXPECT_EQ(r.Front().pixels[4 * 8 + 5], 0xFF000004u);
}

TEST(Rasterizer, ThePresentedPictureStaysUntilTheNextPresent) {
    // The colour buffer stands in for the front until it changes, whichever
    // way it changes.
    VxRasterizer r(8, 4);
    const VxRasterRect part{0, 0, 4, 4};
    auto frontAt = [&](int x) { return r.Front().pixels[static_cast<std::size_t>(x)]; };
    struct Change {
        const char *name;
        std::function<void()> apply;
    } changes[] = {
        {"whole clear", [&] { r.Clear(nullptr, true, 0xFF0000FFu, false, 1.0f, false, 0); }},
        {"part clear", [&] { r.Clear(&part, true, 0xFF0000FFu, false, 1.0f, false, 0); }},
        {"triangles", [&] { DrawQuad(r, VxRasterState{}, Quad(0, 0, 8, 4, 0xFF0000FFu)); }},
        {"pixels", [&] { r.Pixels()[0] = 0xFF0000FFu; }},
    };
    for (const Change &c : changes) {
        r.Clear(nullptr, true, 0xFF00FF00u, false, 1.0f, false, 0);
        r.Present();
        EXPECT_EQ(frontAt(0), 0xFF00FF00u) << c.name;
        c.apply();
        EXPECT_EQ(r.Pixel(0, 0), 0xFF0000FFu) << c.name;
        EXPECT_EQ(frontAt(0), 0xFF00FF00u) << c.name;
        EXPECT_EQ(frontAt(7), 0xFF00FF00u) << c.name;
        EXPECT_EQ(r.Front().width, 8);
        r.Present();
        EXPECT_EQ(frontAt(0), 0xFF0000FFu) << c.name;
        // Drawing after a change leaves the picture put aside alone.
        r.Clear(nullptr, true, 0xFF00FF00u, false, 1.0f, false, 0);
        r.Clear(nullptr, true, 0xFFFF0000u, false, 1.0f, false, 0);
        EXPECT_EQ(frontAt(0), 0xFF0000FFu) << c.name;
    }
}

TEST(Rasterizer, FramesDrawnOverStalePixelsMatchFramesDrawnOverSettledOnes) {
    // After a Present or a whole clear, rows are drawn over pixels still in
    // the picture or still pending; the model reads every pixel back before
    // each step, so that all its drawing goes over settled pixels. Both must
    // show and hold the same pictures after every step.
    constexpr int kW = 24, kH = 10;
    std::vector<std::uint32_t> texels(kW * kH);
    for (std::size_t i = 0; i < texels.size(); ++i)
        texels[i] = (i % 3 == 0 ? 0xFF000000u : (i % 3 == 1 ? 0x80000000u : 0u)) |
                    static_cast<std::uint32_t>(i * 2654435761u >> 8);
    VxRasterState blended;
    blended.alphaBlend = true;
    blended.srcBlend = 5;
    blended.dstBlend = 6;
    VxRasterState background = blended;
    background.texture = {texels.data(), kW, kH};
    VxRasterState never;
    never.alphaTest = true;
    never.alphaFunc = 1;
    VxRasterState tested = background;
    tested.alphaTest = true;
    tested.alphaFunc = 5;
    tested.alphaRef = 100;
    const VxScreenVertex gouraud[3] = {
        {1.0f, 1.0f, 0, 1, 0xFF102030u}, {20.0f, 3.0f, 0, 1, 0x80FFEEDDu}, {6.0f, 9.5f, 0, 1, 0xC0405060u}};
    const VxRasterRect band{3, 2, 19, 5};
    const std::map<std::string, std::function<void(VxRasterizer &)>> steps = {
        {"present", [](VxRasterizer &r) { r.Present(); }},
        {"background",
         [&](VxRasterizer &r) { DrawQuad(r, background, Quad(-0.5f, -0.5f, kW - 0.5f, kH - 0.5f)); }},
        {"veil", [&](VxRasterizer &r) { DrawQuad(r, blended, Quad(0, 0, kW, kH, 0x80203040u)); }},
        {"quad",
         [&](VxRasterizer &r) { DrawQuad(r, background, Quad(2.3f, 1.6f, 14.8f, 7.2f, 0xC0FFFFFFu)); }},
        {"tested", [&](VxRasterizer &r) { DrawQuad(r, tested, Quad(0, 3, kW, 9, 0xFFFFFFFFu, 0.2f, 0.9f)); }},
        {"never", [&](VxRasterizer &r) { DrawQuad(r, never, Quad(0, 0, kW, kH, 0xFF00FF00u)); }},
        {"triangle", [&](VxRasterizer &r) { r.DrawTriangle(blended, gouraud[0], gouraud[1], gouraud[2]); }},
        {"whole clear", [](VxRasterizer &r) { r.Clear(nullptr, true, 0x40AABBCCu, false, 1, false, 0); }},
        {"band clear", [&](VxRasterizer &r) { r.Clear(&band, true, 0xFF0000FFu, false, 1, false, 0); }},
        {"pixels", [](VxRasterizer &r) { r.Pixels()[kW * 4 + 7] = 0xFF123456u; }},
    };
    // Full frames, frames over a pending clear, and frames that change a few
    // rows only (presented by copying those rows).
    const std::vector<std::vector<std::string>> frames = {
        {"background", "quad", "present"},
        {"background", "veil", "tested", "present"},
        {"quad", "present"},
        {"whole clear", "quad", "present"},
        {"whole clear", "background", "never", "triangle", "present"},
        {"present"},
        {"band clear", "pixels", "present"},
        {"triangle", "whole clear", "band clear", "veil", "present"},
        {"never", "present"},
        {"background", "present"},
        {"whole clear", "present"},
    };
    // Reading settles rows, so each check replays the history into a fresh
    // rasteriser and reads only at the end.
    VxRasterizer model(kW, kH);
    std::vector<std::string> history;
    for (std::size_t frame = 0; frame < frames.size(); ++frame) {
        for (const std::string &name : frames[frame]) {
            model.Pixels();
            steps.at(name)(model);
            model.Pixels();
            history.push_back(name);
            VxRasterizer fast(kW, kH);
            for (const std::string &done : history)
                steps.at(done)(fast);
            const std::string where = std::to_string(frame) + " " + name;
            ASSERT_EQ(fast.Front().pixels, model.Front().pixels) << where;
            for (int y = 0; y < kH; ++y)
                ASSERT_EQ(fast.Pixel(5, y), model.Pixel(5, y)) << where << " row " << y;
            ASSERT_EQ(fast.Snapshot().pixels, model.Snapshot().pixels) << where;
        }
    }
}

} // namespace
