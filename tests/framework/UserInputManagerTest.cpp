/*
 * Runs the global user input manager against a private engine context, one simulated frame at a
 * time, and checks when the heroine may act, what a reset keeps, and how keys, time scale and
 * scene entry take effect. The fixture points the plugin's globals at its own context and input
 * manager, because the code under test reaches the engine through them. A frame sets the keys,
 * lets the manager process them, then closes the frame so that a key still down next time counts
 * as held, not newly pressed.
 */
#include "plugin/framework/UserInputManager.h"

#include "plugin/core/Globals.h"
#include "plugin/framework/HostInterface.h"
#include "plugin/interface/InterfaceManager.h"
#include "plugin/tables/ArrayManager.h"
#include "plugin/tables/GameTable.h"

#include "engine/CK3dEntity.h"
#include "engine/CKContext.h"
#include "engine/CKInputManager.h"
#include "engine/CKRenderManager.h"
#include "engine/CKTimeManager.h"
#include "support/Capture.h"
#include "support/GameTables.h"
#include "support/PluginGlobals.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using testing_support::DebugCapture;

namespace {

// Keys() releases exactly these six codes before pressing any. A key added here must be added
// there too, or it stays down in later frames.
constexpr int kGrave = 41;
constexpr int kUp = 200;
constexpr int kLeft = 203;
constexpr int kRight = 205;
constexpr int kLeftControl = 29;
constexpr int kA = 30;

class UserInputManagerTest : public testing::Test {
protected:
    // The guard member is already constructed when this runs, so it is in place before the globals
    // are overwritten. A failed ASSERT here makes gtest skip the test body.
    void SetUp() override {
        m_Input = static_cast<CKInputManager *>(m_Context.GetManagerByGuid(INPUT_MANAGER_GUID));
        ASSERT_NE(m_Input, nullptr);
        g_NemoContext = &m_Context;
        g_InputManager = m_Input;
        // A game in scene 21030 (the program starts in one), nothing holding the heroine.
        g_SceneNumber = 21030;
    }
    // The keys of one frame, as the engine sees them.
    void Keys(std::initializer_list<int> down) {
        // Release first, then press: the list is the whole keyboard state of the frame, and an
        // empty list means all six keys are up.
        for (int key : {kUp, kLeft, kRight, kGrave, kLeftControl, kA})
            m_Input->SetKeyDown(key, false);
        for (int key : down)
            m_Input->SetKeyDown(key, true);
    }
    // Call it after the manager has read the keys. It moves the pressed state on, which is how the
    // next frame tells a held key from a new press.
    void EndFrame() { m_Input->PostProcess(); }

