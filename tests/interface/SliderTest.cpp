#include "plugin/interface/SliderObject.h"

#include "InputFixture.h"

#include "plugin/core/EngineReset.h"
#include "plugin/interface/Background.h"
#include "plugin/interface/StaticObject.h"
#include "plugin/media/Texture.h"

#include "engine/CK2dEntity.h"

#include <limits>
#include <optional>

namespace testing_support {
namespace {

// A knob 20 x 20 on a track from 233 to 355 (values 0 to 100), as the fog
// panel has it, in an active group.
class SliderTest : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        m_Group = &AddGroup("Panel", 1);
        auto slider = std::make_unique<CSliderObject>("Knob");
        slider->SetSize(20, 20);
        slider->SetPosition(0, 100);
        slider->SetTrackRange(233, 355);
        slider->SetValue(0);
        m_Slider = slider.get();
        m_Group->AddObject(std::move(slider), true);
    }
    void Step(int x, int y, bool down) {
        m_Input->SetMousePosition(x, y);
        m_Input->SetMouseButton(0, down);
        Frame();
    }
    int KnobX() { return m_Slider->GetPosition().x; }

    CObjectGroup *m_Group = nullptr;
    CSliderObject *m_Slider = nullptr;
};

TEST_F(SliderTest, ValuesAndKnobPositionsMapLinearly) {
    m_Slider->SetValue(50);
    EXPECT_EQ(KnobX(), 294);
    // Grab the knob 5 pixels into it and drag it to x 300.
    Step(299, 105, false);
    Step(299, 105, true);
    EXPECT_EQ(m_Slider->GetState(), kButtonPressed);
    EXPECT_EQ(g_InterfaceManager.GetGrabbedSlider(), m_Slider);
    Step(305, 105, true);
    EXPECT_EQ(KnobX(), 300);
    EXPECT_EQ(m_Slider->GetValue(), 55); // trunc(67 / 122 x 100 + 0.5)
    // Released on the knob: a click, and the drag ends.
    std::vector<std::string> events;
    m_Slider->AddBehavior(std::make_unique<JournalBehavior>(kEventClicked, events, "click"));
    Step(305, 105, false);
    EXPECT_EQ(events, std::vector<std::string>{"click"});
    EXPECT_EQ(g_InterfaceManager.GetGrabbedSlider(), nullptr);
    EXPECT_EQ(KnobX(), 300); // placed from the value 55: 233 + 67.1
}

TEST_F(SliderTest, BeyondTheEndTheKnobWaitsForThePointerToComeBack) {
    m_Slider->SetValue(100);
    ASSERT_EQ(KnobX(), 355);
    Step(360, 105, true); // grab at 5 into the knob
    Step(400, 105, true);
    EXPECT_EQ(KnobX(), 355);
    EXPECT_EQ(m_Slider->GetValue(), 100);
    Step(380, 105, true); // still beyond the track's end: nothing moves
    EXPECT_EQ(KnobX(), 355);
    Step(355, 105, true); // back inside: the knob is under the pointer's grab point again
    EXPECT_EQ(KnobX(), 350);
    // Released off the knob: no click, and the interface keeps its grab.
    std::vector<std::string> events;
    m_Slider->AddBehavior(std::make_unique<JournalBehavior>(kEventClicked, events, "click"));
    Step(600, 500, false);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(m_Slider->GetState(), kButtonNormal);
}

TEST_F(SliderTest, EveryFrameOutsideADragRaisesValueChanged) {
    std::vector<std::string> events;
    m_Slider->AddBehavior(std::make_unique<JournalBehavior>(kEventValueChanged, events, "value"));
    Step(600, 500, false);
    Step(600, 500, false);
    EXPECT_EQ(events.size(), 2u);
    Step(240, 105, true);
    EXPECT_EQ(events.size(), 2u); // the grabbing frame is a drag's first frame
    Step(240, 105, true);         // held still: nothing changes
    EXPECT_EQ(events.size(), 2u);
    Step(250, 105, true);
    EXPECT_EQ(events.size(), 3u);
}

TEST_F(SliderTest, AVerticalSliderTruncatesItsValue) {
    auto made = std::make_unique<CSliderObject>("Vertical");
    made->SetOrientation(kSliderVertical);
    made->SetSize(20, 20);
    made->SetPosition(500, 0);
    made->SetTrackRange(100, 200);
    made->SetRange(0, 10);
    made->SetValue(0);
    CSliderObject *vertical = made.get();
    m_Group->AddObject(std::move(made), true);
    ASSERT_EQ(vertical->GetPosition().y, 100);
    Step(505, 105, true);
    Step(505, 124, true);
    EXPECT_EQ(vertical->GetPosition().y, 119);
    EXPECT_EQ(vertical->GetValue(), 1); // 1.9 truncated, not rounded
}

