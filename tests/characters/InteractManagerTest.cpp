// The interaction: items and their groups, cursors and the held item, the
// frames after a scene change, floor clicks and walk-on warps.

#include "plugin/characters/InteractManager.h"
#include "plugin/characters/FloorManager.h"
#include "plugin/characters/Nirelia.h"
#include "plugin/core/CursorLink.h"
#include "plugin/core/Globals.h"
#include "plugin/core/InteractLink.h"
#include "plugin/core/PickLink.h"
#include "plugin/core/PlayerControl.h"
#include "support/Capture.h"
#include "support/PluginGlobals.h"

#include "engine/CKAll.h"
#include "engine/CKContext.h"
#include "engine/CKInputManager.h"
#include "engine/CKParameter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using testing::HasSubstr;
using testing::Not;

// Answers come from plain public fields, so a test changes control mode or freezes the player by
// assigning one between frames. By default the mouse is in control, the player may act and debug
// is off.
class FakeControl final : public CPlayerControl {
public:
    bool IsMouseControl() const override { return mouse; }
    bool CanPlayerAct() const override { return canAct; }
    bool IsDebugToggled() const override { return debug; }
    bool mouse = true, canAct = true, debug = false;
};

// Records what the manager asks for. The whole sequence of cursors is kept, so a test can check
// the last one, an exact list, or that none was set at all.
class FakeCursor final : public CCursorLink {
public:
    bool IsMouseInView() const override { return true; }
    void ShowMouse(bool show) override { shown = show; }
    void SetCursor(int cursor) override { cursors.push_back(cursor); }
    bool shown = true;
    std::vector<int> cursors;
};

// A hit counts only if the entity belongs to the group the manager passes in. A test that sets
// `underMouse` or `underFeet` therefore also proves the entity was put in that group. A null group
// or an unset entity gives no hit.
class FakePick final : public CPickLink {
public:
    CK3dEntity *MousePickGroup(CKGroup *group) override {
        return group && underMouse && group->IsMember(underMouse) ? underMouse : nullptr;
    }
    CK3dEntity *PointPickGroup(const VxVector &, CKGroup *group) override {
        return group && underFeet && group->IsMember(underFeet) ? underFeet : nullptr;
    }
    CK3dEntity *underMouse = nullptr;
    CK3dEntity *underFeet = nullptr;
};

// Stands in for the interface. `icon` starts as "unset" so that an icon deliberately emptied to ""
// can be told from one that was not touched. `texts` keeps the latest text for each widget name.
class FakeInteract final : public CInteractLink {
public:
    // An empty `held` is reported as a null pointer, meaning empty hands. Otherwise the pointer
    // refers into `held` and is good only until a test assigns that string again.
    const char *GetHeldItemName() const override { return held.empty() ? nullptr : held.c_str(); }
    void ParkMouse() override { parked = true; }
    void ActivateActionIcon(bool on) override { iconShown = on; }
    void SetActionIcon(const std::string &sprite, int, int, int, int) override { icon = sprite; }
    void ActivateDebugOverlay(bool on) override { overlay = on; }
    void SetDebugText(const std::string &widget, const std::string &text) override { texts[widget] = text; }
    std::string held, icon = "unset";
    bool parked = false, iconShown = false, overlay = false;
    std::map<std::string, std::string> texts;
};

class InteractManagerTest : public testing::Test {
protected:
    // The context and the four links are put in place before BootInit, which already uses them: it
    // writes the version text through the interact link.
    void SetUp() override {
        g_NemoContext = &context;
        g_InputManager = context.GetInputManager();
        SetPlayerControl(&control);
        SetCursorLink(&cursor);
        SetPickLink(&pick);
        SetInteractLink(&interact);
        g_InteractManager.BootInit();
    }
    // The links point at members of this fixture while the plugin's globals outlive it, so they
    // are cleared before the fakes are destroyed.
    void TearDown() override {
        SetPlayerControl(nullptr);
        SetCursorLink(nullptr);
        SetPickLink(nullptr);
        SetInteractLink(nullptr);
    }

