/*
 * Tests two script blocks: one picks the member of a group under the game cursor, the other waits
 * for a right click or for a game state to reach zero. The fixture builds a small scene whose
 * pixels convert easily to world units, adds the mouse widget and loads the game tables, since the
 * blocks read all of these through global managers. The waiting block registers itself with the
 * inventory manager, which holds one catcher at a time. Much of the file is about who may clear
 * that registration, and when.
 */
#include "plugin/interface/blocks/Blocks.h"

#include "WidgetFixture.h"
#include "framework/BlockHarness.h"
#include "framework/TableFixtures.h"

#include "plugin/interface/InterfaceManager.h"
#include "plugin/interface/InventoryManager.h"
#include "plugin/interface/MouseCursor.h"
#include "plugin/tables/ArrayManager.h"
#include "support/GameTables.h"

#include "engine/CK3dEntity.h"
#include "engine/CKLevel.h"
#include "engine/CKMesh.h"

namespace testing_support {
namespace {

using namespace block_harness;

// The catcher's unnamed local parameter starts as FALSE and sits at index 0. It is the flag
// through which a caught click is passed to the block, so its position matters although no script
// names it.
TEST(PickingBlocks, DeclarationsAreExact) {
    const Declaration specs[] = {
        {FillBehavior2dPickV2Decl,
         "2dPickV2",
         {0x7bc46a94, 0x5ee70dca},
         "Morvane/Interface",
         CKCID_BEOBJECT,
         "New 2D picking which supports pans and picking groups. The Intersection point is ALWAYS relative "
         "to "
         "the picked object",
         {"In"},
         {"True", "False"},
         {{"Picking group", CKPGUID_GROUP, nullptr}},
         {{"Object Picked", CKPGUID_3DENTITY, nullptr}, {"Intersection Point", CKPGUID_VECTOR, nullptr}}},
        {FillBehaviorCatchRightClickDecl,
         "CatchRightClick",
         {0x4f1c3310, 0x2e74233f},
         "Morvane/Gameplay",
         CKCID_BEOBJECT,
         "Intercept right-click event if the gamestate is not zero",
         {"In"},
         {"Out (right-click)", "Out (gamestate is zero)"},
         {{"GameState to check", CKPGUID_STRING, nullptr}},
         {},
         {{"", CKPGUID_BOOL, "FALSE"}}},
    };
    for (const Declaration &spec : specs)
        ExpectDeclaration(spec);
}

// A camera at z = -10 (40 pixels a unit at z = 0) over a panel 2 units wide in the middle of the screen,
// the game's cursor and its tables.
class PickingBlocksTest : public WidgetTest {
protected:
    // m_Folder belongs to the base fixture, which is built first, so its path is ready here.
    PickingBlocksTest() : m_Current(m_Folder.Path()) {}
    void SetUp() override {
        WidgetTest::SetUp();
        auto *camera = CKCast<CKCamera>(m_Context.CreateObject(CKCID_CAMERA, "Camera"), CKCID_CAMERA);
        // A right angle, so half the view is as wide as the distance: 10 units at z = 0 fill 400
        // pixels, which makes 40 pixels a unit.
        camera->SetFov(1.5707964f);
        const VxVector eye(0, 0, -10);
        camera->SetPosition(&eye);
        m_Render->AttachViewpointToCamera(camera);
        auto *mesh = CKCast<CKMesh>(m_Context.CreateObject(CKCID_MESH, "Box"), CKCID_MESH);
        mesh->SetVertexCount(4);
        mesh->SetVertexPosition(0, VxVector(-1, -1, 0));
        mesh->SetVertexPosition(1, VxVector(-1, 1, 0));
        mesh->SetVertexPosition(2, VxVector(1, 1, 0));
        mesh->SetVertexPosition(3, VxVector(1, -1, 0));
        mesh->SetFaceCount(2);
        // Two triangles that share the diagonal from corner 0 to corner 2 and together cover the
        // whole square.
        mesh->SetFaceVertexIndex(0, 0, 1, 2);
        mesh->SetFaceVertexIndex(1, 0, 2, 3);
        m_Box = CKCast<CK3dObject>(m_Context.CreateObject(CKCID_3DOBJECT, "Box"), CKCID_3DOBJECT);
        m_Box->SetCurrentMesh(mesh);
        m_Group = CKCast<CKGroup>(m_Context.CreateObject(CKCID_GROUP, "Boxes"), CKCID_GROUP);
        m_Group->AddObject(m_Box);
        // The picking block takes its screen position from this widget, which the manager owns
        // from here on.
        g_InterfaceManager.AddMouse(std::make_unique<CMouse>("Mouse"), true);

        // The order counts: the tables must exist before FindArrays looks them up, and the load
        // then fills them.
        CreateGameTables(m_Context);
        g_ArrayManager.FindArrays();
        g_ArrayManager.GlobalArrayLoad(table_fixtures::GlobalListsBytes(table_fixtures::kFullSource));
    }