TEST_F(SliderTest, EmptyRangesRestAtTheMinimum) {
    CSliderObject empty("Empty");
    empty.SetRange(5, 5);
    empty.SetTrackRange(10, 90);
    empty.SetValue(5);
    EXPECT_EQ(empty.GetPosition().x, 10);

    // A track never set runs from -1 to -1; a drag on it has nowhere to go.
    auto made = std::make_unique<CSliderObject>("NoTrack");
    made->SetSize(20, 20);
    made->SetPosition(0, 300);
    made->SetRange(3, 9);
    CSliderObject *noTrack = made.get();
    m_Group->AddObject(std::move(made), true);
    Step(600, 500, false);
    EXPECT_EQ(noTrack->GetPosition().x, -1);
    noTrack->SetPosition(0, 300);
    Step(5, 305, true);
    Step(50, 305, true);
    EXPECT_EQ(noTrack->GetPosition().x, -1);
    EXPECT_EQ(noTrack->GetValue(), 3);
}

// Any int value gives a knob on the track: one beyond the range (a table
// cell, say) rests at the end it lies beyond.
TEST_F(SliderTest, ValuesFarOutsideTheRangeRestAtTheTracksEnds) {
    constexpr int kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
    struct Case {
        int minimum, maximum, value;
        int knob;
    };
    const Case cases[] = {
        {-300, 300, kMin, 233}, {-300, 300, kMax, 355},  {-300, 300, -300, 233},  {-300, 300, 0, 294},
        {-300, 300, 300, 355},  {0, 100, 50, 294},       {0, 100, 101, 355},      {0, 100, -1, 233},
        {kMin, kMax, 0, 294},   {kMin, kMax, kMax, 355}, {kMax, kMin, kMax, 233}, {100, 0, kMin, 355},
    };
    for (const Case &c : cases) {
        m_Slider->SetRange(c.minimum, c.maximum);
        m_Slider->SetValue(c.value);
        EXPECT_EQ(KnobX(), c.knob) << c.minimum << ".." << c.maximum << " value " << c.value;
    }
}

TEST_F(SliderTest, ASliderDestroyedWhileGrabbedIsForgotten) {
    Step(240, 105, true);
    ASSERT_EQ(g_InterfaceManager.GetGrabbedSlider(), m_Slider);
    g_InterfaceManager.RemoveGroup("Panel");
    EXPECT_EQ(g_InterfaceManager.GetGrabbedSlider(), nullptr);
    Step(250, 105, true);
}

TEST_F(SliderTest, ArrowKeysMoveAGrabbedKnobInStepsShortOfTheEnds) {
    KeyboardControl();
    g_InterfaceManager.SetMenuMode(true); // snaps onto the knob's centre
    ASSERT_EQ(g_InterfaceManager.GetVirtualCursorX(), 243.0f);
    m_Input->SetKeyDown(kReturn, true);
    Frame();
    ASSERT_EQ(g_InterfaceManager.GetGrabbedSlider(), m_Slider);
    m_Input->SetKeyDown(kLeft, true); // 233 + 14 is not left of 243
    Frame();
    EXPECT_EQ(g_InterfaceManager.GetVirtualCursorX(), 243.0f);
    m_Input->SetKeyDown(kLeft, false);
    Frame();
    m_Input->SetKeyDown(kRight, true);
    Frame();
    EXPECT_EQ(g_InterfaceManager.GetVirtualCursorX(), 254.0f);
    EXPECT_EQ(KnobX(), 244); // the knob follows as a drag
}

TEST_F(SliderTest, StaticPicturesKeepOrDropTheirPicture) {
    WritePicture("Icon", 4, 4);
    CStaticObject icon("Icon");
    icon.SetSprite("Icon", false);
    CTexture *first = icon.GetPicture();
    ASSERT_NE(first, nullptr);
    icon.SetSprite("Icon", false);
    EXPECT_EQ(icon.GetPicture(), first);
    icon.SetSprite("", false);
    EXPECT_EQ(icon.GetPicture(), nullptr);

    auto dropped = std::make_unique<CStaticObject>("Dropped");
    dropped->SetSprite("Icon", false);
    const CK_ID texture = dropped->GetPicture()->GetNextFrame()->GetID();
    dropped->SetKeepTextures(false);
    dropped.reset();
    EXPECT_EQ(m_Context.GetObject(texture), nullptr);
}

// Widgets destroyed while the engine resets leave their textures and sprites
// to the engine; at any other time they destroy what is theirs.
TEST_F(SliderTest, WhileTheEngineResetsPicturesAreLeftToIt) {
    WritePicture("Icon", 4, 4);
    WritePicture("Backdrop", 8, 8);
    for (const bool resetting : {false, true}) {
        auto icon = std::make_unique<CStaticObject>("Icon");
        icon->SetSprite("Icon", false);
        icon->SetKeepTextures(false);
        const CK_ID texture = icon->GetPicture()->GetNextFrame()->GetID();
        auto backdrop = std::make_unique<CBackground>("Backdrop", false);
        backdrop->SetKeepSprite(false);
        backdrop->LoadSprite("Backdrop");
        const CK_ID sprite = backdrop->GetSprite()->GetID();
        {
            std::optional<CEngineResetScope> reset;
            if (resetting)
                reset.emplace();
            icon.reset();
            backdrop.reset();
        }
        EXPECT_EQ(m_Context.GetObject(texture) != nullptr, resetting);
        EXPECT_EQ(m_Context.GetObject(sprite) != nullptr, resetting);
        EXPECT_FALSE(IsEngineResetting());
    }
}

} // namespace
} // namespace testing_support