    CK3dEntity *Entity(const char *name) {
        return static_cast<CK3dEntity *>(context.CreateObject(CKCID_3DOBJECT, name));
    }
    // A script whose sub-behaviour "HasObjectInHand" asks for the item.
    CKBehavior *ScriptAsking(const char *wanted) {
        // With null the script has no sub-behaviour, so it asks for no item. With a name, the
        // input parameter has to be created before index 0 can be fetched and given its value.
        auto *script = static_cast<CKBehavior *>(context.CreateObject(CKCID_BEHAVIOR, "Script"));
        if (wanted) {
            auto *test = static_cast<CKBehavior *>(context.CreateObject(CKCID_BEHAVIOR, "HasObjectInHand"));
            test->CreateInputParameter("Object", CKPGUID_STRING);
            test->GetInputParameter(0)->SetStringValue(wanted);
            script->AddSubBehavior(test);
        }
        return script;
    }
    // The same entity is passed twice to AddItem, so one object serves both roles and
    // `GetPickEntity()` can be placed under the mouse. Repeated calls create separate entities
    // that may share the default name.
    CInteractItem *Item(int arrow, CKBehavior *script = nullptr, const char *name = "Lamp") {
        CK3dEntity *object = Entity(name);
        return g_InteractManager.AddItem(object, 1.0f, 1.0f, 1, 3, name, object, script, arrow, false, 0.0f,
                                         false);
    }
    // One frame with the left button pressed in it or not.
    void Frame(bool click) {
        g_InputManager->SetMouseButton(0, false);
        g_InputManager->PreProcess();
        g_InputManager->SetMouseButton(0, click);
        g_InteractManager.Process();
    }
    // Uses up the five frames that ignore clicks, without clicking, so the next Frame is the first
    // one whose click counts.
    void PastSceneStart() {
        for (int i = 0; i < 5; ++i)
            Frame(false);
    }

    // Members are destroyed in reverse order: the globals guard goes first, while the context and
    // the fakes still exist, and the debug capture goes last.
    testing_support::DebugCapture debugger;
    CKContext context;
    FakeControl control;
    FakeCursor cursor;
    FakePick pick;
    FakeInteract interact;
    testing_support::PluginGlobalsGuard globals;
};

TEST_F(InteractManagerTest, ArrowTypesGiveCursorsAndAHeldItemMustMatch) {
    struct Case {
        int arrow;
        const char *held;   // "" for none
        const char *wanted; // the script's HasObjectInHand, null for none
        int cursor;         // -1: none shown
        bool allowed;
    };
    // Each row is one independent check. For example, arrow 1 with "Key" held and "key" wanted
    // matches despite the case, so activation is allowed, but cursor 0 is shown instead of 1.
    // Arrow 0 with "Rope" wanted does not match, giving cursor 7 and a refusal.
    const Case cases[] = {
        {0, "", nullptr, 0, true},
        {1, "", nullptr, 1, true},
        {3, "", nullptr, 3, true},
        {4, "", nullptr, 4, true},
        {6, "", nullptr, 6, true},
        {7, "", nullptr, 7, true},
        {8, "", nullptr, 8, true},
        {15, "", nullptr, 15, true},
        {2, "", nullptr, -1, false},
        {5, "", nullptr, -1, false},
        {16, "", nullptr, -1, false},
        // A held item: the script must ask for it (letter case aside).
        {0, "Key", nullptr, 7, false},
        {0, "Key", "Rope", 7, false}, // a test for another item accepts none
        {3, "Key", "KEY", 3, true},
        {1, "Key", "key", 0, true}, // dialogue shows the action while holding
        {7, "Key", "Key", 0, true},
        {4, "Key", nullptr, 4, true}, // warps take no item
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "arrow " << c.arrow << " held '" << c.held << "'");
        interact.held = c.held;
        // Cleared for each row, because the expectations below look at the complete list and not
        // just at its last entry.
        cursor.cursors.clear();
        CInteractItem *item = Item(c.arrow, ScriptAsking(c.wanted));
        EXPECT_EQ(g_InteractManager.SetCursorAndCheckActivation(item), c.allowed);
        if (c.cursor < 0) {
            EXPECT_TRUE(cursor.cursors.empty());
            EXPECT_THAT(debugger.Take(), HasSubstr("SetCursorAndCheckActivation : Invalid arrowType!"));
        } else {
            // Comparing whole vectors also proves that a single check sets the cursor exactly
            // once.
            EXPECT_EQ(cursor.cursors, std::vector<int>{c.cursor});
        }
        g_InteractManager.RemoveItem(item);
    }
}

