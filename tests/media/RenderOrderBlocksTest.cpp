// Fog exclusion, the stencil marks and picking: the blocks that change how one
// object is drawn.

#include "../framework/BlockHarness.h"
#include "plugin/core/Globals.h"
#include "plugin/media/FogExclusion.h"
#include "plugin/media/blocks/Blocks.h"
#include "support/Capture.h"
#include "support/PluginGlobals.h"

#include "engine/CK2dEntity.h"
#include "engine/CK3dEntity.h"
#include "engine/CKAttributeManager.h"
#include "engine/CKLevel.h"
#include "engine/CKMaterial.h"
#include "engine/CKMesh.h"
#include "engine/CKRenderContext.h"
#include "engine/CKRenderManager.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace block_harness;

// Notes collected by ProbeFog in the order the callbacks run. It outlives a single test, so SetUp
// empties it.
std::vector<std::string> g_Fog;

// Notes the fog state where it runs, under the name it is given.
bool ProbeFog(CKRenderContext *rc, CKRenderObject *, void *argument) {
    // The argument is a C string owned by the caller, which must stay alive until the last
    // rendering. An entry reads like "before=1": the name, then the fog state at that moment.
    g_Fog.push_back(std::string(static_cast<const char *>(argument)) + "=" +
                    std::to_string(rc->GetState(CKRS_FOGENABLE)));
    return true;
}

// Draws the sprite given as argument now, inside the caller's drawing.
bool DrawInside(CKRenderContext *rc, CKRenderObject *, void *argument) {
    // Renders the sprite from within another object's callback, so its own callbacks run nested
    // between the outer object's save and restore of the fog state.
    static_cast<CKSprite *>(argument)->Render(rc);
    return true;
}

// The globals guard is declared last and therefore destroyed first, before the context that
// g_NemoContext points to.
class RenderOrderBlocksTest : public testing::Test {
protected:
    // Scenes have to be launched before the tests can add panels to the current one, and the level
    // must be current before its scene starts.
    void SetUp() override {
        g_NemoContext = &context;
        g_Fog.clear();
        rc = context.GetRenderManager()->CreateRenderContext(800, 600);
        level = static_cast<CKLevel *>(context.CreateObject(CKCID_LEVEL, "Level"));
        context.SetCurrentLevel(level);
        level->LaunchScene(nullptr);
    }
    // Makes an opaque white square of 2 by 2 pixels at the top edge of the screen, so a tint or a
    // cover shows up in the back buffer as a colour other than 0xFFFFFFFF.
    CKSprite *Sprite(const char *name, float x) {
        auto *s = CKCast<CKSprite>(context.CreateObject(CKCID_SPRITE, name), CKCID_SPRITE);
        s->Create(2, 2, 32);
        std::fill_n(reinterpret_cast<CKDWORD *>(s->LockSurfacePtr()), 4, 0xFFFFFFFFu);
        s->ReleaseSurfacePtr();
        s->SetPosition(x, 0);
        return s;
    }
    // Builds an upright rectangle in the plane z = 0 from x0 to x1, two units high, out of two
    // triangles that share the diagonal from vertex 0 to vertex 2. It does not enter the scene
    // here; tests that need it drawn by the frame add it themselves.
    CK3dObject *Panel(const char *name, float x0, float x1) {
        auto *mesh = CKCast<CKMesh>(context.CreateObject(CKCID_MESH, name), CKCID_MESH);
        mesh->SetVertexCount(4);
        mesh->SetVertexPosition(0, VxVector(x0, -1, 0));
        mesh->SetVertexPosition(1, VxVector(x0, 1, 0));
        mesh->SetVertexPosition(2, VxVector(x1, 1, 0));
        mesh->SetVertexPosition(3, VxVector(x1, -1, 0));
        mesh->SetFaceCount(2);
        mesh->SetFaceVertexIndex(0, 0, 1, 2);
        mesh->SetFaceVertexIndex(1, 0, 2, 3);
        auto *o = CKCast<CK3dObject>(context.CreateObject(CKCID_3DOBJECT, name), CKCID_3DOBJECT);
        o->SetCurrentMesh(mesh);
        return o;
    }
    // From 10 units away with a 90 degree view, half the screen width of 400 pixels covers 10
    // units, so one unit in the plane of the panels is 40 pixels. The pixel positions in the tests
    // rest on this.
    void Camera() {
        auto *camera = CKCast<CKCamera>(context.CreateObject(CKCID_CAMERA, "cam"), CKCID_CAMERA);
        camera->SetFov(1.5707964f);
        const VxVector eye(0, 0, -10);
        camera->SetPosition(&eye);
        rc->AttachViewpointToCamera(camera);
    }

