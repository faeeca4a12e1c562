/*
 * Drives the inventory through whole frames and checks what the player would see: the item board,
 * the document board, the item in hand, the close-up of a document, the back button and the notice
 * for a new item. Tests fill the game tables with rows, send mouse, key or pad input or raise a
 * click on a named widget, and then read the state, the groups and the captured log. The managers
 * are globals shared by the tests, so the fixture prepares them anew and a test puts back much of
 * what it switched itself. The later tests run the script blocks that open these screens or tune
 * the close-up, one block step at a time.
 */
#include "plugin/interface/InventoryManager.h"

#include "InputFixture.h"
#include "framework/BlockHarness.h"

#include "plugin/characters/InteractManager.h"
#include "plugin/characters/PersoManager.h"
#include "plugin/core/PlayerControl.h"
#include "plugin/dialogue/Dialog.h"
#include "plugin/dialogue/DialogCondition.h"
#include "plugin/dialogue/DialogReactor.h"
#include "plugin/framework/UserInputManager.h"
#include "plugin/interface/Background.h"
#include "plugin/interface/BaseButton.h"
#include "plugin/interface/CellphoneManager.h"
#include "plugin/interface/InGameMenuManager.h"
#include "plugin/interface/MainMenuManager.h"
#include "plugin/interface/StaticObject.h"
#include "plugin/interface/blocks/Blocks.h"
#include "plugin/media/Texture.h"
#include "plugin/tables/ArrayManager.h"
#include "support/GameTables.h"

#include "engine/CKBehavior.h"
#include "engine/CKDataArray.h"
#include "engine/CKParameter.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using namespace block_harness;

// Keyboard control with a game pad: its buttons are the interface's key bits
// (the game itself never switches the pad on).
class JoystickControl final : public CPlayerControl {
public:
    // The control in force is remembered in the initialiser list, before SetPlayerControl replaces
    // it. Reading it afterwards would yield this object, and the forwarding methods would call
    // themselves without end.
    explicit JoystickControl(CKInputManager &input) : m_Input(input), m_Previous(&GetPlayerControl()) {
        m_Input.SetJoystickAttached(0, true);
        SetPlayerControl(this);
    }
    // Puts back the earlier control and unplugs the pad, so an instance has to end before the
    // fixture's input manager does. As a local variable of a test it does.
    ~JoystickControl() {
        SetPlayerControl(m_Previous);
        m_Input.SetJoystickAttached(0, false);
    }
    // A copy would unplug the pad and reinstall the old control when it ends, while the first
    // object is still in use.
    JoystickControl(const JoystickControl &) = delete;
    JoystickControl &operator=(const JoystickControl &) = delete;
    bool IsMouseControl() const override { return false; }
    bool IsJoystickEnabled() const override { return true; }
    // Only the kind of control differs from the one before. The line, inventory and close-up flags
    // are handed on, so there is one set of them whichever control is asked.
    bool IsLinePlaying() const override { return m_Previous->IsLinePlaying(); }
    void SetLinePlaying(bool playing) override { m_Previous->SetLinePlaying(playing); }
    void SetInventoryOpen(bool open) override { m_Previous->SetInventoryOpen(open); }
    void SetCloseUpOpen(bool open) override { m_Previous->SetCloseUpOpen(open); }
    bool IsCloseUpOpen() const override { return m_Previous->IsCloseUpOpen(); }

private:
    CKInputManager &m_Input;
    CPlayerControl *m_Previous;
};

// The game with its item table, the inventory booted; each Step is one frame:
// the interface's input, then the inventory's frame step.
class InventoryTest : public testing_support::InputTest {
protected:
    // The tables have to exist before FindArrays looks them up by name, and both come before Init.
    // Rows may follow later, as the tests add their items after this. Taking the captured text at
    // the end throws away what the set-up logged, so a test that searches the log finds only its
    // own messages.
    void SetUp() override {
        InputTest::SetUp();
        testing_support::CreateGameTables(m_Context);
        g_ArrayManager.FindArrays();
        AddRow("SceneArray", {21030, 0, 0, 0, 0});
        // The third column sets scenes apart: 21030 has 0 and is the ordinary scene, 21041 has 2
        // and ignores the inventory keys, 21042 has 1 and switches the phone shortcut off.
        AddRow("SceneArray", {21041, 0, 2, 0, 0});
        AddRow("SceneArray", {21042, 0, 1, 0, 0});
        AddGameState("g_nirelvetement", 0);
        g_SceneNumber = 21030;
        g_InventoryManager.Init();
        m_Capture.Take();
    }
    void TearDown() override { g_InventoryManager.OnCKReset(); }

    // Fills a new row from column 0 on, one value per column, so the list must not be longer than
    // the table is wide. The table name has to exist, since the pointer is used unchecked.
    void AddRow(const char *table, std::initializer_list<int> values) {
        auto *array = static_cast<CKDataArray *>(m_Context.GetObjectByNameAndClass(table, CKCID_DATAARRAY));
        const int row = array->AddRow();
        int column = 0;
        for (int value : values)
            array->SetElementValue(row, column++, value);
    }
    void AddGameState(const char *name, int value) {
        auto *array =
            static_cast<CKDataArray *>(m_Context.GetObjectByNameAndClass("GameStateArray", CKCID_DATAARRAY));
        const int row = array->AddRow();
        array->SetElementStringValue(row, 0, name);
        array->SetElementValue(row, 1, value);
    }
    // An item row: carried (state 1) unless told otherwise; kind 0 an object.
    // The tables hold their names in lower case.
    void AddItem(const std::string &name, int kind = 0, int state = 1) {
        auto *array =
            static_cast<CKDataArray *>(m_Context.GetObjectByNameAndClass("ItemArray", CKCID_DATAARRAY));
        const int row = array->AddRow();
        array->SetElementStringValue(row, 0, name);
        array->SetElementValue(row, 1, state);
        array->SetElementValue(row, 2, kind);
    }
    // The number in the name is also the place in the grid while every item is carried: thing3 is
    // the first of the second row, with three items to a row.
    void AddObjects(int count) {
        for (int i = 0; i < count; ++i)
            AddItem("thing" + std::to_string(i));
    }