TEST_F(InteractManagerTest, KeyboardControlShowsTheCursorAsTheActionIcon) {
    // Without mouse control the same choice of cursor goes out as a sprite name through the
    // interact link, and the cursor link receives nothing.
    control.mouse = false;
    CInteractItem *item = Item(kArrowTake);
    g_InteractManager.SetCurrentItem(item);
    EXPECT_EQ(g_InteractManager.GetCurrentItem(), item);
    EXPECT_EQ(interact.icon, "Fat_Take");
    EXPECT_TRUE(cursor.cursors.empty());
    // Removing the current item clears it first: the icon empties.
    g_InteractManager.RemoveItem(item);
    EXPECT_EQ(g_InteractManager.GetCurrentItem(), nullptr);
    EXPECT_EQ(interact.icon, "");
    EXPECT_TRUE(interact.parked);
    EXPECT_TRUE(g_InteractManager.GetItems().empty());
}

TEST_F(InteractManagerTest, TheFirstFiveFramesOfASceneIgnoreClicks) {
    CInteractItem *item = Item(kArrowAction);
    pick.underMouse = item->GetPickEntity();
    // Restarts the countdown that a new scene begins with, so the loop below covers exactly its
    // five frames.
    g_InteractManager.ResetSceneStartDelay();
    for (int frame = 1; frame <= 5; ++frame) {
        SCOPED_TRACE(frame);
        Frame(true);
        // `shown` starts out true, so false here means the manager actively hid the mouse. Each of
        // these frames also carries a click on the item, which must leave no cursor and no walk
        // behind.
        EXPECT_FALSE(cursor.shown);
        EXPECT_TRUE(cursor.cursors.empty());
        EXPECT_FALSE(g_Nirelia.IsWalkTarget(item));
    }
    Frame(true); // the sixth goes to the item
    EXPECT_TRUE(cursor.shown);
    EXPECT_EQ(cursor.cursors.back(), kArrowAction);
    EXPECT_TRUE(g_Nirelia.IsWalkTarget(item));
}

TEST_F(InteractManagerTest, AHeldItemTheScriptDoesNotAskForMakesTheClickDoNothing) {
    interact.held = "Key";
    // The held "Key" differs from the wanted "Rope", so the check refuses the item: the cursor
    // turns to the refusing form and the click starts no walk.
    CInteractItem *item = Item(kArrowAction, ScriptAsking("Rope"));
    pick.underMouse = item->GetPickEntity();
    PastSceneStart();
    Frame(true);
    EXPECT_EQ(cursor.cursors.back(), kArrowActionNo);
    EXPECT_FALSE(g_Nirelia.IsWalkTarget(item));
}

TEST_F(InteractManagerTest, AFloorClickWithoutFloorsWarnsAndNobodyMoves) {
    // Nothing is set under the mouse, so the click falls through the items to the floor, and this
    // test registers no floor.
    PastSceneStart();
    Frame(true);
    EXPECT_EQ(cursor.cursors.back(), kArrowNone);
    // The warning goes to the engine's console, not to the debug capture. The assertion on
    // emptiness has to stop the test, since `back()` on an empty vector is undefined.
    const std::vector<std::string> console = context.TakeConsoleLines();
    ASSERT_FALSE(console.empty());
    EXPECT_THAT(console.back(), HasSubstr("user clicked detected but there is no floor in this scene"));
    EXPECT_FALSE(g_Nirelia.IsWalkActive());
}

