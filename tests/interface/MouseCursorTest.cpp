/*
 * Draws mouse cursors into an 800 by 600 frame and compares pixels, recorded draw calls and
 * reports. A cursor is added under an index, given a hot spot, selected by that index and placed
 * at the pointer; Draw then shifts the picture by the hot spot. The first tests drive CMouse
 * directly. The later ones hand it to a group or to the interface manager, which takes ownership,
 * so a raw pointer is kept from before the move where the test still needs the mouse.
 */
#include "plugin/interface/MouseCursor.h"

#include "TestWidgets.h"
#include "WidgetFixture.h"

#include "plugin/interface/InterfaceManager.h"

namespace testing_support {
namespace {

constexpr std::uint32_t kArrow = 0xFF20C040u;
constexpr std::uint32_t kHand = 0xFFC02040u;

class MouseCursorTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        WritePicture("Arrow", 32, 32, kArrow);
        WritePicture("Hand", 16, 8, kHand);
    }
    // Every pixel of the frame that is not the background.
    int DrawnPixels() const {
        int count = 0;
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x)
                count += Pixel(x, y) != kBackground;
        return count;
    }
    // A mouse with the arrow (hot spot 16, 16) and the hand (hot spot 0, 0).
    std::unique_ptr<CMouse> TwoCursors() {
        // The tests rely on these indices, 0 for the arrow and 1 for the hand. The checks are
        // EXPECT because ASSERT can be used only in functions that return void.
        auto mouse = std::make_unique<CMouse>("Mouse");
        EXPECT_EQ(mouse->AddCursor("Arrow", false), 0);
        EXPECT_EQ(mouse->AddCursor("Hand", false), 1);
        mouse->SetHotSpot(0, 16, 16);
        mouse->SetHotSpot(1, 0, 0);
        return mouse;
    }
};

TEST_F(MouseCursorTest, WaitsOffScreenWithLinearFilteringUntilPlaced) {
    CMouse mouse("Mouse");
    EXPECT_EQ(mouse.GetPosition().x, -1000);
    EXPECT_EQ(mouse.GetPosition().y, -1000);
    EXPECT_EQ(mouse.GetCurrentCursor(), 0);
    EXPECT_EQ(mouse.GetCursorCount(), 0);
    mouse.Draw(); // no cursors: nothing
    EXPECT_TRUE(Calls().empty());

    auto loaded = TwoCursors();
    loaded->SetCursor(0);
    loaded->Draw();
    EXPECT_EQ(DrawnPixels(), 0);
    // Off screen the draw call is still issued and just reaches no pixel of the frame, whereas a
    // mouse without cursors issues none.
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].state.minFilter, 2);
    EXPECT_EQ(Calls()[0].state.magFilter, 2);
}

TEST_F(MouseCursorTest, TheHotSpotSitsOnThePointer) {
    auto mouse = TwoCursors();
    CInterfaceInput input;
    input.m_X = 100;
    input.m_Y = 100;
    mouse->SetMousePosition(&input);
    struct Case {
        int cursor;
        int left, top, width, height;
        std::uint32_t color;
    } const cases[] = {{0, 84, 84, 32, 32, kArrow}, {1, 100, 100, 16, 8, kHand}};
    // The corner is the pointer minus the hot spot: 100 - 16 = 84 for the arrow, 100 - 0 for the
    // hand. Both pictures end at column 115, as 84 + 32 - 1 and 100 + 16 - 1.
    for (const Case &c : cases) {
        // The frame is wiped for each case; otherwise the arrow's pixels would remain around the
        // hand and spoil the neighbour checks and the count.
        m_Render->GetBackBuffer().Clear(nullptr, true, kBackground, false, 0.0f, false, 0);
        mouse->SetCursor(c.cursor);
        EXPECT_EQ(mouse->GetWidth(), c.width);
        EXPECT_EQ(mouse->GetHeight(), c.height);
        mouse->Draw();
        const int right = c.left + c.width - 1, bottom = c.top + c.height - 1;
        EXPECT_EQ(Pixel(c.left, c.top), c.color) << c.cursor;
        EXPECT_EQ(Pixel(right, bottom), c.color) << c.cursor;
        EXPECT_EQ(Pixel(c.left - 1, c.top), kBackground) << c.cursor;
        EXPECT_EQ(Pixel(c.left, c.top - 1), kBackground) << c.cursor;
        EXPECT_EQ(Pixel(right + 1, bottom), kBackground) << c.cursor;
        EXPECT_EQ(Pixel(right, bottom + 1), kBackground) << c.cursor;
        // The corners and their neighbours fix the position; the count, 1024 for the arrow and 128
        // for the hand, rules out gaps and stray pixels elsewhere.
        EXPECT_EQ(DrawnPixels(), c.width * c.height) << c.cursor;
        // The widget keeps the pointer's position.
        EXPECT_EQ(mouse->GetPosition().x, 100);
        EXPECT_EQ(mouse->GetPosition().y, 100);
    }
}