    // Timed tests pass their own length, such as 350 ms for a fade. Inside the fixture this name
    // hides block_harness::Step, which is why the block tests spell out the namespace.
    void Step(float ms = 10.0f) {
        Frame(ms);
        g_InventoryManager.Process();
    }
    // Two frames: the first sees the button go down, which is what the inventory reacts to, and
    // the second sees it up again. Without the release the next call would bring no new press.
    void RightClick() {
        m_Input->SetMouseButton(1, true);
        Step();
        m_Input->SetMouseButton(1, false);
        Step();
    }
    void Wheel(int delta) {
        m_Input->AddWheel(delta);
        Step();
    }
    // What a click on the widget does: its behaviours, then the next frame step.
    void Click(const char *group, const std::string &widget) {
        CObjectGroup *owner = g_InterfaceManager.GetGroup(group);
        ASSERT_NE(owner, nullptr) << group;
        CInterfaceObject *object = owner->GetObject(widget);
        ASSERT_NE(object, nullptr) << widget;
        object->RaiseEvent(kEventClicked);
        object->ExecuteBehaviors();
        g_InventoryManager.Process();
    }
    // Gives null both for a missing group and for a missing widget, so a test can check that
    // something is gone even after its whole group was destroyed.
    CInterfaceObject *Widget(const char *group, const std::string &name) const {
        CObjectGroup *owner = g_InterfaceManager.GetGroup(group);
        return owner ? owner->GetObject(name) : nullptr;
    }
    // A group that was destroyed counts as inactive, just like one that is only switched off.
    bool GroupActive(const char *name) const {
        CObjectGroup *group = g_InterfaceManager.GetGroup(name);
        return group && group->IsActive();
    }
    int State() const { return g_InventoryManager.GetState(); }
    // An empty hand comes as a null name, which must not reach std::string, so it is turned into
    // an empty text that tests can compare.
    std::string Held() const {
        const char *name = g_InventoryManager.GetCurrentItemName();
        return name ? name : "";
    }
};

// The grid shows five rows of three, 15 items. With 16 carried there is a sixth row, and one notch
// down moves the first shown item from 0 to 3.
TEST_F(InventoryTest, WheelScrollsByRowsOnlyWhenTheGridOverflows) {
    AddObjects(16);
    CInventoryPanel *board = g_InventoryManager.GetItemPanel();
    // State 0 takes thing15 off the board, which leaves 15 items and nothing to scroll.
    g_ArrayManager.SetItemState("thing15", 0, false);
    RightClick();
    Wheel(-120); // 15 fill the grid
    EXPECT_EQ(board->GetFirstShown(), 0);
    RightClick();

    g_ArrayManager.SetItemState("thing15", 1, false);
    RightClick();
    Wheel(-120);
    EXPECT_EQ(board->GetFirstShown(), 3);
    EXPECT_FALSE(Widget("InventoryGroup", "Inventory_thing0")->IsVisible());
    EXPECT_FALSE(Widget("InventoryGroup", "thing2Highlight")->IsVisible());
    EXPECT_EQ(Widget("InventoryGroup", "Inventory_thing3")->GetPosition().y, 177);
    // With item 3 at the top left, thing15 is 12 places further on, 12 / 3 = row 4, so it sits
    // four row heights of 67 below the first row at 177.
    EXPECT_EQ(Widget("InventoryGroup", "thing15Highlight")->GetPosition().y, 177 + 4 * 67);
    Wheel(-120); // the last row is already in view
    EXPECT_EQ(board->GetFirstShown(), 3);
    Wheel(120);
    EXPECT_EQ(board->GetFirstShown(), 0);
    EXPECT_TRUE(Widget("InventoryGroup", "Inventory_thing0")->IsVisible());
    EXPECT_FALSE(Widget("InventoryGroup", "Inventory_thing15")->IsVisible());
}

// 19 items need seven rows and five are visible, so the list can move by two rows, to item 6. Once
// four items are gone, that offset would hide rows that now fit, and the refresh has to take it
// back to 0.
TEST_F(InventoryTest, LosingItemsAfterScrollingBringsTheFirstRowBack) {
    AddObjects(19);
    RightClick();
    CInventoryPanel *board = g_InventoryManager.GetItemPanel();
    Wheel(-120);
    Wheel(-120);
    ASSERT_EQ(board->GetFirstShown(), 6);
    // The state is changed behind the open board's back. The entries are only rebuilt when the
    // board is opened again below.
    for (int i = 0; i < 4; ++i)
        g_ArrayManager.SetItemState(("thing" + std::to_string(i)).c_str(), 0, false);
    RightClick();
    RightClick(); // opened again: refreshed with 15 left, all of them fit
    EXPECT_EQ(board->GetFirstShown(), 0);
    EXPECT_TRUE(Widget("InventoryGroup", "Inventory_thing4")->IsVisible());
    EXPECT_EQ(Widget("InventoryGroup", "Inventory_thing4")->GetPosition().y, 177);
}

// Both boards show carried items only, each of its own kind. Click values of documents start at
// 1000, so they cannot be mixed up with the item board's.
TEST_F(InventoryTest, DocumentsAreListedOnTheirOwnBoardWithOffsetClickValues) {
    AddItem("rope");
    AddItem("letter", 2);
    AddItem("map", 1, 0); // not carried
    RightClick();
    EXPECT_NE(Widget("InventoryGroup", "Inventory_rope"), nullptr);
    EXPECT_EQ(Widget("InventoryGroup", "Inventory_letter"), nullptr);
    EXPECT_EQ(Widget("DocumentGroup", "Inventory_rope"), nullptr);
    EXPECT_EQ(Widget("DocumentGroup", "Inventory_map"), nullptr);
    CInventoryPanel *documents = g_InventoryManager.GetDocumentPanel();
    const InventoryEntry *letter = documents->GetEntryByEvent(1000);
    ASSERT_NE(letter, nullptr);
    EXPECT_EQ(letter->itemName, "letter");
    EXPECT_EQ(letter->type, 2);
    // One document is carried, so 1000 is the only valid value. The map is not carried and does
    // not use up 1001.
    for (int value : {999, 1001, -1})
        EXPECT_EQ(documents->GetEntryByEvent(value), nullptr) << value;
    // The lookup ignores case: the table holds the name in lower case.
    EXPECT_EQ(documents->FindEntryByName("LETTER"), letter);
}