TEST_F(InteractManagerTest, WhileThePlayerCannotActTheMenuCursorShows) {
    // The item lies under the mouse and is clicked, yet the blocked player takes precedence: the
    // item's own cursor is not the one left showing, and no walk begins.
    control.canAct = false;
    CInteractItem *item = Item(kArrowAction);
    pick.underMouse = item->GetPickEntity();
    PastSceneStart();
    Frame(true);
    EXPECT_EQ(cursor.cursors.back(), kArrowMenu);
    EXPECT_FALSE(g_Nirelia.IsWalkTarget(item));
}

TEST_F(InteractManagerTest, WarpsGetAFrameAndNeverBecomeCurrent) {
    CK3dEntity *door = Entity("Door");
    const VxVector exit(1.0f, 0.0f, 2.0f), angles(0.0f, 90.0f, 0.0f);
    // No plane is given, so the door itself joins the warp group as well as the entity group. The
    // item's object is not the door but a frame made for it, named from "wFrame_" and the door's
    // name.
    CInteractItem *warp =
        g_InteractManager.AddWarpItem(exit, angles, door, nullptr, nullptr, true, kArrowWarpN);
    ASSERT_NE(warp, nullptr);
    CK3dEntity *frame = warp->GetObject();
    ASSERT_NE(frame, nullptr);
    EXPECT_STREQ(frame->GetName(), "wFrame_Door");
    EXPECT_EQ(frame->GetFlags(), 2u);
    EXPECT_TRUE(frame->IsDynamic());
    EXPECT_EQ(warp->GetWalkPosition(), exit);
    EXPECT_TRUE(g_InteractManager.GetEntityGroup()->IsMember(door));
    EXPECT_TRUE(g_InteractManager.GetWarpGroup()->IsMember(door));

    // The call is accepted but has no effect for a warp, so the current item stays null.
    g_InteractManager.SetCurrentItem(warp);
    EXPECT_EQ(g_InteractManager.GetCurrentItem(), nullptr);
    // Hovering it only shows its cursor.
    pick.underMouse = door;
    PastSceneStart();
    Frame(false);
    EXPECT_EQ(cursor.cursors.back(), kArrowWarpN);

    // The ID is read while the frame still exists. ClearItems destroys the frame, so its pointer
    // must not be used afterwards; looking up the ID safely shows that it is gone.
    const CK_ID frameId = frame->GetID();
    g_InteractManager.ClearItems();
    EXPECT_EQ(context.GetObject(frameId), nullptr);
    EXPECT_EQ(g_InteractManager.GetEntityGroup()->GetObjectCount(), 0);
}

TEST_F(InteractManagerTest, AWarpWithoutTargetIsRefused) {
    // The third argument, the target, is null. The refusal returns null, leaves a message in the
    // debug output and adds nothing to the list.
    EXPECT_EQ(
        g_InteractManager.AddWarpItem(VxVector(), VxVector(), nullptr, nullptr, nullptr, true, kArrowWarp),
        nullptr);
    EXPECT_THAT(debugger.Take(), HasSubstr("AddWarpItem"));
    EXPECT_TRUE(g_InteractManager.GetItems().empty());
}

TEST_F(InteractManagerTest, ResetForgetsTheFramesItHasNoLongerTheRightToDestroy) {
    CK3dEntity *door = Entity("Door");
    CInteractItem *warp =
        g_InteractManager.AddWarpItem(VxVector(), VxVector(), door, nullptr, nullptr, true, kArrowWarp);
    const CK_ID frameId = warp->GetObject()->GetID();
    // Unlike ClearItems, this drops the items and the group pointers but leaves the warp's frame
    // alive in the context.
    g_InteractManager.OnCKReset();
    EXPECT_NE(context.GetObject(frameId), nullptr); // the engine's reset disposes of it
    EXPECT_TRUE(g_InteractManager.GetItems().empty());
    EXPECT_EQ(g_InteractManager.GetEntityGroup(), nullptr);
    // Removal now finds no group and no item.
    g_InteractManager.RemoveItem(warp);
}

