/*
 * Checks 2D drawing down to single pixels: render callbacks, sprites, screen primitives, textures,
 * fog, picking and dumps of the frame to memory or file. The fixture makes an 800 x 600 render
 * context and puts two pictures on the bitmap path. Its tests create objects in the context, draw
 * with Render, DrawEntity2D or DrawPrimitive, and compare the back buffer with worked-out colours;
 * the front buffer shows what has been presented. Callback helpers log into a global list, from
 * which the order of a frame is read. The RenderManager tests at the end build their own contexts
 * and deal with the lifetime of render contexts and their place in a level.
 */
#include "engine/CK2dEntity.h"
#include "engine/CK3dEntity.h"
#include "engine/CKContext.h"
#include "engine/CKLevel.h"
#include "engine/CKMaterial.h"
#include "engine/CKPathManager.h"
#include "engine/CKRenderContext.h"
#include "engine/CKRenderManager.h"
#include "engine/CKTexture.h"

#include "support/MediaFiles.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testing_support::TempFolder;

// A 4 x 2 picture with a distinct colour per texel.
const std::vector<std::uint32_t> kTexels = {0xFF102030u, 0xFF405060u, 0xFF708090u, 0xFFA0B0C0u,
                                            0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0x80FFFFFFu};

class Render : public testing::Test {
protected:
    void SetUp() override {
        const auto tga = testing_support::EncodeTga(kTexels, 4, 2);
        // Written with capitals, while the tests ask for pic.tga, Pic.TGA or back.tga: the path
        // search has to find files regardless of case, also on file systems that tell cases apart.
        m_Folder.Write("Textures/Pic.tga", std::string(tga.begin(), tga.end()));
        const std::vector<std::uint32_t> back(8 * 8, 0xFF202020u);
        const auto b = testing_support::EncodeTga(back, 8, 8);
        m_Folder.Write("Textures/Back.tga", std::string(b.begin(), b.end()));
        m_Context.GetPathManager()->AddPath(CK_BITMAP_PATH, (m_Folder.Path() / "Textures").string());
        m_Rc = m_Context.GetRenderManager()->CreateRenderContext(800, 600);
        ASSERT_NE(m_Rc, nullptr);
        ASSERT_EQ(m_Context.GetPlayerRenderContext(), m_Rc);
    }
    template <class T> T *Create(CK_CLASSID cid, const char *name) {
        return CKCast<T>(m_Context.CreateObject(cid, name), cid);
    }
    // Uses EXPECT_TRUE because the ASSERT macros return without a value and so do not compile in a
    // function that returns a pointer. After a failed load the texture is still handed back.
    CKTexture *LoadTexture(const char *file) {
        auto *t = Create<CKTexture>(CKCID_TEXTURE, file);
        EXPECT_TRUE(t->LoadImage(file));
        return t;
    }
    // The interface's shared material for screen quads.
    CKMaterial *ScreenMaterial() {
        auto *m = Create<CKMaterial>(CKCID_MATERIAL, "ScreenPoly Material");
        m->SetDiffuse(VxColor(1, 1, 1, 1));
        m->EnableAlphaBlend(true);
        m->SetSourceBlend(5);
        m->SetDestBlend(6);
        m->EnableAlphaTest(true);
        m->EnableZWrite(false);
        m->SetZFunc(8);
        m->SetTextureBlendMode(4);
        m->SetTextureAddressMode(3);
        return m;
    }
    // A screen quad as the interface draws it: four vertices shifted by -0.5
    // pixel, drawn as a strip.
    void ScreenQuad(CKMaterial *material, CKTexture *texture, int l, int t, int r, int b, CKDWORD color,
                    bool linear, float shift = -0.5f) {
        material->SetTexture(texture);
        material->SetTextureMinMode(linear ? 2 : 1);
        material->SetTextureMagMode(linear ? 2 : 1);
        // The returned structure is filled in place with packed arrays: four floats a vertex for
        // positions, two for texture coordinates and one 32-bit value for the colour.
        VxDrawPrimitiveData *data = m_Rc->GetDrawPrimitiveStructure(CKRST_VF_SCREENQUAD, 4);
        ASSERT_NE(data, nullptr);
        auto *p = static_cast<float *>(data->positions);
        auto *c = static_cast<CKDWORD *>(data->colors);
        auto *uv = static_cast<float *>(data->texCoords);
        // Corners run bottom left, top left, bottom right, top right, so the strip's triangles
        // 0-1-2 and 1-2-3 together fill the rectangle; going round the edge instead would leave
        // part of it uncovered. The v coordinate is 1 at the bottom because row 0 of the picture
        // is at the top.
        const float xs[4] = {float(l), float(l), float(r), float(r)};
        const float ys[4] = {float(b), float(t), float(b), float(t)};
        const float us[4] = {0, 0, 1, 1};
        const float vs[4] = {1, 0, 1, 0};
        for (int i = 0; i < 4; ++i) {
            // Pixels are sampled at whole coordinates. With l = 10 and r = 14 the left edge moves
            // to 9.5, so pixel 10 lies half a pixel inside and gets u = 0.5 / 4 = 0.125, the
            // middle of texel 0. Nearest and linear filtering then give the same texel.
            p[4 * i + 0] = xs[i] + shift;
            p[4 * i + 1] = ys[i] + shift;
            p[4 * i + 2] = 0.0f;
            p[4 * i + 3] = 1.0f;
            c[i] = color;
            uv[2 * i] = us[i];
            uv[2 * i + 1] = vs[i];
        }
        CKWORD *indices = m_Rc->GetDrawPrimitiveIndices(4);
        for (CKWORD i = 0; i < 4; ++i)
            indices[i] = i;
        // Hands the material's settings to the render context, so it has to follow the setters
        // above and come before the draw.
        material->SetAsCurrent(m_Rc);
        m_Rc->SetTextureStageState(40, 0, 1);
        ASSERT_TRUE(m_Rc->DrawPrimitive(CKRST_DP_TRISTRIP, indices, 4, data));
    }
    std::uint32_t Pixel(int x, int y) const { return m_Rc->GetBackBuffer().Pixel(x, y); }

