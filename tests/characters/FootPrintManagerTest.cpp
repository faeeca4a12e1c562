// Foot prints and splashes: the pools, their recycling, fading and growth,
// and what the render callbacks draw.

#include "PersoFixture.h"

#include "plugin/characters/FloorManager.h"
#include "plugin/characters/FootPrintManager.h"
#include "plugin/media/MirrorManager.h"
#include "shared/GameOptions.h"

#include "engine/CKRenderContext.h"
#include "engine/CKRenderManager.h"

#include <gmock/gmock.h>

#include <cmath>

namespace {

using namespace perso_testing;
using testing::HasSubstr;

// Prints are added through the global g_FootPrintManager and read back from its foot and splash
// systems, each with its own pool. Time passes when a test calls Update with a number of
// milliseconds. Splashes also need a player render context whose stencil buffer CheckCapabilities
// has found; the tests that want splashes set that up themselves.
class FootPrintTest : public PersoFixture {
protected:
    void SetUp() override {
        PersoFixture::SetUp();
        perso.AttachCharacter(character);
        tag = static_cast<CK3dEntity *>(context.CreateObject(CKCID_3DENTITY, "footprint_tag"));
        // AddFootPrint refuses an entity without a parent, so the tag hangs under pere.
        tag->SetParent(pere, false);
        g_FootPrintManager.CreateSystems(nullptr);
        g_FootPrintManager.UpdateNumberOfFootPrint(3);
        g_GameOptions.SetDetailLevel(2);
    }
    // Dereferences the manager's pointer, so it may be called from CreateSystems until
    // DestroySystems.
    CFootPrintSystem &Foot() { return *g_FootPrintManager.GetFootSystem(); }
    CFootPrintSystem &Splash() { return *g_FootPrintManager.GetSplashSystem(); }
    // The slots of the living prints, oldest first (tests use the slot as a tag).
    std::vector<int> Slots(const CFootPrintSystem &system) {
        std::vector<int> slots;
        for (const CFootPrint *print : system.GetActivePrints())
            slots.push_back(print->slot);
        return slots;
    }
    CKRenderContext *PlayerRender() {
        CKRenderManager *manager = context.GetRenderManager();
        CKRenderContext *render = manager->CreateRenderContext(800, 600);
        manager->SetPlayerRenderContext(render);
        return render;
    }

    CPerso perso;
    CK3dEntity *tag = nullptr;
};

TEST_F(FootPrintTest, AFullPoolRecyclesTheOldestEvenAfterTheOldestDiedOfAge) {
    g_FootPrintManager.AddFootPrint(&perso, tag, 1);
    g_FootPrintManager.AddFootPrint(&perso, tag, 2);
    g_FootPrintManager.AddFootPrint(&perso, tag, 3);
    g_FootPrintManager.AddFootPrint(&perso, tag, 4);
    EXPECT_EQ(Slots(Foot()), (std::vector<int>{2, 3, 4}));

    // The oldest dies of age; the pool must still recycle the next oldest.
    Foot().Clear();
    g_FootPrintManager.AddFootPrint(&perso, tag, 1);
    // A print lives 5000 ms. Print 1 reaches 3000 here, before 2 and 3 are added, and 5500 after
    // the next update, when the others are at 2500.
    Foot().Update(3000.0f);
    g_FootPrintManager.AddFootPrint(&perso, tag, 2);
    g_FootPrintManager.AddFootPrint(&perso, tag, 3);
    Foot().Update(2500.0f); // print 1 is past its life
    // A print whose time has run out can still be in the list after that update, as the fading
    // test finds at 5000 ms, so another pass of no time lets the pool drop it.
    Foot().Update(0.0f);
    EXPECT_EQ(Slots(Foot()), (std::vector<int>{2, 3}));
    // Print 4 takes the element freed by print 1; 5 and 6 then recycle 2 and 3, which leaves 4, 5
    // and 6.
    g_FootPrintManager.AddFootPrint(&perso, tag, 4);
    g_FootPrintManager.AddFootPrint(&perso, tag, 5);
    g_FootPrintManager.AddFootPrint(&perso, tag, 6);
    EXPECT_EQ(Slots(Foot()), (std::vector<int>{4, 5, 6}));
    EXPECT_EQ(Foot().GetActiveCount(), 3);
}

TEST_F(FootPrintTest, AnEmptyPoolAndAFootWithoutBoneLeaveNoPrint) {
    g_FootPrintManager.UpdateNumberOfFootPrint(0);
    g_FootPrintManager.AddFootPrint(&perso, tag, 0);
    EXPECT_EQ(Foot().GetActiveCount(), 0);

    g_FootPrintManager.UpdateNumberOfFootPrint(1);
    CK3dEntity *loose = static_cast<CK3dEntity *>(context.CreateObject(CKCID_3DENTITY, "loose_tag"));
    g_FootPrintManager.AddFootPrint(&perso, loose, 0);
    EXPECT_THAT(debugger.Take(), HasSubstr("CFootPrintSystem::AddFootPrint : No Parent (Need it ) ..!"));
    EXPECT_EQ(Foot().GetActiveCount(), 0);
    // Its element went back to the pool.
    g_FootPrintManager.AddFootPrint(&perso, tag, 0);
    EXPECT_EQ(Foot().GetActiveCount(), 1);
}

TEST_F(FootPrintTest, FootPrintsStayOpaqueThenFadeOverTheirFadingTime) {
    struct Case {
        float afterMs, alpha;
    };
    // The last 1000 of the 5000 ms are the fade, and alpha is the time left over 1000: at 4500 ms
    // 500 / 1000 = 0.5, at 4900 ms 0.1. At 3990 ms 1010 are left, more than the fade, so alpha is
    // held at 1.
    const Case cases[] = {{3990.0f, 1.0f}, {4500.0f, 0.5f}, {4900.0f, 0.1f}, {5000.0f, 0.0f}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.afterMs);
        Foot().Clear();
        g_FootPrintManager.AddFootPrint(&perso, tag, 0);
        for (float t = 0.0f; t < c.afterMs; t += 10.0f)
            Foot().Update(10.0f); // frames of 10 ms
        const CFootPrint &print = *Foot().GetActivePrints().front();
        EXPECT_NEAR(print.color[3], c.alpha, 1e-4f);
        EXPECT_NEAR(print.color[0], c.alpha, 1e-4f); // premultiplied
    }
}

