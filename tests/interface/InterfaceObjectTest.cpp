/*
 * Checks the state and behaviour the widgets inherit from their base class: position, size and hit
 * rectangle, colour and opacity, drawing order, events and sprite drawing. Most tests set values
 * on one journalling widget and read them back through its getters. Events take two steps: raising
 * one marks the matching behaviours, and a later call runs them. The drawing test compares pixels
 * and recorded draw calls.
 */
#include "plugin/interface/InterfaceObject.h"

#include "TestWidgets.h"
#include "WidgetFixture.h"

#include "plugin/media/Texture.h"

namespace testing_support {
namespace {

class InterfaceObjectTest : public WidgetTest {
protected:
    // Declared before m_Widget, which is built with it; members are constructed in the order of
    // their declaration.
    std::vector<std::string> m_Journal;
    JournalWidget m_Widget{"Widget", m_Journal};
};

TEST_F(InterfaceObjectTest, StartsVisibleWhiteOpaqueAndEmpty) {
    EXPECT_EQ(m_Widget.CInterfaceObject::GetName(), "Widget");
    EXPECT_TRUE(m_Widget.IsVisible());
    EXPECT_EQ(m_Widget.GetColor(), 0xFFFFFFFFu);
    EXPECT_EQ(m_Widget.GetAlpha(), 1.0f);
    EXPECT_EQ(m_Widget.GetZOrder(), 0);
    int x, y, w, h;
    m_Widget.GetHitArea(x, y, w, h);
    EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{0, 0, 0, 0}));
    CInterfaceInput input;
    EXPECT_EQ((std::vector<int>{input.m_X, input.m_Y, input.m_PressX, input.m_PressY}),
              (std::vector<int>{0, 0, -1, -1}));
    EXPECT_FALSE(input.m_Valid);
    EXPECT_FALSE(input.m_Consumed);
}

// The scaled setters move a negative value up by one, so -1 becomes 0 and -401 becomes -400, while
// zero and positive values stay as they are. The cases of a billion would show an overflow if the
// scaling were done in 32 bits.
TEST_F(InterfaceObjectTest, VirtualUnitsRoundNegativeValuesOneStepTowardZero) {
    struct Case {
        int x, y, expectX, expectY;
    } const cases[] = {{-1, -1, 0, 0},           {-2, -2, -1, -1},
                       {799, 599, 799, 599},     {0, 0, 0, 0},
                       {-401, -301, -400, -300}, {1000000000, -1000000000, 1000000000, -999999999}};
    for (const Case &c : cases) {
        m_Widget.SetScaledPosition(c.x, c.y);
        EXPECT_EQ(m_Widget.GetPosition().x, c.expectX) << c.x;
        EXPECT_EQ(m_Widget.GetPosition().y, c.expectY) << c.y;
    }
    // GetHitArea adds the widget's position to the hit offset. At (0, 0) the numbers read back
    // below are the scaled offset alone.
    m_Widget.SetPosition(0, 0);
    m_Widget.SetScaledSize(-2, 30);
    EXPECT_EQ(m_Widget.GetWidth(), -1);
    EXPECT_EQ(m_Widget.GetHeight(), 30);
    m_Widget.SetScaledHitArea(-3, -2, 10, -5);
    int x, y, w, h;
    m_Widget.GetHitArea(x, y, w, h);
    EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{-2, -1, 10, -4}));
}

// The far edge counts as inside: from x = 10 with a width of 30 the widget reaches to 40, and 41
// is the first column outside. It thus answers for one column and one row more than its size.
TEST_F(InterfaceObjectTest, HitTestIncludesBothEdgesOfTheHitRectangle) {
    m_Widget.SetPosition(10, 20);
    m_Widget.SetSize(30, 40);
    struct Case {
        int x, y;
        bool inside;
    } const cases[] = {{10, 20, true}, {40, 60, true},  {41, 60, false}, {40, 61, false},
                       {9, 20, false}, {10, 19, false}, {25, 40, true}};
    for (const Case &c : cases)
        EXPECT_EQ(m_Widget.IsInside(c.x, c.y), c.inside) << c.x << "," << c.y;
}