TEST_F(MouseCursorTest, AnUnknownCursorOrHotSpotIndexIsReportedAndChangesNothing) {
    auto mouse = std::make_unique<CMouse>("Mouse");
    // Fills the game's whole set of cursors. Slot 1 alone is the hand, so a width of 16 further
    // down proves that the rejected indices did not switch to an arrow, which is 32 wide.
    for (int i = 0; i < kGameCursorCount; ++i)
        EXPECT_EQ(mouse->AddCursor(i == 1 ? "Hand" : "Arrow", false), i);
    mouse->SetCursor(1);
    m_Capture.Take();
    mouse->SetCursor(16);
    mouse->SetCursor(-1);
    EXPECT_EQ(mouse->GetCurrentCursor(), 1);
    EXPECT_EQ(mouse->GetWidth(), 16);
    mouse->SetHotSpot(16, 5, 5);
    mouse->SetHotSpot(-1, 5, 5);
    EXPECT_EQ(m_Capture.Take(), "Assert: CMouse::SetCursor : Invalid cursor number!\n"
                                "Assert: CMouse::SetCursor : Invalid cursor number!\n"
                                "Assert: CMouse::SetHotSpot : Invalid index number!\n"
                                "Assert: CMouse::SetHotSpot : Invalid index number!\n");
    for (int i = 0; i < kGameCursorCount; ++i)
        EXPECT_EQ(mouse->GetCursorSprite(i)->m_HotSpotX, 0) << i;
}

TEST_F(MouseCursorTest, CursorPicturesRunAtFifteenFramesAndTakeThe16BitAlphaFormat) {
    // Set before AddCursor, so that the picture is loaded with the 16-bit setting already in
    // force.
    g_GameOptions.SetBitDepth(16);
    CMouse mouse("Mouse");
    mouse.AddCursor("Arrow", false);
    const CCursorSprite *cursor = mouse.GetCursorSprite(0);
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->GetName(), "Arrow");
    EXPECT_EQ(cursor->m_FrameRate, 15);
    ASSERT_NE(cursor->GetFrame(0), nullptr);
    EXPECT_EQ(cursor->GetFrame(0)->GetDesiredVideoFormat(), 7);
}

TEST_F(MouseCursorTest, AMissingPictureIsReportedAndTheCursorDrawsNothing) {
    CMouse mouse("Mouse");
    // A missing picture still takes up an index, so cursors added later keep their numbers. Unlike
    // a cursor that is off screen, this one issues no draw call even when placed inside the frame.
    EXPECT_EQ(mouse.AddCursor("Cur_Missing", false), 0);
    EXPECT_NE(m_Capture.Take().find("Assert: Could not load texture! (Cur_Missing)\n"), std::string::npos);
    mouse.SetPosition(100, 100);
    mouse.SetCursor(0);
    mouse.Draw();
    EXPECT_TRUE(Calls().empty());
}

TEST_F(MouseCursorTest, TheCursorNeverTakesThePointer) {
    auto mouse = TwoCursors();
    mouse->SetCursor(0);
    // With its hot spot at 16, 16 the arrow would cover the pointer at 50, 50. Its group also gets
    // the input first, so the button hears of it only if the cursor leaves it unconsumed.
    mouse->SetPosition(50, 50);
    std::vector<std::string> journal;
    CObjectGroup menu("Menu", 1);
    auto button = std::make_unique<JournalWidget>("Button", journal);
    button->SetSize(100, 100);
    menu.AddObject(std::move(button), true);
    menu.SetActive(true);
    CObjectGroup cursorGroup("MouseGroup", 7);
    cursorGroup.AddObject(std::move(mouse), true);

    CInterfaceInput input;
    input.m_X = 50;
    input.m_Y = 50;
    input.m_Valid = true;
    cursorGroup.ProcessInput(&input);
    EXPECT_FALSE(input.m_Consumed);
    menu.ProcessInput(&input);
    EXPECT_EQ(journal, (std::vector<std::string>{"Button:input"}));
}