TEST_F(InventoryTest, RightClickOpensClosesAndDropsTheHeldItem) {
    AddItem("lantern");
    RightClick();
    EXPECT_EQ(State(), kInventoryBoard);
    EXPECT_TRUE(GroupActive("InventoryGroup"));
    EXPECT_TRUE(g_UserInputManager.IsInventoryOpen());
    RightClick();
    EXPECT_EQ(State(), kInventoryClosed);
    EXPECT_FALSE(GroupActive("InventoryGroup"));

    // Taking an item closes the board, so the next right click finds an item in hand. It only
    // drops the item; another click would be needed to open the board again.
    RightClick();
    Click("InventoryGroup", "lanternHighlight");
    EXPECT_EQ(State(), kInventoryItemInHand);
    EXPECT_EQ(Held(), "lantern");
    EXPECT_FALSE(GroupActive("InventoryGroup"));
    ASSERT_NE(Widget("CurrentItemGroup", "CurrentItem"), nullptr);
    EXPECT_EQ(Widget("CurrentItemGroup", "CurrentItem")->GetPosition().y, 536);
    RightClick();
    EXPECT_EQ(State(), kInventoryClosed);
    EXPECT_EQ(Held(), "");
    // The icon's group is destroyed with the drop, not just hidden, so the lookup gives null.
    EXPECT_EQ(g_InterfaceManager.GetGroup("CurrentItemGroup"), nullptr);
}

// Unlike the right click, one press of keypad 0 both drops the item and opens the board. The key
// has to come up for a frame before the next press counts, and that second press closes the board.
TEST_F(InventoryTest, KeypadZeroSwapsTheHeldItemForTheBoardInKeyboardControl) {
    constexpr int kKeypad0 = 82;
    AddItem("lantern");
    KeyboardControl();
    g_InventoryManager.SetCurrentItem("lantern");
    EXPECT_EQ(Widget("CurrentItemGroup", "CurrentItem")->GetPosition().x, 68);
    m_Input->SetKeyDown(kKeypad0, true);
    Step();
    EXPECT_EQ(Held(), "");
    EXPECT_EQ(State(), kInventoryBoard);
    m_Input->SetKeyDown(kKeypad0, false);
    Step();
    m_Input->SetKeyDown(kKeypad0, true);
    Step();
    EXPECT_EQ(State(), kInventoryClosed);
    // Closing the board in keyboard control parks the pointer to the left of the screen, where it
    // covers no widget.
    EXPECT_EQ(g_InterfaceManager.GetMouse()->GetPosition().x, -99);
}

// Without a catcher, a click on the held icon empties the hand. With one, the click goes to the
// catcher and the item stays.
TEST_F(InventoryTest, HeldIconClickDropsUnlessARightClickCatcherTakesIt) {
    AddItem("lantern");
    g_InventoryManager.SetCurrentItem("lantern");
    Click("CurrentItemGroup", "CurrentItem Highlight");
    EXPECT_EQ(Held(), "");

    CKBehavior *catcher = static_cast<CKBehavior *>(m_Context.CreateObject(CKCID_BEHAVIOR, "Catcher"));
    // The catcher is told through its first local parameter, which the inventory sets to true. The
    // parameter therefore has to exist before the behaviour is registered.
    catcher->CreateLocalParameter("", CKPGUID_BOOL);
    g_InventoryManager.SetRightClickCatcher(catcher);
    g_InventoryManager.SetCurrentItem("lantern");
    Click("CurrentItemGroup", "CurrentItem Highlight");
    EXPECT_EQ(Held(), "lantern");
    CKBOOL caught = 0;
    catcher->GetLocalParameterValue(0, &caught);
    EXPECT_TRUE(caught);
}

// Goes down through the levels board, documents and close-up, and back up again one at a time. The
// back button returns to the documents because the close-up was opened from there, and a right
// click then returns to the item board.
TEST_F(InventoryTest, ViewModeOpensATwoPageCloseUpThatReturnsToTheDocuments) {
    AddItem("letter", 2);
    RightClick();
    Click("InventoryGroup", "PorteDocument");
    EXPECT_EQ(State(), kInventoryDocuments);
    // The item board stays active behind the documents and is only dimmed.
    EXPECT_FLOAT_EQ(Widget("InventoryGroup", "InvBkg0")->GetAlpha(), 0.3f);
    Click("DocumentGroup", "Eye");
    Step(); // the mode switch waits for the board's frame
    CInventoryDocumentPanel *documents = g_InventoryManager.GetDocumentPanel();
    EXPECT_EQ(documents->GetMode(), kViewCursor);
    auto *eye = dynamic_cast<CBaseButton *>(Widget("DocumentGroup", "Eye"));
    EXPECT_EQ(eye->GetNormalPicture()->GetName(), "Inv_BoutEyeOn");

    // In view mode this click opens the close-up. In the take mode that the board starts with, the
    // same click puts the document in the hand.
    Click("DocumentGroup", "letterHighlight");
    EXPECT_EQ(State(), kInventoryCloseUp);
    EXPECT_TRUE(g_UserInputManager.IsCloseUpOpen());
    CInterfaceObject *previous = Widget("CloseUpGroup", "Prev");
    CInterfaceObject *next = Widget("CloseUpGroup", "Next");
    ASSERT_NE(previous, nullptr);
    // Pages count from 0, so on the first page there is nothing to go back to, and the button is
    // disabled and half transparent.
    EXPECT_EQ(previous->GetButtonState()->GetState(), kButtonDisabled);
    EXPECT_FLOAT_EQ(previous->GetAlpha(), 0.5f);
    Click("CloseUpGroup", "Next");
    EXPECT_EQ(g_InventoryManager.GetPage(), 1);
    // Both pointers are used again after the page has turned, so turning a page must keep the
    // button objects and change only their state.
    EXPECT_EQ(next->GetButtonState()->GetState(), kButtonDisabled);
    EXPECT_EQ(previous->GetButtonState()->GetState(), kButtonNormal);
    Click("CloseUpGroup", "Next"); // already on the last page
    EXPECT_EQ(g_InventoryManager.GetPage(), 1);

    Click("BackButtonGroup", "BackButton");
    EXPECT_EQ(State(), kInventoryDocuments);
    EXPECT_TRUE(GroupActive("DocumentGroup"));
    EXPECT_TRUE(GroupActive("InventoryGroup"));
    EXPECT_EQ(g_InterfaceManager.GetGroup("CloseUpGroup"), nullptr);
    EXPECT_EQ(g_InterfaceManager.GetGroup("BackButtonGroup"), nullptr);
    RightClick();
    EXPECT_EQ(State(), kInventoryBoard);
    EXPECT_FALSE(GroupActive("DocumentGroup"));
    // None of the steps above may have logged a message under the manager's name.
    EXPECT_EQ(m_Capture.Take().find("CInventoryManager"), std::string::npos);
}

