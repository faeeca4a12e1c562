// The rasteriser's row shading against its per-pixel path: every state
// combination must give the same bits both ways, with either set of row
// kernels.

#include "engine/VxRasterizer.h"
#include "engine/VxSpans.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

// Small enough for thousands of draws, and smaller than some of the shapes below, so that clipping
// at the buffer's edges is exercised too.
constexpr int kWidth = 48;
constexpr int kHeight = 40;

// Advances the caller's seed, so the order of calls decides the values. The low bits of such a
// generator repeat quickly (the lowest just alternates), which is why higher bits are folded into
// them.
std::uint32_t Noise(std::uint32_t &seed) {
    seed = seed * 1664525u + 1013904223u;
    return seed ^ (seed >> 15);
}

// Alphas 0 and 255 turn up often: both have short cuts worth checking.
std::uint32_t NoisyPixel(std::uint32_t &seed) {
    // Bits 4 and 5 choose the kind of alpha: one value in four gives 0, one gives 255, and the
    // other two keep the top byte. The colour comes from a second draw, so it does not depend on
    // that choice.
    const std::uint32_t c = Noise(seed);
    const std::uint32_t pick = (c >> 4) % 4;
    const std::uint32_t alpha = pick == 0 ? 0u : (pick == 1 ? 255u : c >> 24);
    return (alpha << 24) | (Noise(seed) & 0x00FFFFFFu);
}

// Owns its pixels, filled from a seed taken by value: the same size and seed give the same texture
// again.
struct Texture {
    int width, height;
    std::vector<std::uint32_t> pixels;
    Texture(int w, int h, std::uint32_t seed) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h) {
        for (auto &p : pixels)
            p = NoisyPixel(seed);
    }
    // Hands out a pointer into this object's storage, so the texture must outlive the raster state
    // that holds the view.
    VxRasterTexture View() const { return {pixels.data(), width, height}; }
};

// A four-vertex triangle strip, with a name for the failure message.
struct Geometry {
    const char *name;
    std::vector<VxScreenVertex> strip;
};

// Depth 0.5 and a reciprocal w of 1 at every vertex, so perspective has no effect and texture
// coordinates run linearly across the shape.
VxScreenVertex V(float x, float y, float u, float v, std::uint32_t color) {
    return {x, y, 0.5f, 1.0f, color, u, v};
}

// Quads as the interface draws them (own size, scaled up, scaled down, at a
// fractional place, with coordinates past the texture) and a turned one.
std::vector<Geometry> Geometries(std::uint32_t color) {
    // The strip order is left bottom, left top, right bottom, right top; the two triangles share
    // the diagonal from left top to right bottom.
    auto quad = [&](float l, float t, float r, float b, float u0, float u1, float v0, float v1) {
        return std::vector<VxScreenVertex>{V(l, b, u0, v1, color), V(l, t, u0, v0, color),
                                           V(r, b, u1, v1, color), V(r, t, u1, v0, color)};
    };
    // The sizes range from 4.25 by 2.25 pixels to 56 by 47. The flipped quad reaches past all four
    // sides of the buffer while its coordinates run backwards. The turned one has no edge along a
    // row or column, so it cannot be handled as a screen rectangle.
    return {
        {"own size", quad(3.5f, 4.5f, 11.5f, 12.5f, 0, 1, 0, 1)},
        {"magnified", quad(1.5f, 2.5f, 40.5f, 33.5f, 0, 1, 0, 1)},
        {"minified", quad(5.25f, 6.75f, 9.5f, 9.0f, 0, 1, 0, 1)},
        {"fractional", quad(2.3f, 1.7f, 30.9f, 27.2f, -0.37f, 1.61f, 0.25f, 2.5f)},
        {"flipped", quad(-4.0f, -3.0f, 52.0f, 44.0f, 1.2f, -0.3f, 1.0f, 0.0f)},
        {"turned",
         {V(24.0f, 1.0f, 0, 0, color), V(46.0f, 20.0f, 1, 0, color), V(2.0f, 18.0f, 0, 1, color),
          V(25.0f, 38.5f, 1, 1, color)}},
    };
}

// Both factors are numeric codes, handed unchanged to the raster state.
struct Blending {
    bool enabled;
    int src, dst;
};

// One point in the state space. Differences turns it into a VxRasterState, and Describe makes it
// findable again from a failure message.
struct Combination {
    int filter;
    int textureBlend;
    int addressMode;
    Blending blending;
    bool alphaTest;
    int alphaFunc, alphaRef;
    std::uint32_t color;
    bool textured;

    // Flags print as 0 or 1 and the colour in decimal: 0x80FFFFFF appears as 2164260863.
    std::string Describe() const {
        return "filter " + std::to_string(filter) + " texture blend " + std::to_string(textureBlend) +
               " address " + std::to_string(addressMode) + " blend " + std::to_string(blending.enabled) +
               "/" + std::to_string(blending.src) + "/" + std::to_string(blending.dst) + " alpha test " +
               std::to_string(alphaTest) + "/" + std::to_string(alphaFunc) + "/" + std::to_string(alphaRef) +
               " colour " + std::to_string(color) + " textured " + std::to_string(textured);
    }
};

