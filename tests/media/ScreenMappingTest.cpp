/*
 * Checks a block that pins a texture to fixed screen pixels, by drawing a small panel and reading
 * the back buffer. Running the block puts the texture on the panel's material and installs a
 * render callback with the block as its argument, so the tests run the block first, then render,
 * then look at pixels. The fixture builds a new scene for each test, while the scroll comes from a
 * global pan manager. The later tests take away the texture, material, mesh or owner and check
 * what is refused, reported or left undrawn.
 */
#include "../framework/BlockHarness.h"
#include "plugin/core/Globals.h"
#include "plugin/media/PanManager.h"
#include "plugin/media/blocks/Blocks.h"
#include "support/Capture.h"
#include "support/PluginGlobals.h"

#include "engine/CK3dEntity.h"
#include "engine/CKLevel.h"
#include "engine/CKMaterial.h"
#include "engine/CKMesh.h"
#include "engine/CKRenderContext.h"
#include "engine/CKRenderManager.h"
#include "engine/CKTexture.h"

#include <gtest/gtest.h>

namespace {

using namespace block_harness;

// The background colour. Texel (0, 0) has this same value, so only the other 63 texels can tell a
// mapped panel from an empty screen.
constexpr CKDWORD kClear = 0xFF000000u;

// An 8 x 8 texture whose texel (x, y) is 0xFF00xxyy, mapped by ScreenMappingV2
// onto a panel that covers the screen from (200, 100) to (600, 500).
class ScreenMapping : public testing::Test {
protected:
    void SetUp() override {
        g_NemoContext = &context;
        rc = context.GetRenderManager()->CreateRenderContext(800, 600);
        rc->SetClearColor(kClear);
        auto *camera = CKCast<CKCamera>(context.CreateObject(CKCID_CAMERA, "cam"), CKCID_CAMERA);
        // A field of view of a quarter turn shows 10 units to each side at distance 10. Half the
        // width, 400 pixels, covers those 10 units, so a unit is 40 pixels, and the panel's 5
        // units reach 200 pixels from the centre (400, 300).
        camera->SetFov(1.5707964f);
        const VxVector eye(0, 0, -10);
        camera->SetPosition(&eye);
        rc->AttachViewpointToCamera(camera);
        texture = CKCast<CKTexture>(context.CreateObject(CKCID_TEXTURE, "mask"), CKCID_TEXTURE);
        texture->Create(8, 8, 32);
        auto *texels = reinterpret_cast<CKDWORD *>(texture->LockSurfacePtr());
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                texels[y * 8 + x] = 0xFF000000u | static_cast<CKDWORD>(x << 8 | y);
        texture->ReleaseSurfacePtr();
        material = CKCast<CKMaterial>(context.CreateObject(CKCID_MATERIAL, "mat"), CKCID_MATERIAL);
        // Full emissive and black diffuse let the texture's colours through without a light in the
        // scene. The tests compare whole colour values, so shading, or blending of neighbouring
        // texels, would fail them.
        material->SetEmissive(VxColor(1, 1, 1, 1));
        material->SetDiffuse(VxColor(0, 0, 0, 1));
        material->SetTextureMinMode(1);
        material->SetTextureMagMode(1);
        mesh = CKCast<CKMesh>(context.CreateObject(CKCID_MESH, "panel"), CKCID_MESH);
        mesh->SetVertexCount(4);
        mesh->SetVertexPosition(0, VxVector(-5, -5, 0));
        mesh->SetVertexPosition(1, VxVector(-5, 5, 0));
        mesh->SetVertexPosition(2, VxVector(5, 5, 0));
        mesh->SetVertexPosition(3, VxVector(5, -5, 0));
        mesh->SetFaceCount(2);
        mesh->SetFaceVertexIndex(0, 0, 1, 2);
        mesh->SetFaceVertexIndex(1, 0, 2, 3);
        mesh->ApplyGlobalMaterial(material);
        panel = CKCast<CK3dObject>(context.CreateObject(CKCID_3DOBJECT, "panel"), CKCID_3DOBJECT);
        panel->SetCurrentMesh(mesh);
        block = blocks.Make(FillBehaviorScreenMappingV2Decl, panel);
        block->SetTarget(panel);
        block->GetInputParameter(2)->SetValueObject(texture);
        // The mapping follows the crop values only while the engine plays; once paused, it keeps
        // the last one.
        context.Play();
    }
    CKDWORD Pixel(int x, int y) const { return rc->GetBackBuffer().Pixel(x, y); }
    static CKDWORD Texel(int x, int y) { return 0xFF000000u | static_cast<CKDWORD>(x << 8 | y); }