    testing_support::DebugCapture debugger;
    CKContext context;
    Blocks blocks{context};
    CKRenderContext *rc = nullptr;
    CKLevel *level = nullptr;
    testing_support::PluginGlobalsGuard globals;
};

TEST(RenderOrderBlocks, DeclarationsAreExact) {
    // The two fog blocks share category and description and differ in name, GUID and pins: the
    // first has none, as it works through its callbacks alone, while the second waits for "In".
    const Declaration specs[] = {
        {FillBehaviorExcludeFogRenderDecl,
         "ExcludeFogRender",
         {0x27ac2c11, 0x385409e5},
         "Morvane/FX",
         CKCID_RENDEROBJECT,
         "Target Object will be Not Affected By Fog.",
         {},
         {},
         {},
         {},
         {},
         0x40000},
        {FillBehaviorExcludeFogRenderV2Decl,
         "ExcludeFogRenderV2",
         {0x51c40d7a, 0x5ec6786f},
         "Morvane/FX",
         CKCID_RENDEROBJECT,
         "Target Object will be Not Affected By Fog.",
         {"In"},
         {"Out"},
         {},
         {},
         {},
         0x40000},
        {FillBehaviorStencilRenderDecl,
         "StencilRender",
         {0x4e80789e, 0x53d41e7c},
         "Morvane/Utils",
         CKCID_RENDEROBJECT,
         "Render an object in the stencil buffer",
         {"In"},
         {"Out"},
         {},
         {},
         {},
         0x40000},
        {FillBehaviorSetPickableDecl,
         "SetPickable",
         {0x2aec45ab, 0x334b093a},
         "Morvane/Utils",
         CKCID_BEOBJECT,
         "Disable picking for all object except this one",
         {"In"},
         {"Out"},
         {{"3D Object", CKPGUID_3DOBJECT, nullptr}},
         {}},
    };
    for (const Declaration &spec : specs)
        ExpectDeclaration(spec);
}

TEST_F(RenderOrderBlocksTest, FogIsOffWhileEachExcludedObjectIsDrawnAndOnAfter) {
    // The names are writable arrays because the callbacks take a plain void pointer, and they live
    // as long as the test, which covers the rendering.
    char before[] = "before", during[] = "during", after[] = "after";
    CKSprite *a = Sprite("a", 0), *b = Sprite("b", 10);
    for (CKSprite *s : {a, b}) {
        // Callbacks run in the order they were added, so this probe sees the fog before the
        // exclusion switches it off and the probe added after it sees it off. The post render
        // probe is also added after the exclusion, so it sees the restored state.
        s->AddPreRenderCallBack(ProbeFog, before);
        SetFogExcluded(s, true);
        SetFogExcluded(s, true); // twice is once
        s->AddPreRenderCallBack(ProbeFog, during);
        s->AddPostRenderCallBack(ProbeFog, after);
    }
    // Two probes and one exclusion: the second SetFogExcluded call must not add another callback.
    EXPECT_EQ(a->GetPreRenderCallBackCount(), 3);
    rc->SetState(CKRS_FOGENABLE, 1);
    rc->Render();
    EXPECT_EQ(g_Fog, (std::vector<std::string>{"before=1", "during=0", "after=1", "before=1", "during=0",
                                               "after=1"}));
    EXPECT_EQ(rc->GetState(CKRS_FOGENABLE), 1u);
    SetFogExcluded(a, false);
    // Only the exclusion's own callbacks are taken out, one before and one after the drawing; the
    // probes stay.
    EXPECT_EQ(a->GetPreRenderCallBackCount(), 2);
    EXPECT_EQ(a->GetPostRenderCallBackCount(), 1);
}