// The fixed seed gives every rasteriser the same starting colours, without which two buffers could
// not be compared. Noise also makes a wrongly read or wrongly skipped destination pixel visible,
// where a uniform background could hide it. Depth and stencil are not touched here.
void Prefill(VxRasterizer &r) {
    std::uint32_t seed = 99;
    std::uint32_t *p = r.Pixels();
    for (int i = 0; i < r.Width() * r.Height(); ++i)
        p[i] = NoisyPixel(seed);
}

// Draws the strip into a noisy buffer through the chosen path.
std::vector<std::uint32_t> Draw(bool fast, const VxRasterState &state,
                                const std::vector<VxScreenVertex> &strip) {
    // A new rasteriser for each draw, so nothing kept from an earlier shape can influence the
    // result. Tests of such carried-over state build their own rasterisers instead.
    VxRasterizer r(kWidth, kHeight);
    r.SetFastPaths(fast);
    Prefill(r);
    r.DrawTriangles(state, kPrimitiveTriangleStrip, strip, {});
    // Two pointers in the braces select the vector's range constructor, which copies the pixels
    // out before r is destroyed.
    return {r.Pixels(), r.Pixels() + kWidth * kHeight};
}

// Counts the pixels where the two paths differ, over every geometry.
int Differences(const Combination &c, const Texture &texture, std::string &first) {
    // Untextured combinations leave the texture at its default and differ from the textured ones
    // in nothing else.
    VxRasterState s;
    if (c.textured)
        s.texture = texture.View();
    s.minFilter = s.magFilter = c.filter;
    s.textureBlend = c.textureBlend;
    s.addressMode = c.addressMode;
    s.alphaBlend = c.blending.enabled;
    s.srcBlend = c.blending.src;
    s.dstBlend = c.blending.dst;
    s.alphaTest = c.alphaTest;
    s.alphaFunc = c.alphaFunc;
    s.alphaRef = c.alphaRef;
    // Depth testing has to be off here, as it would send the drawing down the per-pixel path on
    // both sides and leave the row shading untested.
    s.zEnable = false;
    int differences = 0;
    for (const Geometry &g : Geometries(c.color)) {
        const auto general = Draw(false, s, g.strip);
        const auto fast = Draw(true, s, g.strip);
        // The counter moves only when a pixel differs, and the text is built only for the first
        // one. Index 100 reads as 4,2, since 100 = 2 * 48 + 4.
        for (std::size_t i = 0; i < general.size(); ++i)
            if (general[i] != fast[i] && differences++ == 0)
                first = c.Describe() + " on " + g.name + " at " + std::to_string(i % kWidth) + "," +
                        std::to_string(i / kWidth);
    }
    return differences;
}

// Builds 2 * 6 * 7 * 8 * 4 = 2688 clamped textured entries, 2 * 2 * 7 = 28 for the other two
// addressings and 7 * 8 * 4 = 224 untextured ones: 2940 in all. Each is drawn over six shapes in
// two ways, so an extra value in a list multiplies the running time.
std::vector<Combination> Combinations() {
    // One entry with blending off, then six pairs of factors with it on.
    const Blending blendings[] = {{false, 2, 1}, {true, 2, 1}, {true, 5, 6}, {true, 2, 2},
                                  {true, 9, 1},  {true, 5, 2}, {true, 1, 3}};
    struct Test {
        bool on;
        int func, ref;
    };
    // References 0, 100 and 128 go with several comparison codes, so that the noisy texture's many
    // alphas of 0 and 255 fall on or beside the limit.
    const Test tests[] = {{false, 8, 0}, {true, 5, 0},   {true, 6, 0}, {true, 5, 128},
                          {true, 1, 0},  {true, 2, 100}, {true, 8, 0}, {true, 7, 0}};
    // Opaque white, white at partial alpha, a tint that changes all channels, and an alpha of 0.
    // The white ones leave the colour channels of a modulated texel as they are.
    const std::uint32_t colors[] = {0xFFFFFFFFu, 0x80FFFFFFu, 0xC0804020u, 0x00FFFFFFu};
    std::vector<Combination> list;
    for (int filter : {kFilterNearest, kFilterLinear})
        for (int textureBlend : {kTextureBlendModulateAlpha, kTextureBlendCopy, kTextureBlendDecal,
                                 kTextureBlendModulate, kTextureBlendDecalAlpha, kTextureBlendAdd})
            for (const Blending &b : blendings)
                for (const Test &t : tests)
                    for (std::uint32_t color : colors)
                        list.push_back(
                            {filter, textureBlend, kAddressClamp, b, t.on, t.func, t.ref, color, true});
    // Addressing only matters to textured rows; untextured fills take every
    // blending and test.
    for (int address : {kAddressWrap, kAddressMirror})
        for (int filter : {kFilterNearest, kFilterLinear})
            for (const Blending &b : blendings)
                list.push_back(
                    {filter, kTextureBlendModulateAlpha, address, b, true, 5, 0, 0xC0FFFFFFu, true});
    // Filter, texture blend and addressing stay fixed here because there is no texture for them to
    // act on. The final false makes Differences leave it out.
    for (const Blending &b : blendings)
        for (const Test &t : tests)
            for (std::uint32_t color : colors)
                list.push_back({kFilterNearest, kTextureBlendModulateAlpha, kAddressClamp, b, t.on, t.func,
                                t.ref, color, false});
    return list;
}

