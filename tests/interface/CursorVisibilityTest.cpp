#include "plugin/characters/InteractManager.h"

#include "InputFixture.h"

#include "plugin/core/Globals.h"
#include "plugin/core/PlayerControl.h"
#include "plugin/interface/InventoryManager.h"

namespace testing_support {
namespace {

// The interaction step decides whether the cursor shows, and so whether the
// screens hear the pointer at all.
class CursorVisibilityTest : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        WritePicture("Second", 4, 4);
        WritePicture("Menu", 4, 4);
        g_InterfaceManager.GetMouse()->AddCursor("Second", false);
        g_InterfaceManager.GetMouse()->AddCursor("Menu", false);
        g_InterfaceManager.ShowMouse(false);
        m_Screen = &AddGroup("Screen", 1);
        AddButton(*m_Screen, "button", 100, 100, 50, 50);
        m_Input->SetMousePosition(120, 120);
        Frame();
    }
    // A frame of the pump's interaction step, then the interface's.
    void PumpFrame() {
        g_InteractManager.Process();
        m_Journal.clear();
        Frame();
    }
    CObjectGroup *m_Screen = nullptr;
};

TEST_F(CursorVisibilityTest, ThePlayerActingInViewShowsTheCursorAndTheScreensHearIt) {
    g_SceneNumber = 21040;
    // The first five frames of a scene keep the cursor hidden.
    for (int frame = 0; frame < 5; ++frame) {
        PumpFrame();
        EXPECT_FALSE(g_InterfaceManager.GetMouse()->IsVisible());
    }
    PumpFrame();
    EXPECT_TRUE(g_InterfaceManager.GetMouse()->IsVisible());
    EXPECT_TRUE(Saw("button:input"));
}

TEST_F(CursorVisibilityTest, OutsideTheViewNothingChanges) {
    g_SceneNumber = 21040;
    m_Input->SetMousePosition(900, 120);
    Frame();
    PumpFrame();
    EXPECT_FALSE(g_InterfaceManager.GetMouse()->IsVisible());
    EXPECT_FALSE(Saw("button:input-outside"));
}

TEST_F(CursorVisibilityTest, WhileThePlayerCannotActTheCursorHidesUnlessAScreenWantsIt) {
    g_SceneNumber = -1; // no scene yet: nobody may act
    PumpFrame();
    EXPECT_EQ(g_InterfaceManager.GetCursor(), 2);
    EXPECT_FALSE(g_InterfaceManager.GetMouse()->IsVisible());
    EXPECT_FALSE(Saw("button:input"));

    g_InGame = 0; // a menu holds the game: the cursor stays for it
    PumpFrame();
    EXPECT_TRUE(g_InterfaceManager.GetMouse()->IsVisible());
    EXPECT_TRUE(Saw("button:input"));
}

TEST_F(CursorVisibilityTest, AnOpenBoardKeepsTheCursorWhileThePhoneLeavesItToItsPanel) {
    g_SceneNumber = 21030;
    for (int frame = 0; frame < 6; ++frame)
        PumpFrame();
    struct Case {
        int state;
        bool visible;
    };
    for (const Case &c : {Case{kInventoryBoard, true}, Case{kInventoryItemInHand, true},
                          Case{kInventoryPhone, false}, Case{kInventoryClosed, true}}) {
        SCOPED_TRACE(c.state);
        g_InventoryManager.SetState(c.state);
        GetPlayerControl().SetInventoryOpen(c.state != kInventoryClosed);
        PumpFrame();
        EXPECT_EQ(g_InterfaceManager.GetMouse()->IsVisible(), c.visible);
        EXPECT_EQ(Saw("button:input"), c.visible);
    }
    g_InventoryManager.SetState(kInventoryClosed);
    GetPlayerControl().SetInventoryOpen(false);
}

} // namespace
} // namespace testing_support