TEST_F(RenderOrderBlocksTest, AnExcludedBackgroundKeepsItsColoursInAFoggedFrame) {
    Camera();
    CKSprite *excluded = Sprite("excluded", 0), *fogged = Sprite("fogged", 10);
    // As background sprites both are drawn at the back plane, far beyond the fog's end at 4, so
    // fog would cover them completely.
    for (CKSprite *s : {excluded, fogged})
        s->SetBackground(true);
    SetFogExcluded(excluded, true);
    rc->SetState(CKRS_FOGENABLE, 1);
    rc->SetFogMode(kFogLinear);
    rc->SetFogStart(1.0f);
    rc->SetFogEnd(4.0f);
    rc->SetFogColor(0xFF00FF00u);
    rc->Render();
    // Pixel (1, 1) lies in the excluded sprite at x 0 to 1, and (11, 1) in the fogged one at x 10
    // to 11. The pair shows that fog was really at work in the same frame.
    EXPECT_EQ(rc->GetBackBuffer().Pixel(1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(rc->GetBackBuffer().Pixel(11, 1), 0xFF00FF00u); // at the back plane: all fog
}

// Drawn inside another excluded object's callbacks, an excluded object must
// not end the outer one's exclusion, nor lose the fog state saved before it.
TEST_F(RenderOrderBlocksTest, AnExcludedObjectDrawnInsideAnotherKeepsTheOuterSavedFog) {
    char inner[] = "inner-after", outer[] = "outer-after";
    CKSprite *a = Sprite("a", 0), *b = Sprite("b", 10);
    b->Show(CKHIDE);
    SetFogExcluded(a, true);
    // Added after the exclusion of the outer sprite, so fog is already off and its state saved
    // when the inner sprite is drawn. The probe that follows would see 1 if the inner restore had
    // switched fog back on too early.
    a->AddPreRenderCallBack(DrawInside, b);
    a->AddPreRenderCallBack(ProbeFog, inner);
    a->AddPostRenderCallBack(ProbeFog, outer);
    SetFogExcluded(b, true);
    b->Show(CKSHOW);
    b->SetZOrder(-1); // drawn first by the frame too
    rc->SetState(CKRS_FOGENABLE, 1);
    rc->Render();
    // The second value would be 0 if the inner sprite had overwritten the saved state with the
    // already disabled fog.
    EXPECT_EQ(g_Fog, (std::vector<std::string>{"inner-after=0", "outer-after=1"}));
    EXPECT_EQ(rc->GetState(CKRS_FOGENABLE), 1u);
    // A restore without its save leaves fog as it is.
    rc->SetState(CKRS_FOGENABLE, 0);
    FogRestorePostRender(rc, a, nullptr);
    EXPECT_EQ(rc->GetState(CKRS_FOGENABLE), 0u);
}

TEST_F(RenderOrderBlocksTest, TheAttributeAndTheBlocksInstallAndRemoveTheExclusion) {
    CKAttributeManager *attributes = context.GetAttributeManager();
    const CKAttributeType fog =
        attributes->RegisterNewAttributeType("ExcludeFromFog2", CKPGUID_NONE, CKCID_RENDEROBJECT, 0x20);
    // The callback is registered before the attribute is set on the sprite, because setting and
    // removing it is what installs and removes the exclusion.
    attributes->SetAttributeCallbackFunction(fog, ExcludeFromFog2AttributeCallback, nullptr);
    CKSprite *s = Sprite("overlay", 0);
    s->SetAttribute(fog);
    EXPECT_EQ(s->GetPreRenderCallBackCount(), 1);
    s->RemoveAttribute(fog);
    EXPECT_EQ(s->GetPreRenderCallBackCount(), 0);

    CKBehavior *passive = blocks.Make(FillBehaviorExcludeFogRenderDecl, s);
    // Attach and load install the exclusion, detach and delete remove it. Running them in this
    // order on one block shows that it can be installed again after a removal.
    for (auto [message, count] : {std::pair{CKM_BEHAVIORATTACH, 1},
                                  {CKM_BEHAVIORDETACH, 0},
                                  {CKM_BEHAVIORLOAD, 1},
                                  {CKM_BEHAVIORDELETE, 0}}) {
        passive->CallCallbackFunction(message);
        EXPECT_EQ(s->GetPostRenderCallBackCount(), count) << message;
    }
    // This version installs the exclusion only when its input is stepped, and the reset message
    // takes it off again.
    CKBehavior *v2 = blocks.Make(FillBehaviorExcludeFogRenderV2Decl, s);
    Step(v2, 0);
    EXPECT_EQ(FiredOutput(v2), 0);
    EXPECT_EQ(s->GetPreRenderCallBackCount(), 1);
    v2->CallCallbackFunction(CKM_BEHAVIORRESET);
    EXPECT_EQ(s->GetPreRenderCallBackCount(), 0);
}

TEST_F(RenderOrderBlocksTest, StencilRenderMarksTheTargetOverAFreshStencilEachDrawing) {
    Camera();
    CK3dObject *panel = Panel("panel", -5, -3);
    // The frame draws what the current scene holds.
    level->GetCurrentScene()->AddObjectToScene(panel);
    CKBehavior *block = blocks.Make(FillBehaviorStencilRenderDecl, panel);
    EXPECT_EQ(Step(block, 0), CKBR_OK);
    EXPECT_EQ(FiredOutput(block), 0);
    rc->Render(CK_RENDER_DEFAULTSETTINGS | CK_RENDER_CLEARSTENCIL);
    // The panel spans x from -5 to -3, so its middle is at -4 and 160 pixels left of the centre,
    // at 240. Moved by 8 units it is at +4, pixel 560.
    const int left = 400 - 4 * 40, right = 400 + 4 * 40; // the panel's middle, before and after the move
    EXPECT_EQ(rc->GetBackBuffer().Stencil(left, 300), 255);
    EXPECT_EQ(rc->GetBackBuffer().Stencil(right, 300), 0);
    // The drawing takes the clear flag out of the current options, so the second Render, called
    // without flags, does not clear the stencil for the whole frame.
    EXPECT_EQ(rc->GetCurrentRenderOptions() & CK_RENDER_CLEARSTENCIL, 0u);
    EXPECT_EQ(rc->GetState(CKRS_STENCILENABLE), 0u);
    // The frame no longer clears the stencil, the drawing does.
    const VxVector across(8, 0, 0);
    panel->SetPosition(&across);
    rc->Render();
    // The mark at the old place is gone although the frame did not clear the stencil: the target's
    // own drawing starts from an empty one and then writes 255 where the panel stands.
    EXPECT_EQ(rc->GetBackBuffer().Stencil(left, 300), 0);
    EXPECT_EQ(rc->GetBackBuffer().Stencil(right, 300), 255);
    block->CallCallbackFunction(CKM_BEHAVIORRESET);
    EXPECT_EQ(panel->GetPreRenderCallBackCount(), 0);
    EXPECT_EQ(panel->GetPostRenderCallBackCount(), 0);

    CKBehavior *unowned = blocks.Make(FillBehaviorStencilRenderDecl);
    // The target is the owner of the script, so without one the block has nothing to mark, returns
    // 0xA008 and writes to the console.
    unowned->GetOwnerScript()->SetOwner(nullptr);
    EXPECT_EQ(Step(unowned, 0), 0xA008);
    EXPECT_EQ(context.TakeConsoleLines().back(), "StencilRender: no entity");
}

TEST_F(RenderOrderBlocksTest, SetPickableLeavesOneObjectPickable) {
    CK3dObject *a = Panel("a", 0, 1), *b = Panel("b", 2, 3), *outside = Panel("outside", 4, 5);
    for (CK3dObject *o : {a, b})
        level->GetCurrentScene()->AddObjectToScene(o);
    // The chosen object starts outside the scene with its pickable flag removed. Switching off the
    // objects of the scene is therefore not enough; the block has to set the flag on the target as
    // well.
    outside->ModifyMoveableFlags(0, VX_MOVEABLE_PICKABLE);
    CKBehavior *block = blocks.Make(FillBehaviorSetPickableDecl);
    block->GetInputParameter(0)->SetValueObject(outside);
    Step(block, 0);
    EXPECT_EQ(FiredOutput(block), 0);
    EXPECT_FALSE(a->GetMoveableFlags() & VX_MOVEABLE_PICKABLE);
    EXPECT_FALSE(b->GetMoveableFlags() & VX_MOVEABLE_PICKABLE);
    EXPECT_TRUE(outside->GetMoveableFlags() & VX_MOVEABLE_PICKABLE);
    // Without a target the block reports it and still returns CKBR_OK.
    block->GetInputParameter(0)->SetValueObject(nullptr);
    EXPECT_EQ(Step(block, 0), CKBR_OK);
    EXPECT_NE(debugger.Take().find("SetPickable: No entity!"), std::string::npos);
}

TEST_F(RenderOrderBlocksTest, RenderAfterSpriteDrawsItsTargetBetweenTwoSprites) {
    Camera();
    CKSprite *under = Sprite("under", 390);
    CKSprite *over = Sprite("over", 400);
    // The sprites cover x 390 to 410 and 400 to 420, overlapping in the middle, while the panel
    // spans 360 to 440 and lies across both. Column 395 therefore tests the panel against the
    // lower sprite alone, and 405 tests it against the upper one.
    under->SetPosition(390, 290);
    over->SetPosition(400, 290);
    under->SetSize(20, 20);
    over->SetSize(20, 20);
    over->SetZOrder(1);
    auto *red = CKCast<CKMaterial>(context.CreateObject(CKCID_MATERIAL, "red"), CKCID_MATERIAL);
    red->SetDiffuse(VxColor(1, 0, 0, 1));
    CK3dObject *panel = Panel("panel", -1, 1);
    level->GetCurrentScene()->AddObjectToScene(panel);
    panel->GetCurrentMesh()->ApplyGlobalMaterial(red);
    // Hidden, so the frame does not draw the panel by itself and any red pixel comes from the
    // block, which must also leave the panel hidden afterwards.
    panel->Show(CKHIDE);
    CKBehavior *block = blocks.Make(FillBehaviorRenderAfterSpriteDecl, panel);
    block->GetInputParameter(0)->SetValueObject(under);
    Step(block, 1); // "Stop" before "Start": nothing to remove, still answered
    EXPECT_EQ(FiredOutput(block), 1);
    EXPECT_EQ(Step(block, 0), CKBR_ACTIVATENEXTFRAME);
    EXPECT_EQ(FiredOutput(block), 0);
    rc->Render();
    EXPECT_EQ(rc->GetBackBuffer().Pixel(395, 300), 0xFFFF0000u); // over "under"
    EXPECT_EQ(rc->GetBackBuffer().Pixel(405, 300), 0xFFFFFFFFu); // under "over"
    EXPECT_FALSE(panel->IsVisible());
    // Stopping takes the drawing off the sprite, so the column that was red shows the white sprite
    // again.
    Step(block, 1);
    rc->Render();
    EXPECT_EQ(rc->GetBackBuffer().Pixel(395, 300), 0xFFFFFFFFu);
}

// The sprite outlives the block: a deleted script or an unloaded scene must
// leave the sprite drawing alone, not reach for the block.
TEST_F(RenderOrderBlocksTest, RenderAfterSpriteIsForgottenWithItsBlock) {
    Camera();
    CKSprite *sprite = Sprite("sprite", 390);
    sprite->SetPosition(390, 290);
    sprite->SetSize(20, 20);
    CK3dObject *panel = Panel("panel", -1, 1);
    level->GetCurrentScene()->AddObjectToScene(panel);
    panel->Show(CKHIDE);
    CKBehavior *block = blocks.Make(FillBehaviorRenderAfterSpriteDecl, panel);
    block->GetInputParameter(0)->SetValueObject(sprite);
    // Starting hooks the block into the sprite's drawing, which is the link that has to be cut
    // when the block goes.
    Step(block, 0);
    CKBehavior *script = block->GetOwnerScript();
    // The block is destroyed while still started, without a stop first, so the removal has to
    // happen as part of its own deletion.
    context.DestroyObject(block);
    context.DestroyObject(script);
    rc->Render();
    rc->Render();
    EXPECT_EQ(rc->GetBackBuffer().Pixel(395, 300), 0xFFFFFFFFu) << "the sprite alone";
    EXPECT_FALSE(panel->IsVisible());
}

TEST_F(RenderOrderBlocksTest, SetRenderLastDrawsItsTargetWithTheTransparentOnes) {
    CK3dObject *panel = Panel("panel", -1, 1);
    CKBehavior *block = blocks.Make(FillBehaviorSetRenderLastDecl, panel);
    // The parameter takes a CKBOOL, so the value is passed with that type and its size and not as
    // a C++ bool.
    const CKBOOL on = 1;
    block->GetInputParameter(0)->SetValue(&on, sizeof on);
    EXPECT_EQ(Step(block, 0), CKBR_OK);
    EXPECT_TRUE(panel->IsRenderAsTransparent());
    EXPECT_TRUE(block->IsInputActive(0)); // neither deactivated nor answered
    EXPECT_EQ(FiredOutput(block), -1);
    // The fill function returns a new declaration that belongs to the caller, and the unique_ptr
    // frees it at the end of the test.
    std::unique_ptr<CKObjectDeclaration> od(FillBehaviorSetRenderLastDecl());
    EXPECT_EQ(od->GetAuthorGuid(), CKGUID(0, 0));
    CKBehavior *lost = blocks.Make(FillBehaviorSetRenderLastDecl);
    lost->GetOwnerScript()->SetOwner(nullptr);
    EXPECT_EQ(Step(lost, 0), 0xA008);
    EXPECT_EQ(context.TakeConsoleLines().back(), "SetRenderLast: no entity");
}

} // namespace