// The parameter says whether the row kernels are held to their baseline version. The switch is
// global to the process, so SetUp sets it before each test and TearDown puts it back, which the
// framework also does after a failed assertion.
class RasterPaths : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { vxspan::ForceBaseline(GetParam()); }
    void TearDown() override { vxspan::ForceBaseline(false); }
};

// The per-pixel path is the reference. Differences draws both versions, and this test only counts
// the combinations that disagree.
TEST_P(RasterPaths, RowShadingMatchesThePerPixelPathForEveryStateCombination) {
    // Neither side is a power of two, so wrapping coordinates with a bit mask would pick wrong
    // texels and fail.
    const Texture texture(7, 5, 1234);
    int failing = 0;
    for (const Combination &c : Combinations()) {
        std::string first;
        // Every failing combination is counted but only five are described: with twelve failures
        // the log has five messages and the final check reports 12.
        if (Differences(c, texture, first) != 0 && failing++ < 5)
            ADD_FAILURE() << first;
    }
    EXPECT_EQ(failing, 0);
}

TEST_P(RasterPaths, DepthAndStencilStatesGiveTheSameBuffersBothWays) {
    // These go pixel by pixel either way; the switch must not change them.
    const Texture texture(7, 5, 77);
    // Three depth comparisons, each with the stencil off and on, make six rounds with fresh
    // buffers.
    for (int zFunc : {2, 4, 8})
        for (bool stencil : {false, true}) {
            VxRasterState s;
            s.texture = texture.View();
            s.zEnable = true;
            s.zFunc = zFunc;
            s.zWrite = true;
            s.stencilEnable = stencil;
            // The stencil values are the same in all rounds; only stencilEnable decides whether
            // they take part.
            s.stencilFunc = 6;
            s.stencilRef = 3;
            s.stencilPass = 7;
            s.stencilFail = 3;
            s.alphaBlend = true;
            s.srcBlend = 5;
            s.dstBlend = 6;
            // Just the general one is switched below. The other keeps its initial setting, so this
            // comparison relies on a new rasteriser having its fast paths on.
            VxRasterizer general(kWidth, kHeight), fast(kWidth, kHeight);
            general.SetFastPaths(false);
            for (VxRasterizer *r : {&general, &fast}) {
                Prefill(*r);
                // All six shapes go into the same buffers at depth 0.5, so overlapping ones
                // compare equal depths and meet the stencil values left by those before.
                for (const Geometry &g : Geometries(0xC0FFFFFFu))
                    r->DrawTriangles(s, kPrimitiveTriangleStrip, g.strip, {});
            }
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    // Pixels come first, then depth and stencil: a colour can agree while a buffer
                    // that later draws depend on does not.
                    ASSERT_EQ(general.Pixel(x, y), fast.Pixel(x, y)) << zFunc << " " << stencil;
                    ASSERT_EQ(general.Depth(x, y), fast.Depth(x, y));
                    ASSERT_EQ(general.Stencil(x, y), fast.Stencil(x, y));
                }
        }
}

// Overlapping 3D triangles: depth varying across each, perspective texture
// coordinates beyond the texture, Gouraud colour. The fast way tests depth
// and stencil before shading where that gives the same result.
std::vector<std::vector<VxScreenVertex>> Solids() {
    // Unlike V, this takes depth and reciprocal w for each vertex, which is what makes the
    // interpolation perspective.
    auto v = [](float x, float y, float z, float rhw, std::uint32_t color, float u, float t) {
        return VxScreenVertex{x, y, z, rhw, color, u, t};
    };
    // In the first two triangles reciprocal w falls from about 1 to about a quarter, so the
    // texture coordinates bend strongly. The third has constant depth, w and colour: the plain
    // case drawn on top of the varied ones.
    return {
        {v(2, 3, 0.2f, 1.0f, 0xFF2040FFu, -0.6f, 0.1f), v(44, 6, 0.9f, 0.25f, 0x80FF8010u, 2.4f, -0.3f),
         v(10, 37, 0.5f, 0.6f, 0x10FFFFFFu, 0.7f, 1.9f)},
        {v(40, 1, 0.1f, 0.9f, 0xC0102030u, 0.0f, 0.0f), v(30, 39, 0.95f, 0.3f, 0xFFFFFFFFu, 1.0f, 3.0f),
         v(1, 20, 0.55f, 0.5f, 0x00FF00FFu, -2.0f, 1.0f)},
        {v(5, 5, 0.5f, 0.5f, 0xFF808080u, 0.3f, 0.3f), v(42, 10, 0.5f, 0.5f, 0xFF808080u, 1.3f, 0.3f),
         v(20, 36, 0.5f, 0.5f, 0xFF808080u, 0.3f, 1.3f)},
    };
}

// The settings that vary between rounds; the stencil codes, alpha limit and blend factors are
// fixed in the test.
struct SolidState {
    int zFunc;
    bool zWrite;
    bool stencil;
    bool alphaTest;
    bool blend;
};