    TempFolder m_Folder;
    CKContext m_Context;
    CKRenderContext *m_Rc = nullptr;
};

// Callbacks are plain functions, so the log is global and keeps its entries from test to test;
// clear it before comparing.
std::vector<std::string> g_Calls;
void Note(CKRenderContext *, void *argument) {
    g_Calls.push_back(static_cast<const char *>(argument));
}
// Takes itself off the list while Render is walking it. The removal names the same function and
// argument as the registration, and the callback after it must still run in that frame.
void RemoveSelf(CKRenderContext *rc, void *argument) {
    g_Calls.push_back("self");
    rc->RemovePreRenderCallBack(RemoveSelf, argument);
}

TEST_F(Render, CallbacksRunInOrderAndTemporaryOnesOnce) {
    g_Calls.clear();
    // Arrays and not literals, since the callback argument is a plain void pointer, to which a
    // const literal does not convert.
    char a[] = "a", b[] = "b", c[] = "c", once[] = "once";
    EXPECT_TRUE(m_Rc->AddPostSpriteRenderCallBack(Note, c));
    EXPECT_TRUE(m_Rc->AddPreRenderCallBack(Note, a));
    EXPECT_TRUE(m_Rc->AddPreRenderCallBack(Note, once, true));
    EXPECT_TRUE(m_Rc->AddPreRenderCallBack(RemoveSelf, nullptr));
    EXPECT_TRUE(m_Rc->AddPreRenderCallBack(Note, b));
    // A callback is known by its function and argument together: Note is accepted with b, but
    // refused with a for the second time.
    EXPECT_FALSE(m_Rc->AddPreRenderCallBack(Note, a));
    m_Rc->Render();
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"a", "once", "self", "b", "c"}));
    g_Calls.clear();
    m_Rc->Render();
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(m_Rc->RemovePostSpriteRenderCallBack(Note, c));
    EXPECT_TRUE(m_Rc->RemovePreRenderCallBack(Note, a));
    EXPECT_FALSE(m_Rc->RemovePreRenderCallBack(Note, a));
    g_Calls.clear();
    m_Rc->Render();
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"b"}));
}

CKRenderContext *g_Rc = nullptr;
// Draws a triangle with corners (0, 0), (10, 0) and (0, 10). With null indices and a count of 0
// the vertices are taken in order. The texture is cleared first, as one left from an earlier draw
// would colour the marker.
void DrawMarker(CKRenderContext *rc, void *argument) {
    auto *data = rc->GetDrawPrimitiveStructure(CKRST_VF_SCREENQUAD, 3);
    auto *p = static_cast<float *>(data->positions);
    const float tri[12] = {0, 0, 0, 1, 10, 0, 0, 1, 0, 10, 0, 1};
    std::copy(tri, tri + 12, p);
    rc->SetTexture(nullptr);
    rc->DrawPrimitive(CKRST_DP_TRILIST, nullptr, 0, data);
    g_Calls.push_back(static_cast<const char *>(argument));
}

// The game loads its background pictures through the picture interface: the
// sprite must still take the picture's size, or it draws nothing.
TEST_F(Render, SpriteLoadedThroughItsPictureTakesThePictureSize) {
    auto *sprite = Create<CKSprite>(CKCID_SPRITE, "background");
    // The call goes through the base class, so the sprite has to take the size over even when the
    // caller knows it just as a picture.
    CKBitmapData *picture = sprite;
    ASSERT_TRUE(picture->LoadImage("Back.tga"));
    float width = 0, height = 0;
    sprite->GetSize(width, height);
    EXPECT_EQ(width, 8.0f);
    EXPECT_EQ(height, 8.0f);
    // Reading the picture back keeps where and how large the sprite is drawn.
    sprite->SetSize(20.0f, 10.0f);
    ASSERT_TRUE(picture->ReloadSlot(0));
    sprite->GetSize(width, height);
    EXPECT_EQ(width, 20.0f);
    EXPECT_EQ(height, 10.0f);
    sprite->Show(CKSHOW);
    sprite->SetBackground(true);
    m_Rc->SetCurrentRenderOptions(0x293);
    m_Rc->Render();
    EXPECT_EQ(Pixel(19, 9), 0xFF202020u);
}