// As soon as the left or top edge is negative the hit test fails for all points tried, even for
// those on screen that the rectangle covers.
TEST_F(InterfaceObjectTest, AHitRectangleStartingOffScreenContainsNoPoint) {
    m_Widget.SetPosition(-1, -1);
    m_Widget.SetSize(802, 602);
    for (const auto &[x, y] : {std::pair{0, 0}, {400, 300}, {799, 599}, {800, 600}, {-1, -1}, {-1, 0}})
        EXPECT_FALSE(m_Widget.IsInside(x, y)) << x << "," << y;
    // A hit offset can pull the rectangle off screen as well.
    m_Widget.SetPosition(5, 5);
    // The left edge becomes 5 - 10 = -5, although the widget itself starts on screen.
    m_Widget.SetHitArea(-10, 0, 100, 100);
    EXPECT_FALSE(m_Widget.IsInside(10, 10));
}

TEST_F(InterfaceObjectTest, SizeSetsTheHitSizeAndKeepsTheHitOffset) {
    m_Widget.SetPosition(100, 200);
    m_Widget.SetHitArea(5, 5, 10, 10);
    // Replaces the hit size of 10 by 100 but leaves the offset of 5, so the hit rectangle runs
    // from 105 to 205 across and from 205 to 305 down.
    m_Widget.SetSize(100, 100);
    int x, y, w, h;
    m_Widget.GetHitArea(x, y, w, h);
    EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{105, 205, 100, 100}));
    EXPECT_TRUE(m_Widget.IsInside(205, 305));
    EXPECT_FALSE(m_Widget.IsInside(104, 205));
}

// Half of 5 is taken as 2, in whole numbers. In the second part the top is 10 + 2 = 12, and half
// of 7 adds 3, which gives 15.
TEST_F(InterfaceObjectTest, CentreIsTheHitRectanglesMiddleWithHalvesTruncated) {
    float fx, fy;
    m_Widget.SetSize(5, 5);
    m_Widget.GetCenter(fx, fy);
    EXPECT_EQ(fx, 2.0f);
    EXPECT_EQ(fy, 2.0f);
    m_Widget.SetPosition(10, 10);
    m_Widget.SetHitArea(-4, 2, -5, 7);
    m_Widget.GetCenter(fx, fy);
    EXPECT_EQ(fx, 4.0f); // 6 + (-5 / 2), toward zero
    EXPECT_EQ(fy, 15.0f);
}

TEST_F(InterfaceObjectTest, AlphaGoesIntoTheColoursTopByteAndSetColorKeepsIt) {
    struct Case {
        float alpha;
        std::uint32_t byte;
    } const cases[] = {{0.5f, 0x7F},
                       {1.0f, 0xFF},
                       {0.0f, 0x00},
                       {0.25f, 0x3F},
                       {0.999f, 0xFE},
                       // Outside 0..1 the opacity is held at the ends.
                       {1.5f, 0xFF},
                       {-0.5f, 0x00}};
    for (const Case &c : cases) {
        m_Widget.SetColor(0xFFFFFFFFu);
        m_Widget.SetAlpha(c.alpha);
        // The opacity is kept as given, even 1.5 or -0.5; only the byte in the colour is held
        // within its range.
        EXPECT_EQ(m_Widget.GetAlpha(), c.alpha);
        EXPECT_EQ(m_Widget.GetColor(), (c.byte << 24) | 0x00FFFFFFu) << c.alpha;
    }
    m_Widget.SetAlpha(0.5f);
    // The top byte of the colour passed in is ignored, whether 0x00 or 0xFF; the one from the
    // opacity stays.
    m_Widget.SetColor(0x00123456u);
    EXPECT_EQ(m_Widget.GetColor(), 0x7F123456u);
    m_Widget.SetColor(0xFFABCDEFu);
    EXPECT_EQ(m_Widget.GetColor(), 0x7FABCDEFu);
}