TEST_P(RasterPaths, ShadedDepthTestedTrianglesGiveTheSameBuffersBothWays) {
    const Texture texture(6, 5, 21);
    // Nine states, each under two filters and three addressings, give 54 rounds. Those with the
    // alpha test on matter most for early depth and stencil tests: a pixel can still be dropped
    // after shading, and a buffer updated too soon would then differ.
    const SolidState states[] = {
        {4, true, false, false, false}, {2, true, false, true, false}, {5, false, false, false, true},
        {4, true, true, false, false},  {4, true, true, true, false},  {8, true, true, false, true},
        {6, true, false, true, true},   {3, false, true, true, true},  {4, false, false, false, false},
    };
    for (const SolidState &c : states)
        for (int filter : {kFilterNearest, kFilterLinear})
            for (int address : {kAddressWrap, kAddressMirror, kAddressClamp}) {
                VxRasterState s;
                s.texture = texture.View();
                s.minFilter = s.magFilter = filter;
                s.addressMode = address;
                s.textureBlend = kTextureBlendModulate;
                s.zEnable = true;
                s.zFunc = c.zFunc;
                s.zWrite = c.zWrite;
                s.stencilEnable = c.stencil;
                // Stencil failure, depth failure and passing get three different codes, so that
                // confusing two of the outcomes can show in the stencil buffer.
                s.stencilFunc = 3;
                s.stencilRef = 0;
                s.stencilFail = 6;
                s.stencilZFail = 4;
                s.stencilPass = 7;
                s.alphaTest = c.alphaTest;
                s.alphaFunc = 5;
                s.alphaRef = 100;
                s.alphaBlend = c.blend;
                s.srcBlend = 5;
                s.dstBlend = 6;
                VxRasterizer general(kWidth, kHeight), fast(kWidth, kHeight);
                general.SetFastPaths(false);
                for (VxRasterizer *r : {&general, &fast}) {
                    Prefill(*r);
                    // Colours stay as prefilled, while depth starts at 0.7 and stencil at 0. The
                    // first two triangles have vertices on both sides of 0.7, so the comparison
                    // with the cleared depth changes within a single row.
                    r->Clear(nullptr, false, 0, true, 0.7f, true, 0);
                    for (const auto &solid : Solids())
                        r->DrawTriangles(s, kPrimitiveTriangleList, solid, {});
                }
                // The numbers follow the order of SolidState's fields: "4 1 1 0 0" is comparison 4
                // with depth writes and stencil on, alpha test and blending off.
                const std::string what = std::to_string(c.zFunc) + " " + std::to_string(c.zWrite) + " " +
                                         std::to_string(c.stencil) + " " + std::to_string(c.alphaTest) + " " +
                                         std::to_string(c.blend) + " filter " + std::to_string(filter) +
                                         " address " + std::to_string(address);
                for (int y = 0; y < kHeight; ++y)
                    for (int x = 0; x < kWidth; ++x) {
                        ASSERT_EQ(general.Pixel(x, y), fast.Pixel(x, y)) << what << " at " << x << "," << y;
                        ASSERT_EQ(general.Depth(x, y), fast.Depth(x, y)) << what;
                        ASSERT_EQ(general.Stencil(x, y), fast.Stencil(x, y)) << what;
                    }
            }
}

TEST_P(RasterPaths, QuadsDrawnOneAfterAnotherGiveTheSameBuffersBothWays) {
    // The row shader keeps a triangle's texel columns for the next one: quads
    // over the same columns with other mappings, textures, filters and
    // addressing, drawn into one buffer, must not take columns that are not
    // theirs.
    const Texture wide(9, 5, 3), narrow(5, 5, 4);
    // Both live through all the draws below. A new rasteriser per quad would have no columns kept
    // from the one before, and the test would prove nothing.
    VxRasterizer general(kWidth, kHeight), fast(kWidth, kHeight);
    general.SetFastPaths(false);
    // The edges are the same on every call, so screen position alone cannot tell one quad from the
    // next; just the end of the u range and the colour vary.
    auto quad = [](float u0, float u1, std::uint32_t color) {
        return std::vector<VxScreenVertex>{V(2.5f, 30.5f, u0, 1, color), V(2.5f, 3.5f, u0, 0, color),
                                           V(20.5f, 30.5f, u1, 1, color), V(20.5f, 3.5f, u1, 0, color)};
    };
    for (VxRasterizer *r : {&general, &fast}) {
        Prefill(*r);
        for (int filter : {kFilterNearest, kFilterLinear})
            for (int address : {kAddressClamp, kAddressWrap, kAddressMirror}) {
                VxRasterState s;
                s.minFilter = s.magFilter = filter;
                s.addressMode = address;
                s.alphaBlend = true;
                s.srcBlend = 5;
                s.dstBlend = 6;
                // The order makes neighbouring draws differ in one thing at a time. Within a
                // texture u1 goes 1, 2, 1, and at a change of texture u1 stays 1, so there the
                // texture width alone separates the new columns from the kept ones.
                for (const Texture *t : {&wide, &narrow, &wide})
                    for (float u1 : {1.0f, 2.0f, 1.0f}) {
                        s.texture = t->View();
                        r->DrawTriangles(s, kPrimitiveTriangleStrip, quad(0, u1, 0xC0FFFFFFu), {});
                    }
                // These still use the last texture set above, the wide one, and mix other shapes
                // in before the next filter or addressing.
                for (const Geometry &g : Geometries(0xFFFFFFFFu))
                    r->DrawTriangles(s, kPrimitiveTriangleStrip, g.strip, {});
            }
    }
    // Compared once, after 90 draws into each buffer: a failure names the pixel, not the quad that
    // caused it.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            ASSERT_EQ(general.Pixel(x, y), fast.Pixel(x, y)) << x << "," << y;
}