// The eye button is left alone here, so the board is still in take mode.
TEST_F(InventoryTest, TakeModeDocumentGoesInHand) {
    AddItem("letter", 2);
    RightClick();
    Click("InventoryGroup", "PorteDocument");
    Click("DocumentGroup", "letterHighlight");
    EXPECT_EQ(State(), kInventoryItemInHand);
    EXPECT_EQ(Held(), "letter");
    EXPECT_FALSE(GroupActive("DocumentGroup"));
}

// The back button is shared and counted. Two requests need two releases, and a click is one
// release: the count goes 2, 1, 0, and the button disappears at 0.
TEST_F(InventoryTest, BackButtonStaysUntilEveryHolderReleasedIt) {
    g_InventoryManager.ShowBackButton(true);
    g_InventoryManager.ShowBackButton(true);
    EXPECT_EQ(g_InventoryManager.GetBackButtonReferences(), 2);
    Click("BackButtonGroup", "BackButton");
    EXPECT_TRUE(g_InventoryManager.IsBackButtonExist());
    Click("BackButtonGroup", "BackButton");
    EXPECT_FALSE(g_InventoryManager.IsBackButtonExist());
    EXPECT_EQ(m_Capture.Take().find("refcount"), std::string::npos);
    // A release too many is reported and the count stays at 0. If it went to -1, the next request
    // would bring it to 0 and show no button.
    g_InventoryManager.ShowBackButton(false);
    EXPECT_EQ(g_InventoryManager.GetBackButtonReferences(), 0);
    EXPECT_NE(m_Capture.Take().find("Invalid refcount in destroy: 0"), std::string::npos);

    g_InventoryManager.ShowBackButton(true);
    // The direct way out ends the button without going through the release that could complain
    // about the count.
    g_InventoryManager.DestroyBackButton();
    EXPECT_FALSE(g_InventoryManager.IsBackButtonExist());
    EXPECT_EQ(m_Capture.Take().find("refcount"), std::string::npos);
}

// The block covers the frame in which something was activated, so the same press does not open the
// board as well. It is used up after that, and a new press works.
TEST_F(InventoryTest, AnActivationKeepsTheBoardShutForOneStep) {
    g_InventoryManager.BlockOpening();
    m_Input->SetMouseButton(1, true);
    Step();
    EXPECT_EQ(State(), kInventoryClosed);
    m_Input->SetMouseButton(1, false);
    Step();
    m_Input->SetMouseButton(1, true);
    Step();
    EXPECT_EQ(State(), kInventoryBoard);
}

// The hand is compared with the item table while the game runs. When a script takes the item away,
// the next step empties the hand, removes the icon and returns to the closed state.
TEST_F(InventoryTest, HeldItemNoLongerCarriedLeavesTheHand) {
    AddItem("lantern");
    g_InventoryManager.SetCurrentItem("lantern");
    Step();
    EXPECT_EQ(Held(), "lantern");
    g_ArrayManager.SetItemState("lantern", 0, false);
    Step();
    EXPECT_EQ(Held(), "");
    EXPECT_EQ(State(), kInventoryClosed);
    EXPECT_EQ(g_InterfaceManager.GetGroup("CurrentItemGroup"), nullptr);
}

// Rebuilding the board's entries must not disturb the hand. Here thing0 is lost and the list is
// refreshed and scrolled, so a held position or a pointer into the old entries would no longer
// mean thing1.
TEST_F(InventoryTest, HeldItemIsKeptByValueAcrossRefreshes) {
    AddObjects(16);
    RightClick();
    g_InventoryManager.SetCurrentItem("thing1"); // from the open board: reported, done anyway
    EXPECT_NE(m_Capture.Take().find("not in a valid state to force selection now! item 'thing1'"),
              std::string::npos);
    g_ArrayManager.SetItemState("thing0", 0, false);
    g_InventoryManager.GetItemPanel()->Refresh(nullptr);
    Wheel(-120);
    EXPECT_EQ(Held(), "thing1");

    // An unknown name still empties the hand first, and the failed search is reported.
    g_InventoryManager.SetCurrentItem("nothing");
    EXPECT_EQ(Held(), "");
    EXPECT_NE(m_Capture.Take().find("cannot find item named 'nothing'"), std::string::npos);
}

// The phases follow the frame times. Fading in takes 700 ms, so 350 ms give alpha 0.5. The notice
// then holds for 2000 ms, and fading out takes 700 ms again: after 175 ms, 1 - 175 / 700 = 0.75.
TEST_F(InventoryTest, NewItemNoticeFadesInHoldsAndFadesOut) {
    AddItem("rope");
    g_InventoryManager.ShowNewItem("rope");
    CObjectGroup *notice = g_InterfaceManager.GetGroup("FadingItemInv");
    ASSERT_NE(notice, nullptr);
    CInterfaceObject *icon = notice->GetObject("FadingItem");
    Step(350.0f);
    EXPECT_FLOAT_EQ(icon->GetAlpha(), 0.5f);
    Step(350.0f);
    EXPECT_EQ(g_InventoryManager.GetNoticePhase(), 2);
    Step(1000.0f);
    // Exactly 2000 ms are not enough to end the hold. One millisecond more starts the fade out.
    Step(1000.0f);
    EXPECT_EQ(g_InventoryManager.GetNoticePhase(), 2);
    Step(1.0f);
    EXPECT_EQ(g_InventoryManager.GetNoticePhase(), 3);
    Step(175.0f);
    EXPECT_FLOAT_EQ(icon->GetAlpha(), 0.75f);

    // Opening the board in the middle of a notice removes it at once and sets the phase back to 0.
    g_InventoryManager.ShowNewItem("rope");
    RightClick();
    EXPECT_EQ(g_InterfaceManager.GetGroup("FadingItemInv"), nullptr);
    EXPECT_EQ(g_InventoryManager.GetNoticePhase(), 0);
}