TEST_F(Render, FrameOrderAndRenderOptions) {
    auto *back = Create<CKSprite>(CKCID_SPRITE, "back");
    ASSERT_TRUE(back->LoadImage("back.tga"));
    back->SetBackground(true);
    back->SetZOrder(100); // background still comes first
    auto *front = Create<CKSprite>(CKCID_SPRITE, "front");
    ASSERT_TRUE(front->LoadImage("Pic.TGA"));
    front->SetPosition(30, 30);
    front->SetZOrder(-5);
    char pre[] = "pre", post[] = "post";
    m_Rc->AddPreRenderCallBack(DrawMarker, pre);
    m_Rc->AddPostSpriteRenderCallBack(DrawMarker, post);
    m_Rc->SetRecordDrawCalls(true);

    m_Rc->SetCurrentRenderOptions(0x293);
    m_Rc->Render();
    const auto &calls = m_Rc->GetDrawCalls();
    // One call from each callback and one for each sprite. Sorting by z alone would put front, at
    // -5, before back, at 100.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].kind, CKDrawCall::kPrimitive);
    EXPECT_EQ(calls[1].object, back->GetID());
    EXPECT_EQ(calls[2].object, front->GetID());
    EXPECT_EQ(calls[3].kind, CKDrawCall::kPrimitive);
    // 0x293 presents the frame.
    EXPECT_EQ(m_Rc->GetFrontBuffer().At(30, 30), kTexels[0]);
    // The grey background sprite also covers (2, 2), so white here shows that the later callback
    // drew over it.
    EXPECT_EQ(m_Rc->GetFrontBuffer().At(2, 2), 0xFFFFFFFFu); // the callbacks' marker

    // 0x213 draws without presenting (the save thumbnail's frame).
    m_Rc->ClearDrawCalls();
    front->SetPosition(20, 20);
    m_Rc->Render(0x213);
    EXPECT_EQ(Pixel(20, 20), kTexels[0]);
    EXPECT_EQ(m_Rc->GetFrontBuffer().At(20, 20), 0u); // 0x293 does not clear the back buffer
    EXPECT_EQ(m_Rc->GetFrontBuffer().At(30, 30), kTexels[0]);

    // 0x400 neither clears nor draws sprites; the callbacks still run.
    m_Rc->ClearDrawCalls();
    g_Calls.clear();
    front->Show(CKHIDE);
    m_Rc->Render(0x400);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"pre", "post"}));
    EXPECT_EQ(m_Rc->GetDrawCalls().size(), 2u);
    EXPECT_EQ(Pixel(20, 20), kTexels[0]);

    // Clearing the back buffer uses the clear colour.
    m_Rc->SetClearColor(0xFF123456u);
    m_Rc->Render(CK_RENDER_CLEARBACK);
    EXPECT_EQ(Pixel(400, 300), 0xFF123456u);
}

TEST_F(Render, ScreenQuadsMapTexelsExactly) {
    CKTexture *pic = LoadTexture("pic.tga");
    CKMaterial *material = ScreenMaterial();
    for (bool linear : {false, true}) {
        m_Rc->Clear(CK_RENDER_CLEARBACK);
        ScreenQuad(material, pic, 10, 20, 14, 22, 0xFFFFFFFFu, linear);
        // Goes one pixel beyond the 4 x 2 quad on every side, so a quad that is shifted or too
        // large fails as well.
        for (int y = 19; y <= 22; ++y)
            for (int x = 9; x <= 14; ++x) {
                const bool in = x >= 10 && x < 14 && y >= 20 && y < 22;
                std::uint32_t want = 0xFF000000u;
                if (in) {
                    // Texel 7 has alpha 128, so over opaque black its colour becomes (255 * 128 +
                    // 0 * 127 + 127) / 255 = 128, or 0x80, and its alpha (128 * 128 + 255 * 127 +
                    // 127) / 255 = 191, or 0xBF.
                    const std::uint32_t t = kTexels[(y - 20) * 4 + (x - 10)];
                    // The last texel is half transparent: blended over black.
                    want = (t >> 24) == 0xFF ? t : 0xBF808080u;
                }
                EXPECT_EQ(Pixel(x, y), want) << (linear ? "linear " : "nearest ") << x << "," << y;
            }
    }
    // Without the half-pixel shift, linear filtering blends neighbours.
    m_Rc->Clear(CK_RENDER_CLEARBACK);
    // Pixel 11 now gets u = 1 / 4, the border between texels 0 and 1, and so a mix of both.
    ScreenQuad(material, pic, 10, 20, 14, 22, 0xFFFFFFFFu, true, 0.0f);
    EXPECT_NE(Pixel(11, 20), kTexels[1]);
}