    DebugCapture m_Capture;
    CKContext m_Context;
    CKInputManager *m_Input = nullptr;
    // Declared last, so it is destroyed first, while the context the globals point into still
    // exists.
    testing_support::PluginGlobalsGuard m_Globals;
};

TEST_F(UserInputManagerTest, ThePlayerActsOnlyInAGameInASceneWithNothingHoldingHer) {
    CUserInputManager &manager = g_UserInputManager;
    EXPECT_TRUE(manager.CanPlayerAct());
    // Calling an entry with true applies the hold and with false lifts it. The last three entries
    // write globals, so "no game" with true stores 0 in g_InGame.
    const std::pair<const char *, std::function<void(bool)>> holds[] = {
        {"action", [&](bool on) { manager.SetActionInProgress(on); }},
        {"line", [&](bool on) { manager.SetLinePlaying(on); }},
        {"inventory", [&](bool on) { manager.SetInventoryOpen(on); }},
        {"close-up", [&](bool on) { manager.SetCloseUpOpen(on); }},
        {"cut-scene", [&](bool on) { manager.SetCutSceneMode(on); }},
        {"no game", [&](bool on) { g_InGame = on ? 0 : 1; }},
        {"scene 0", [&](bool on) { g_SceneNumber = on ? 0 : 21030; }},
        {"main menu", [&](bool on) { g_SceneNumber = on ? -3 : 21030; }},
    };
    // One hold at a time: the check after lifting it proves that the next entry starts from a free
    // heroine, so a failure belongs to the entry it names.
    for (const auto &[name, hold] : holds) {
        hold(true);
        EXPECT_FALSE(manager.CanPlayerAct()) << name;
        hold(false);
        EXPECT_TRUE(manager.CanPlayerAct()) << name;
    }
    // Putting the phone away does not hold her by itself.
    manager.SetPhoneClosing(true);
    EXPECT_TRUE(manager.CanPlayerAct());
}

TEST_F(UserInputManagerTest, ResetClearsTheStateFlagsAndKeepsTheModeTheDirectionAndTheDebugToggle) {
    CUserInputManager &manager = g_UserInputManager;
    manager.SetActionInProgress(true);
    manager.SetLinePlaying(true);
    manager.SetInventoryOpen(true);
    manager.SetCloseUpOpen(true);
    manager.SetCutSceneMode(true);
    manager.SetPhoneClosing(true);
    manager.SetMouseControl(false);
    // The debug toggle is raised through a real key press. The ASSERT below holds only if the
    // toggle was off and the window had the focus when the test began.
    Keys({kGrave});
    manager.Process();
    EndFrame();
    ASSERT_TRUE(manager.IsDebugToggled());

    manager.OnCKReset();
    EXPECT_FALSE(manager.IsActionInProgress());
    EXPECT_FALSE(manager.IsLinePlaying());
    EXPECT_FALSE(manager.IsInventoryOpen());
    EXPECT_FALSE(manager.IsCloseUpOpen());
    EXPECT_FALSE(manager.IsCutSceneMode());
    EXPECT_FALSE(manager.IsPhoneClosing());
    EXPECT_FALSE(manager.IsMouseControl());
    EXPECT_TRUE(manager.IsDebugToggled());
    EXPECT_FALSE(manager.IsJoystickEnabled());
    manager.Process(); // the grave key is still held: no second flip
    EXPECT_TRUE(manager.IsDebugToggled());
}

TEST_F(UserInputManagerTest, CtrlATakesAScreenshotOnlyWhileDebuggingWithTheFocus) {
    testing_support::TempFolder folder;
    // The screenshot path is relative, so the working folder is moved into the temporary one.
    // Being declared after the folder, this object is undone before the folder is destroyed.
    testing_support::CurrentFolder current(folder.Path());
    ASSERT_NE(m_Context.GetRenderManager()->CreateRenderContext(800, 600), nullptr);
    CUserInputManager &manager = g_UserInputManager;
    // Brings the debug toggle to the wanted state, passes one frame with no keys, then presses
    // Ctrl+A with the wanted focus.
    auto press = [&](bool debug, bool focus) {
        if (manager.IsDebugToggled() != debug) {
            Keys({kGrave});
            // The grave key is ignored without the focus, so the focus is given here whatever the
            // case asks for and set to the wanted value further down.
            g_HasFocus = true;
            manager.Process();
            EndFrame();
        }
        Keys({});
        manager.Process();
        EndFrame();
        g_HasFocus = focus;
        Keys({kLeftControl, kA});
        manager.Process();
        EndFrame();
    };
    // Debugging off with the focus, then debugging on without it: neither may write the file, so
    // one check after both covers them.
    press(false, true);
    press(true, false);
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "ScreenShot" / "ScreenShot00000.JPG"));
    press(true, true);
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "ScreenShot" / "ScreenShot00000.JPG"));
}

TEST_F(UserInputManagerTest, TheGraveKeyFlipsTheDebugToggleOnlyWithTheFocus) {
    CUserInputManager &manager = g_UserInputManager;
    // The starting value is read, not assumed, so the test holds for either state of the shared
    // manager.
    const bool before = manager.IsDebugToggled();
    g_HasFocus = false;
    Keys({kGrave});
    manager.Process();
    EndFrame();
    EXPECT_EQ(manager.IsDebugToggled(), before);

    g_HasFocus = true;
    // The key was down in the unfocused frame, so it has to be released for a frame before it can
    // count as a new press.
    Keys({});
    manager.Process();
    EndFrame();
    Keys({kGrave});
    manager.Process();
    EndFrame();
    EXPECT_EQ(manager.IsDebugToggled(), !before);
    Keys({});
    manager.Process();
    EndFrame();
    Keys({kGrave});
    manager.Process();
    EndFrame();
    EXPECT_EQ(manager.IsDebugToggled(), before);
}

TEST_F(UserInputManagerTest, AScriptsTimeScaleLastsUntilTheNextFrameStep) {
    CKTimeManager *time = m_Context.GetTimeManager();
    ASSERT_NE(time, nullptr);
    time->SetTimeScaleFactor(0.25f);
    g_UserInputManager.Process();
    EXPECT_FLOAT_EQ(time->GetTimeScaleFactor(), 1.0f);
}