// Both ends of the range are allowed without a report. Beyond them the value is reported, once for
// each call, and still stored.
TEST_F(InterfaceObjectTest, AZOrderOutOfRangeIsReportedAndStoredAllTheSame) {
    for (const int z : {-10000, 10000, 0}) {
        m_Widget.SetZOrder(z);
        EXPECT_EQ(m_Widget.GetZOrder(), z);
    }
    EXPECT_EQ(m_Capture.Take(), "");
    m_Widget.SetZOrder(20000);
    m_Widget.SetZOrder(-10001);
    EXPECT_EQ(m_Widget.GetZOrder(), -10001);
    EXPECT_EQ(m_Capture.Take(),
              "Assert: CInterfaceObject::SetZOrder : Z-Value must be between -10000 and 10000\n"
              "Assert: CInterfaceObject::SetZOrder : Z-Value must be between -10000 and 10000\n");
}

TEST_F(InterfaceObjectTest, BehavioursOfTheRaisedEventRunOnceInTheOrderTheyWereAdded) {
    m_Widget.AddBehavior(std::make_unique<JournalBehavior>(kEventClicked, m_Journal, "first"));
    m_Widget.AddBehavior(std::make_unique<JournalBehavior>(kEventHighlighted, m_Journal, "hover"));
    m_Widget.AddBehavior(std::make_unique<JournalBehavior>(kEventClicked, m_Journal, "second"));
    m_Widget.RaiseEvent(kEventClicked);
    m_Widget.RaiseEvent(kEventClicked);
    EXPECT_TRUE(m_Journal.empty()); // raising only marks them
    // Runs the marked behaviours and clears their marks. Two raises before it therefore count as
    // one, and the second run below does nothing.
    m_Widget.ExecuteBehaviors();
    EXPECT_EQ(m_Journal, (std::vector<std::string>{"first", "second"}));
    m_Journal.clear();
    m_Widget.ExecuteBehaviors();
    EXPECT_TRUE(m_Journal.empty());
    m_Widget.RaiseEvent(kEventValueChanged);
    m_Widget.ExecuteBehaviors();
    EXPECT_TRUE(m_Journal.empty());
}

TEST_F(InterfaceObjectTest, BehavioursAreOwnedRemovedByPointerAndDestroyedWithTheWidget) {
    bool removed = false, kept = false, stranger = false;
    auto owned = std::make_unique<JournalBehavior>(kEventClicked, m_Journal, "removed", &removed);
    // Kept because the unique pointer is moved into the widget. It serves only to name the
    // behaviour to remove and must not be used after that.
    CInterfaceBehavior *handle = owned.get();
    {
        // The widget lives in an inner block, so that its destruction can be seen through the flag
        // checked after the block.
        JournalWidget widget("Owner", m_Journal);
        widget.AddBehavior(std::move(owned));
        widget.AddBehavior(std::make_unique<JournalBehavior>(kEventClicked, m_Journal, "kept", &kept));
        // A local object the widget never owned. If RemoveBehavior destroyed what it was given
        // without looking it up, it would be destroyed twice.
        JournalBehavior outsider(kEventClicked, m_Journal, "outsider", &stranger);
        widget.RemoveBehavior(&outsider); // not held: nothing happens
        EXPECT_FALSE(stranger);
        widget.RemoveBehavior(handle);
        EXPECT_TRUE(removed);
        EXPECT_FALSE(kept);
        widget.RaiseEvent(kEventClicked);
        widget.ExecuteBehaviors();
        EXPECT_EQ(m_Journal, (std::vector<std::string>{"kept"}));
        widget.AddBehavior(nullptr);
        EXPECT_EQ(m_Capture.Take(), "Assert: CInterfaceObject::AddBehavior : in_Behavior is NULL!\n");
    }
    EXPECT_TRUE(kept);
}