TEST_F(Render, AlphaBlendOverABackgroundSprite) {
    auto *back = Create<CKSprite>(CKCID_SPRITE, "back");
    ASSERT_TRUE(back->LoadImage("back.tga"));
    back->SetBackground(true);
    back->SetPosition(100, 100);
    g_Rc = m_Rc;
    CKTexture *pic = LoadTexture("pic.tga");
    CKMaterial *material = ScreenMaterial();
    m_Rc->Render(CK_RENDER_CLEARBACK | CK_RENDER_BACKGROUNDSPRITES);
    EXPECT_EQ(Pixel(100, 100), 0xFF202020u);
    EXPECT_EQ(Pixel(107, 107), 0xFF202020u);
    EXPECT_EQ(Pixel(108, 107), 0xFF000000u);
    // Half-transparent red over the grey: (255 * 128 + 32 * 127 + 127) / 255 = 144.
    ScreenQuad(material, pic, 100, 100, 104, 102, 0x80FFFFFFu, false);
    // Row 1 starts with texel 4, opaque red, so the transparency comes from the vertex colour
    // alone. Green is (0 * 128 + 32 * 127 + 127) / 255 = 16, or 0x10.
    EXPECT_EQ(Pixel(100, 101), 0xBF901010u);
    // A colour with alpha 0 is dropped by the alpha test: nothing changes.
    ScreenQuad(material, pic, 104, 104, 108, 106, 0x00FFFFFFu, false);
    EXPECT_EQ(Pixel(105, 105), 0xFF202020u);
}

TEST_F(Render, ViewRectangleClipsPrimitivesAndSprites) {
    CKTexture *pic = LoadTexture("pic.tga");
    CKMaterial *material = ScreenMaterial();
    // Right and bottom edges are exclusive: column 11 and row 20 are the last ones drawn.
    m_Rc->SetViewRect(VxRect(0, 0, 12, 21));
    m_Rc->Clear(CK_RENDER_CLEARBACK);
    ScreenQuad(material, pic, 10, 20, 14, 22, 0xFFFFFFFFu, false);
    EXPECT_EQ(Pixel(11, 20), kTexels[1]);
    EXPECT_EQ(Pixel(12, 20), 0xFF000000u);
    EXPECT_EQ(Pixel(10, 21), 0xFF000000u);

    auto *sprite = Create<CKSprite>(CKCID_SPRITE, "s");
    ASSERT_TRUE(sprite->LoadImage("pic.tga"));
    sprite->SetPosition(10, 19);
    m_Rc->DrawEntity2D(sprite);
    EXPECT_EQ(Pixel(11, 20), kTexels[5]);
    EXPECT_EQ(Pixel(12, 19), 0xFF000000u);
    // With this off the sprite ignores the view rectangle, and the texel cut off before at (12,
    // 19) appears.
    sprite->SetClipToCamera(false);
    m_Rc->DrawEntity2D(sprite);
    EXPECT_EQ(Pixel(12, 19), kTexels[2]);
    // A scaled sprite showing part of its picture.
    m_Rc->SetViewRect(VxRect(0, 0, 800, 600));
    sprite->SetRect(VxRect(50, 50, 54, 54));
    // Two by two texels stretched over 4 x 4 pixels make blocks of 2 x 2: (50, 50) shows column 2
    // of row 0 and (53, 53) column 3 of row 1, which is kTexels[7].
    sprite->SetSourceRect(VxRect(2, 0, 4, 2));
    m_Rc->DrawEntity2D(sprite);
    EXPECT_EQ(Pixel(50, 50), kTexels[2]);
    EXPECT_EQ(Pixel(53, 53), kTexels[7] == 0x80FFFFFFu ? 0xBF808080u : kTexels[7]);
}

TEST_F(Render, PickFindsTheTopMostPickableEntity) {
    auto *low = Create<CKSprite>(CKCID_SPRITE, "low");
    auto *high = Create<CKSprite>(CKCID_SPRITE, "high");
    auto *back = Create<CKSprite>(CKCID_SPRITE, "back");
    for (CKSprite *s : {low, high, back})
        ASSERT_TRUE(s->Create(10, 10));
    high->SetZOrder(5);
    high->SetPosition(5, 5);
    back->SetBackground(true);
    back->SetZOrder(50);
    // All three sprites cover (7, 7). Background sprites rank below the others whatever their z,
    // so back with 50 loses to high with 5 and, at (2, 2), to low.
    EXPECT_EQ(m_Rc->Pick2D(7, 7), high);
    EXPECT_EQ(m_Rc->Pick2D(2, 2), low);
    high->SetPickable(false);
    // Sprites that are not pickable or not visible are passed over, and the search goes on to the
    // one beneath.
    EXPECT_EQ(m_Rc->Pick2D(7, 7), low);
    low->Show(CKHIDE);
    EXPECT_EQ(m_Rc->Pick2D(7, 7), back);
    EXPECT_EQ(m_Rc->Pick2D(10, 7), nullptr); // right edge is outside
    EXPECT_EQ(m_Rc->Pick2D(-1, 7), nullptr);
}

