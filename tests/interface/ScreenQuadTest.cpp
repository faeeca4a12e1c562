/*
 * Draws textured quads, plain rectangles and triangle batches straight to the screen and checks
 * them twice: as pixels in the back buffer and as recorded draw calls with their render state. The
 * drawing functions return 0 when they drew and -1 when they did not. They share one material,
 * found by its name, and the texture filters stay set from one call to the next. The order of the
 * draws inside a test therefore matters, and several tests draw a picture first just to leave such
 * state behind.
 */
#include "plugin/interface/ScreenQuad.h"

#include "WidgetFixture.h"

#include "engine/CKMaterial.h"

namespace testing_support {
namespace {

// Four by two texels, each of its own colour, all opaque.
const std::vector<std::uint32_t> kTexels = {0xFF102030u, 0xFF405060u, 0xFF708090u, 0xFFA0B0C0u,
                                            0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u};

class ScreenQuadTest : public WidgetTest {
protected:
    // Texels are given row by row from the top, so the texel at (x, y) is kTexels[y * 4 + x], the
    // index the pixel checks use.
    CKTexture *Picture() { return MakeTexture("Picture", kTexels, 4, 2); }
    // Passing the last object found makes the search go on behind it, so the loop counts all
    // materials of the name and ends at null.
    int MaterialCount() {
        int count = 0;
        for (CKObject *object = m_Context.GetObjectByName(kScreenPolyMaterialName); object;
             object = m_Context.GetObjectByName(kScreenPolyMaterialName, object))
            ++count;
        return count;
    }
};

TEST_F(ScreenQuadTest, APictureAtItsOwnSizeShowsEveryTexelExactlyWithEitherFilter) {
    for (const bool linear : {false, true}) {
        // Wipes the first pass, so that the linear pass cannot succeed on pixels the nearest one
        // left.
        m_Render->GetBackBuffer().Clear(nullptr, true, kBackground, false, 0.0f, false, 0);
        // The half pixel shift puts samples on texel centres: the left edge lies at 9.5, so pixel
        // 10 reads u = 0.5 / 4 = 0.125, the middle of the first texel. Linear filtering then has
        // nothing to mix and must equal nearest.
        ASSERT_EQ(DrawScreenPoly(10, 20, 14, 22, 0.0f, 1.0f, 0.0f, 1.0f, 0xFFFFFFFFu, Picture(), linear), 0);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(Pixel(10 + x, 20 + y), kTexels[static_cast<std::size_t>(y * 4 + x)])
                    << "linear " << linear << " texel " << x << "," << y;
        // One pixel beyond each edge: right and bottom are exclusive, so 14 and 22 are already
        // background.
        for (const auto &[x, y] : {std::pair{9, 20}, {14, 20}, {10, 19}, {10, 22}})
            EXPECT_EQ(Pixel(x, y), kBackground) << x << "," << y;
    }
}

TEST_F(ScreenQuadTest, AQuadIsAStripOfFourVerticesHalfAPixelUpAndLeft) {
    CKTexture *texture = Picture();
    // Texture coordinates are passed as a pair of u and then a pair of v: u runs from 0.25 to
    // 0.75, v from 0.1 to 0.9.
    ASSERT_EQ(DrawScreenPoly(10, 20, 110, 70, 0.25f, 0.75f, 0.1f, 0.9f, 0x80FF8040u, texture, true), 0);
    ASSERT_EQ(Calls().size(), 1u);
    const CKDrawCall &call = Calls()[0];
    EXPECT_EQ(call.primitiveType, CKRST_DP_TRISTRIP);
    EXPECT_EQ(call.texture, texture->GetID());
    EXPECT_EQ(call.indices, (std::vector<CKWORD>{0, 1, 2, 3}));
    ASSERT_EQ(call.vertices.size(), 4u);
    // Strip order is bottom left, top left, bottom right, top right. Positions are the arguments
    // less one half, such as 10 to 9.5 and 70 to 69.5, while u and v stay unchanged.
    struct Corner {
        float x, y, u, v;
    } const corners[4] = {{9.5f, 69.5f, 0.25f, 0.9f},
                          {9.5f, 19.5f, 0.25f, 0.1f},
                          {109.5f, 69.5f, 0.75f, 0.9f},
                          {109.5f, 19.5f, 0.75f, 0.1f}};
    for (int i = 0; i < 4; ++i) {
        const VxScreenVertex &v = call.vertices[static_cast<std::size_t>(i)];
        EXPECT_EQ(v.x, corners[i].x) << i;
        EXPECT_EQ(v.y, corners[i].y) << i;
        EXPECT_EQ(v.z, 0.0f) << i;
        EXPECT_EQ(v.rhw, 1.0f) << i;
        EXPECT_EQ(v.u, corners[i].u) << i;
        EXPECT_EQ(v.v, corners[i].v) << i;
        EXPECT_EQ(v.color, 0x80FF8040u) << i;
    }
    EXPECT_TRUE(call.state.alphaBlend);
    EXPECT_EQ(call.state.srcBlend, 5);
    EXPECT_EQ(call.state.dstBlend, 6);
    EXPECT_TRUE(call.state.alphaTest);
    EXPECT_FALSE(call.state.zWrite);
    EXPECT_EQ(call.state.zFunc, 8);
    EXPECT_EQ(call.state.textureBlend, 4);
    EXPECT_EQ(call.state.addressMode, 3);
    // The linear flag gives 2 for both filters; a picture drawn without it gives 1, as the filter
    // test below shows.
    EXPECT_EQ(call.state.minFilter, 2);
    EXPECT_EQ(call.state.magFilter, 2);
    EXPECT_EQ(m_Render->GetTextureStageState(40, 1), 0u);
}

TEST_F(ScreenQuadTest, TheWholeTextureCoversTheScreenUpright) {
    ASSERT_EQ(DrawScreenPoly(0, 0, 800, 600, 0.0f, 1.0f, 0.0f, 1.0f, 0xFFFFFFFFu, Picture(), false), 0);
    EXPECT_EQ(Pixel(0, 0), kTexels[0]);
    // Column 700 / 200 = 3 in the upper row is texel 3; the next point, in column 0 of the lower
    // row, is texel 4.
    EXPECT_EQ(Pixel(700, 150), kTexels[3]);
    EXPECT_EQ(Pixel(100, 450), kTexels[4]);
    EXPECT_EQ(Pixel(799, 599), kTexels[7]);
    // Nearest sampling: each texel covers a block of 200 x 300 pixels.
    EXPECT_EQ(Pixel(199, 299), kTexels[0]);
    // With the half pixel shift, pixel 199 samples at 199.5 / 200 = 0.9975 texels and pixel 200 at
    // 1.0025, so the change of texel falls exactly between them.
    EXPECT_EQ(Pixel(200, 300), kTexels[5]);
}

TEST_F(ScreenQuadTest, NothingIsDrawnWithoutATextureOrWithAColourOfAlphaZero) {
    CKTexture *texture = Picture();
    // Alpha decides, not the colour: this is white with alpha 0.
    EXPECT_EQ(DrawScreenPoly(0, 0, 800, 600, 0, 1, 0, 1, 0x00FFFFFFu, texture, false), -1);
    EXPECT_EQ(DrawScreenPoly(0, 0, 800, 600, 0, 1, 0, 1, 0xFFFFFFFFu, nullptr, false), -1);
    EXPECT_EQ(DrawScreenRect(0, 0, 800, 600, 0x00FFFFFFu), -1);
    EXPECT_EQ(DrawScreenPolyBatch(nullptr, nullptr, 0, nullptr), -1);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(Pixel(400, 300), kBackground);
    // These refusals are silent, unlike a missing render context, which is reported.
    EXPECT_EQ(m_Capture.Take(), "");
}

TEST_F(ScreenQuadTest, FiltersStayAsTheLastPictureLeftThemAndRectanglesKeepThem) {
    // Black then white, stretched to eight pixels: pixel 3 lies between the two texels.
    CKTexture *texture = MakeTexture("Ramp", {0xFF000000u, 0xFFFFFFFFu}, 2, 1);
    // Pixel 3 samples at u = 3.5 / 8 = 0.4375, between the texel centres at 0.25 and 0.75, so
    // linear filtering must give a grey.
    ASSERT_EQ(DrawScreenPoly(0, 0, 8, 1, 0, 1, 0, 1, 0xFFFFFFFFu, texture, true), 0);
    const std::uint32_t blended = Pixel(3, 0);
    EXPECT_NE(blended, 0xFF000000u);
    EXPECT_NE(blended, 0xFFFFFFFFu);
    ASSERT_EQ(DrawScreenRect(0, 10, 4, 4, 0xFFFFFFFFu), 0);
    // Nearest sampling switches at u = 0.5: pixel 3 (0.4375) is black and pixel 4 (0.5625) is
    // white.
    ASSERT_EQ(DrawScreenPoly(0, 20, 8, 21, 0, 1, 0, 1, 0xFFFFFFFFu, texture, false), 0);
    EXPECT_EQ(Pixel(3, 20), 0xFF000000u);
    EXPECT_EQ(Pixel(4, 20), 0xFFFFFFFFu);
    ASSERT_EQ(Calls().size(), 3u);
    // Call 1 is the rectangle. It still carries the linear filters of the picture before it, so it
    // sets none of its own.
    EXPECT_EQ(Calls()[1].state.minFilter, 2);
    EXPECT_EQ(Calls()[1].state.magFilter, 2);
    EXPECT_EQ(Calls()[2].state.minFilter, 1);
    EXPECT_EQ(Calls()[2].state.magFilter, 1);
}

TEST_F(ScreenQuadTest, ARectangleFillsItsPixelsWithoutTextureAndBlendsByItsAlpha) {
    CKTexture *texture = Picture();
    // Puts a texture on the shared material first, so that the rectangle has one to take off.
    ASSERT_EQ(DrawScreenPoly(0, 0, 4, 2, 0, 1, 0, 1, 0xFFFFFFFFu, texture, false), 0);
    // The last two numbers are width and height, not a corner as for a picture: the rectangle
    // covers x 10 to 14 and y 10 to 12.
    ASSERT_EQ(DrawScreenRect(10.0f, 10.0f, 5.0f, 3.0f, 0xFFFF0000u), 0);
    for (int y = 10; y < 13; ++y)
        for (int x = 10; x < 15; ++x)
            EXPECT_EQ(Pixel(x, y), 0xFFFF0000u) << x << "," << y;
    for (const auto &[x, y] : {std::pair{9, 10}, {15, 10}, {10, 9}, {10, 13}})
        EXPECT_EQ(Pixel(x, y), kBackground) << x << "," << y;
    // Alpha 0x80 is 128, and the division below gives 128 again, hence 0x80 in each channel. The
    // mask keeps the alpha byte of the back buffer out of the comparison.
    ASSERT_EQ(DrawScreenRect(100.0f, 100.0f, 2.0f, 2.0f, 0x80FFFFFFu), 0);
    // Half white over black: (255 x 128 + 127) / 255 in each channel.
    EXPECT_EQ(Pixel(100, 100) & 0x00FFFFFFu, 0x00808080u);

    ASSERT_EQ(Calls().size(), 3u);
    const CKDrawCall &rect = Calls()[1];
    EXPECT_EQ(rect.texture, 0u);
    EXPECT_EQ(rect.primitiveType, CKRST_DP_TRISTRIP);
    ASSERT_EQ(rect.vertices.size(), 4u);
    // Same strip order as a picture, but the corners stay on whole numbers: a rectangle is not
    // moved by half a pixel.
    const float xs[4] = {10, 10, 15, 15}, ys[4] = {13, 10, 13, 10}, us[4] = {0, 0, 1, 1},
                vs[4] = {1, 0, 1, 0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(rect.vertices[i].x, xs[i]) << i;
        EXPECT_EQ(rect.vertices[i].y, ys[i]) << i;
        EXPECT_EQ(rect.vertices[i].u, us[i]) << i;
        EXPECT_EQ(rect.vertices[i].v, vs[i]) << i;
    }
    // The rectangle took the texture off the shared material.
    auto *material = CKCast<CKMaterial>(m_Context.GetObjectByName(kScreenPolyMaterialName), CKCID_MATERIAL);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetTexture(), nullptr);
}

TEST_F(ScreenQuadTest, OneMaterialIsCreatedForEveryCall) {
    // The fixture makes no such material, so the one counted later comes from the drawing calls.
    EXPECT_EQ(MaterialCount(), 0);
    CKTexture *texture = Picture();
    DrawScreenPoly(0, 0, 4, 2, 0, 1, 0, 1, 0xFFFFFFFFu, texture, false);
    DrawScreenRect(0, 0, 4, 2, 0xFFFFFFFFu);
    DrawScreenPoly(0, 0, 4, 2, 0, 1, 0, 1, 0xFFFFFFFFu, texture, true);
    EXPECT_EQ(MaterialCount(), 1);
    CKMaterial *material = GetScreenPolyMaterial(&m_Context);
    ASSERT_NE(material, nullptr);
    // A material created here starts as opaque white, which leaves the colours of the vertices as
    // they are.
    const VxColor &diffuse = material->GetDiffuse();
    EXPECT_EQ((std::vector<float>{diffuse.r, diffuse.g, diffuse.b, diffuse.a}),
              (std::vector<float>{1.0f, 1.0f, 1.0f, 1.0f}));
    // The last picture's texture stays on the material after the draw.
    EXPECT_EQ(material->GetTexture(), texture);
    EXPECT_EQ(GetScreenPolyMaterial(nullptr), nullptr);
}

TEST_F(ScreenQuadTest, AMaterialOfTheNameThatTheCompositionHoldsIsUsedAsItIs) {
    auto *held =
        CKCast<CKMaterial>(m_Context.CreateObject(CKCID_MATERIAL, kScreenPolyMaterialName), CKCID_MATERIAL);
    ASSERT_NE(held, nullptr);
    // Grey instead of the white a new material gets, so overwriting it would show at the end.
    held->SetDiffuse(VxColor(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_EQ(GetScreenPolyMaterial(&m_Context), held);
    ASSERT_EQ(DrawScreenRect(0, 0, 4, 2, 0xFFFFFFFFu), 0);
    EXPECT_EQ(MaterialCount(), 1);
    EXPECT_EQ(held->GetDiffuse().r, 0.5f);
}

TEST_F(ScreenQuadTest, ABatchIsATriangleListOfTheCallersVerticesDrawnLinear) {
    CKTexture *texture = Picture();
    // Two triangles covering the picture at its own size, at (50, 60).
    std::vector<float> positions = {49.5f, 59.5f, 0, 1, 53.5f, 59.5f, 0, 1,
                                    49.5f, 61.5f, 0, 1, 53.5f, 61.5f, 0, 1};
    std::vector<CKDWORD> colors(4, 0xFFFFFFFFu);
    std::vector<float> uvs = {0, 0, 1, 0, 0, 1, 1, 1};
    // The structure points into the vectors above, which must live until the last draw; strides
    // are in bytes.
    VxDrawPrimitiveData data;
    data.vertexCount = 4;
    data.flags = CKRST_VF_SCREENQUAD;
    data.positions = positions.data();
    data.positionStride = 4 * sizeof(float);
    data.colors = colors.data();
    data.colorStride = sizeof(CKDWORD);
    data.texCoords = uvs.data();
    data.texCoordStride = 2 * sizeof(float);
    // Both triangles share the edge between vertices 1 and 2 and turn the same way.
    const std::vector<CKWORD> indices = {0, 1, 2, 2, 1, 3};
    // Leaves nearest filters set, so the linear ones found on the batch must be its own doing.
    ASSERT_EQ(DrawScreenPoly(0, 0, 4, 2, 0, 1, 0, 1, 0xFFFFFFFFu, texture, false), 0);
    ASSERT_EQ(DrawScreenPolyBatch(&data, indices.data(), 6, texture), 0);
    ASSERT_EQ(Calls().size(), 2u);
    EXPECT_EQ(Calls()[1].primitiveType, CKRST_DP_TRILIST);
    EXPECT_EQ(Calls()[1].indices, indices);
    EXPECT_EQ(Calls()[1].texture, texture->GetID());
    EXPECT_EQ(Calls()[1].state.minFilter, 2);
    EXPECT_EQ(Calls()[1].state.magFilter, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(Pixel(50 + x, 60 + y), kTexels[static_cast<std::size_t>(y * 4 + x)]) << x << "," << y;
    EXPECT_EQ(DrawScreenPolyBatch(&data, indices.data(), 6, nullptr), -1);
    EXPECT_EQ(Calls().size(), 2u);
}

TEST_F(ScreenQuadTest, WithoutARenderContextNothingIsDrawnAndItIsReported) {
    // Made before the context is taken away, so a missing texture cannot be the reason for the -1.
    CKTexture *texture = Picture();
    g_NemoContext = nullptr;
    EXPECT_EQ(DrawScreenPoly(0, 0, 4, 2, 0, 1, 0, 1, 0xFFFFFFFFu, texture, false), -1);
    EXPECT_EQ(DrawScreenRect(0, 0, 4, 2, 0xFFFFFFFFu), -1);
    // The rectangle reports under the name DrawScreenPoly too, hence the same line twice.
    EXPECT_EQ(m_Capture.Take(), "Assert: DrawScreenPoly : Could not get render context\n"
                                "Assert: DrawScreenPoly : Could not get render context\n");
    EXPECT_TRUE(Calls().empty());
    // The render context is checked before the material is created, so a failed draw leaves none
    // behind.
    EXPECT_EQ(MaterialCount(), 0);
}

} // namespace
} // namespace testing_support