TEST_P(RasterPaths, ScreenRectanglesAsStripsAndFansGiveTheSameBuffersBothWays) {
    // Four corners of a screen-aligned rectangle are shaded a row at a time
    // on the fast way: every corner order, edges on and between pixel
    // centres, texture coordinates that differ in their last bits between
    // the two triangles, clipping and culling must give the two triangles'
    // pixels and triangle count.
    struct Rect {
        // Edges as left, top, right, bottom, followed by the texture coordinates belonging to
        // them.
        float l, t, r, b, u0, u1, v0, v1;
    };
    // Edges on pixel centres, on whole coordinates and at odd fractions. The fourth has left and
    // right as well as top and bottom exchanged, which turns the picture by half a circle and
    // keeps the winding. The fifth sticks out of the buffer on three sides, and the last runs its
    // texture backwards.
    const Rect rects[] = {
        {3.5f, 4.5f, 11.5f, 12.5f, 0, 1, 0, 1},
        {2, 3, 30, 21, 0, 1, 0, 1},
        {1.3f, 2.7f, 44.1f, 37.9f, 0, 1, 0, 1},
        {40.5f, 30.5f, 5.5f, 2.5f, 0, 1, 0, 1},
        {-6.5f, -3.5f, 57.5f, 21.5f, -0.3f, 1.7f, 0.1f, 2.2f},
        {7.25f, 5.75f, 29.0f, 31.0f, 0.9f, 0.2f, 1, 0},
    };
    const Texture texture(7, 5, 5);
    struct StateCase {
        bool textured;
        int filter;
        bool blend;
        int cull;
        bool clipped;
    };
    // Three cull codes meet corner orders of both windings, so culled and drawn rectangles both
    // occur.
    const StateCase states[] = {{true, kFilterNearest, true, 1, false},
                                {true, kFilterLinear, true, 1, true},
                                {true, kFilterLinear, false, 2, false},
                                {true, kFilterNearest, false, 3, true},
                                {false, kFilterNearest, true, 1, false}};
    // 6 rectangles, 5 states and 6 orders make 180 comparisons.
    for (const Rect &q : rects)
        for (const StateCase &c : states)
            for (int order = 0; order < 6; ++order) {
                // Both colours have partial alpha, so blending reads the destination. The
                // untextured one is tinted, with a different value in each colour channel.
                const std::uint32_t color = c.textured ? 0xC0FFFFFFu : 0x80406080u;
                const VxScreenVertex lt{q.l, q.t, 0.5f, 1, color, q.u0, q.v0},
                    rt{q.r, q.t, 0.5f, 1, color, q.u1, q.v0}, rb{q.r, q.b, 0.5f, 1, color, q.u1, q.v1},
                    lb{q.l, q.b, 0.5f, 1, color, q.u0, q.v1};
                // Two strips, then fans from each corner either way round.
                const std::vector<std::vector<VxScreenVertex>> orders = {{lb, lt, rb, rt}, {lt, lb, rt, rb},
                                                                         {lt, rt, rb, lb}, {rb, lb, lt, rt},
                                                                         {rt, lt, lb, rb}, {lb, rb, rt, lt}};
                // The first two lists above are strips and the other four are fans. Read as the
                // wrong type, the same corners would give two different triangles.
                const int type = order < 2 ? kPrimitiveTriangleStrip : kPrimitiveTriangleFan;
                VxRasterState s;
                if (c.textured)
                    s.texture = texture.View();
                s.minFilter = s.magFilter = c.filter;
                s.alphaBlend = c.blend;
                s.srcBlend = 5;
                s.dstBlend = 6;
                s.cullMode = c.cull;
                if (c.clipped)
                    s.clip = {4, 6, 33, 29};
                VxRasterizer general(kWidth, kHeight), fast(kWidth, kHeight);
                general.SetFastPaths(false);
                // Slot 0 is the general result and slot 1 the fast one, since the comparison with
                // &fast below yields 0 or 1.
                int drawn[2] = {};
                for (VxRasterizer *r : {&general, &fast}) {
                    Prefill(*r);
                    drawn[r == &fast] =
                        r->DrawTriangles(s, type, orders[static_cast<std::size_t>(order)], {});
                }
                const std::string what = std::to_string(q.l) + "," + std::to_string(q.t) + " order " +
                                         std::to_string(order) + " cull " + std::to_string(c.cull);
                // The returned count is part of the contract: a path that counted a rectangle as
                // one shape instead of two triangles would fail here even with the right pixels.
                ASSERT_EQ(drawn[0], drawn[1]) << what;
                for (int y = 0; y < kHeight; ++y)
                    for (int x = 0; x < kWidth; ++x)
                        ASSERT_EQ(general.Pixel(x, y), fast.Pixel(x, y)) << what << " at " << x << "," << y;
            }
}