TEST_F(Render, VideoFormatsTruncateOnUpload) {
    CKTexture *t = Create<CKTexture>(CKCID_TEXTURE, "raw");
    ASSERT_TRUE(t->Create(2, 1));
    auto *pixels = reinterpret_cast<std::uint32_t *>(t->LockSurfacePtr());
    ASSERT_NE(pixels, nullptr);
    pixels[0] = 0xFF0F0F0Fu;
    pixels[1] = 0x7FFFFFFFu;
    t->ReleaseSurfacePtr();
    // What the two pixels read back as after a trip through each format. Format 4 keeps 5, 6 and 5
    // bits of red, green and blue: 0x0F becomes 0x08, 0x0C and 0x08, and the missing alpha reads
    // as 0xFF. Format 6 keeps one bit of alpha, and 0x7F has its top bit clear, so it becomes 0.
    // Format 7 keeps four bits a channel: 0x0F drops to 0, and 0x7F to 7, widened to 0x77.
    struct Case {
        int format;
        std::uint32_t first, second;
    } cases[] = {{1, 0xFF0F0F0Fu, 0x7FFFFFFFu},
                 {4, 0xFF080C08u, 0xFFFFFFFFu},
                 {6, 0xFF080808u, 0x00FFFFFFu},
                 {7, 0xFF000000u, 0x77FFFFFFu}};
    for (const Case &c : cases) {
        // Each round converts the 32-bit system copy anew. Going on from the previous video copy
        // would fail for format 7, as format 6 has already reduced the second alpha to 0.
        t->SetDesiredVideoFormat(c.format);
        ASSERT_TRUE(t->SystemToVideoMemory(m_Rc));
        EXPECT_EQ(t->GetVideoPixelFormat(), c.format);
        const VxRasterTexture view = t->RasterView();
        EXPECT_EQ(view.pixels[0], c.first) << c.format;
        EXPECT_EQ(view.pixels[1], c.second) << c.format;
    }
    // Video memory in its own format, with its pitch.
    VxImageDescEx desc;
    ASSERT_TRUE(t->LockVideoMemory(desc));
    EXPECT_EQ(desc.videoFormat, 7);
    EXPECT_EQ(desc.bytesPerLine, 4);
    // The 16 bits hold four each of alpha, red, green and blue, so 0xF00F is opaque blue.
    reinterpret_cast<std::uint16_t *>(desc.image)[0] = 0xF00F;
    t->UnlockVideoMemory();
    EXPECT_EQ(t->RasterView().pixels[0], 0xFF0000FFu);
    // A lock of the system copy uploads again when released.
    pixels = reinterpret_cast<std::uint32_t *>(t->LockSurfacePtr());
    pixels[0] = 0xFFFFFFFFu;
    t->ReleaseSurfacePtr();
    EXPECT_EQ(t->RasterView().pixels[0], 0xFFFFFFFFu);
}

TEST_F(Render, SlotsCachingAndMissingFiles) {
    CKTexture *t = Create<CKTexture>(CKCID_TEXTURE, "t");
    EXPECT_EQ(t->GetWidth(), -1);
    // A failed load changes nothing: the width stays -1 and slot 0 gets no file name.
    EXPECT_FALSE(t->LoadImage("missing.tga"));
    EXPECT_EQ(t->GetWidth(), -1);
    EXPECT_EQ(t->GetSlotFileName(0), "");
    ASSERT_TRUE(t->LoadImage("pic.tga", 0));
    ASSERT_TRUE(t->LoadImage("back.tga", 1));
    EXPECT_EQ(t->GetSlotCount(), 2);
    // The width follows the current slot, which is still 0 after slot 1 was loaded.
    EXPECT_EQ(t->GetWidth(), 4);
    EXPECT_TRUE(t->SetCurrentSlot(1));
    EXPECT_EQ(t->GetWidth(), 8);
    EXPECT_FALSE(t->SetCurrentSlot(2));
    EXPECT_EQ(t->GetSlotFileName(1), "back.tga");
    // Caching mode 2 lets the system copy of a loaded picture go once it is
    // in video memory: locks fail until the slot is read again.
    t->SetCurrentSlot(0);
    t->SetSystemCaching(CKBITMAP_DISCARD);
    ASSERT_TRUE(t->SystemToVideoMemory(m_Rc));
    EXPECT_EQ(t->LockSurfacePtr(), nullptr);
    EXPECT_EQ(t->RasterView().pixels[0], kTexels[0]);
    // This drops the last copy in memory, so the next view has to go back to the file.
    t->FreeVideoMemory();
    EXPECT_EQ(t->RasterView().pixels[5], kTexels[5]); // read from its file again
    t->SetSystemCaching(CKBITMAP_PROCEDURAL);
    ASSERT_TRUE(t->ReloadSlot(0));
    EXPECT_NE(t->LockSurfacePtr(), nullptr);
    // A picture made in memory has no file to come back from: it is kept.
    CKTexture *raw = Create<CKTexture>(CKCID_TEXTURE, "raw");
    ASSERT_TRUE(raw->Create(128, 128));
    raw->SetSystemCaching(CKBITMAP_DISCARD);
    raw->SystemToVideoMemory(m_Rc);
    EXPECT_NE(raw->LockSurfacePtr(), nullptr);
    EXPECT_FALSE(raw->Create(0, 5));
}

// The pixels are kept at 32 bits; the depth asked for is remembered for the
// code that chose it.
TEST_F(Render, ACreatedPictureRemembersTheDepthAskedFor) {
    CKTexture *t = Create<CKTexture>(CKCID_TEXTURE, "t");
    EXPECT_EQ(t->GetCreatedBitsPerPixel(), -1);
    ASSERT_TRUE(t->Create(4, 4, 16));
    EXPECT_EQ(t->GetCreatedBitsPerPixel(), 16);
    ASSERT_TRUE(t->LoadImage("pic.tga"));
    // Loading a file replaces the remembered depth with 32.
    EXPECT_EQ(t->GetCreatedBitsPerPixel(), 32);
    ASSERT_TRUE(t->Create(4, 4, 16, 1));
    EXPECT_EQ(t->GetCreatedBitsPerPixel(1), 16);
    // The depth is remembered per slot: creating slot 1 leaves slot 0 as the file load set it.
    EXPECT_EQ(t->GetCreatedBitsPerPixel(0), 32);
}