TEST_F(MouseCursorTest, TheManagerInstallsTheMouseHiddenInItsOwnUnpausableGroup) {
    g_InterfaceManager.Init();
    auto mouse = TwoCursors();
    CMouse *raw = mouse.get();
    g_InterfaceManager.AddMouse(std::move(mouse), true);
    EXPECT_EQ(g_InterfaceManager.GetMouse(), raw);
    CObjectGroup *group = g_InterfaceManager.GetGroup("MouseGroup");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetLayer(), 7);
    EXPECT_TRUE(group->IsActive());
    EXPECT_FALSE(group->IsPausable());
    EXPECT_EQ(group->GetObject("Mouse"), raw);
    EXPECT_FALSE(raw->IsVisible());

    g_InterfaceManager.SetCursor(1);
    EXPECT_EQ(g_InterfaceManager.GetCursor(), 1);
    EXPECT_EQ(raw->GetCurrentCursor(), 1);
    g_InterfaceManager.ShowMouse(true);
    EXPECT_TRUE(raw->IsVisible());
    g_InterfaceManager.AddGroup(std::make_unique<CObjectGroup>("Menu", 1), true);
    CObjectGroup *menu = g_InterfaceManager.GetGroup("Menu");
    // Disabling reaches the menu, which is pausable by default, but not the mouse group, so the
    // pointer stays usable during a pause.
    g_InterfaceManager.EnablePausableGroups(false);
    EXPECT_TRUE(group->IsEnabled());
    EXPECT_FALSE(menu->IsEnabled());
    g_InterfaceManager.EnablePausableGroups(true);
    EXPECT_TRUE(menu->IsEnabled());
    EXPECT_EQ(m_Capture.Take(), "");

    // The reset drops the groups and the mouse, so raw, group and menu are not used after it.
    // Later calls must cope with having no mouse: they report it and return.
    g_InterfaceManager.OnCKReset();
    EXPECT_EQ(g_InterfaceManager.GetMouse(), nullptr);
    EXPECT_EQ(g_InterfaceManager.GetGroupCount(), 0);
    EXPECT_EQ(g_InterfaceManager.GetGroup("Menu"), nullptr);
    g_InterfaceManager.ShowMouse(true);
    g_InterfaceManager.AddMouse(nullptr, true);
    EXPECT_EQ(m_Capture.Take(), "Assert: CInterfaceManager::ShowMouse : Mouse not present.\n"
                                "Assert: CInterfaceManager::AddMouse : in_Mouse is NULL!\n");
}

TEST_F(MouseCursorTest, ASecondMouseReplacesTheFirstInAGroupOfTheSameName) {
    g_InterfaceManager.AddMouse(TwoCursors(), true);
    auto second = TwoCursors();
    CMouse *raw = second.get();
    // Both the second mouse and the repeated group name are reported, but neither stops the call:
    // GetMouse gives the new mouse and two groups are held.
    g_InterfaceManager.AddMouse(std::move(second), false);
    EXPECT_EQ(g_InterfaceManager.GetMouse(), raw);
    EXPECT_EQ(g_InterfaceManager.GetGroupCount(), 2);
    EXPECT_EQ(m_Capture.Take(),
              "Assert: CInterfaceManager::AddMouse : Mouse already present.\n"
              "Assert: CInterfaceManager::AddGroup : Group named MouseGroup already present!\n");
}

TEST_F(MouseCursorTest, TheCursorIsDrawnOverTheGroupsOfLowerLayers) {
    auto mouse = TwoCursors();
    mouse->SetCursor(1);
    mouse->SetPosition(10, 10);
    g_InterfaceManager.AddMouse(std::move(mouse), true);
    // AddMouse leaves the mouse hidden even in an active group, so without this call no cursor
    // would be drawn.
    g_InterfaceManager.ShowMouse(true);
    // A white panel under the cursor, in a group added after the cursor's.
    auto panel = std::make_unique<PictureWidget>("Panel");
    panel->SetSize(40, 40);
    panel->SetFillRect(true);
    auto menu = std::make_unique<CObjectGroup>("Menu", 1);
    menu->AddObject(std::move(panel), true);
    g_InterfaceManager.AddGroup(std::move(menu), true);
    auto hidden = std::make_unique<CObjectGroup>("Hidden", 2);
    auto cover = std::make_unique<PictureWidget>("Cover");
    // This panel would hide the whole frame, but its group is added inactive. The two draw calls
    // expected are the small panel and the cursor.
    cover->SetSize(800, 600);
    cover->SetFillRect(true);
    hidden->AddObject(std::move(cover), true);
    g_InterfaceManager.AddGroup(std::move(hidden), false);
    // Groups are ordered by layer, not by arrival: the menu on layer 1 comes before the mouse
    // group on layer 7 and is drawn beneath it.
    EXPECT_EQ(g_InterfaceManager.GetGroupAt(0)->GetName(), "Menu");

    g_InterfaceManager.Draw();
    ASSERT_EQ(Calls().size(), 2u);
    EXPECT_EQ(Pixel(10, 10), kHand);
    // The hand is 16 by 8 at 10, 10, so 25, 17 is its last pixel and column 26 shows the panel,
    // which itself ends at 39, 39.
    EXPECT_EQ(Pixel(25, 17), kHand);
    EXPECT_EQ(Pixel(26, 17), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(39, 39), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(40, 40), kBackground);
}

} // namespace
} // namespace testing_support