TEST_P(RasterPaths, ScreenQuadsUnderAnyMappingPickTheSameTexelsBothWays) {
    // A screen quad's texel columns and rows are worked out a group at a
    // time: mappings whose texels fall on both sides of a texel edge, past
    // the texture under every addressing, and far outside any texture (or
    // not numbers at all) must pick the texels the per-pixel path picks.
    const Texture texture(7, 5, 8);
    // Noise advances this one seed throughout, so the rounds repeat exactly from run to run, but
    // adding a draw changes all later ones.
    std::uint32_t seed = 21;
    // Gives a value from -range to range in steps of a ten-thousandth of the range: a remainder of
    // 15000 becomes 1.5 - 1 = 0.5, which is 2 for a range of 4.
    auto any = [&](float range) {
        return (static_cast<float>(Noise(seed) % 20001u) / 10000.0f - 1.0f) * range;
    };
    // Near 3.0e7 a float can no longer hold every whole number. At 1.0e9, times 7 texels, the
    // position is beyond a 32-bit integer, so a direct conversion to one would not be usable.
    const float ranges[] = {1.0f, 4.0f, 3.0e7f, 1.0e9f};
    for (int round = 0; round < 160; ++round) {
        const float range = ranges[round % 4];
        float u0 = any(range), u1 = any(range), v0 = any(range), v1 = any(range);
        // Happens in rounds 0, 23, 46 and so on, seven times in all, and reaches all three
        // addressings. C++ leaves the conversion of NaN to an integer undefined, so both paths
        // must settle on the same texel without relying on it.
        if (round % 23 == 0)
            u1 = v0 = std::numeric_limits<float>::quiet_NaN();
        const float l = any(20.0f) + 20.0f, t = any(16.0f) + 16.0f;
        // Between 1 and 40 pixels wide and 1 to 30 high: never empty, but often running over the
        // right or bottom edge.
        const float r = l + 1.0f + static_cast<float>(Noise(seed) % 40u),
                    b = t + 1.0f + static_cast<float>(Noise(seed) % 30u);
        const std::vector<VxScreenVertex> strip{V(l, b, u0, v1, 0xC0FFFFFFu), V(l, t, u0, v0, 0xC0FFFFFFu),
                                                V(r, b, u1, v1, 0xC0FFFFFFu), V(r, t, u1, v0, 0xC0FFFFFFu)};
        VxRasterState s;
        s.texture = texture.View();
        s.minFilter = s.magFilter = kFilterNearest;
        // The addressing changes every four rounds and the range every round, so twelve rounds go
        // through every pairing of the two.
        s.addressMode =
            (round / 4) % 3 == 0 ? kAddressClamp : ((round / 4) % 3 == 1 ? kAddressWrap : kAddressMirror);
        s.alphaBlend = true;
        s.srcBlend = 5;
        s.dstBlend = 6;
        const auto general = Draw(false, s, strip);
        const auto fast = Draw(true, s, strip);
        for (std::size_t i = 0; i < general.size(); ++i)
            ASSERT_EQ(general[i], fast[i]) << "round " << round << " at " << i % kWidth << "," << i / kWidth;
    }
}

// Runs each of the tests above twice, once per kernel setting.
INSTANTIATE_TEST_SUITE_P(Kernels, RasterPaths, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &kernels) {
                             // Gives the two runs readable names: true is the forced baseline,
                             // false the kernels chosen otherwise.
                             return kernels.param ? "Sse2" : "Best";
                         });

// Every source, destination and alpha value through the blending kernels,
// against the formula, at every offset a row can start at.
TEST(RowKernels, SourceAlphaBlendIsExactForEveryValue) {
    // These tests have no fixture to set the switch, so they set it for each pass and put it back
    // at the end.
    for (bool baseline : {false, true}) {
        vxspan::ForceBaseline(baseline);
        std::vector<std::uint32_t> src(65536 + 7), dst(65536 + 7);
        for (std::uint32_t a = 0; a < 256; ++a) {
            // The index carries both values: i = 0x0240 stands for source 0x40 and destination
            // 0x02, so 65536 pixels cover every pair for one alpha.
            for (std::uint32_t i = 0; i < 65536; ++i) {
                const std::uint32_t s = i & 255u, d = i >> 8;
                src[i] = (a << 24) | (s << 16) | (s << 8) | s;
                dst[i] = (d << 24) | (d << 16) | (d << 8) | d;
            }
            // Runs through 0 to 6 as alpha grows; the seven spare elements keep the shifted rows
            // inside their vectors.
            const int offset = static_cast<int>(a % 7);
            std::vector<std::uint32_t> shiftedDst(dst.size()), constDst = dst;
            std::copy(dst.begin(), dst.begin() + 65536, shiftedDst.begin() + offset);
            std::vector<std::uint32_t> shiftedSrc(src.size());
            std::copy(src.begin(), src.begin() + 65536, shiftedSrc.begin() + offset);
            vxspan::BlendSrcAlpha(shiftedDst.data() + offset, shiftedSrc.data() + offset, 65536);
            // Red 255, green 127 and blue 1 differ, so exchanged channels would be noticed.
            const std::uint32_t constant = (a << 24) | 0x00FF7F01u;
            // Starts at the second pixel with an odd length, which is why the check below leaves
            // out index 0.
            vxspan::BlendSrcAlphaConst(constDst.data() + 1, 65535, constant);
            for (std::uint32_t i = 0; i < 65536; ++i) {
                const std::uint32_t s = i & 255u, d = i >> 8;
                // Adding 127 before dividing rounds to the nearest value. With s = 3, d = 0 and a
                // = 128 the sum is 384 + 127 = 511 and the result 2, where plain division gives 1.
                const std::uint32_t c = (s * a + d * (255u - a) + 127u) / 255u;
                // Alpha is blended like a colour, with itself as the source value: a = 128 over 0
                // gives 64, not 128.
                const std::uint32_t ca = (a * a + d * (255u - a) + 127u) / 255u;
                ASSERT_EQ(shiftedDst[i + offset], (ca << 24) | (c << 16) | (c << 8) | c) << a << " " << i;
                if (i >= 1) {
                    const std::uint32_t r = (255u * a + d * (255u - a) + 127u) / 255u;
                    const std::uint32_t g = (127u * a + d * (255u - a) + 127u) / 255u;
                    const std::uint32_t b = (1u * a + d * (255u - a) + 127u) / 255u;
                    ASSERT_EQ(constDst[i], (ca << 24) | (r << 16) | (g << 8) | b) << a << " " << i;
                }
            }
        }
    }
    vxspan::ForceBaseline(false);
}