    testing_support::DebugCapture debugger;
    CKContext context;
    Blocks blocks{context};
    CKRenderContext *rc = nullptr;
    CKTexture *texture = nullptr;
    CKMaterial *material = nullptr;
    CKMesh *mesh = nullptr;
    CK3dObject *panel = nullptr;
    CKBehavior *block = nullptr;
    // Declared after the context and so destroyed before it: the guard finishes while the context
    // is still there.
    testing_support::PluginGlobalsGuard globals;
};

TEST(ScreenMappingBlock, DeclarationIsExact) {
    // The order of the input parameters matters to the tests below, which set them by index: 0 and
    // 1 are the crop position, 2 is the texture.
    ExpectDeclaration(
        {FillBehaviorScreenMappingV2Decl,
         "ScreenMappingV2",
         {0x579a41fc, 0x34cd552f},
         "Morvane/Utils",
         CKCID_3DENTITY,
         "Maps an Object according to the screen.",
         {"In"},
         {"Out"},
         {{"Crop X", CKPGUID_INT, "0"}, {"Crop Y", CKPGUID_INT, "0"}, {"Texture", CKPGUID_TEXTURE, nullptr}},
         {},
         {},
         0x40000});
}

// The texture's pixel (0, 0) lands on the pan pixel (crop x, crop y), seen
// through the pan's scroll.
TEST_F(ScreenMapping, TexelsLandAtTheCropPositionLessTheScroll) {
    struct Case {
        int panWidth, panHeight;
        float scrollX, scrollY;
        int cropX, cropY;
    };
    // Both cases must end at screen pixel (300, 200): the first has no scroll, the second gives
    // 500 - 200 = 300 and 300 - 100 = 200. One set of pixel checks therefore serves both.
    for (const Case &c : {Case{800, 600, 0, 0, 300, 200}, Case{1200, 800, 200, 100, 500, 300}}) {
        g_PanManager.SetScene(21040, c.panWidth, c.panHeight);
        g_PanManager.ScrollTo(c.scrollX, c.scrollY, true);
        // The expected pixels hold only if the scroll is reached at once, not approached over
        // several frames.
        ASSERT_EQ(g_PanManager.GetScrollX(), c.scrollX);
        SetInt(block, 0, c.cropX);
        SetInt(block, 1, c.cropY);
        EXPECT_EQ(Step(block, 0), CKBR_OK);
        EXPECT_EQ(material->GetTexture(), texture);
        void *argument = nullptr;
        EXPECT_EQ(panel->GetRenderCallBack(&argument), &ScreenMapInternal);
        EXPECT_EQ(argument, block);
        // Fog is switched on first so that the check after the render can show that drawing the
        // panel leaves the state as it found it.
        rc->SetState(CKRS_FOGENABLE, 1);
        rc->Render();
        EXPECT_EQ(rc->GetState(CKRS_FOGENABLE), 1u);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                ASSERT_EQ(Pixel(300 + x, 200 + y), Texel(x, y)) << x << "," << y << " pan " << c.panWidth;
    }
}

TEST_F(ScreenMapping, APausedEngineDrawsTheLastMapping) {
    SetInt(block, 0, 300);
    SetInt(block, 1, 200);
    Step(block, 0);
    // This render makes the mapping that the paused one must repeat. The scroll is taken as zero,
    // so pixel (303, 204) shows texel (303 - 300, 204 - 200) = (3, 4).
    rc->Render();
    context.Pause();
    SetInt(block, 0, 0); // would move the texture if it were mapped again
    rc->Render();
    EXPECT_EQ(Pixel(303, 204), Texel(3, 4));
}

TEST_F(ScreenMapping, NoTextureToMapDrawsNothingAndReports) {
    Step(block, 0);
    CKTexture *empty = CKCast<CKTexture>(context.CreateObject(CKCID_TEXTURE, "empty"), CKCID_TEXTURE);
    for (CKTexture *t : {empty, static_cast<CKTexture *>(nullptr)}) {
        // Overrides the texture that the block has just put on the material; the callback has to
        // cope with what it finds at render time, either a texture without a surface or none.
        material->SetTexture(t);
        rc->Render();
        EXPECT_EQ(Pixel(400, 300), kClear);
        EXPECT_NE(
            debugger.Take().find("ScreenMapInternal : Incoming crash. Is the texture OK? for entity:'panel'"),
            std::string::npos);
    }
    mesh->ApplyGlobalMaterial(nullptr);
    rc->Render();
    EXPECT_EQ(Pixel(400, 300), kClear);
    EXPECT_NE(debugger.Take().find("Incoming crash"), std::string::npos);
}

TEST_F(ScreenMapping, AVertexOutsideTheDepthRangeDrawsNothing) {
    Step(block, 0);
    // The other three vertices stay in view, so this shows that a single vertex out of range is
    // enough to drop the panel.
    mesh->SetVertexPosition(0, VxVector(-5, -5, 5000)); // beyond the back plane
    rc->Render();
    EXPECT_EQ(Pixel(400, 300), kClear);
}

TEST_F(ScreenMapping, RefusalsAndRemovals) {
    block->GetInputParameter(2)->SetValueObject(nullptr);
    EXPECT_EQ(Step(block, 0), 0xA008);
    EXPECT_EQ(context.TakeConsoleLines().back(), "ScreenMapping: no texture in script 'Script01'");
    EXPECT_TRUE(panel->HasRenderCallBack()); // installed before the texture is checked
    // With the texture back in place, the next refusal can come only from the missing mesh.
    block->GetInputParameter(2)->SetValueObject(texture);
    panel->SetCurrentMesh(nullptr, false);
    EXPECT_EQ(Step(block, 0), 0xA008);
    EXPECT_EQ(context.TakeConsoleLines().back(), "ScreenMapping: no mesh on object 'panel'");
    for (CKDWORD message : {CKM_BEHAVIORDETACH, CKM_BEHAVIORRESET, CKM_BEHAVIORNEWSCENE}) {
        // Each message removes the callback, so it is installed again every time; otherwise the
        // second and third messages would pass without doing anything.
        panel->SetRenderCallBack(ScreenMapInternal, block);
        block->CallCallbackFunction(message);
        EXPECT_FALSE(panel->HasRenderCallBack()) << message;
    }
    CKBehavior *unowned = blocks.Make(FillBehaviorScreenMappingV2Decl);
    EXPECT_EQ(Step(unowned, 0), 0xA008);
    EXPECT_EQ(context.TakeConsoleLines().back(), "ScreenMapping: no entity");
}

} // namespace