// Blocks and the heroine remember items by serial: a serial must never name
// a later item, whatever cleared the list in between.
TEST_F(InteractManagerTest, SerialsAreNeverReusedUntilTheGlobalsAreReset) {
    const int first = Item(kArrowAction)->GetSerial();
    // Serials start above or below zero but not at it, which leaves 0 free to mean no item.
    EXPECT_NE(first, 0);
    g_InteractManager.ClearItems();
    const int afterClear = Item(kArrowAction)->GetSerial();
    g_InteractManager.OnCKReset();
    EXPECT_EQ(g_InteractManager.FindItemBySerial(afterClear), nullptr) << "no item at all";
    // The reset left the manager without its groups, so it is booted again before another item is
    // added.
    g_InteractManager.BootInit();
    CInteractItem *afterReset = Item(kArrowAction);
    EXPECT_LT(first, afterClear);
    // Together with the line above this gives a strictly rising order across both a clear and a
    // reset: the count survives each of them.
    EXPECT_LT(afterClear, afterReset->GetSerial());
    EXPECT_EQ(g_InteractManager.FindItemBySerial(afterReset->GetSerial()), afterReset);
    for (int gone : {0, -1, first, afterClear})
        EXPECT_EQ(g_InteractManager.FindItemBySerial(gone), nullptr) << gone;

    // Only this full reset of the globals restarts the count, so the first item afterwards gets
    // the same serial as the first item of the test.
    testing_support::ResetPluginGlobals();
    g_InteractManager.BootInit();
    EXPECT_EQ(Item(kArrowAction)->GetSerial(), first) << "the reset routine restarts the count";
}

// Items leave one by one from the front and the middle: the lookup by
// serial still finds each remaining item and none of the removed ones.
TEST_F(InteractManagerTest, SerialLookupFollowsItemsRemovedOneByOne) {
    std::vector<CInteractItem *> items;
    std::vector<int> serials;
    for (int i = 0; i < 5; ++i) {
        items.push_back(Item(kArrowAction));
        // Serials are copied while all five items exist, because a removed item can no longer be
        // asked for its own.
        serials.push_back(items.back()->GetSerial());
    }
    // Index 2 goes first and then index 0, leaving 1, 3 and 4. The old pointers at 0 and 2 are not
    // dereferenced below.
    g_InteractManager.RemoveItem(items[2]);
    g_InteractManager.RemoveItem(items[0]);
    for (std::size_t i = 0; i < items.size(); ++i) {
        CInteractItem *expected = i == 0 || i == 2 ? nullptr : items[i];
        EXPECT_EQ(g_InteractManager.FindItemBySerial(serials[i]), expected) << i;
    }
    // One past the newest serial has not been handed out, so the lookup must find nothing rather
    // than the last item.
    EXPECT_EQ(g_InteractManager.FindItemBySerial(serials.back() + 1), nullptr);
}