TEST_F(Render, FrameBufferReadBackAndPng) {
    auto *sprite = Create<CKSprite>(CKCID_SPRITE, "s");
    ASSERT_TRUE(sprite->LoadImage("pic.tga"));
    sprite->SetPosition(798, 599);
    m_Rc->Render();
    std::vector<std::uint32_t> pixels;
    int w = 0, h = 0;
    const VxRect rect(796, 598, 900, 700);
    // The rectangle is cut at the frame's edge to 796..800 by 598..600, that is 4 x 2 pixels of 4
    // bytes, 32 in all.
    EXPECT_EQ(m_Rc->DumpToMemory(&rect, VXBUFFER_BACKBUFFER, pixels, &w, &h), 4 * 2 * 4);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(pixels[0], 0xFF000000u);
    // The output rows are 4 wide, so row 1, column 2 is the frame's pixel (798, 599), where the
    // sprite begins.
    EXPECT_EQ(pixels[4 + 2], kTexels[0]);
    EXPECT_EQ(pixels[4 + 3], kTexels[1]);
    const VxRect empty(900, 900, 1000, 1000);
    EXPECT_EQ(m_Rc->DumpToMemory(&empty, VXBUFFER_BACKBUFFER, pixels), 0);

    const auto png = m_Folder.Path() / "shot.png";
    EXPECT_EQ(m_Rc->DumpToFile(png), CK_OK);
    auto image = VxLoadImageFile(png);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 800);
    EXPECT_EQ(image->At(799, 599), kTexels[1]);
    EXPECT_EQ(m_Rc->DumpToFile(m_Folder.Path() / "shot.xyz"), CKERR_INVALIDPARAMETER);
}

TEST_F(Render, DumpToFileWritesTheKindItsExtensionNames) {
    std::uint32_t *pixels = m_Rc->GetBackBuffer().Pixels();
    // Two flat halves, read back later at x = 100 and x = 700, far from the edge at 400 where JPEG
    // would smear the colours.
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            pixels[y * 800 + x] = x < 400 ? 0xFF2060A0u : 0xFFE0C040u;
    struct Case {
        const char *name;
        int tolerance; // JPEG is lossy
    };
    for (const Case &c :
         {Case{"shot.JPG", 6}, Case{"shot.jpeg", 6}, Case{"shot.bmp", 0}, Case{"shot.tga", 0}}) {
        const auto file = m_Folder.Path() / c.name;
        ASSERT_EQ(m_Rc->DumpToFile(file), CK_OK) << c.name;
        const std::optional<VxImage> image = VxLoadImageFile(file);
        ASSERT_TRUE(image) << c.name;
        EXPECT_EQ(image->width, 800);
        EXPECT_EQ(image->height, 600);
        for (const auto &[x, expected] : {std::pair{100, 0xFF2060A0u}, std::pair{700, 0xFFE0C040u}})
            for (int shift : {0, 8, 16}) {
                const int got = static_cast<int>(image->At(x, 300) >> shift & 0xFF);
                const int want = static_cast<int>(expected >> shift & 0xFF);
                EXPECT_LE(std::abs(got - want), c.tolerance) << c.name << " x " << x << " shift " << shift;
            }
    }
    EXPECT_EQ(m_Rc->DumpToFile(m_Folder.Path() / "shot.gif"), CKERR_INVALIDPARAMETER);
    // The extension has to be checked before the file is opened, or an empty file would stay
    // behind.
    EXPECT_FALSE(std::filesystem::exists(m_Folder.Path() / "shot.gif"));
}

TEST_F(Render, DriverDescriptionIsConfigurable) {
    CKRenderManager *manager = m_Context.GetRenderManager();
    ASSERT_EQ(manager->GetRenderDriverCount(), 1);
    EXPECT_EQ(m_Rc->GetStencilBits(), 8);
    VxDriverDesc weak = *manager->GetRenderDriverDescription(0);
    weak.maxTextureWidth = weak.maxTextureHeight = 256;
    weak.stencilBits = 0;
    EXPECT_TRUE(manager->SetRenderDriverDescription(0, weak));
    EXPECT_EQ(manager->GetRenderDriverDescription(0)->maxTextureWidth, 256);
    // The render context existed before the change, so it has to follow the driver description
    // instead of keeping the 8 bits it reported at first.
    EXPECT_EQ(m_Rc->GetStencilBits(), 0);
    EXPECT_EQ(manager->GetRenderDriverDescription(3), nullptr);
    // Without stencil bits the stencil states have no effect.
    m_Rc->SetState(CKRS_STENCILENABLE, 1);
    // With a stencil buffer this comparison would reject every pixel of the quad.
    m_Rc->SetState(CKRS_STENCILFUNC, kCompareNever);
    CKMaterial *material = ScreenMaterial();
    ScreenQuad(material, LoadTexture("pic.tga"), 0, 0, 4, 2, 0xFFFFFFFFu, false);
    EXPECT_EQ(Pixel(0, 0), kTexels[0]);
}

} // namespace