TEST(RowKernels, ModulateIsExactForEveryValue) {
    for (bool baseline : {false, true}) {
        vxspan::ForceBaseline(baseline);
        std::vector<std::uint32_t> texels(256 + 5), out(256 + 5);
        for (std::uint32_t c = 0; c < 256; ++c) {
            // Green runs opposite to the other channels, so a product taken from the wrong channel
            // shows. The start at 3 puts the row off its natural alignment.
            for (std::uint32_t t = 0; t < 256; ++t)
                texels[t + 3] = (t << 24) | (t << 16) | ((255u - t) << 8) | t;
            // Blue is 255, for which the rounded product is the texel itself; hence the unchanged
            // t expected in the lowest byte.
            const std::uint32_t color = (c << 24) | (c << 16) | (c << 8) | 255u;
            vxspan::Modulate(out.data() + 3, texels.data() + 3, 256, color);
            for (std::uint32_t t = 0; t < 256; ++t) {
                const std::uint32_t m = (t * c + 127u) / 255u, n = ((255u - t) * c + 127u) / 255u;
                ASSERT_EQ(out[t + 3], (m << 24) | (m << 16) | (n << 8) | t) << c << " " << t;
            }
        }
    }
    vxspan::ForceBaseline(false);
}

TEST(RowKernels, BilinearRowMatchesTheFormulaForAnyWeights) {
    std::uint32_t seed = 11;
    std::vector<std::uint32_t> rowA(64), rowB(64);
    for (std::size_t i = 0; i < 64; ++i) {
        rowA[i] = Noise(seed);
        rowB[i] = Noise(seed);
    }
    for (bool baseline : {false, true}) {
        vxspan::ForceBaseline(baseline);
        for (std::uint32_t wy : {0u, 1u, 128u, 255u}) {
            // 37 is 32 + 5, so wide steps leave a remainder.
            const int n = 37;
            std::vector<int> first(n), second(n), weights(n);
            for (int i = 0; i < n; ++i) {
                // The two indices are unrelated rather than neighbours, so the kernel must fetch
                // each texel by its own index.
                first[static_cast<std::size_t>(i)] = static_cast<int>(Noise(seed) % 64);
                second[static_cast<std::size_t>(i)] = static_cast<int>(Noise(seed) % 64);
                // The first three weights are 0, 127 and 255, which puts both ends of the range in
                // every row; the rest are random.
                weights[static_cast<std::size_t>(i)] =
                    i < 3 ? i * 255 / 2 : static_cast<int>(Noise(seed) % 256);
            }
            std::vector<std::uint32_t> out(n);
            vxspan::BilinearRow(out.data(), rowA.data(), rowB.data(), first.data(), second.data(),
                                weights.data(), wy, n);
            for (std::size_t i = 0; i < out.size(); ++i) {
                const std::uint32_t wx = static_cast<std::uint32_t>(weights[i]);
                std::uint32_t want = 0;
                for (int shift = 0; shift < 32; shift += 8) {
                    auto channel = [&](std::uint32_t c) { return (c >> shift) & 255u; };
                    // The weights add up to 256 and reach 255 at most, so the second texel never
                    // counts fully.
                    const std::uint32_t top =
                        channel(rowA[first[i]]) * (256u - wx) + channel(rowA[second[i]]) * wx;
                    const std::uint32_t bottom =
                        channel(rowB[first[i]]) * (256u - wx) + channel(rowB[second[i]]) * wx;
                    // Both passes together scale by 65536, and 32768 rounds to nearest. Channels
                    // 10 and 21 at wx = 128, wy = 0 give 3968 * 256 + 32768 = 1048576, which
                    // shifts down to 16. Four texels of 255 give exactly 255, so nothing spills
                    // into the next channel.
                    want |= ((top * (256u - wy) + bottom * wy + 32768u) >> 16) << shift;
                }
                ASSERT_EQ(out[i], want) << i << " " << wy << " " << baseline;
            }
        }
    }
    vxspan::ForceBaseline(false);
}