// The walking frame is taken again from the camera only when the direction
// comes or goes, or turns by more than the dead angle.
TEST_F(UserInputManagerTest, KeyboardWalkingRetakesTheCameraFrameOnlyPastTheDeadAngle) {
    CUserInputManager &manager = g_UserInputManager;
    g_InterfaceManager.SetCloseUpMode(false);
    // The direction must be read from the keys before the walking step uses it. The result is the
    // angle at which the camera frame was last taken.
    const auto walk = [&](std::initializer_list<int> keys) {
        Keys(keys);
        g_InterfaceManager.ReadKeyboardDirection(0);
        manager.ProcessKeyboardWalking();
        EndFrame();
        return manager.GetLastDirectionAngle();
    };
    EXPECT_FLOAT_EQ(walk({kLeft}), 5.0f);
    EXPECT_FLOAT_EQ(walk({kUp, kLeft}), 5.0f); // 5 degrees: within 15
    // Releasing the keys stores -1 as the angle for no direction. The next press is then a
    // direction that comes anew, so it is taken whatever the dead angle.
    EXPECT_FLOAT_EQ(walk({}), -1.0f);
    EXPECT_FLOAT_EQ(walk({kUp, kRight}), -10.0f);
    g_JoystickDeadAngle = 0.1f; // about 5.7 degrees
    // From -10 to 10 is a turn of 20 degrees, past the dead angle, so the new angle replaces the
    // old one.
    EXPECT_FLOAT_EQ(walk({kUp, kLeft}), 10.0f);

    // Nothing reaches the heroine while she may not act.
    manager.SetLinePlaying(true);
    // Released keys would store -1, as above. Reading 10 again shows that the step leaves the
    // angle alone while a line plays.
    EXPECT_FLOAT_EQ(walk({}), 10.0f);
}

TEST_F(UserInputManagerTest, EnteringASceneHidesTheAuthoringMarkersAndSetsTheirOrder) {
    struct Marker {
        const char *name;
        int zOrder;
        bool hidden;
    };
    // The last three rows are near misses that must stay visible at order 0: "Clicker" has no
    // underscore or space after "Clic", and "bbox" differs from "BBox" only in case.
    const Marker markers[] = {
        {"BBox01", 100, true},     {"WClick_door", -100, true}, {"WWalk3", -100, true},
        {"Clic_lamp", -100, true}, {"Clic lamp", -100, true},   {"PFGrid", -99, true},
        {"Clicker", 0, false},     {"bbox", 0, false},          {"Table", 0, false},
    };
    std::vector<CK3dEntity *> entities;
    for (const Marker &marker : markers) {
        auto *entity = static_cast<CK3dEntity *>(m_Context.CreateObject(CKCID_3DOBJECT, marker.name));
        ASSERT_NE(entity, nullptr);
        entity->Show(CKSHOW);
        entities.push_back(entity);
    }
    g_SceneNumber = -1;
    // Switched on beforehand so that the last check sees scene entry clear it.
    g_InterfaceManager.SetCloseUpMode(true);
    g_UserInputManager.OnSceneEntered();
    for (std::size_t i = 0; i < entities.size(); ++i) {
        EXPECT_EQ(entities[i]->GetZOrder(), markers[i].zOrder) << markers[i].name;
        EXPECT_EQ(entities[i]->IsVisible(), !markers[i].hidden) << markers[i].name;
    }
    // Not a close-up: the virtual cursor no longer moves freely.
    EXPECT_FALSE(g_InterfaceManager.IsCloseUpMode());
}

TEST_F(UserInputManagerTest, EnteringACloseUpCentresTheVirtualCursorAndFreesIt) {
    testing_support::CreateGameTables(m_Context);
    // The tables must exist before the array manager looks them up.
    g_ArrayManager.FindArrays();
    CKDataArray *scenes = game_table::FindTable(&m_Context, "SceneArray");
    ASSERT_NE(scenes, nullptr);
    const struct {
        int scene;
        int closeUp;
    } rows[] = {{21030, 0}, {21031, 1}};
    for (const auto &row : rows) {
        const int index = game_table::AppendRow(scenes);
        game_table::SetInt(scenes, index, 0, row.scene);
        // Column 0 is the scene number and column 2 its close-up flag, which decides the cursor
        // mode on entry.
        game_table::SetInt(scenes, index, 2, row.closeUp);
    }

    g_InterfaceManager.SetMenuMode(false);
    g_SceneNumber = 21031;
    g_UserInputManager.OnSceneEntered();
    EXPECT_TRUE(g_InterfaceManager.IsCloseUpMode());
    // The middle of an 800 by 600 screen: 800 / 2 and 600 / 2.
    EXPECT_FLOAT_EQ(g_InterfaceManager.GetVirtualCursorX(), 400.0f);
    EXPECT_FLOAT_EQ(g_InterfaceManager.GetVirtualCursorY(), 300.0f);

    g_SceneNumber = 21030;
    g_UserInputManager.OnSceneEntered();
    EXPECT_FALSE(g_InterfaceManager.IsCloseUpMode());
    EXPECT_FLOAT_EQ(g_InterfaceManager.GetVirtualCursorX(), 400.0f); // left where it was
}

} // namespace