// The phone is off for scenes 50000 and 59999, for a scene whose third column is 1, and when the
// game state is 2. Scenes 50000 and 59999 have no row in the table here, so their numbers alone
// decide.
TEST_F(InventoryTest, PhoneShortcutIsOffWhereThePhoneCannotBeUsed) {
    struct Case {
        int scene;
        int vetement;
        bool off;
    };
    for (const Case &c : {Case{21030, 0, false}, Case{50000, 0, true}, Case{59999, 0, true},
                          Case{21042, 0, true}, Case{21030, 2, true}}) {
        SCOPED_TRACE(c.scene);
        g_SceneNumber = c.scene;
        // Both values are set again in each round, so no case inherits the previous one. The name
        // differs in case from the row made in SetUp and still finds it.
        g_ArrayManager.SetGameState("G_NirelVetement", c.vetement);
        g_InventoryManager.OpenInventory();
        auto *phone = dynamic_cast<CStaticObject *>(Widget("InventoryGroup", "Cellulaire"));
        // The picture and the clickable highlight are separate widgets and have to agree,
        // otherwise the phone would look usable without being so, or the other way round.
        EXPECT_EQ(phone->GetPicture()->GetName(), c.off ? "Inv_Telephone_Off" : "Inv_Telephone");
        EXPECT_EQ(Widget("InventoryGroup", "CellHighlight")->GetButtonState()->GetState() == kButtonDisabled,
                  c.off);
        g_InventoryManager.ShowInventory(false);
    }
}

TEST_F(InventoryTest, CloseUpSceneOfKindTwoIgnoresTheInventoryKeys) {
    g_SceneNumber = 21041;
    RightClick();
    EXPECT_EQ(State(), kInventoryClosed);
}

// Opened from play and not from the document board, the close-up ends in the closed state. Escape
// works as the back button does, and the button goes away together with the page.
TEST_F(InventoryTest, OnePageScriptCloseUpHasNoPageButtonsAndEndsInPlay) {
    AddItem("letter", 1);
    KeyboardControl();
    g_InventoryManager.ShowItemCloseUp("letter", false);
    EXPECT_EQ(Widget("CloseUpGroup", "Next"), nullptr);
    ASSERT_NE(dynamic_cast<CBackground *>(Widget("CloseUpGroup", "Document")), nullptr);
    EXPECT_TRUE(g_InterfaceManager.IsMenuMode());
    m_Input->SetKeyDown(testing_support::kEscape, true);
    Step();
    EXPECT_EQ(State(), kInventoryClosed);
    EXPECT_FALSE(g_UserInputManager.IsCloseUpOpen());
    EXPECT_EQ(g_InterfaceManager.GetGroup("CloseUpGroup"), nullptr);
    EXPECT_EQ(g_InterfaceManager.GetGroup("BackButtonGroup"), nullptr);
}

// ---- Play paths of the board, the keys and the close-up ----

int g_PhoneLineAborts = 0;

TEST_F(InventoryTest, ThePhoneAndMenuButtonsLeaveTheBoardForTheirScreens) {
    RightClick();
    Click("InventoryGroup", "CellHighlight");
    EXPECT_EQ(State(), kInventoryPhone);
    EXPECT_FALSE(GroupActive("InventoryGroup"));
    EXPECT_TRUE(g_CellphoneManager.IsTakingOut());
    // The phone's state: the inventory keys put the phone away, the board
    // stays shut.
    RightClick();
    EXPECT_EQ(State(), kInventoryPhone);
    EXPECT_FALSE(GroupActive("InventoryGroup"));
    EXPECT_FALSE(g_InterfaceManager.IsMenuMode());

    // Leaves the phone's state by hand, so that the right click below opens the board again.
    g_InventoryManager.SetState(kInventoryClosed);
    RightClick();
    Click("InventoryGroup", "MenuButton");
    EXPECT_TRUE(g_InGameMenuManager.IsOpen());
    EXPECT_EQ(State(), kInventoryClosed);
    EXPECT_FALSE(GroupActive("InventoryGroup"));
    // The menu manager is global, and an open menu would carry over into later tests.
    g_InGameMenuManager.Show(false);
}

// Bit 9 is the pad's menu button. In the first round the hand is empty and the menu opens; in the
// second the lantern is held and it must stay shut.
TEST_F(InventoryTest, TheMenuButtonOfThePadOpensTheInGameMenuOnlyFromPlay) {
    AddItem("lantern");
    JoystickControl joystick(*m_Input);
    for (const bool holding : {false, true}) {
        if (holding)
            g_InventoryManager.SetCurrentItem("lantern");
        m_Input->SetJoystickButtons(0, 1u << 9);
        Step();
        m_Input->SetJoystickButtons(0, 0);
        Step();
        EXPECT_EQ(g_InGameMenuManager.IsOpen(), !holding) << holding;
        g_InGameMenuManager.Show(false);
    }
}

// A right click takes two frames, but the line is aborted once, on the press. The counter lies
// outside the test because the callback captures nothing, and it is set to 0 first for the same
// reason.
TEST_F(InventoryTest, WhileALineIsSpokenTheBackKeysAbortItAndNothingOpens) {
    g_PhoneLineAborts = 0;
    SetPhoneLineAbort([] { ++g_PhoneLineAborts; });
    g_UserInputManager.SetLinePlaying(true);
    RightClick();
    EXPECT_EQ(g_PhoneLineAborts, 1);
    EXPECT_EQ(State(), kInventoryClosed);
    g_UserInputManager.SetLinePlaying(false);
    // The callback and the line flag outlive the test unless they are cleared here.
    SetPhoneLineAbort(nullptr);
}

// With a catcher registered, the board stays shut and the press goes to the catcher, by mouse in
// the first round and by keypad 0 in the second. Each round has a new catcher, so a flag left true
// by the first cannot pass for the second.
TEST_F(InventoryTest, ARightClickCatcherTakesTheRightClickAndKeypadZero) {
    constexpr int kKeypad0 = 82;
    struct Case {
        bool keyboard;
    };
    for (const Case &c : {Case{false}, Case{true}}) {
        CKBehavior *catcher = static_cast<CKBehavior *>(m_Context.CreateObject(CKCID_BEHAVIOR, "Catcher"));
        catcher->CreateLocalParameter("", CKPGUID_BOOL);
        g_InventoryManager.SetRightClickCatcher(catcher);
        if (c.keyboard) {
            KeyboardControl();
            m_Input->SetKeyDown(kKeypad0, true);
            Step();
            m_Input->SetKeyDown(kKeypad0, false);
            Step();
        } else {
            RightClick();
        }
        CKBOOL caught = 0;
        catcher->GetLocalParameterValue(0, &caught);
        EXPECT_TRUE(caught) << c.keyboard;
        EXPECT_EQ(State(), kInventoryClosed) << c.keyboard;
        g_InventoryManager.SetRightClickCatcher(nullptr);
    }
}

