/*
 * Checks what each interface behaviour changes when its event comes. Some tests send a click
 * through the input object and whole frames, so that a button starts its own behaviours; the
 * others call Trigger and then Execute by hand. Trigger only marks a behaviour, and Execute does
 * the work of a marked one. The interface and sound managers are globals, so the fixture hands the
 * sound manager its own context before a test plays anything.
 */
#include "plugin/interface/InterfaceBehaviors.h"

#include "InputFixture.h"
#include "TestFont.h"

#include "plugin/interface/BaseButton.h"
#include "plugin/interface/BinkObject.h"
#include "plugin/interface/SliderObject.h"
#include "plugin/interface/TextStatic.h"
#include "plugin/media/MorvaneSoundManager.h"

#include "engine/CKPathManager.h"

#include <cstdint>

namespace testing_support {
namespace {

class BehaviorsTest : public InputTest {
protected:
    BehaviorsTest() : m_Current(m_Folder.Path()) {}
    void SetUp() override {
        InputTest::SetUp();
        ASSERT_GE(m_Context.GetPathManager()->AddPath(CK_SOUND_PATH, (m_Folder.Path() / "Sounds").string()),
                  0);
        // 2205 samples at 22050 Hz make a tenth of a second of silence.
        const std::vector<std::int16_t> samples(2205, 0);
        const auto wav = EncodeWav(samples, 22050, 1);
        m_Folder.Write("Sounds/b_Menu_ButtonSmall.wav", std::string(wav.begin(), wav.end()));
        m_Font = MakeTestFont(m_Folder, "Tip", "0123456789ab");
        g_SoundManager.SetContext(&m_Context); // the engine's sound back end
    }
    CBaseButton *Button(CObjectGroup &group, const std::string &name, int x, int y) {
        auto button = std::make_unique<CBaseButton>(name);
        button->SetPosition(x, y);
        button->SetSize(50, 50);
        // The address is taken before the move, which empties the unique_ptr. The group owns the
        // button from then on.
        CBaseButton *raw = button.get();
        group.AddObject(std::move(button), true);
        return raw;
    }
    void Click(int x, int y) {
        m_Input->SetMousePosition(x, y);
        // Press and release each need a frame of their own: the click comes with the release,
        // after an earlier frame has seen the press.
        m_Input->SetMouseButton(0, true);
        Frame();
        m_Input->SetMouseButton(0, false);
        Frame();
    }