TEST_F(InteractManagerTest, InKeyboardControlWalkingOntoAWarpPlaneTakesTheWarp) {
    control.mouse = false;
    auto *heroine = static_cast<CKCharacter *>(context.CreateObject(CKCID_CHARACTER, "Nirel"));
    g_Nirelia.SetCharacterObject(heroine);
    CK3dEntity *door = Entity("Door");
    CK3dEntity *plane = Entity("DoorStep");
    // With a plane given, the plane takes the door's place in the warp group, and looking up the
    // plane leads back to this warp.
    CInteractItem *warp =
        g_InteractManager.AddWarpItem(VxVector(), VxVector(), door, plane, nullptr, true, 4);
    EXPECT_TRUE(g_InteractManager.GetWarpGroup()->IsMember(plane));
    EXPECT_FALSE(g_InteractManager.GetWarpGroup()->IsMember(door));
    EXPECT_EQ(g_InteractManager.FindItemByEntity(plane), warp);
    pick.underFeet = plane;
    // No click is involved and no earlier frames are run: a single Process call with the plane
    // underfoot is enough to start the walk.
    g_InteractManager.Process();
    EXPECT_TRUE(g_Nirelia.IsWalkTarget(warp));
    // Straight to the warp point in front of the frame, along no grid path;
    // the next warp walk follows the grid again.
    EXPECT_TRUE(g_Nirelia.GetPath().empty());
    EXPECT_EQ(g_Nirelia.GetDestination(), VxVector(0.0f, 0.0f, -1.2f));
    EXPECT_TRUE(g_Nirelia.GetWarpUsesPath());
    EXPECT_EQ(cursor.cursors.back(), kArrowWarp);
    EXPECT_TRUE(interact.iconShown);
    // The heroine object belongs to this test's context, while `g_Nirelia` is global, so the link
    // is cut before the context goes.
    g_Nirelia.SetCharacterObject(nullptr);
}

TEST_F(InteractManagerTest, TheDebugOverlayShowsVersionSceneAndRate) {
    g_InteractManager.BootInit();
    EXPECT_EQ(interact.texts["InteractManagerDebugVersion"], "Morvane demo version 1.0.0.11");
    // A scene number of -1 stands for no scene and is displayed as "- void -".
    g_SceneNumber = -1;
    // The rate is derived from the frame time in milliseconds: 1000 / 20 = 50, hence "FPS:50 ".
    // Every frame here has the same length, so the result does not depend on how many are counted.
    context.GetTimeManager()->SetLastDeltaTime(20.0f);
    g_InteractManager.Process();
    EXPECT_FALSE(interact.overlay);
    control.debug = true;
    for (int i = 0; i < 8; ++i)
        g_InteractManager.Process();
    EXPECT_TRUE(interact.overlay);
    EXPECT_EQ(interact.texts["InteractManagerDebugTextDevLine4"], "FPS:50 ");
    EXPECT_EQ(interact.texts["InteractManagerDebugTextScene"], "- void -");
}

// The frame's close-up tests, by the interaction and by the heroine's walk,
// share one report of a scene the table lacks.
TEST_F(InteractManagerTest, ASceneMissingFromTheTableIsReportedOnceNotEveryFrame) {
    g_SceneNumber = 21030;
    // Empties the capture first, so that only messages from the ten frames below are counted.
    debugger.Take();
    for (int i = 0; i < 10; ++i) {
        Frame(false);
        g_Nirelia.Process();
    }
    const std::string log = debugger.Take();
    const std::string line = "Can't find scene 21030";
    const auto first = log.find(line);
    EXPECT_NE(first, std::string::npos) << log;
    // Searching again from just past the first match finds any second copy. Ten frames run both
    // the interaction and the heroine, and still one line is expected.
    EXPECT_EQ(log.find(line, first + 1), std::string::npos) << log;
}

TEST_F(InteractManagerTest, TheWalkPositionDefaultsToTheObjectAndTheLookRangeIsSquared) {
    CInteractItem *item = Item(kArrowAction);
    const VxVector at(2.0f, 0.0f, 3.0f);
    item->GetObject()->SetPosition(&at);
    // A zero vector counts as no position given: the item then takes the object's position, set
    // just above, and has no alignment.
    item->SetWalkPosition(VxVector());
    EXPECT_EQ(item->GetWalkPosition(), at);
    EXPECT_TRUE(item->IsWalkPositionFromObject());
    EXPECT_TRUE(item->HasNoAlignment());
    item->SetActivationDistance(3.0f, 0.5f);
    // The first distance is stored squared, 3 * 3 = 9, so it is to be compared with squared
    // distances and not with plain ones.
    EXPECT_EQ(item->GetLookRangeSquared(), 9.0f);
    // An item never registered is ignored.
    CInteractItem stray;
    g_InteractManager.RemoveItem(&stray);
    EXPECT_EQ(g_InteractManager.GetItems().size(), 1u);
}

} // namespace
