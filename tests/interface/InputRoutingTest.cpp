/*
 * Checks how pointer and keys travel through the interface manager to the widgets, the cursor and
 * the tooltip. The tests set device state, run frames and read back the manager's input record,
 * the widgets' journal, pixels or captured reports. Under keyboard control a virtual cursor stands
 * in for the pointer: it glides with the arrows in a close-up and jumps from button to button in
 * menu mode. The tooltip tests add a font and a widget that shows the tooltip while the pointer is
 * over it.
 */
#include "plugin/interface/InterfaceManager.h"

#include "InputFixture.h"

#include "plugin/framework/UserInputManager.h"
#include "plugin/interface/MorvaneFont.h"
#include "plugin/interface/MouseCursor.h"
#include "plugin/interface/TextStatic.h"

#include "engine/CKInputManager.h"
#include "engine/CKTimeManager.h"

#include <algorithm>
#include <string>

namespace testing_support {
namespace {

using InputRoutingTest = InputTest;

// Both buttons fill the same square, so the order of the groups alone decides which one gets the
// pointer. The lower one is still called in that frame, but is told that the pointer is outside.
TEST_F(InputRoutingTest, MouseClickReachesTheTopMostWidgetAndTheCursorIsDrawnThere) {
    CObjectGroup &lower = AddGroup("Lower", 2);
    CObjectGroup &upper = AddGroup("Upper", 2); // same layer, added later: over the first
    AddButton(lower, "under", 100, 100, 50, 50);
    AddButton(upper, "over", 100, 100, 50, 50);

    m_Input->SetMousePosition(120, 130);
    m_Input->SetMouseButton(0, true);
    m_Input->AddWheel(240);
    Frame();
    EXPECT_TRUE(Saw("over:input"));
    EXPECT_TRUE(Saw("under:input-outside"));
    const CInterfaceInput &input = g_InterfaceManager.GetInput();
    EXPECT_TRUE(input.m_Valid);
    EXPECT_EQ(input.m_X, 120);
    EXPECT_EQ(input.m_Y, 130);
    EXPECT_EQ(input.m_PressX, 120);
    EXPECT_EQ(input.m_PressY, 130);
    EXPECT_EQ(input.m_Wheel, 240);
    EXPECT_TRUE(g_InterfaceManager.IsMouseButtonPressed(0));
    EXPECT_TRUE(g_InterfaceManager.IsMouseButtonDown(0));
    EXPECT_FALSE(g_InterfaceManager.IsMouseButtonDown(1));
    EXPECT_TRUE(g_InterfaceManager.IsMouseInView());
    // The cursor follows the pointer, over the widgets.
    EXPECT_EQ(Pixel(120, 130), kArrow);
    // The 8 by 8 picture with its hot spot in the corner covers x 120 to 127 and y 130 to 137, so
    // this is its last pixel and (128, 138) is the first one past it.
    EXPECT_EQ(Pixel(127, 137), kArrow);
    EXPECT_NE(Pixel(128, 138), kArrow);

    // Held: no new press; the press position stays where the button went down.
    m_Input->SetMousePosition(300, 400);
    m_Input->SetKeyDown(kEscape, true);
    Frame();
    EXPECT_FALSE(g_InterfaceManager.IsMouseButtonPressed(0));
    EXPECT_TRUE(g_InterfaceManager.IsMouseButtonDown(0));
    EXPECT_EQ(g_InterfaceManager.GetInput().m_PressX, 120);
    // The wheel counts for one frame: the 240 added before the first frame is gone in the second.
    EXPECT_EQ(g_InterfaceManager.GetInput().m_Wheel, 0);
    EXPECT_EQ(Pixel(300, 400), kArrow);
    // In mouse control Escape is the only key bit.
    EXPECT_TRUE(g_InterfaceManager.IsKeyPressed(kKeyBitBack));
    EXPECT_TRUE(g_InterfaceManager.IsKeyDown(kKeyBitBack));
    // Clears the press and not the held state. In the next frame the key is still down, which is
    // no new press, so the pressed bit stays clear while IsKeyDown stays true.
    g_InterfaceManager.ClearKeyPressed(kKeyBitBack);
    EXPECT_FALSE(g_InterfaceManager.IsKeyPressed(kKeyBitBack));
    Frame();
    EXPECT_FALSE(g_InterfaceManager.IsKeyPressed(kKeyBitBack));
    EXPECT_TRUE(g_InterfaceManager.IsKeyDown(kKeyBitBack));

    // The screen is 800 by 600, so x = 850 lies outside it although y = 10 does not.
    m_Input->SetMousePosition(850, 10);
    Frame();
    EXPECT_FALSE(g_InterfaceManager.IsMouseInView());
}

// While a group in the modal layer is active, the menu's widget gets neither kind of entry, not
// even the one for a pointer outside it. The tooltip layer lies above the modal one and is still
// served.
TEST_F(InputRoutingTest, ActiveModalLayerKeepsThePointerFromTheLayersBelow) {
    CObjectGroup &menu = AddGroup("Menu", 1);
    CObjectGroup &popup = AddGroup("Popup", kModalLayer);
    CObjectGroup &tooltip = AddGroup("Tip", kToolTipLayer);
    AddButton(menu, "menu", 0, 0, 100, 100);
    AddButton(popup, "popup", 300, 300, 100, 100);
    AddButton(tooltip, "tip", 600, 0, 10, 10);

    m_Input->SetMousePosition(50, 50); // on the menu's button, outside the popup
    m_Input->SetMouseButton(0, true);
    Frame();
    EXPECT_TRUE(Saw("tip:input-outside"));
    EXPECT_TRUE(Saw("popup:input-outside"));
    EXPECT_FALSE(Saw("menu:input"));
    EXPECT_FALSE(Saw("menu:input-outside"));

    popup.SetActive(false); // closed: the menu hears the pointer again
    // Emptied so that the check below can be met only by the frame after the popup has closed.
    m_Journal.clear();
    Frame();
    EXPECT_TRUE(Saw("menu:input"));
}

// Covers both control modes with the mouse hidden. In mouse control the pointer is over the
// button, and in keyboard control the virtual cursor is centred and Return is held, yet the widget
// hears of neither.
TEST_F(InputRoutingTest, HiddenMouseShowsNoWidgetThePointer) {
    CObjectGroup &menu = AddGroup("Menu", 1);
    AddButton(menu, "menu", 0, 0, 100, 100);
    g_InterfaceManager.ShowMouse(false);
    m_Input->SetMousePosition(50, 50);
    Frame();
    EXPECT_FALSE(Saw("menu:input"));
    EXPECT_FALSE(Saw("menu:input-outside"));

    KeyboardControl();
    g_InterfaceManager.CenterVirtualCursor();
    m_Input->SetKeyDown(kReturn, true);
    Frame();
    // The journal has not been cleared since the first frame, so these two checks cover both
    // frames.
    EXPECT_FALSE(Saw("menu:input"));
    EXPECT_FALSE(Saw("menu:input-outside"));
    const CInterfaceInput &input = g_InterfaceManager.GetInput();
    EXPECT_FALSE(input.m_Valid);
    EXPECT_EQ(input.m_X, 0);
    // With the input invalid, the press position is set far off screen, where no widget can
    // contain it. Return does not count as the left button either.
    EXPECT_EQ(input.m_PressX, -1000);
    EXPECT_EQ(input.m_PressY, -1000);
    EXPECT_FALSE(g_InterfaceManager.IsMouseButtonDown(0));
}

// Two ways for a frame to bring no new pointer. A pause keeps the last position, so 200 remains
// although the pointer has moved to 300. A missing mouse is reported and sets the position back to
// 0.
TEST_F(InputRoutingTest, PausedWithoutMenuOrWithoutMouseTheInputStandsStill) {
    m_Input->SetMousePosition(200, 200);
    Frame();
    m_Context.Pause();
    m_Input->SetMousePosition(300, 300);
    Frame();
    EXPECT_EQ(g_InterfaceManager.GetInput().m_X, 200);

    // Play resumes first, so that the next frame is stopped by the missing mouse and not by the
    // pause.
    m_Context.Play();
    g_InterfaceManager.OnCKReset();
    Frame();
    EXPECT_NE(m_Capture.Take().find("CInterfaceManager::ProcessUserInput : No mouse!!"), std::string::npos);
    EXPECT_EQ(g_InterfaceManager.GetInput().m_X, 0);
}

// The group owns its widgets, so removing it destroys them; the flag handed to the widget tells
// when that happens. The mouse sits in a group of its own, and removing that one must also clear
// the manager's pointer to it.
TEST_F(InputRoutingTest, RemovingAGroupDestroysItsWidgetsAndForgetsTheMouse) {
    CObjectGroup &menu = AddGroup("Menu", 1);
    bool destroyed = false;
    menu.AddObject(std::make_unique<JournalWidget>("menu", m_Journal, &destroyed), true);
    g_InterfaceManager.RemoveGroup("Nothing");
    // Menu and the mouse's own group. An unknown name has removed nothing.
    EXPECT_EQ(g_InterfaceManager.GetGroupCount(), 2);
    g_InterfaceManager.RemoveGroup("Menu");
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(g_InterfaceManager.GetGroup("Menu"), nullptr);

    g_InterfaceManager.RemoveGroup("MouseGroup");
    EXPECT_EQ(g_InterfaceManager.GetMouse(), nullptr);
    EXPECT_EQ(g_InterfaceManager.GetGroupCount(), 0);
    // Drops the earlier reports, so that the text searched below comes from this one frame.
    m_Capture.Take();
    Frame();
    EXPECT_NE(m_Capture.Take().find("CInterfaceManager::ProcessUserInput : No mouse!!"), std::string::npos);
}

// The fixture's mouse holds a single cursor, number 0. The manager goes back to that number at
// once; had it kept the 5, each of the three frames could have reported it again.
TEST_F(InputRoutingTest, ACursorTheMouseDoesNotHoldIsReportedOnceAndNotKept) {
    m_Capture.Take();
    g_InterfaceManager.SetCursor(5);
    EXPECT_EQ(g_InterfaceManager.GetCursor(), 0);
    EXPECT_EQ(g_InterfaceManager.GetMouse()->GetCurrentCursor(), 0);
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_EQ(m_Capture.Take(), "Assert: CMouse::SetCursor : Invalid cursor number!\n");
    EXPECT_EQ(Pixel(0, 0), kArrow); // the pointer at (0, 0) shows the arrow still
}

// Frames of 10 ms with the right arrow held in a close-up: 4 pixels a frame
// until the key has been held for 500 ms, then faster by 0.005 pixels per
// millisecond each frame, up to twice the speed; the edge of the screen stops it.
TEST_F(InputRoutingTest, VirtualCursorAcceleratesInCloseUpsAndStopsAtTheEdge) {
    // Close-up mode is what lets the arrows move the cursor freely. The start is the centre of the
    // screen, (400, 300), and the first frame adds 0.4 px/ms times 10 ms, which gives 404.
    KeyboardControl();
    g_InterfaceManager.SetCloseUpMode(true);
    g_InterfaceManager.CenterVirtualCursor();
    m_Input->SetKeyDown(kRight, true);
    Frame();
    // Angles run anticlockwise from up: up is 0, left 90, down 180 and right 270. The value -1
    // stands for no direction.
    EXPECT_FLOAT_EQ(g_InterfaceManager.GetDirectionAngle(), 270.0f);
    EXPECT_FLOAT_EQ(g_InterfaceManager.GetDeflectionFactor(), 1.0f);
    EXPECT_NEAR(g_InterfaceManager.GetVirtualCursorX(), 404.0f, 1e-3f);
    EXPECT_NEAR(g_InterfaceManager.GetVirtualCursorY(), 300.0f, 1e-3f);
    EXPECT_EQ(Pixel(404, 300), kArrow);
    for (int i = 1; i < 50; ++i)
        Frame();
    EXPECT_NEAR(g_InterfaceManager.GetVirtualCursorX(), 600.0f, 1e-2f); // 500 ms at 0.4 px/ms
    Frame();
    // The 51st frame is the first faster one: 0.4 + 0.005 = 0.405 px/ms, so 4.05 pixels on top of
    // 600.
    EXPECT_NEAR(g_InterfaceManager.GetVirtualCursorX(), 604.05f, 1e-2f);
    // The cursor meets the edge after about 40 frames in all past the 500 ms mark, at roughly 0.6
    // px/ms. The speed goes on growing against the edge and reaches its cap of 0.8 after 80 steps,
    // which the 8-pixel move to 791 below relies on.
    for (int i = 0; i < 100; ++i)
        Frame();
    EXPECT_FLOAT_EQ(g_InterfaceManager.GetVirtualCursorX(), 799.0f);
    EXPECT_EQ(g_InterfaceManager.GetInput().m_X, 799);
    EXPECT_EQ(Pixel(799, 300), kArrow);

    // Turning without letting go keeps the speed, capped at 0.8 px/ms.
    m_Input->SetKeyDown(kRight, false);
    // Both keys change between two frames, so no frame sees all arrows released. A frame in
    // between would put the speed back to its start.
    m_Input->SetKeyDown(kLeft, true);
    Frame();
    EXPECT_NEAR(g_InterfaceManager.GetVirtualCursorX(), 791.0f, 1e-2f);
    m_Input->SetKeyDown(kLeft, false);
    m_Input->SetKeyDown(kRight, true);
    // Two steps of 8 pixels from 791 would end at 807, so the edge holds the cursor at 799 again.
    for (int i = 0; i < 2; ++i)
        Frame();
    EXPECT_FLOAT_EQ(g_InterfaceManager.GetVirtualCursorX(), 799.0f);

    // Released: the next press starts slow again.
    m_Input->SetKeyDown(kRight, false);
    Frame();
    EXPECT_FLOAT_EQ(g_InterfaceManager.GetDirectionAngle(), -1.0f);
    m_Input->SetKeyDown(kLeft, true);
    Frame();
    // The frame without arrows has reset the hold time, so this is one slow step: 799 - 4 = 795.
    EXPECT_NEAR(g_InterfaceManager.GetVirtualCursorX(), 795.0f, 1e-2f);
}

TEST_F(InputRoutingTest, KeyboardDirectionsAndActionKeys) {
    KeyboardControl();
    struct Case {
        std::vector<int> keys;
        bool freePlay;
        float angle;
    };
    // Out of free play the result is a direction on the screen, and down wins when up is held too.
    // In free play it is a signed turn: left is positive, right negative, 5 when turning alone and
    // 10 together with up. There down gives -1, the same value as no key at all.
    const Case cases[] = {
        {{kRight}, false, 270.0f},
        {{kLeft}, false, 90.0f},
        {{kUp}, false, 0.0f},
        {{kUp, kLeft}, false, 45.0f},
        {{kUp, kRight}, false, 315.0f},
        {{kDown}, false, 180.0f},
        {{kDown, kLeft}, false, 135.0f},
        {{kDown, kRight}, false, 225.0f},
        {{kUp, kDown}, false, 180.0f},
        {{kRight}, true, -5.0f},
        {{kLeft}, true, 5.0f},
        {{kUp}, true, 0.0f},
        {{kUp, kLeft}, true, 10.0f},
        {{kUp, kRight}, true, -10.0f},
        {{kDown}, true, -1.0f},
        {{kDown, kLeft}, true, -1.0f},
        {{}, true, -1.0f},
    };
    for (const Case &c : cases) {
        // The heroine is free in a game in a scene (not a close-up: no table
        // knows the scene); out of a game the arrows move the cursor.
        g_InGame = c.freePlay ? 1 : 0;
        g_SceneNumber = c.freePlay ? 21030 : 0;
        // Key states last until they are changed, so the arrows of the previous case must be
        // released before this case's keys go down.
        for (int key : {kUp, kDown, kLeft, kRight})
            m_Input->SetKeyDown(key, false);
        for (int key : c.keys)
            m_Input->SetKeyDown(key, true);
        // Called directly, without a frame, so the cursor does not move and one case cannot
        // influence the next through its position.
        g_InterfaceManager.ReadKeyboardDirection(0);
        EXPECT_FLOAT_EQ(g_InterfaceManager.GetDirectionAngle(), c.angle)
            << c.keys.size() << " keys, free play " << c.freePlay;
    }

    // Free play outside a close-up: the arrows steer the heroine, the cursor stays.
    g_InGame = 1;
    g_SceneNumber = 21030;
    g_InterfaceManager.SetCloseUpMode(false);
    g_InterfaceManager.CenterVirtualCursor();
    // Releases the other arrows, so that left alone gives the turn of 5 checked below.
    for (int key : {kUp, kDown, kRight})
        m_Input->SetKeyDown(key, false);
    m_Input->SetKeyDown(kLeft, true);
    Frame();
    EXPECT_FLOAT_EQ(g_InterfaceManager.GetDirectionAngle(), 5.0f);
    EXPECT_FLOAT_EQ(g_InterfaceManager.GetVirtualCursorX(), 400.0f);
    EXPECT_FLOAT_EQ(g_InterfaceManager.GetVirtualCursorY(), 300.0f);

    // Return acts as the left button, Shift is the run key.
    m_Input->SetKeyDown(kReturn, true);
    m_Input->SetKeyDown(kLeftShift, true);
    Frame();
    EXPECT_TRUE(g_InterfaceManager.IsKeyPressed(kKeyBitAction));
    EXPECT_TRUE(g_InterfaceManager.IsKeyDown(kKeyBitRun));
    EXPECT_TRUE(g_InterfaceManager.IsMouseButtonDown(0));
    // Return only makes the left button count as held here; the press itself shows up in the
    // action key's bit. Code that waits for a mouse press will not see Return in free play.
    EXPECT_FALSE(g_InterfaceManager.IsMouseButtonPressed(0));
    // Nothing has changed on the keyboard, so the press is over after one frame while the held
    // state goes on.
    Frame();
    EXPECT_FALSE(g_InterfaceManager.IsKeyPressed(kKeyBitAction));
    EXPECT_TRUE(g_InterfaceManager.IsKeyDown(kKeyBitAction));
}

// The scene number is looked up again in later frames, but a miss is reported only when the number
// is a new one. Otherwise an unknown scene would fill the log at the frame rate.
TEST_F(InputRoutingTest, ASceneMissingFromTheTableIsReportedOnceNotEveryFrame) {
    KeyboardControl();
    g_InGame = 1;
    m_Capture.Take();
    // Counts the reports for one scene since the last call. Take hands over the captured text and
    // empties it, so the count for 21031 does not include the lines for 21030.
    const auto reports = [&](const std::string &scene) {
        const std::string text = m_Capture.Take();
        const std::string line = "Can't find scene " + scene;
        std::size_t n = 0;
        for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
            ++n;
        return n;
    };
    g_SceneNumber = 21030;
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_EQ(reports("21030"), 1u);
    g_SceneNumber = 21031;
    Frame();
    Frame();
    EXPECT_EQ(reports("21031"), 1u);
}

// The button spans x 380 to 420 and y 280 to 320, so the centred cursor at (400, 300) is in its
// middle. Unlike in free play, Return here gives a press with a position.
TEST_F(InputRoutingTest, CloseUpKeyboardPressClicksTheButtonUnderTheVirtualCursor) {
    KeyboardControl();
    CObjectGroup &screen = AddGroup("Screen", 1);
    AddButton(screen, "zoom", 380, 280, 40, 40);
    g_InterfaceManager.SetCloseUpMode(true);
    g_InterfaceManager.CenterVirtualCursor();
    m_Input->SetKeyDown(kReturn, true);
    Frame();
    EXPECT_TRUE(Saw("zoom:input"));
    EXPECT_EQ(g_InterfaceManager.GetInput().m_PressX, 400);
    EXPECT_EQ(g_InterfaceManager.GetInput().m_PressY, 300);
}

// Buttons stacked down the screen; menu navigation with the down arrow held:
// one step at once, the next after 400 ms, then one every 130 ms.
TEST_F(InputRoutingTest, MenuNavigationRepeatsAHeldDirection) {
    KeyboardControl();
    CObjectGroup &menu = AddGroup("Menu", 1);
    for (int i = 0; i < 5; ++i)
        AddButton(menu, "b" + std::to_string(i), 100, 100 + 60 * i, 200, 40);
    // Entering menu mode puts the cursor on a button at once. The first one starts at (100, 100)
    // and measures 200 by 40, so its centre is (200, 120).
    g_InterfaceManager.SetMenuMode(true);
    EXPECT_TRUE(g_InterfaceManager.IsMenuMode());
    EXPECT_FLOAT_EQ(g_InterfaceManager.GetVirtualCursorX(), 200.0f);
    EXPECT_FLOAT_EQ(g_InterfaceManager.GetVirtualCursorY(), 120.0f);

    m_Input->SetKeyDown(kDown, true);
    std::vector<int> stepFrames;
    float y = g_InterfaceManager.GetVirtualCursorY();
    for (int frame = 0; frame < 60; ++frame) {
        Frame();
        // A step shows as a change of y, since the buttons differ only in their row.
        if (g_InterfaceManager.GetVirtualCursorY() != y)
            stepFrames.push_back(frame);
        y = g_InterfaceManager.GetVirtualCursorY();
    }
    // At 10 ms a frame the 400 ms wait ends at frame 40 and the 130 ms repeat at frame 53. The
    // next step would come at frame 66, after the loop. Three steps of 60 lead from 120 to 300,
    // the centre of the fourth button.
    EXPECT_EQ(stepFrames, (std::vector<int>{0, 40, 53}));
    EXPECT_FLOAT_EQ(y, 300.0f);
    EXPECT_EQ(g_InterfaceManager.GetMouse()->GetPosition().y, 300);

    // A disabled button is passed over.
    static_cast<JournalWidget *>(menu.GetObject("b4"))->Disable();
    m_Input->SetKeyDown(kDown, false);
    // This frame sees the key released, so the next one counts as a new press and would step at
    // once. Without it the cursor might stay put merely because the repeat time had not passed.
    Frame();
    m_Input->SetKeyDown(kDown, true);
    Frame();
    EXPECT_FLOAT_EQ(g_InterfaceManager.GetVirtualCursorY(), 300.0f);

    // Leaving menu mode outside a close-up parks the cursor off screen.
    g_SceneNumber = -1;
    g_InterfaceManager.SetMenuMode(false);
    EXPECT_FALSE(g_InterfaceManager.IsMenuMode());
    EXPECT_FLOAT_EQ(g_InterfaceManager.GetVirtualCursorX(), -99.0f);
    EXPECT_FLOAT_EQ(g_InterfaceManager.GetVirtualCursorY(), -99.0f);
}

// The first button spans y 100 to 150. A second one starting at 120 overlaps it and is taken, with
// its centre at 120 + 20 = 140. Starting at 160 it lies clear below, and the first is taken: 100 +
// 25 = 125.
TEST_F(InputRoutingTest, SnapDownTakesTheNearestTopAmongOverlappingCandidates) {
    struct Case {
        int secondTop;
        float expectedY;
    };
    for (const Case c : {Case{120, 140.0f}, Case{160, 125.0f}}) {
        // Each round needs a fresh start. Without the reset the second round would add another
        // group named Menu while the first one's buttons were still there.
        g_InterfaceManager.OnCKReset();
        CObjectGroup &menu = AddGroup("Menu", 1);
        AddButton(menu, "first", 0, 100, 100, 50);
        AddButton(menu, "second", 0, c.secondTop, 100, 40);
        g_InterfaceManager.SetMenuMode(true); // from (0, -99), loose, down
        EXPECT_FLOAT_EQ(g_InterfaceManager.GetVirtualCursorY(), c.expectedY) << c.secondTop;
    }
}

// The last argument of SnapCursorToButton chooses the loose search. From the centre (20, 20) the
// strict search down passes over "aside" and takes "below", whose centre is at y 220; the loose
// one takes the nearer "aside" at y 80.
TEST_F(InputRoutingTest, StrictSnapKeepsToTheColumnThenFallsBackToLoose) {
    CObjectGroup &menu = AddGroup("Menu", 1);
    JournalWidget *origin = AddButton(menu, "origin", 0, 0, 40, 40);
    AddButton(menu, "aside", 400, 60, 40, 40); // nearer, out of the column
    AddButton(menu, "below", 0, 200, 40, 40);
    g_InterfaceManager.SnapCursorToObject(origin);
    // Snapping to an object turns menu mode on without a call to SetMenuMode.
    EXPECT_TRUE(g_InterfaceManager.IsMenuMode());
    g_InterfaceManager.SnapCursorToButton(kSnapDown, false);
    EXPECT_FLOAT_EQ(g_InterfaceManager.GetVirtualCursorY(), 220.0f);
    g_InterfaceManager.SnapCursorToObject(origin);
    g_InterfaceManager.SnapCursorToButton(kSnapDown, true);
    EXPECT_FLOAT_EQ(g_InterfaceManager.GetVirtualCursorY(), 80.0f);
    // Right: nothing in the row, so the loose pass finds "aside".
    g_InterfaceManager.SnapCursorToObject(origin);
    g_InterfaceManager.SnapCursorToButton(kSnapRight, false);
    EXPECT_FLOAT_EQ(g_InterfaceManager.GetVirtualCursorX(), 420.0f);
    // Nothing further right: the cursor stays.
    g_InterfaceManager.SnapCursorToButton(kSnapRight, false);
    EXPECT_FLOAT_EQ(g_InterfaceManager.GetVirtualCursorX(), 420.0f);
    EXPECT_FLOAT_EQ(g_InterfaceManager.GetVirtualCursorY(), 80.0f);

    // A shown modal layer: only its buttons are candidates.
    CObjectGroup &popup = AddGroup("Popup", kModalLayer);
    AddButton(popup, "ok", 600, 500, 40, 40);
    g_InterfaceManager.SnapCursorToObject(origin);
    g_InterfaceManager.SnapCursorToButton(kSnapDown, false);
    // "below" is still in the column but no longer a candidate. "ok" is out of the column, so it
    // is found by the loose pass: its centre is (620, 520).
    EXPECT_FLOAT_EQ(g_InterfaceManager.GetVirtualCursorX(), 620.0f);
    EXPECT_FLOAT_EQ(g_InterfaceManager.GetVirtualCursorY(), 520.0f);
}

// A widget whose highlight shows the tooltip, as the screens' set-text
// behaviours do.
class HintWidget : public CInterfaceObject {
public:
    explicit HintWidget(const std::string &name) : CInterfaceObject(name) {}
    // Takes the pointer when no widget before it has done so and marks it as consumed for those
    // that follow. It only ever shows the tooltip; hiding it again is left to the manager's fade.
    // The input may be null, and the tooltip may have been removed, so both are tested first.
    int ProcessInput(CInterfaceInput *input) override {
        if (input && !input->m_Consumed && IsInside(input->m_X, input->m_Y)) {
            input->m_Consumed = true;
            if (CTextStatic *tip = g_InterfaceManager.GetToolTip())
                tip->SetVisible(true);
        }
        return kButtonNormal;
    }
    void Draw() override {}
};

class ToolTipTest : public InputRoutingTest {
protected:
    // m_Folder comes from a base class, so it is built before m_Current needs its path and is
    // destroyed after it.
    ToolTipTest() : m_Current(m_Folder.Path()) {}
    // Builds the font page, the font, the tooltip and the hint widget in the order in which each
    // needs the one before.
    void SetUp() override {
        InputRoutingTest::SetUp();
        // One page of ten 4-pixel glyphs: "a" to "j".
        const std::string letters = "abcdefghij";
        // One strip of 64 by 10 pixels, white but transparent, so that only the glyphs painted
        // next are opaque. Glyph g takes columns 6g to 6g + 3, leaving two clear columns before
        // the next; "j", with g = 9, ends at column 57.
        std::vector<std::uint32_t> pixels(64 * 10, 0x00FFFFFFu);
        for (std::size_t g = 0; g < letters.size(); ++g)
            for (int y = 0; y < 10; ++y)
                for (int x = 0; x < 4; ++x)
                    pixels[static_cast<std::size_t>(y * 64) + g * 6 + static_cast<std::size_t>(x)] =
                        0xFFFFFFFFu;
        const auto bytes = EncodeTga(pixels, 64, 10);
        m_Folder.Write("Textures/Tip0.tga", std::string(bytes.begin(), bytes.end()));
        // Has the letters in the same order as the strip, then a line for each of them. Image and
        // description share the name Tip0 and must both be written before AddPage loads the page.
        std::string description = letters + "\n10\n0\n";
        for (char c : letters)
            description += std::string(1, c) + " 1\n";
        m_Folder.Write("data/Tip0.dat", description);
        auto font = std::make_unique<CMorvaneFont>("Font");
        ASSERT_EQ(font->AddPage("Tip0"), 0);
        // The manager takes the font over below, but the tooltip still has to be given a pointer
        // to it.
        CMorvaneFont *raw = font.get();
        g_InterfaceManager.AddFont(std::move(font));

        auto tip = std::make_unique<CTextStatic>("ToolTip");
        tip->SetSize(200, 100);
        tip->SetLineHeight(20);
        tip->SetFont(raw);
        g_InterfaceManager.AddToolTipText(std::move(tip));
        m_Tip = g_InterfaceManager.GetToolTip();
        ASSERT_NE(m_Tip, nullptr);
        m_Tip->SetText("abcdefghij");
        // Measured and not written as constants, so the placement checks do not depend on how the
        // font lays out the text. The text has to be set before.
        m_Width = m_Tip->GetRight() - m_Tip->GetLeft();
        m_Height = m_Tip->GetBottom() - m_Tip->GetTop();
        ASSERT_GT(m_Width, 0);
        ASSERT_GT(m_Height, 0);

        CObjectGroup &screen = AddGroup("Screen", 1);
        auto hint = std::make_unique<HintWidget>("Hint");
        hint->SetPosition(0, 0);
        // Covers the upper half of the screen, so a test moves the pointer off the widget by going
        // below y = 300.
        hint->SetSize(800, 300);
        screen.AddObject(std::move(hint), true);
        // Drops the reports made during set-up, so that a test can expect an empty capture.
        m_Capture.Take();
    }