    CurrentFolder m_Current;
    std::unique_ptr<CMorvaneFont> m_Font;
};

TEST_F(BehaviorsTest, OneClickWritesTheRequestAndPlaysTheSoundOnce) {
    CObjectGroup &menu = AddGroup("Menu", 1);
    CBaseButton *button = Button(menu, "New", 100, 100);
    int request = 0;
    button->AddBehavior(std::make_unique<CSetIntBehavior>(kEventClicked, &request, 5));
    button->AddBehavior(std::make_unique<CPlaySoundBehavior>(kEventClicked, "b_Menu_ButtonSmall", true));
    Click(120, 120);
    EXPECT_EQ(request, 5);
    EXPECT_EQ(g_SoundManager.GetSounds().size(), 1u);
    Frame(); // nothing runs again without a new click
    EXPECT_EQ(g_SoundManager.GetSounds().size(), 1u);
}

TEST_F(BehaviorsTest, AClickStartsAVideoThatWaitedForIt) {
    CObjectGroup &menu = AddGroup("Menu", 1);
    CBaseButton *button = Button(menu, "Credits", 100, 100);
    CBinkObject video("Credits");
    video.SetBink("Credits", false, false);
    // Naming the film loads nothing yet: the bloc stays null until the click starts the video.
    ASSERT_EQ(video.GetBloc(), nullptr);
    button->AddBehavior(std::make_unique<CPlayBinkBehavior>(kEventClicked, &video));
    Click(120, 120);
    EXPECT_TRUE(video.IsPlaying());
    EXPECT_NE(video.GetBloc(), nullptr);
}

TEST_F(BehaviorsTest, ABehaviourTriggeredTwiceRunsOnceAndTheCursorVariableIsReadWhenItRuns) {
    int source = 7;
    int destination = 0;
    CCopyIntBehavior copy(kEventClicked, &destination, &source);
    // Two marks count as one. The first Execute copies 8 and clears the mark, so the second finds
    // nothing to do and the 9 is not copied.
    copy.Trigger();
    copy.Trigger();
    source = 8; // read when it runs, not when it was marked
    copy.Execute();
    EXPECT_EQ(destination, 8);
    source = 9;
    copy.Execute();
    EXPECT_EQ(destination, 8);

    auto mouse = g_InterfaceManager.GetMouse();
    WritePicture("Second", 4, 4);
    ASSERT_EQ(mouse->AddCursor("Second", false), 1);
    int cursor = 0;
    CSetCursorFromVariableBehavior fromVariable(kEventHighlighted, &g_InterfaceManager, &cursor);
    // The variable holds 0 when the behaviour is marked and 1 when it runs; ending on cursor 1
    // shows that it is read at the run.
    fromVariable.Trigger();
    cursor = 1;
    fromVariable.Execute();
    EXPECT_EQ(g_InterfaceManager.GetCursor(), 1);
    CSetCursorBehavior fixed(kEventHighlighted, &g_InterfaceManager, 0);
    fixed.Trigger();
    fixed.Execute();
    EXPECT_EQ(g_InterfaceManager.GetCursor(), 0);
}

TEST_F(BehaviorsTest, ShowingAndHidingAModalGroupPutsTheKeysInMenuMode) {
    CObjectGroup &menu = AddGroup("Menu", 1);
    CObjectGroup &popup = AddGroup("Popup", kModalLayer, false);
    CBaseButton *open = Button(menu, "Open", 100, 400);
    CBaseButton *close = Button(popup, "Close", 300, 300);
    // Highlighted beforehand, so that the return to kButtonNormal is the work of the show
    // behaviour, which is given this button.
    open->SetHighlighted(true);

    CShowGroupBehavior show(kEventClicked, &popup, open);
    show.Trigger();
    show.Execute();
    EXPECT_TRUE(popup.IsActive());
    EXPECT_EQ(open->GetState(), kButtonNormal);
    EXPECT_TRUE(g_InterfaceManager.IsMenuMode());
    // The popup's button starts at x 300 and is 50 wide: its centre is 300 + 25 = 325.
    EXPECT_EQ(g_InterfaceManager.GetVirtualCursorX(), 325.0f); // onto the popup's button

    CHideGroupBehavior hide(kEventClicked, &popup, close);
    hide.Trigger();
    hide.Execute();
    EXPECT_FALSE(popup.IsActive());
    EXPECT_TRUE(g_InterfaceManager.IsMenuMode());
    // The centre of Open, 400 + 25.
    EXPECT_EQ(g_InterfaceManager.GetVirtualCursorY(), 425.0f); // back onto the menu below

    // An ordinary layer leaves menu mode alone.
    g_InterfaceManager.SetMenuMode(false);
    // Menu mode had to be switched off by hand, as hiding the popup left it on; otherwise the last
    // check could not tell what showing the page did.
    CObjectGroup &page = AddGroup("Page", 2, false);
    CShowGroupBehavior showPage(kEventClicked, &page, nullptr);
    showPage.Trigger();
    showPage.Execute();
    EXPECT_TRUE(page.IsActive());
    EXPECT_FALSE(g_InterfaceManager.IsMenuMode());
}

TEST_F(BehaviorsTest, TextsAreSetThenShown) {
    CTextStatic text("ToolTip");
    text.SetFont(m_Font.get());
    text.SetSize(200, 20);
    // Hidden first, so that being visible afterwards is the behaviour's doing.
    text.SetVisible(false);
    CSetTextBehavior setText(kEventHighlighted, &text, "ab");
    setText.Trigger();
    setText.Execute();
    EXPECT_EQ(text.GetText(), "ab");
    EXPECT_TRUE(text.IsVisible());

    CSliderObject slider("Volume");
    slider.SetValue(35);
    CSliderValueTextBehavior value(kEventValueChanged, &text, &slider);
    value.Trigger();
    value.Execute();
    EXPECT_EQ(text.GetText(), "35");
}

} // namespace
} // namespace testing_support