namespace {

// Video frames are copied surface by surface; a picture larger than the
// driver's largest texture has several.
TEST_F(Render, VideoSurfacesTileThePicture) {
    VxDriverDesc small = *m_Context.GetRenderManager()->GetRenderDriverDescription(0);
    small.maxTextureWidth = 256;
    small.maxTextureHeight = 256;
    m_Context.GetRenderManager()->SetRenderDriverDescription(0, small);
    auto *sprite = Create<CKSprite>(CKCID_SPRITE, "video");
    ASSERT_TRUE(sprite->Create(600, 300));
    sprite->SetDesiredVideoFormat(kVideoFormatRgb565);
    EXPECT_EQ(sprite->GetVideoSurfaceCount(), 0);
    ASSERT_TRUE(sprite->SystemToVideoMemory(m_Rc));
    // 600 splits into 256, 256 and 88, and 300 into 256 and 44: three columns by two rows. Surface
    // 5, the last, is the bottom right one.
    ASSERT_EQ(sprite->GetVideoSurfaceCount(), 6);
    VxRect rect;
    ASSERT_TRUE(sprite->GetVideoSurfaceRect(5, rect));
    EXPECT_EQ(rect, VxRect(512, 256, 600, 300));
    EXPECT_FALSE(sprite->GetVideoSurfaceRect(6, rect));
    VxImageDescEx desc;
    ASSERT_TRUE(sprite->LockVideoSurface(5, desc));
    EXPECT_EQ(desc.width, 88);
    EXPECT_EQ(desc.height, 44);
    // The row step is that of the whole picture, 600 pixels of 2 bytes, not of the surface's 88.
    // Code that copies a surface has to advance by bytesPerLine, not by width.
    EXPECT_EQ(desc.bytesPerLine, 1200);
    reinterpret_cast<std::uint16_t *>(desc.image)[0] = 0xF800; // red at (512, 256)
    sprite->UnlockVideoSurface(5);
    EXPECT_EQ(sprite->RasterView().pixels[256 * 600 + 512], 0xFFFF0000u);
}

TEST_F(Render, TheBackgroundMaterialGivesTheClearColourAndOutlivesAReset) {
    m_Rc->SetClearColor(0xFF102030u);
    CKMaterial *background = m_Rc->GetBackgroundMaterial();
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->GetDiffuse().GetRGBA(), 0xFF102030u);
    // The clear colour and the background material's diffuse colour act as one value: a change to
    // either shows in the other.
    background->SetDiffuse(VxColor(1.0f, 1.0f, 1.0f, 1.0f));
    m_Rc->Clear(CK_RENDER_CLEARBACK);
    EXPECT_EQ(m_Rc->GetBackBuffer().Pixel(5, 5), 0xFFFFFFFFu);
    m_Rc->SetClearColor(0xFF405060u);
    EXPECT_EQ(background->GetDiffuse().GetRGBA(), 0xFF405060u);
    // A reset takes the dynamic material away; a new one takes the colour.
    m_Context.Reset();
    // The colour has to survive outside the material. The old background pointer must not be used
    // from here on; GetBackgroundMaterial gives the new one.
    EXPECT_EQ(m_Rc->GetClearColor(), 0xFF405060u);
    ASSERT_NE(m_Rc->GetBackgroundMaterial(), nullptr);
    EXPECT_EQ(m_Rc->GetBackgroundMaterial()->GetDiffuse().GetRGBA(), 0xFF405060u);
}