    CurrentFolder m_Current;
    Blocks m_Blocks{m_Context};
    CK3dObject *m_Box = nullptr;
    CKGroup *m_Group = nullptr;
};

TEST_F(PickingBlocksTest, PickV2FindsTheMemberUnderTheCursorOncePerActivation) {
    CKBehavior *pick = m_Blocks.Make(FillBehavior2dPickV2Decl);
    g_InterfaceManager.GetMouse()->SetPosition(420, 300);
    EXPECT_EQ(Step(pick, 0), CKBR_OK);
    // Without a group the block still has to leave, by False, even with the cursor over the box.
    EXPECT_EQ(FiredOutput(pick), 1); // no group

    pick->GetInputParameter(0)->SetValueObject(m_Group);
    EXPECT_EQ(Step(pick, 0), CKBR_OK);
    EXPECT_EQ(FiredOutput(pick), 0);
    EXPECT_EQ(pick->GetOutputParameterObject(0), m_Box);
    float point[3] = {};
    pick->GetOutputParameterValue(1, point);
    // The box is never moved from the origin, so the point relative to it equals the point in the
    // world.
    EXPECT_NEAR(point[0], 0.5f, 1e-4f); // 20 pixels right of the centre: 40 pixels a unit
    EXPECT_NEAR(point[1], 0.0f, 1e-4f);
    EXPECT_EQ(Step(pick), CKBR_OK); // without its input: nothing
    EXPECT_EQ(FiredOutput(pick), -1);

    // (10 - 400) / 40 puts the ray 9.75 units left of the centre, far beyond the box's edge at 1.
    // The group is still set, so False now means a miss.
    g_InterfaceManager.GetMouse()->SetPosition(10, 10);
    Step(pick, 0);
    EXPECT_EQ(FiredOutput(pick), 1);
}

TEST_F(PickingBlocksTest, CatchRightClickWaitsForTheClickOrTheStateAtZero) {
    CKBehavior *catcher = m_Blocks.Make(FillBehaviorCatchRightClickDecl);
    SetText(catcher, 0, "TideLevel");
    // Any value but zero makes the block wait; the 3 itself has no part in the checks.
    g_ArrayManager.SetGameState("TideLevel", 3);
    // While waiting the block fires nothing, asks for the next frame and is the inventory's
    // registered catcher.
    EXPECT_EQ(Step(catcher, 0), CKBR_ACTIVATENEXTFRAME);
    EXPECT_EQ(g_InventoryManager.GetRightClickCatcher(), catcher);
    EXPECT_EQ(FiredOutput(catcher), -1);

    // The inventory saw the right click.
    const CKBOOL caught = 1;
    // The test sets the local flag itself in place of the inventory, so no mouse input has to be
    // simulated.
    catcher->SetLocalParameterValue(0, &caught, sizeof caught);
    EXPECT_EQ(Step(catcher), CKBR_OK);
    EXPECT_EQ(FiredOutput(catcher), 0);
    // A caught click also sets the state to zero and gives up the registration, so the same click
    // cannot be taken twice.
    EXPECT_EQ(g_ArrayManager.GetGameState("TideLevel"), 0);
    EXPECT_EQ(g_InventoryManager.GetRightClickCatcher(), nullptr);

    // Already at zero: out by the second output at once.
    EXPECT_EQ(Step(catcher, 0), CKBR_OK);
    EXPECT_EQ(FiredOutput(catcher), 1);
    EXPECT_EQ(g_ArrayManager.GetGameState("TideLevel"), 0);

    // The state returning to zero while it waits.
    g_ArrayManager.SetGameState("TideLevel", 2);
    Step(catcher, 0);
    g_ArrayManager.SetGameState("TideLevel", 0);
    Step(catcher);
    // A click flag left over from the first part would have ended this wait one step earlier by
    // the first output. The second output therefore also shows that a new wait starts afresh.
    EXPECT_EQ(FiredOutput(catcher), 1);
}

// With no name there is no state to wait for. The block treats this like a state at zero and must
// not register, or right clicks would go to a block that has already left.
TEST_F(PickingBlocksTest, CatchRightClickWithoutAStateNameLeavesAtOnce) {
    CKBehavior *catcher = m_Blocks.Make(FillBehaviorCatchRightClickDecl);
    m_Capture.Take();
    EXPECT_EQ(Step(catcher, 0), CKBR_OK);
    EXPECT_EQ(FiredOutput(catcher), 1);
    EXPECT_EQ(g_InventoryManager.GetRightClickCatcher(), nullptr);
}

TEST_F(PickingBlocksTest, TheInventoryLetsGoOfACatcherThatGoes) {
    CKBehavior *first = m_Blocks.Make(FillBehaviorCatchRightClickDecl);
    CKBehavior *second = m_Blocks.Make(FillBehaviorCatchRightClickDecl);
    SetText(first, 0, "TideLevel");
    SetText(second, 0, "TideLevel");
    g_ArrayManager.SetGameState("TideLevel", 1);
    Step(first, 0);
    Step(second, 0); // takes the registration over
    EXPECT_EQ(g_InventoryManager.GetRightClickCatcher(), second);
    // The callback compares the registered catcher with its own block before clearing. Without
    // that, a block reset late would cut off the one that has taken its place.
    first->CallCallbackFunction(CKM_BEHAVIORRESET); // not first's any more: kept
    EXPECT_EQ(g_InventoryManager.GetRightClickCatcher(), second);
    for (CKDWORD message : {CKM_BEHAVIORDELETE, CKM_BEHAVIORDETACH, CKM_BEHAVIORRESET, CKM_BEHAVIORNEWSCENE,
                            CKM_BEHAVIORDEACTIVATESCRIPT}) {
        // Registered anew for each message, since the previous one has just cleared it.
        g_InventoryManager.SetRightClickCatcher(second);
        second->CallCallbackFunction(message);
        EXPECT_EQ(g_InventoryManager.GetRightClickCatcher(), nullptr) << message;
    }
    // Held by id: a destroyed block is no catcher.
    g_InventoryManager.SetRightClickCatcher(second);
    m_Context.DestroyObject(second);
    EXPECT_EQ(g_InventoryManager.GetRightClickCatcher(), nullptr);
}

} // namespace
} // namespace testing_support
