/*
 * Drives buttons, text buttons, static pictures, captioned buttons and backgrounds frame by frame
 * and checks their events, states and pixels. The fixture puts each widget into one group with two
 * behaviours that write to a shared journal, and Step sets the pointer and left button, runs one
 * frame and returns what that frame wrote. A click therefore takes at least two steps, one with
 * the button down and one with it up. Widgets added later lie over earlier ones, so the order of
 * adding decides which of two overlapping widgets gets the pointer.
 */
#include "plugin/interface/BaseButton.h"

#include "InputFixture.h"
#include "TestFont.h"

#include "plugin/interface/Background.h"
#include "plugin/interface/CaptionedButton.h"
#include "plugin/interface/StaticObject.h"
#include "plugin/interface/TextButton.h"
#include "plugin/interface/TextStatic.h"
#include "plugin/media/Texture.h"

#include "engine/CK2dEntity.h"

namespace testing_support {
namespace {

// Buttons in one active group of layer 1, their events written to the journal
// as "<tag>0" (highlighted) and "<tag>1" (clicked).
class ButtonsTest : public InputTest {
protected:
    ButtonsTest() : m_Current(m_Folder.Path()) {}
    void SetUp() override {
        InputTest::SetUp();
        m_Group = &AddGroup("Screen", 1);
        m_Font = MakeTestFont(m_Folder, "Caption", "ab");
    }
    // Gives any text widget the same 100 x 20 box, font and line height before its text is set.
    // Ownership goes in and comes back out, so the caller can still change the widget before
    // handing it to Add.
    template <typename T>
    std::unique_ptr<T> Text(std::unique_ptr<T> text, int x, int y, const std::string &value) {
        text->SetPosition(x, y);
        text->SetSize(100, 20);
        text->SetFont(m_Font.get());
        text->SetLineHeight(10);
        text->SetText(value);
        return text;
    }
    // Both behaviours are attached while the widget is still owned here. The group then takes it
    // over, and the returned pointer is for looking only: the caller must not delete it.
    template <typename Widget> Widget *Add(std::unique_ptr<Widget> widget, const std::string &tag) {
        widget->AddBehavior(std::make_unique<JournalBehavior>(kEventHighlighted, m_Journal, tag + "0"));
        widget->AddBehavior(std::make_unique<JournalBehavior>(kEventClicked, m_Journal, tag + "1"));
        Widget *raw = widget.get();
        m_Group->AddObject(std::move(widget), true);
        return raw;
    }
    CBaseButton *Button(const std::string &name, int x, int y, int w, int h) {
        auto button = std::make_unique<CBaseButton>(name);
        button->SetPosition(x, y);
        button->SetSize(w, h);
        return Add(std::move(button), name);
    }
    // One frame with the pointer there and the left button as given; the
    // events of the frame, in order.
    std::vector<std::string> Step(int x, int y, bool down, int wheel = 0) {
        // Cleared before the frame, so the result holds the events of this frame alone. It is
        // returned as a copy, which the next Step cannot change.
        m_Journal.clear();
        m_Input->SetMousePosition(x, y);
        m_Input->SetMouseButton(0, down);
        if (wheel)
            m_Input->AddWheel(wheel);
        Frame();
        return m_Journal;
    }
    using Events = std::vector<std::string>;