// The last part matters as much as the loop: once dialogue and pause are cleared, the same right
// click opens the board, so it was these two that kept it shut.
TEST_F(InventoryTest, TheBoardStaysShutDuringADialogueOrAPause) {
    CMorvaneDialog dialog("Keeper", g_DialogReactor, g_DialogConditionEvaluator);
    struct Case {
        const char *label;
        bool dialogue, pause;
    };
    for (const Case &c : {Case{"dialogue", true, false}, Case{"pause", false, true}}) {
        g_DialogReactor.SetCurrentDialog(c.dialogue ? &dialog : nullptr);
        g_PauseRequested = c.pause;
        RightClick();
        EXPECT_EQ(State(), kInventoryClosed) << c.label;
        EXPECT_FALSE(GroupActive("InventoryGroup")) << c.label;
    }
    // The reactor holds a pointer to the local dialog, which has to be withdrawn before the dialog
    // ends with the test.
    g_DialogReactor.SetCurrentDialog(nullptr);
    g_PauseRequested = false;
    RightClick();
    EXPECT_EQ(State(), kInventoryBoard);
}

TEST_F(InventoryTest, ThePadZoomsPansAndTurnsTheCloseUpsPages) {
    AddItem("letter", 2);
    JoystickControl joystick(*m_Input);
    g_InventoryManager.ShowItemCloseUp("letter", false);
    // Holds one button for a number of 100 ms frames and then lets go for one more. Only the held
    // frames move the zoom, so press(7, 2) means 200 ms of zooming.
    auto press = [&](unsigned bit, int frames) {
        m_Input->SetJoystickButtons(0, 1u << bit);
        for (int frame = 0; frame < frames; ++frame)
            Step(100.0f);
        m_Input->SetJoystickButtons(0, 0);
        Step(100.0f);
    };
    // 0.05 x 0.04 per millisecond: 0.2 a frame of 100 ms, up to the maximum.
    press(7, 2);
    EXPECT_NEAR(g_InventoryManager.GetZoom(), 1.4f, 1e-5f);
    // Ten more frames would reach 1.4 + 10 x 0.2 = 3.4; the zoom stops at the maximum of 2.0.
    press(7, 10);
    EXPECT_EQ(g_InventoryManager.GetZoom(), 2.0f);

    // Right on the stick (angle 270): left by speed x zoom x 0.04 a millisecond.
    CInterfaceObject *document = Widget("CloseUpGroup", "Document");
    ASSERT_NE(document, nullptr);
    const int x = document->GetPosition().x;
    m_Input->SetJoystickPosition(0, 1.0f, 0.0f, 0.0f);
    Step(100.0f);
    // Movement speed 10 x zoom 2.0 x 0.04 x 100 ms = 80 to the left.
    EXPECT_NEAR(document->GetPosition().x, x - 80, 1);
    // Twenty more frames of 80 would take the page far beyond its edge, so the position checked
    // after the next drawing is the limit and not a distance travelled.
    for (int frame = 0; frame < 20; ++frame)
        Step(100.0f);
    m_Input->SetJoystickPosition(0, 0.0f, 0.0f, 0.0f);
    Frame(); // drawn: the zoomed page keeps the screen covered
    EXPECT_EQ(document->GetPosition().x, -400);

    // Zooming out by 10 x 0.2 would end at 0, but 1.0 is the lowest zoom.
    press(6, 10);
    EXPECT_EQ(g_InventoryManager.GetZoom(), 1.0f);

    // Bit 5 turns to the next page and bit 2 back to the previous one.
    press(5, 1);
    Step();
    EXPECT_EQ(g_InventoryManager.GetPage(), 1);
    press(2, 1);
    Step();
    EXPECT_EQ(g_InventoryManager.GetPage(), 0);
}

// What the board keeps and drops: opening it drops the held item with its
// icon; closing it leaves a close-up (and its keyboard navigation) alone; a
// scene missing from the table is no close-up scene and is not reported.
TEST_F(InventoryTest, TheBoardDropsTheHeldIconAndLeavesACloseUpAlone) {
    AddItem("lantern");
    AddItem("letter", 1);
    g_InventoryManager.SetCurrentItem("lantern");
    ASSERT_NE(g_InterfaceManager.GetGroup("CurrentItemGroup"), nullptr);
    g_InventoryManager.ShowInventory(true);
    EXPECT_EQ(Held(), "");
    EXPECT_EQ(g_InterfaceManager.GetGroup("CurrentItemGroup"), nullptr);
    g_InventoryManager.ShowInventory(false);

    KeyboardControl();
    g_InventoryManager.ShowItemCloseUp("letter", false);
    // Closing the board in keyboard control normally parks the pointer at -99. The position set
    // here shows that this does not happen while a close-up needs the pointer.
    g_InterfaceManager.GetMouse()->SetPosition(300, 200);
    g_InventoryManager.ShowInventory(false);
    EXPECT_EQ(State(), kInventoryCloseUp);
    EXPECT_TRUE(g_InterfaceManager.IsMenuMode());
    EXPECT_EQ(g_InterfaceManager.GetMouse()->GetPosition().x, 300);
    g_InventoryManager.CloseItemCloseUp();

    // Back to mouse control, so that the right click below is heard. Scene 30000 has no row in
    // SceneArray and has to behave like an ordinary scene.
    g_UserInputManager.SetMouseControl(true);
    g_SceneNumber = 30000;
    m_Capture.Take();
    RightClick();
    EXPECT_EQ(State(), kInventoryBoard);
    const std::string log = m_Capture.Take();
    EXPECT_EQ(log.find("Can't find scene"), std::string::npos) << log;
}