TEST_F(InterfaceObjectTest, ButtonStatePartAndClickLatch) {
    CButtonState state;
    EXPECT_EQ(state.GetState(), kButtonNormal);
    EXPECT_FALSE(state.IsHighlighted());
    state.SetHighlighted(true);
    EXPECT_EQ(state.GetState(), kButtonHighlighted);
    EXPECT_TRUE(state.IsHighlighted());
    state.Disable();
    // A disabled button ignores the highlight, and enabling it returns it to normal, not to the
    // highlighted state it had before.
    state.SetHighlighted(true);
    EXPECT_EQ(state.GetState(), kButtonDisabled);
    EXPECT_FALSE(state.IsHighlighted());
    state.Enable();
    EXPECT_EQ(state.GetState(), kButtonNormal);
    state.Enable();
    EXPECT_EQ(state.GetState(), kButtonNormal);
    EXPECT_EQ(state.GetName(), "");

    // Sets the flag from inside a derived class. WasClicked clears it while reading, so one click
    // is answered with true only once.
    struct Latch : CClickable {
        void Click() { m_Clicked = true; }
    } latch;
    EXPECT_FALSE(latch.WasClicked());
    latch.Click();
    EXPECT_TRUE(latch.WasClicked());
    EXPECT_FALSE(latch.WasClicked());

    PictureWidget plain("Plain");
    // A widget without these parts answers null, so callers have to test the result.
    EXPECT_EQ(plain.GetButtonState(), nullptr);
    EXPECT_EQ(plain.GetClickable(), nullptr);
}

// The 4 by 4 picture is stretched over the widget's 8 by 4 pixels, which end at (107, 53).
TEST_F(InterfaceObjectTest, DrawSpriteFillsThenDrawsThePictureOverTheWidgetsRectangle) {
    WritePicture("Icon", 4, 4, 0xFF00FF00u);
    CTexture picture;
    picture.Load("Icon", false);
    PictureWidget widget("Icon");
    widget.SetPosition(100, 50);
    widget.SetSize(8, 4);
    widget.m_Picture = &picture;
    widget.Draw();
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Pixel(100, 50), 0xFF00FF00u);
    EXPECT_EQ(Pixel(107, 53), 0xFF00FF00u);
    EXPECT_EQ(Pixel(108, 53), kBackground);
    EXPECT_EQ(Calls()[0].state.minFilter, 1);

    // With the fill rectangle and half opacity: the fill goes first, the
    // picture blended over it.
    m_Render->ClearDrawCalls();
    widget.SetFillRect(true);
    widget.SetColor(0xFFFF0000u);
    widget.SetAlpha(0.5f);
    widget.SetLinearFiltering(true);
    widget.Draw();
    ASSERT_EQ(Calls().size(), 2u);
    // Texture 0 marks the plain fill. The picture's corner lies half a pixel further left, at
    // 99.5, and both calls carry the same colour with 0x7F for the half opacity.
    EXPECT_EQ(Calls()[0].texture, 0u);
    EXPECT_EQ(Calls()[0].vertices[1].x, 100.0f); // no half-pixel shift for the fill
    EXPECT_EQ(Calls()[0].vertices[0].color, 0x7FFF0000u);
    EXPECT_EQ(Calls()[1].vertices[1].x, 99.5f);
    EXPECT_EQ(Calls()[1].vertices[1].color, 0x7FFF0000u);
    EXPECT_EQ(Calls()[1].state.minFilter, 2);

    // Without a picture only the fill is drawn; at alpha 0 nothing at all.
    m_Render->ClearDrawCalls();
    widget.m_Picture = nullptr;
    widget.Draw();
    EXPECT_EQ(Calls().size(), 1u);
    m_Render->ClearDrawCalls();
    widget.SetAlpha(0.0f);
    widget.m_Picture = &picture;
    widget.Draw();
    EXPECT_TRUE(Calls().empty());
}

} // namespace
} // namespace testing_support