TEST_F(FootPrintTest, AZeroLifeSpanOrFadingTimeNeverAgesNorBreaksTheColours) {
    // A life span of 0 means no ageing: neither update below may expire the print or change its
    // alpha of 1.
    g_FootPrintManager.SetLifeSpan(0.0f);
    g_FootPrintManager.AddFootPrint(&perso, tag, 0);
    Foot().Update(0.0f); // as a recycle runs it
    Foot().Update(10000.0f);
    const CFootPrint &print = *Foot().GetActivePrints().front();
    EXPECT_EQ(print.life, 0.0f);
    EXPECT_EQ(print.color[3], 1.0f);

    g_MirrorManager.CheckCapabilities();
    PlayerRender();
    g_MirrorManager.CheckCapabilities();
    ASSERT_TRUE(g_MirrorManager.HasStencilBuffer());
    // A growth rate worked out over a zero time could become infinite, and infinity times the
    // zero-length update below is NaN, which would spread into the corners. The rate must
    // therefore be 0.
    g_FootPrintManager.SetSplashPrintSettings(nullptr, {1, 1, 1, 1}, 0.0f, 0.0f, 0.25f, 1.0f);
    Splash().settings.fadingTime = 0.0f;
    g_FootPrintManager.AddSplashPrint(&perso, tag);
    Splash().Update(0.0f);
    Splash().Update(100.0f);
    const CFootPrint &splash = *Splash().GetActivePrints().front();
    EXPECT_EQ(Splash().GetGrowthRate(), 0.0f);
    for (const VxVector &corner : splash.corners)
        EXPECT_TRUE(std::isfinite(corner.x) && std::isfinite(corner.z));
    EXPECT_EQ(splash.color[3], 1.0f);
}

TEST_F(FootPrintTest, SplashesNeedStencilAndDetailThenFadeFromTheStartAndGrow) {
    g_FootPrintManager.AddSplashPrint(&perso, tag);
    EXPECT_EQ(Splash().GetActiveCount(), 0); // no stencil yet
    PlayerRender();
    g_MirrorManager.CheckCapabilities();
    // The stencil is there now, so detail level 0 alone keeps the splash away; level 1 is enough
    // to allow it.
    g_GameOptions.SetDetailLevel(0);
    g_FootPrintManager.AddSplashPrint(&perso, tag);
    EXPECT_EQ(Splash().GetActiveCount(), 0);

    g_GameOptions.SetDetailLevel(1);
    g_FootPrintManager.AddSplashPrint(&perso, tag);
    ASSERT_EQ(Splash().GetActiveCount(), 1);
    // The list holds pointers, so this reference shows the print's new values after Update.
    const CFootPrint &splash = *Splash().GetActivePrints().front();
    // Adding the X and Z distances gives a measure that does not rely on the print lying along
    // either axis.
    const float widthBefore = std::fabs(splash.corners[0].x - splash.corners[2].x) +
                              std::fabs(splash.corners[0].z - splash.corners[2].z);
    Splash().Update(1000.0f);
    // Splashes have no opaque time: 4000 of 5000 ms left gives 0.8, where a foot print would still
    // be at 1.
    EXPECT_NEAR(splash.color[3], 0.8f, 1e-4f); // 1000 of 5000 ms
    const float widthAfter = std::fabs(splash.corners[0].x - splash.corners[2].x) +
                             std::fabs(splash.corners[0].z - splash.corners[2].z);
    EXPECT_GT(widthAfter, widthBefore);
}