// Needs no fixture, as only the declarations are read. Scripts refer to a block by its GUID and
// its parameters by position, so a change to either would break scripts already saved.
TEST(CloseUpBlocks, DeclarationsAreExact) {
    const Declaration specs[] = {
        {FillBehaviorActivateObjectInHandDecl,
         "ActivateObjectInHand",
         {0x75265ff9, 0x12621113},
         "Morvane/Gameplay",
         CKCID_BEOBJECT,
         "Force the selection of this item",
         {"In"},
         {"Out"},
         {{"Item Name", CKPGUID_STRING, nullptr}},
         {}},
        {FillBehaviorShowDocumentCloseupDecl,
         "ShowDocumentCloseup",
         {0x528b2d09, 0x6d9f0073},
         "Morvane/Gameplay",
         CKCID_BEOBJECT,
         "Show the closeup of a document",
         {"In"},
         {"Out"},
         {{"Document Name", CKPGUID_STRING, nullptr}},
         {}},
        {FillBehaviorShowCloseUpBackButtonDecl,
         "ShowCloseUpBackButton",
         {0x5f5e7a70, 0x4d3c51cf},
         "Morvane/Base",
         CKCID_BEOBJECT,
         "Show the closeup backbutton",
         {"In"},
         {"Out"},
         {},
         {}},
        {FillBehaviorSetCloseUpZoomParamsDecl,
         "SetCloseUpZoomParams",
         {0x296428f7, 0x02e8294f},
         "Morvane/Base",
         CKCID_BEOBJECT,
         "Sets CloseUp Zoom Parameters",
         {"In"},
         {"Out"},
         {{"Movement Speed", CKPGUID_FLOAT, "10.0"},
          {"Zoom Speed", CKPGUID_FLOAT, "0.05"},
          {"Maximum Zoom Factor", CKPGUID_FLOAT, "2.0"},
          {"Cursor Speed", CKPGUID_FLOAT, "4.0"},
          {"Cursor Acceleration", CKPGUID_FLOAT, "0.05"},
          {"Cursor Max Speed", CKPGUID_FLOAT, "8.0"},
          {"Cursor Acceleration delay", CKPGUID_FLOAT, "500.0"}},
         {}},
    };
    for (const Declaration &spec : specs)
        ExpectDeclaration(spec);
}

// The text is given as Rope while the table holds rope: the block finds the item without regard to
// case and the hand keeps the table's spelling.
TEST_F(InventoryTest, ActivateObjectInHandPutsTheItemInHand) {
    AddItem("rope");
    Blocks blocks(m_Context);
    CKBehavior *block = blocks.Make(FillBehaviorActivateObjectInHandDecl);
    SetText(block, 0, "Rope");
    EXPECT_EQ(block_harness::Step(block, 0), CKBR_OK);
    EXPECT_EQ(FiredOutput(block), 0);
    EXPECT_EQ(Held(), "rope");
    EXPECT_EQ(State(), kInventoryItemInHand);
}

// The block stays active for as long as the close-up is open and fires its output only after it
// has closed, so a script can wait on it. An item of kind 0 is refused with an error and a report
// that names the script, and nothing opens.
TEST_F(InventoryTest, ShowDocumentCloseupWaitsForTheCloseUpToClose) {
    AddItem("letter", 2);
    AddItem("rope");
    Blocks blocks(m_Context);
    CKBehavior *block = blocks.Make(FillBehaviorShowDocumentCloseupDecl);
    SetText(block, 0, "rope");
    EXPECT_EQ(block_harness::Step(block, 0), CKBR_PARAMETERERROR);
    EXPECT_NE(
        m_Capture.Take().find("ShowDocumentCloseup: The item 'rope' is not a document. Script: 'Script01'"),
        std::string::npos);
    EXPECT_EQ(State(), kInventoryClosed);

    SetText(block, 0, "letter");
    EXPECT_EQ(block_harness::Step(block, 0), CKBR_ACTIVATENEXTFRAME);
    EXPECT_EQ(State(), kInventoryCloseUp);
    EXPECT_EQ(block_harness::Step(block), CKBR_ACTIVATENEXTFRAME);
    Click("BackButtonGroup", "BackButton");
    // The back button has closed the page; the block notices this only when it runs again.
    EXPECT_EQ(block_harness::Step(block), CKBR_OK);
    EXPECT_EQ(FiredOutput(block), 0);
    EXPECT_EQ(State(), kInventoryClosed);
}

TEST_F(InventoryTest, ShowCloseUpBackButtonWaitsUntilTheButtonIsGone) {
    Blocks blocks(m_Context);
    CKBehavior *block = blocks.Make(FillBehaviorShowCloseUpBackButtonDecl);
    EXPECT_EQ(block_harness::Step(block, 0), CKBR_ACTIVATENEXTFRAME);
    EXPECT_EQ(block_harness::Step(block), CKBR_ACTIVATENEXTFRAME);
    // -1 means that no output has fired yet. The block holds one request for the button, so the
    // single click below is enough to remove it.
    EXPECT_EQ(FiredOutput(block), -1);
    Click("BackButtonGroup", "BackButton");
    EXPECT_EQ(block_harness::Step(block), CKBR_OK);
    EXPECT_EQ(FiredOutput(block), 0);
}