TEST(RowKernels, ModulatedBlendIsModulateThenBlend) {
    for (bool baseline : {false, true}) {
        vxspan::ForceBaseline(baseline);
        std::uint32_t seed = 3;
        // Lengths on and around multiples of 4, 8 and 16, so that whole steps and leftovers both
        // occur, also without each other.
        for (int n : {1, 3, 4, 7, 8, 9, 15, 16, 17, 1001}) {
            std::vector<std::uint32_t> src(static_cast<std::size_t>(n)), dst(src.size()), colors(src.size());
            // Pixels 8 to 15, 32 to 39 and so on become clear. A length of 15 ends inside such a
            // run, one of 17 just after it.
            for (std::size_t i = 0; i < src.size(); ++i) {
                src[i] = NoisyPixel(seed);
                dst[i] = NoisyPixel(seed);
                // Runs of clear texels, which the kernels pass over.
                if (i / 8 % 3 == 1)
                    src[i] &= 0x00FFFFFFu;
            }
            // Any colour, and one with white red and blue (left out of the products).
            const std::uint32_t noisy = NoisyPixel(seed);
            // A channel of 255 leaves the texel unchanged in the rounded product, so skipping red
            // and blue is allowed for the second colour.
            for (std::uint32_t color : {noisy, noisy | 0x00FF00FFu}) {
                std::vector<std::uint32_t> twoSteps = dst, oneStep = dst;
                vxspan::Modulate(colors.data(), src.data(), n, color);
                vxspan::BlendSrcAlpha(twoSteps.data(), colors.data(), n);
                vxspan::BlendSrcAlphaModulated(oneStep.data(), src.data(), n, color);
                // Equality is exact, so the combined kernel must round the product to eight bits
                // before blending, as the two separate steps do; carrying more precision through
                // would fail.
                ASSERT_EQ(oneStep, twoSteps) << n << " " << baseline << " " << color;
            }
        }
    }
    vxspan::ForceBaseline(false);
}

// Blending over pixels kept elsewhere gives what blending in place gives, and
// leaves those pixels alone.
TEST(RowKernels, BlendsOverAnotherRowMatchBlendsInPlace) {
    using Blend = std::function<void(std::uint32_t *, const std::uint32_t *, int, const std::uint32_t *)>;
    const std::uint32_t colors[] = {0x80FFFFFFu, 0xC0804020u};
    // The wrappers give the three kernels one signature, so a single loop can test them all. The
    // last argument is the row to blend over.
    std::vector<std::pair<std::string, Blend>> kernels = {
        {"source alpha", [](std::uint32_t *out, const std::uint32_t *src, int n,
                            const std::uint32_t *under) { vxspan::BlendSrcAlpha(out, src, n, under); }},
    };
    for (std::uint32_t color : colors) {
        kernels.push_back(
            {"constant " + std::to_string(color),
             [color](std::uint32_t *out, const std::uint32_t *, int n, const std::uint32_t *under) {
                 // The constant kernel has no source row, so the wrapper takes one without a name.
                 // The colour is captured by value because the wrapper is called after this loop
                 // has ended.
                 vxspan::BlendSrcAlphaConst(out, n, color, under);
             }});
        kernels.push_back(
            {"modulated " + std::to_string(color),
             [color](std::uint32_t *out, const std::uint32_t *src, int n, const std::uint32_t *under) {
                 vxspan::BlendSrcAlphaModulated(out, src, n, color, under);
             }});
    }
    for (bool baseline : {false, true}) {
        vxspan::ForceBaseline(baseline);
        std::uint32_t seed = 5;
        for (const auto &[name, blend] : kernels)
            for (int n : {1, 7, 8, 9, 17, 64, 1001}) {
                std::vector<std::uint32_t> src(static_cast<std::size_t>(n)), under(src.size());
                for (std::size_t i = 0; i < src.size(); ++i) {
                    src[i] = NoisyPixel(seed);
                    under[i] = NoisyPixel(seed);
                }
                // A copy to prove afterwards that the kernel did not write to the row it read
                // from.
                const std::vector<std::uint32_t> kept = under;
                // The marker shows up if a kernel blends over its output row instead of under. It
                // also remains where a clear source pixel is skipped without copying the one
                // beneath: alpha 0 means the lower pixel has to appear in the output.
                std::vector<std::uint32_t> inPlace = under, over(src.size(), 0xDEADBEEFu);
                // A null last argument means blending in place, with the output row itself as the
                // destination. That result is the reference for the next call.
                blend(inPlace.data(), src.data(), n, nullptr);
                blend(over.data(), src.data(), n, under.data());
                ASSERT_EQ(over, inPlace) << name << " " << n << " " << baseline;
                ASSERT_EQ(under, kept) << name << " " << n << " " << baseline;
            }
    }
    vxspan::ForceBaseline(false);
}

} // namespace