TEST_F(FootPrintTest, TheRenderCallbackDrawsTwoTrianglesAPrintWithTheSlotUVs) {
    CKRenderContext *render = PlayerRender();
    render->SetRecordDrawCalls(true);
    auto *camera = static_cast<CKCamera *>(context.CreateObject(CKCID_CAMERA, "Camera"));
    const VxVector eye(0.0f, 3.0f, -3.0f), target(0.0f, 0.0f, 0.0f);
    camera->SetPosition(&eye);
    const VxVector dir = Normalize(target - eye), up(0.0f, 1.0f, 0.0f);
    camera->SetOrientation(&dir, &up);
    render->AttachViewpointToCamera(camera);
    render->UpdateProjection();
    // Taken once the camera's projection is in place, to check that the callback leaves the matrix
    // as it found it.
    const VxMatrix projection = render->GetProjectionTransformationMatrix();

    g_FootPrintManager.AddFootPrint(&perso, tag, 1);
    g_FootPrintManager.AddFootPrint(&perso, tag, 2);
    // Its address serves as the non-null argument without which the callback draws nothing.
    int marker = 0;
    RenderFootPrint(render, nullptr, &marker);
    ASSERT_EQ(render->GetDrawCalls().size(), 1u);
    const CKDrawCall &call = render->GetDrawCalls().front();
    // Both prints share one call. Each has four vertices and two triangles joined along the edge
    // 1-2; the second print's indices are the first's plus 4.
    EXPECT_EQ(call.indices, (std::vector<CKWORD>{0, 1, 2, 1, 3, 2, 4, 5, 6, 5, 7, 6}));
    ASSERT_EQ(call.vertices.size(), 8u);
    EXPECT_EQ(call.vertices[0].u, 0.25f); // slot 1
    EXPECT_EQ(call.vertices[1].u, 0.75f);
    EXPECT_EQ(call.vertices[4].u, 0.0f); // slot 2 falls back to slot 0
    EXPECT_EQ(call.vertices[4].v, 0.5f);
    EXPECT_THAT(debugger.Take(), HasSubstr("RenderFootPrint: Invalid Texture Slot, using the default one!"));
    EXPECT_EQ(render->GetState(CKRS_CULLMODE), 1u);
    EXPECT_EQ(render->GetProjectionTransformationMatrix(), projection);

    // Without its argument or its system the callback draws nothing.
    RenderFootPrint(render, nullptr, nullptr);
    RenderSnowPrint(render, nullptr, &marker);
    EXPECT_EQ(render->GetDrawCalls().size(), 1u);
}

TEST_F(FootPrintTest, ThePrintLiesOnTheFloorAlongTheFoot) {
    // The foot points along +X (the figure's forward); the print is 0.035
    // long a unit of size along it and as wide across.
    g_FootPrintManager.SetSize(2.0f, 1.0f);
    g_FootPrintManager.AddFootPrint(&perso, tag, 0);
    const CFootPrint &print = *Foot().GetActivePrints().front();
    VxVector forward;
    pere->GetOrientation(&forward, nullptr);
    // The print lies flat, so the foot's direction is flattened too before lengths are measured
    // along it.
    forward.y = 0.0f;
    forward = Normalize(forward);
    // The sign counts: corner 0 lies ahead of corner 1 along the foot, while corner 2 lies across
    // from corner 0.
    const VxVector length = print.corners[0] - print.corners[1];
    EXPECT_NEAR(DotProduct(length, forward), 0.14f, 1e-5f);
    EXPECT_NEAR(SquareMagnitude(print.corners[0] - print.corners[2]), 0.07f * 0.07f, 1e-6f);
    for (const VxVector &corner : print.corners)
        EXPECT_NEAR(corner.y, 0.0f, 1e-5f);
}

TEST_F(FootPrintTest, MissingSystemsAndRenderObjectsAreReported) {
    g_FootPrintManager.DestroySystems();
    g_FootPrintManager.AddFootPrint(&perso, tag, 0);
    EXPECT_THAT(debugger.Take(), HasSubstr("CFootPrintManager::AddFootPrint : No FootPrint System"));
    g_FootPrintManager.Clear();
    EXPECT_THAT(debugger.Take(), HasSubstr("CFootPrintManager::Clear : No SnowPrint System "));
    // The test creates no object of that name, so the lookup fails and is reported.
    g_FootPrintManager.ResetForScene();
    EXPECT_THAT(debugger.Take(), HasSubstr("CFootPrintManager: Cannot find object 'RenderSplashPrint'!"));
}

} // namespace