    CurrentFolder m_Current;
    std::unique_ptr<CMorvaneFont> m_Font; // outlives the widgets: reset first
    CObjectGroup *m_Group = nullptr;
};

TEST_F(ButtonsTest, AClickIsAPressAndAReleaseOverTheButton) {
    CBaseButton *b = Button("b", 100, 100, 50, 50);
    EXPECT_EQ(Step(120, 120, false), Events{"b0"});
    EXPECT_EQ(b->GetState(), kButtonHighlighted);
    EXPECT_EQ(Step(120, 120, true), Events{"b0"});
    EXPECT_EQ(b->GetState(), kButtonPressed);
    EXPECT_EQ(Step(120, 120, true), Events{"b0"}); // highlighted every frame while held
    // The click frame raises the highlight first, then the click.
    EXPECT_EQ(Step(121, 121, false), (Events{"b0", "b1"}));
    EXPECT_EQ(b->GetState(), kButtonHighlighted);
    // WasClicked answers and clears in one go: the second call is false although nothing happened
    // in between.
    EXPECT_TRUE(b->WasClicked());
    EXPECT_FALSE(b->WasClicked());
}

TEST_F(ButtonsTest, LeavingWhileHeldCancelsUntilThePointerComesBack) {
    CBaseButton *b = Button("b", 100, 100, 50, 50);
    Step(120, 120, true);
    // Still held, the pointer leaves: no event and a normal look, but the press is remembered.
    // Coming back in the next step makes the button pressed again without a new press, and the
    // release then clicks.
    EXPECT_EQ(Step(300, 300, true), Events{});
    EXPECT_EQ(b->GetState(), kButtonNormal);
    EXPECT_EQ(Step(120, 120, true), Events{"b0"});
    EXPECT_EQ(b->GetState(), kButtonPressed);
    EXPECT_EQ(Step(120, 120, false), (Events{"b0", "b1"}));
    EXPECT_TRUE(b->WasClicked());

    // Released outside: nothing.
    Step(120, 120, true);
    EXPECT_EQ(Step(300, 300, false), Events{});
    EXPECT_EQ(b->GetState(), kButtonNormal);
    EXPECT_FALSE(b->WasClicked());
}

TEST_F(ButtonsTest, APressElsewhereDraggedInDoesNotClick) {
    CBaseButton *b = Button("b", 100, 100, 50, 50);
    // The press begins outside the button, which spans 100 to 150. Dragging in raises the
    // highlight event but never arms the button, so the release there only highlights it.
    Step(10, 10, true);
    EXPECT_EQ(Step(120, 120, true), Events{"b0"});
    EXPECT_EQ(b->GetState(), kButtonNormal); // held after a press elsewhere: stays
    EXPECT_EQ(Step(120, 120, false), Events{"b0"});
    EXPECT_EQ(b->GetState(), kButtonHighlighted);
    EXPECT_FALSE(b->WasClicked());
}

TEST_F(ButtonsTest, ADisabledButtonHidesTheOneBelowAndTakesNoWheelStep) {
    CBaseButton *below = Button("below", 100, 100, 50, 50);
    CBaseButton *greyed = Button("greyed", 100, 100, 50, 50); // added later: over it
    greyed->SetWheelUpTrigger();
    greyed->Disable();
    // The disabled button still takes the pointer, so the one under it hears nothing, and the
    // wheel step of 120 does not click. Once enabled, the same step gives it the highlight and the
    // click in one frame.
    EXPECT_EQ(Step(120, 120, false, 120), Events{});
    EXPECT_EQ(below->GetState(), kButtonNormal);
    EXPECT_EQ(greyed->GetState(), kButtonDisabled);
    greyed->Enable();
    EXPECT_EQ(Step(120, 120, false, 120), (Events{"greyed0", "greyed1"}));
}

TEST_F(ButtonsTest, WheelStepsClickWhereverThePointerIs) {
    CBaseButton *up = Button("up", 100, 100, 50, 50);
    CBaseButton *down = Button("down", 200, 100, 50, 50);
    up->SetWheelUpTrigger();
    down->SetWheelDownTrigger();
    // A wheel step is 120: 119 falls short and does nothing, while 240 in one frame is two steps
    // but still one click. The sign picks the button, up for positive and down for negative. The
    // pointer at (500, 500) is over neither button, hence no highlight events.
    EXPECT_EQ(Step(500, 500, false, 119), Events{});
    EXPECT_EQ(Step(500, 500, false, 120), Events{"up1"});
    EXPECT_EQ(Step(500, 500, false, -120), Events{"down1"});
    EXPECT_EQ(Step(500, 500, false, 240), Events{"up1"});
    EXPECT_FALSE(up->WasClicked()); // no latch, no state
    EXPECT_EQ(up->GetState(), kButtonNormal);
}

TEST_F(ButtonsTest, AHiddenButtonTakesNothing) {
    CBaseButton *hidden = Button("hidden", 100, 100, 50, 50);
    CBaseButton *below = Button("below", 100, 100, 50, 50);
    hidden->SetVisible(false);
    below->SetVisible(true);
    EXPECT_EQ(Step(120, 120, false), Events{"below0"});
}

TEST_F(ButtonsTest, TextButtonsAndStaticPicturesHighlightOnlyWhileUp) {
    auto picture = std::make_unique<CStaticObject>("s");
    picture->SetPosition(100, 100);
    picture->SetSize(50, 50);
    CStaticObject *s = Add(std::move(picture), "s");
    EXPECT_EQ(Step(120, 120, false), Events{"s0"});
    EXPECT_EQ(Step(120, 120, true), Events{});
    EXPECT_EQ(Step(120, 120, true), Events{});
    EXPECT_EQ(Step(120, 120, false), Events{"s1"}); // the click frame: the click only
    EXPECT_TRUE(s->WasClicked());
    // Never highlighted as far as navigation and groups can tell.
    EXPECT_EQ(s->GetButtonState(), nullptr);
    EXPECT_EQ(s->GetClickable(), nullptr);
    // The qualified name calls the CButtonState version directly, past any override in
    // CStaticObject. Even so the picture does not report itself as highlighted.
    s->CButtonState::SetHighlighted(true);
    EXPECT_FALSE(s->IsHighlighted());
}

TEST_F(ButtonsTest, ATextButtonIsHitOnItsLaidOutText) {
    auto made = Text(std::make_unique<CTextButton>("t"), 200, 200, "ab");
    CTextButton *t = Add(std::move(made), "t");
    // The box reaches to x 300, but the hit area ends at the laid-out text. Its right edge belongs
    // to it: right is a hit and right + 1 is a miss.
    const int right = t->GetRight();
    EXPECT_GT(right, 200);
    EXPECT_EQ(Step(right + 1, 205, false), Events{}); // inside the widget, past the text
    EXPECT_EQ(Step(right, 205, false), Events{"t0"});
    EXPECT_EQ(Step(right, 205, true), Events{});
    EXPECT_EQ(t->GetState(), kButtonPressed);
    EXPECT_EQ(Step(right, 205, false), Events{"t1"});
    EXPECT_TRUE(t->WasClicked());
    // Unlike a static picture, a text button does hand out its button state, though it has no
    // clickable either.
    EXPECT_EQ(t->GetClickable(), nullptr);
    EXPECT_EQ(t->GetButtonState(), static_cast<CButtonState *>(t));

    // The colour table is indexed by button state. The pointer over the text makes the button
    // highlighted, so the next frame both reports and draws this entry.
    t->m_StateColors[kButtonHighlighted] = 0xFF00FF00u;
    Step(right, 205, false);
    EXPECT_EQ(t->GetColor(), 0xFF00FF00u);
    EXPECT_EQ(Pixel(201, 205), 0xFF00FF00u);
}

TEST_F(ButtonsTest, APressedCaptionMovesByItsOffset) {
    WritePicture("Cel", 4, 4, 0xFF0000FFu);
    auto made = std::make_unique<CCaptionedButton>("cb");
    made->SetPosition(100, 100);
    made->SetSize(40, 40);
    made->SetSprite("Cel", false);
    auto caption = Text(std::make_unique<CTextStatic>("caption"), 105, 105, "a");
    // The button gets a plain pointer while the group becomes the caption's owner below. Moving
    // the unique_ptr does not move the caption itself, so the pointer stays good. The caption is
    // added after the button and so lies over its picture.
    made->SetCaption(caption.get());
    made->SetCaptionOffset(3, 3);
    made->SetPressedCaptionColor(0xFFFFFF00u);
    CCaptionedButton *button = Add(std::move(made), "cb");
    m_Group->AddObject(std::move(caption), true);

    Step(500, 500, false);
    // At rest (106, 110) is on the white letter and (110, 113) shows the blue picture. Pressed,
    // the caption starts at 108 instead of 105: (110, 113) now shows what was at (107, 110), in
    // the pressed colour, and (106, 110) lies left of the caption.
    EXPECT_EQ(Pixel(106, 110), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(110, 113), 0xFF0000FFu);
    Step(120, 120, true);
    ASSERT_EQ(button->GetState(), kButtonPressed);
    EXPECT_EQ(Pixel(106, 110), 0xFF0000FFu);
    EXPECT_EQ(Pixel(110, 113), 0xFFFFFF00u);
    Step(120, 120, false);
    EXPECT_EQ(Pixel(106, 110), 0xFFFFFFFFu);
    // The offset applies to the pressed look only. Were it added to the stored position, the
    // caption would creep by 3 with each click.
    EXPECT_EQ(button->GetCaption()->GetPosition().x, 105);
}

TEST_F(ButtonsTest, ButtonsDrawTheirStatePicture) {
    WritePicture("N", 4, 4, 0xFF0000FFu);
    WritePicture("N_Roll", 4, 4, 0xFF00FF00u);
    WritePicture("N_On", 4, 4, 0xFFFF0000u);
    CBaseButton *b = Button("b", 100, 100, 20, 20);
    b->SetSprite("N", false);
    b->SetRollOverSprite("N_Roll", false);
    b->SetPressedSprite("N_On", false);
    EXPECT_EQ(b->GetNormalPicture()->m_FrameRate, 15);
    // The cursor covers 8 x 8 pixels from the pointer.
    Step(500, 500, false);
    EXPECT_EQ(Pixel(105, 105), 0xFF0000FFu);
    // With the pointer at (110, 110) the cursor picture starts there, so the sample at (105, 105)
    // is inside the button but clear of the cursor.
    Step(110, 110, false);
    EXPECT_EQ(Pixel(105, 105), 0xFF00FF00u);
    Step(110, 110, true);
    EXPECT_EQ(Pixel(105, 105), 0xFFFF0000u);
    b->Disable(); // a disabled button looks normal
    Step(110, 110, true);
    EXPECT_EQ(Pixel(105, 105), 0xFF0000FFu);
}

// A background sprite over a 2 x 2 pixel picture of four colours, drawn
// zoomed: the clamp keeps the screen covered.
TEST_F(ButtonsTest, AZoomedBackgroundAlwaysCoversTheScreen) {
    WritePicture("Close", 4, 4, 0xFF808080u);
    auto zoomed = std::make_unique<CBackground>("bg", true);
    zoomed->LoadSprite("Close");
    zoomed->SetZoom(2.0f);
    zoomed->SetPosition(1000, 1000);
    CBackground *bg = zoomed.get();
    m_Group->AddObject(std::move(zoomed), true);
    Frame();
    ASSERT_NE(bg->GetSprite(), nullptr);
    // The position starts at 1 because 0 is expected: a call that wrote nothing would fail the
    // checks.
    float x = 1, y = 1, w = 0, h = 0;
    bg->GetSprite()->GetPosition(x, y);
    bg->GetSprite()->GetSize(w, h);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    EXPECT_EQ(w, 1600.0f);
    EXPECT_EQ(h, 1200.0f);
    // The position is an offset from the centred picture. At zoom 2 the picture is 1600 x 1200 on
    // an 800 x 600 screen, which leaves (1600 - 800) / 2 = 400 sideways and 300 up and down, so
    // 1000 is cut to 400 and 300. The sprite then starts at 0, 0, and with offset 0 at -400, -300.
    EXPECT_EQ(bg->GetPosition().x, 400);
    EXPECT_EQ(bg->GetPosition().y, 300);
    EXPECT_FALSE(bg->GetSprite()->IsVisible()); // shown only while drawn
    EXPECT_EQ(Pixel(799, 599), 0xFF808080u);

    bg->SetPosition(0, 0);
    Frame();
    bg->GetSprite()->GetPosition(x, y);
    EXPECT_EQ(x, -400.0f);
    EXPECT_EQ(y, -300.0f);
    EXPECT_EQ(bg->GetPosition().x, 0);

    bg->SetZoom(1.0f);
    // At zoom 1 the picture is just the size of the screen and there is no room to move: both
    // values are cut to 0.
    bg->SetPosition(-50, 70);
    Frame();
    EXPECT_EQ(bg->GetPosition().x, 0);
    EXPECT_EQ(bg->GetPosition().y, 0);
}

TEST_F(ButtonsTest, ABackgroundSpriteGoesWithItsWidgetUnlessKept) {
    WritePicture("Panel", 8, 6);
    auto owned = std::make_unique<CBackground>("owned", false);
    owned->LoadSprite("Panel");
    owned->FitSizeToSprite();
    EXPECT_EQ(owned->GetWidth(), 8);
    EXPECT_EQ(owned->GetHeight(), 6);
    // The ID is kept rather than the pointer, since it can still be looked up after the sprite is
    // gone.
    const CK_ID first = owned->GetSprite()->GetID();
    EXPECT_FALSE(owned->GetSprite()->IsPickable());
    owned.reset();
    EXPECT_EQ(m_Context.GetObject(first), nullptr);

    // The name is free again: a new widget gets a fresh, loaded sprite.
    auto kept = std::make_unique<CBackground>("kept", false);
    kept->LoadSprite("Panel");
    kept->SetKeepSprite(true);
    const CK_ID second = kept->GetSprite()->GetID();
    EXPECT_NE(second, first);
    kept.reset();
    ASSERT_NE(m_Context.GetObject(second), nullptr);
    // A shared sprite is found by name.
    CBackground other("other", false);
    // The kept sprite still carries the name, so this widget takes it over, with the same ID, and
    // makes no second one.
    other.LoadSprite("Panel");
    EXPECT_EQ(other.GetSprite()->GetID(), second);

    CBackground empty("empty", false);
    empty.SetSize(3, 3);
    // Empties the captured log, so that the next Take returns only what FitSizeToSprite writes.
    // Without a sprite the size stays at 3.
    m_Capture.Take();
    empty.FitSizeToSprite();
    EXPECT_NE(m_Capture.Take().find("CBackground: the sprite is currently NULL! Crash!"), std::string::npos);
    EXPECT_EQ(empty.GetWidth(), 3);
}

TEST_F(ButtonsTest, ANullInputIsReportedAndAnswersTheState) {
    CBaseButton b("b");
    // Disabled first, so that the answer to a null input is seen to be the button's own state and
    // not a fixed kButtonNormal.
    b.Disable();
    m_Capture.Take();
    EXPECT_EQ(b.ProcessInput(nullptr), kButtonDisabled);
    EXPECT_NE(m_Capture.Take().find("CBaseButton::ProcessInput : in_Input is NULL!"), std::string::npos);
}

} // namespace
} // namespace testing_support