// The three cursor speeds are divided by 1000 on the way to the interface manager, 4.0 becoming
// 0.004. The delay and the close-up values pass through unchanged.
TEST_F(InventoryTest, SetCloseUpZoomParamsScalesTheCursorAndKeepsTheDelayOfShortInstances) {
    Blocks blocks(m_Context);
    CKBehavior *block = blocks.Make(FillBehaviorSetCloseUpZoomParamsDecl);
    EXPECT_EQ(block_harness::Step(block, 0), CKBR_OK);
    EXPECT_EQ(FiredOutput(block), 0);
    EXPECT_FLOAT_EQ(g_InterfaceManager.GetVirtualCursorBaseSpeed(), 0.004f);
    EXPECT_FLOAT_EQ(g_InterfaceManager.GetVirtualCursorAcceleration(), 0.00005f);
    EXPECT_FLOAT_EQ(g_InterfaceManager.GetVirtualCursorMaximumSpeed(), 0.008f);
    EXPECT_FLOAT_EQ(g_InterfaceManager.GetVirtualCursorAccelerationDelay(), 500.0f);
    EXPECT_FLOAT_EQ(g_InventoryManager.GetCloseUpMaximumZoom(), 2.0f);

    const float speeds[] = {20.0f, 0.1f, 3.0f, 6.0f};
    for (int i = 0; i < 4; ++i)
        block->GetInputParameter(i)->SetValue(&speeds[i], sizeof(float));
    const float delay = 900.0f;
    block->GetInputParameter(6)->SetValue(&delay, sizeof delay);
    // The delay is the last parameter, so removing it shifts no other. The block then has to cope
    // with six parameters: the 900 is not read and the delay stays 500. The removed parameter
    // belongs to the caller, who destroys it.
    m_Context.DestroyObject(block->RemoveInputParameter(6)); // saved before the delay existed
    block_harness::Step(block, 0);
    EXPECT_FLOAT_EQ(g_InventoryManager.GetCloseUpMovementSpeed(), 20.0f);
    EXPECT_FLOAT_EQ(g_InventoryManager.GetCloseUpZoomSpeed(), 0.1f);
    EXPECT_FLOAT_EQ(g_InventoryManager.GetCloseUpMaximumZoom(), 3.0f);
    EXPECT_FLOAT_EQ(g_InterfaceManager.GetVirtualCursorBaseSpeed(), 0.006f);
    EXPECT_FLOAT_EQ(g_InterfaceManager.GetVirtualCursorAccelerationDelay(), 500.0f);
}

// While the player cannot act, the pointer hides in a cut-scene over a held
// item, unless a dialogue offers its concepts, and during the end credits.
// Outside a game (g_InGame 0) no other rule hides it.
TEST_F(InventoryTest, WhileThePlayerCannotActACutSceneItemOrTheCreditsHideThePointer) {
    // The lantern is held in all four cases. The last one shows that an item in hand does not hide
    // the pointer by itself.
    AddItem("lantern");
    g_InventoryManager.SetCurrentItem("lantern");
    ASSERT_EQ(Held(), "lantern");
    g_InGame = 0;
    CMorvaneDialog dialog("Keeper", g_DialogReactor, g_DialogConditionEvaluator);
    struct Case {
        const char *name;
        bool cutScene, dialogue, credits;
        bool visible;
    };
    const Case cases[] = {
        {"cut-scene, item held", true, false, false, false},
        {"cut-scene, item held, dialogue", true, true, false, true},
        {"end credits", false, false, true, false},
        {"none of them", false, false, false, true},
    };
    for (const Case &c : cases) {
        g_UserInputManager.SetCutSceneMode(c.cutScene);
        g_DialogReactor.SetCurrentDialog(c.dialogue ? &dialog : nullptr);
        g_MainMenuManager.SetEndCreditsMode(c.credits);
        // Shows the pointer again before each case, so that one hidden by the previous case does
        // not decide the next.
        g_InterfaceManager.ShowMouse(true);
        for (int frame = 0; frame < 6; ++frame) {
            g_InteractManager.Process();
            Step();
        }
        EXPECT_EQ(g_InterfaceManager.GetMouse()->IsVisible(), c.visible) << c.name;
    }
    g_DialogReactor.SetCurrentDialog(nullptr);
    g_MainMenuManager.SetEndCreditsMode(false);
    g_UserInputManager.SetCutSceneMode(false);
}

// Every bad value leaves all three settings as they were and is reported under the parameter's
// name, yet the block still finishes and fires its output, so the script goes on.
TEST_F(InventoryTest, SetCloseUpZoomParamsRefusesValuesThatAreNoSpeedOrZoom) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    const float intMin = static_cast<float>(std::numeric_limits<int>::min());
    // A float cannot hold the largest int exactly: 2147483647 becomes 2147483648, one more than an
    // int can take. The smallest int is exact.
    const float intMax = static_cast<float>(std::numeric_limits<int>::max());
    struct Case {
        int parameter;
        const char *name;
        float value;
    };
    const Case cases[] = {
        {0, "Movement Speed", kNaN},
        {0, "Movement Speed", kInfinity},
        {0, "Movement Speed", intMax},
        {0, "Movement Speed", -1.0f},
        {1, "Zoom Speed", kNaN},
        {1, "Zoom Speed", -kInfinity},
        {1, "Zoom Speed", intMin},
        {1, "Zoom Speed", 1e30f},
        {2, "Maximum Zoom Factor", kNaN},
        {2, "Maximum Zoom Factor", kInfinity},
        {2, "Maximum Zoom Factor", intMax},
        {2, "Maximum Zoom Factor", intMin},
        {2, "Maximum Zoom Factor", 0.5f},
    };
    Blocks blocks(m_Context);
    // Takes all three settings at once, so a change to a neighbouring one shows too. A NaN that
    // got through would also fail the comparison, since it equals nothing.
    auto current = [] {
        return std::vector<float>{g_InventoryManager.GetCloseUpMovementSpeed(),
                                  g_InventoryManager.GetCloseUpZoomSpeed(),
                                  g_InventoryManager.GetCloseUpMaximumZoom()};
    };
    const std::vector<float> before = current();
    for (const Case &c : cases) {
        // A new block for each case starts from the declared defaults, so only the one parameter
        // set below is bad.
        CKBehavior *block = blocks.Make(FillBehaviorSetCloseUpZoomParamsDecl);
        block->GetInputParameter(c.parameter)->SetValue(&c.value, sizeof c.value);
        m_Capture.Take();
        EXPECT_EQ(block_harness::Step(block, 0), CKBR_OK);
        EXPECT_EQ(FiredOutput(block), 0);
        EXPECT_EQ(current(), before) << c.name << " " << c.value;
        const std::string report = m_Capture.Take();
        EXPECT_NE(report.find(std::string("SetCloseUpZoomParams: ") + c.name), std::string::npos) << report;
    }

    // A refused maximum leaves the zoom in key clamped where it was.
    AddItem("letter", 1);
    JoystickControl joystick(*m_Input);
    g_InventoryManager.ShowItemCloseUp("letter", false);
    m_Input->SetJoystickButtons(0, 1u << 7);
    // 100 frames of 0.2 would add 20 to the zoom, so it stays at 2.0 only if the limit is still in
    // force.
    for (int frame = 0; frame < 100; ++frame)
        Step(100.0f);
    EXPECT_EQ(g_InventoryManager.GetZoom(), 2.0f);
}

} // namespace