    CurrentFolder m_Current;
    CTextStatic *m_Tip = nullptr;
    int m_Width = 0;
    int m_Height = 0;
};

TEST_F(ToolTipTest, FollowsTheCursorWithinTheScreenAndFadesInAndOut) {
    m_Input->SetMousePosition(10, 100);
    m_Tip->SetAlpha(0.0f);
    Frame();
    EXPECT_TRUE(m_Tip->IsVisible());
    EXPECT_FALSE(g_InterfaceManager.IsToolTipFading());
    // A frame of 10 ms changes the opacity by 0.04, so a full fade takes 25 frames.
    EXPECT_NEAR(m_Tip->GetAlpha(), 0.04f, 1e-6f);
    EXPECT_EQ(m_Tip->GetPosition().x, 0); // 10 - half its width would leave the screen
    // The tooltip sits 20 pixels below the pointer and is centred on it, unless that would take it
    // over an edge.
    EXPECT_EQ(m_Tip->GetPosition().y, 120);

    m_Input->SetMousePosition(400, 200);
    // More than the 24 frames still needed, which shows that the opacity stops at 1.
    for (int i = 0; i < 30; ++i)
        Frame();
    EXPECT_FLOAT_EQ(m_Tip->GetAlpha(), 1.0f);
    EXPECT_EQ(m_Tip->GetPosition().x, 400 - m_Width / 2);
    EXPECT_EQ(m_Tip->GetPosition().y, 220);

    // Off the widget: shown while it fades, about 250 ms.
    m_Input->SetMousePosition(795, 590);
    Frame();
    EXPECT_TRUE(m_Tip->IsVisible());
    EXPECT_TRUE(g_InterfaceManager.IsToolTipFading());
    EXPECT_NEAR(m_Tip->GetAlpha(), 0.96f, 1e-5f);
    EXPECT_EQ(m_Tip->GetPosition().x, 800 - m_Width);
    EXPECT_EQ(m_Tip->GetPosition().y, 600 - m_Height);
    // With the frame above that makes 24 steps of 0.04, so about 0.04 of the opacity is left and
    // the tooltip still shows.
    for (int i = 0; i < 23; ++i)
        Frame();
    EXPECT_TRUE(m_Tip->IsVisible());
    Frame();
    // The 25th step ends the fade on paper; the extra frame allows for a rounding remainder in the
    // float sum.
    Frame();
    EXPECT_FALSE(m_Tip->IsVisible());
    EXPECT_FALSE(g_InterfaceManager.IsToolTipFading());
    // Fading out hides the tooltip but keeps its text, unlike a parked cursor, which empties it.
    EXPECT_EQ(m_Tip->GetText(), "abcdefghij");
}

TEST_F(ToolTipTest, AParkedVirtualCursorEmptiesTheText) {
    KeyboardControl();
    g_InterfaceManager.SetCloseUpMode(false);
    g_InterfaceManager.SetMenuMode(false); // no close-up scene: parked at (-99, -99)
    Frame();
    EXPECT_EQ(m_Tip->GetText(), "");
}

TEST_F(ToolTipTest, RemovingItsGroupForgetsTheTooltip) {
    const int groups = g_InterfaceManager.GetGroupCount();
    g_InterfaceManager.RemoveGroup("ToolTipGroup");
    EXPECT_EQ(g_InterfaceManager.GetToolTip(), nullptr);
    EXPECT_EQ(g_InterfaceManager.GetGroup("ToolTipGroup"), nullptr);
    EXPECT_EQ(g_InterfaceManager.GetGroupCount(), groups - 1);

    // A frame over the widget that shows the tooltip reaches no freed one.
    m_Input->SetMousePosition(10, 100);
    Frame();
    EXPECT_EQ(g_InterfaceManager.GetInput().m_X, 10);
    EXPECT_EQ(m_Capture.Take(), "");

    // Forgotten, not merely hidden: a new tooltip takes its place without a report.
    auto next = std::make_unique<CTextStatic>("ToolTip");
    CTextStatic *raw = next.get();
    g_InterfaceManager.AddToolTipText(std::move(next));
    EXPECT_EQ(g_InterfaceManager.GetToolTip(), raw);
    EXPECT_EQ(g_InterfaceManager.GetGroupCount(), groups);
    EXPECT_EQ(m_Capture.Take(), "");
    // The pointer is still over the hint widget, so this frame shows the new tooltip.
    Frame();
    EXPECT_TRUE(raw->IsVisible());
}

// Null is reported and leaves the present tooltip in place. A second tooltip is taken although its
// name is wrong and one is already present; both are merely reported. The last report shows that
// the first one's group was still there when the second was added.
TEST_F(ToolTipTest, ASecondTooltipReplacesTheFirstAndMustBeNamedToolTip) {
    g_InterfaceManager.AddToolTipText(nullptr);
    EXPECT_EQ(g_InterfaceManager.GetToolTip(), m_Tip);
    auto other = std::make_unique<CTextStatic>("Hint");
    CTextStatic *raw = other.get();
    g_InterfaceManager.AddToolTipText(std::move(other));
    EXPECT_EQ(g_InterfaceManager.GetToolTip(), raw);
    const std::string reports = m_Capture.Take();
    EXPECT_NE(reports.find("CInterfaceManager::AddToolTipText : NULL!"), std::string::npos);
    EXPECT_NE(reports.find("CInterfaceManager::AddToolTipText : already present."), std::string::npos);
    EXPECT_NE(reports.find("AddToolTipText: the ToolTip must be named 'ToolTip'!!"), std::string::npos);
    EXPECT_NE(reports.find("CInterfaceManager::AddGroup : Group named ToolTipGroup already present!"),
              std::string::npos);
}

} // namespace
} // namespace testing_support