TEST_F(Render, FogFallsOnSpritesAndScreenPrimitivesByTheirDepth) {
    auto *camera = Create<CKCamera>(CKCID_CAMERA, "cam");
    camera->SetFrontPlane(1.0f);
    camera->SetBackPlane(100.0f);
    // The camera's planes turn depth into distance, depth 0 being the front plane at 1 and depth 1
    // the back plane at 100. Fog start and end are measured in that distance.
    m_Rc->AttachViewpointToCamera(camera);
    m_Rc->SetState(CKRS_FOGENABLE, 1);
    m_Rc->SetFogMode(kFogLinear);
    m_Rc->SetFogStart(1.0f);
    m_Rc->SetFogEnd(4.0f);
    m_Rc->SetFogColor(0xFF0000FFu);
    auto sprite = [&](const char *name, float x, bool background) {
        auto *s = Create<CKSprite>(CKCID_SPRITE, name);
        s->Create(2, 2, 32);
        std::fill_n(reinterpret_cast<CKDWORD *>(s->LockSurfacePtr()), 4, 0xFFFFFFFFu);
        s->ReleaseSurfacePtr();
        s->SetPosition(x, 0);
        s->SetBackground(background);
    };
    sprite("back", 0, true);    // at the back plane: all fog
    sprite("front", 10, false); // at the front plane: before the fog starts
    m_Rc->Render(CK_RENDER_DEFAULTSETTINGS);
    EXPECT_EQ(m_Rc->GetBackBuffer().Pixel(1, 1), 0xFF0000FFu);
    EXPECT_EQ(m_Rc->GetBackBuffer().Pixel(11, 1), 0xFFFFFFFFu);

    // Depth 0.5 is 1.98 units away: a third of the way into the fog.
    m_Rc->SetTexture(nullptr);
    m_Rc->SetState(CKRS_ZENABLE, 0);
    VxDrawPrimitiveData *data = m_Rc->GetDrawPrimitiveStructure(CKRST_VF_SCREENSPACE | CKRST_VF_DIFFUSE, 3);
    const float positions[12] = {20, 0, 0.5f, 1, 30, 0, 0.5f, 1, 20, 10, 0.5f, 1};
    const CKDWORD colors[3] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    // The structure is pointed at the test's own arrays, which are const, so the draw must not
    // write through it. A stride of 0 has to mean tightly packed: if it repeated the first vertex,
    // the triangle would have no area and (22, 2) would stay undrawn.
    data->positions = const_cast<float *>(positions);
    data->positionStride = 0;
    data->colors = const_cast<CKDWORD *>(colors);
    data->colorStride = 0;
    ASSERT_TRUE(m_Rc->DrawPrimitive(CKRST_DP_TRILIST, nullptr, 0, data));
    // The distance is 1 * 100 / (100 - 0.5 * 99) = 1.98, and the fog share (1.98 - 1) / (4 - 1) =
    // 0.327. Red and green keep 255 * 0.673, about 172 or 0xAC; blue stays at 0xFF because white
    // and the fog colour both have it full.
    EXPECT_EQ(m_Rc->GetBackBuffer().Pixel(22, 2), 0xFFACACFFu);

    // Without fog the same sprites keep their colours.
    m_Rc->SetState(CKRS_FOGENABLE, 0);
    m_Rc->Render(CK_RENDER_DEFAULTSETTINGS);
    EXPECT_EQ(m_Rc->GetBackBuffer().Pixel(1, 1), 0xFFFFFFFFu);
}

TEST(RenderManager, RenderContextDestroyedByClearAllIsNotDestroyedAgain) {
    // The player's shut-down clears the context, then destroys its render
    // context through the render manager with the pointer it kept.
    CKContext context;
    CKRenderManager *renderManager = context.GetRenderManager();
    CKRenderContext *rc = renderManager->CreateRenderContext(64, 48);
    ASSERT_NE(rc, nullptr);
    context.ClearAll();
    EXPECT_EQ(renderManager->GetRenderContextCount(), 0);
    // rc now points to a destroyed object, so the manager has to look the pointer up among its
    // live contexts without reading through it.
    EXPECT_EQ(renderManager->DestroyRenderContext(rc), CKERR_INVALIDPARAMETER);
    EXPECT_EQ(renderManager->DestroyRenderContext(nullptr), CKERR_INVALIDPARAMETER);

    CKRenderContext *live = renderManager->CreateRenderContext(64, 48);
    EXPECT_EQ(renderManager->DestroyRenderContext(live), CK_OK);
    EXPECT_EQ(renderManager->DestroyRenderContext(live), CKERR_INVALIDPARAMETER);
}

TEST(RenderManager, LevelRenderContextsTakeTheCurrentScenesBackground) {
    CKContext context;
    CKRenderManager *renderManager = context.GetRenderManager();
    CKRenderContext *a = renderManager->CreateRenderContext(16, 16);
    CKRenderContext *b = renderManager->CreateRenderContext(16, 16);
    auto *level = CKCast<CKLevel>(context.CreateObject(CKCID_LEVEL, "Level"), CKCID_LEVEL);
    auto *scene = CKCast<CKScene>(context.CreateObject(CKCID_SCENE, "Scene"), CKCID_SCENE);
    context.SetCurrentLevel(level);
    EXPECT_EQ(level->AddRenderContext(a), CK_OK);
    // The second argument makes b the main render context, which puts it before a although it was
    // added later.
    EXPECT_EQ(level->AddRenderContext(b, true), CK_OK);
    EXPECT_EQ(level->AddRenderContext(nullptr), CKERR_INVALIDPARAMETER);
    ASSERT_EQ(level->GetRenderContextCount(), 2);
    EXPECT_EQ(level->GetRenderContext(0), b); // the main one first
    EXPECT_EQ(level->GetRenderContext(1), a);
    EXPECT_EQ(level->GetRenderContext(2), nullptr);

    EXPECT_EQ(scene->GetBackgroundColor(), 0xFF000000u);
    scene->SetBackgroundColor(0xFF808080u);
    // Applying the settings hands the scene's colour to both render contexts, main or not.
    scene->ApplyEnvironmentSettings();
    EXPECT_EQ(a->GetClearColor(), 0xFF808080u);
    EXPECT_EQ(b->GetClearColor(), 0xFF808080u);

    EXPECT_EQ(level->RemoveRenderContext(a), CK_OK);
    EXPECT_EQ(level->RemoveRenderContext(a), CKERR_NOTFOUND);
    // Destroying a render context also has to take it off the level's list; otherwise the level
    // would keep a dangling pointer.
    renderManager->DestroyRenderContext(b);
    EXPECT_EQ(level->GetRenderContextCount(), 0);
    scene->ApplyEnvironmentSettings(); // nothing left to colour
}

} // namespace
