/*
 * Feeds frame times to the shared fade manager and reads back its level, its rectangle and the
 * music's gain. The level runs from 0, fully clear, to -1, fully black, and the rectangle's alpha
 * follows its size. Update moves the level and repaints the rectangle, while the finished flag is
 * raised by a separate CheckFinished call, so the tests make both calls in that order. The
 * rectangle belongs to a group in the interface manager, which is why resetting the two managers
 * is tested together.
 */
#include "plugin/interface/FadeManager.h"

#include "WidgetFixture.h"

#include "plugin/interface/InterfaceManager.h"
#include "plugin/interface/StaticObject.h"
#include "plugin/media/MorvaneSound.h"
#include "plugin/media/MorvaneSoundManager.h"

#include "engine/CKPathManager.h"
#include "engine/CKTimeManager.h"

#include <cstdint>

namespace testing_support {
namespace {

class FadeManagerTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        g_FadeManager.Init();
    }
    // The delta is stored first because Update takes no argument and reads the frame time from the
    // context's time manager.
    void Update(float ms) {
        m_Context.GetTimeManager()->SetLastDeltaTime(ms);
        g_FadeManager.Update();
    }
    // The colour is packed with alpha in the top byte, so the shift leaves a value from 0 to 255.
    std::uint32_t RectangleAlpha() const { return g_FadeManager.GetRectangle()->GetColor() >> 24; }
};

TEST_F(FadeManagerTest, InitInstallsTheRectangleOverTheScreensAndUnderTheCursor) {
    CObjectGroup *group = g_InterfaceManager.GetGroup("FadeManagerGroup");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetLayer(), 5);
    EXPECT_TRUE(group->IsActive());
    CInterfaceObject *rectangle = group->GetObject("FadeManagerPoly");
    ASSERT_EQ(rectangle, g_FadeManager.GetRectangle());
    // Starting at -1 with a width of 802, the rectangle spans x from -1 to 800, one pixel past
    // each side of the columns 0 to 799.
    EXPECT_EQ(rectangle->GetPosition().x, -1);
    EXPECT_EQ(rectangle->GetWidth(), 802);
    EXPECT_EQ(rectangle->GetHeight(), 602);
    EXPECT_EQ(rectangle->GetZOrder(), -15);
    EXPECT_EQ(rectangle->GetColor(), 0xFF000000u);
    EXPECT_FALSE(rectangle->IsInside(400, 300)); // never takes the pointer
}

TEST_F(FadeManagerTest, AFadeFollowsFrameTimeToExactlyItsTarget) {
    g_FadeManager.FadeOut(500.0f);
    // Thirteen frames of 20 ms make 260 ms of 500, a level of -0.52. The twelve that follow bring
    // the total to exactly 500 ms, where the level must equal -1 with no rounding left over.
    for (int i = 0; i < 13; ++i)
        Update(20.0f);
    EXPECT_NEAR(g_FadeManager.GetLevel(), -0.52f, 1e-6f);
    EXPECT_EQ(RectangleAlpha(), 132u); // floor(0.52 x 255)
    for (int i = 0; i < 12; ++i)
        Update(20.0f);
    EXPECT_EQ(g_FadeManager.GetLevel(), -1.0f);
    EXPECT_TRUE(g_FadeManager.IsBlack());
    EXPECT_EQ(RectangleAlpha(), 255u);
    EXPECT_FALSE(g_FadeManager.IsFinished());
    // Reaching the target is not enough to finish a fade: the flag stays down until this call sees
    // the level there.
    g_FadeManager.CheckFinished();
    EXPECT_TRUE(g_FadeManager.IsFinished());

    // Finished, the level stands still but the rectangle still follows it.
    g_FadeManager.SetClear();
    Update(20.0f);
    EXPECT_EQ(RectangleAlpha(), 0u);
    g_FadeManager.SetBlack();
    Update(20.0f);
    EXPECT_EQ(RectangleAlpha(), 255u);
}

TEST_F(FadeManagerTest, NoDurationReachesTheTargetAtOnce) {
    g_FadeManager.FadeIn(0.0f);
    // With no time passed and no duration, dividing one by the other would give 0/0, so the target
    // has to be reached without that division. The negative duration below takes the same
    // shortcut.
    Update(0.0f);
    EXPECT_EQ(g_FadeManager.GetLevel(), 0.0f);
    g_FadeManager.CheckFinished();
    EXPECT_TRUE(g_FadeManager.IsFinished());
    g_FadeManager.FadeOut(-5.0f);
    Update(16.0f);
    EXPECT_EQ(g_FadeManager.GetLevel(), -1.0f);
}

TEST_F(FadeManagerTest, TheMusicFollowsTheLevelWhenAsked) {
    ASSERT_GE(m_Context.GetPathManager()->AddPath(CK_SOUND_PATH, (m_Folder.Path() / "Sounds").string()), 0);
    // One second of silence at 22050 samples a second, since the test looks at the gain and not at
    // the sound.
    const std::vector<std::int16_t> samples(22050, 0);
    const auto wav = EncodeWav(samples, 22050, 1);
    m_Folder.Write("Sounds/theme.wav", std::string(wav.begin(), wav.end()));
    g_SoundManager.SetContext(&m_Context);
    g_SoundManager.PlayMusic("theme", true);
    ASSERT_NE(g_SoundManager.GetMusic(), nullptr);

    g_FadeManager.FadeIn(300.0f);
    // This has to follow FadeIn, because starting a fade clears the request. The gain is then one
    // plus the level: halfway through, -0.5 gives 0.5.
    g_FadeManager.SetFadeMusic(true);
    Update(150.0f);
    EXPECT_FLOAT_EQ(g_SoundManager.GetMusic()->GetGain(), 0.5f);
    Update(150.0f);
    EXPECT_FLOAT_EQ(g_SoundManager.GetMusic()->GetGain(), 1.0f);
    // A new fade lets go of the music until asked again.
    g_FadeManager.FadeOut(300.0f);
    Update(150.0f);
    EXPECT_FLOAT_EQ(g_SoundManager.GetMusic()->GetGain(), 1.0f);
}

TEST_F(FadeManagerTest, AFinishedFadeTurnsBlackAgainForTheNext) {
    // The alpha of 0.25 is kept in the manager's colour, but the rectangle takes only red, green
    // and blue from it.
    g_FadeManager.SetColor(VxColor(1.0f, 0.0f, 0.0f, 0.25f));
    EXPECT_EQ(g_FadeManager.GetRectangle()->GetColor() & 0x00FFFFFFu, 0x00FF0000u);
    g_FadeManager.FadeOut(100.0f);
    EXPECT_FALSE(g_FadeManager.IsFinished());
    EXPECT_EQ(g_FadeManager.GetColor(), VxColor(1.0f, 0.0f, 0.0f, 0.25f));
    Update(100.0f);
    // Finishing also puts the colour back to opaque black, so a tint lasts for one fade and must
    // be set again for the next.
    g_FadeManager.CheckFinished();
    EXPECT_TRUE(g_FadeManager.IsFinished());
    EXPECT_EQ(g_FadeManager.GetColor(), VxColor(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(g_FadeManager.GetRectangle()->GetColor(), 0xFF000000u);
}

TEST_F(FadeManagerTest, HalfwayTheSceneShowsDimmedEverywhere) {
    m_Render->GetBackBuffer().Clear(nullptr, true, 0xFFFFFFFFu, false, 0.0f, false, 0);
    g_FadeManager.FadeOut(100.0f);
    Update(50.0f);
    ASSERT_EQ(g_FadeManager.GetLevel(), -0.5f);
    g_InterfaceManager.Draw();
    // Half of 255 rounds down to alpha 127, which leaves 255 - 127 = 128 of the white, or 0x80 in
    // each channel. The two corners show that the cover reaches the screen's edges.
    for (const auto &[x, y] : {std::pair{0, 0}, {400, 300}, {799, 599}})
        EXPECT_EQ(Pixel(x, y) & 0x00FFFFFFu, 0x00808080u) << x << "," << y; // alpha 127 over white
}

TEST_F(FadeManagerTest, AfterTheInterfaceResetTheFadeTouchesNoWidget) {
    // The interface manager's reset takes the widgets away, and Reset then makes the fade manager
    // drop its pointer to the rectangle. The calls that follow must cope with a null rectangle.
    g_InterfaceManager.OnCKReset();
    g_FadeManager.Reset();
    EXPECT_EQ(g_FadeManager.GetRectangle(), nullptr);
    EXPECT_EQ(g_FadeManager.GetLevel(), 0.0f);
    g_FadeManager.FadeOut(100.0f);
    Update(50.0f);
    g_FadeManager.SetColor(VxColor(0.0f, 1.0f, 0.0f));
    g_FadeManager.CheckFinished();
    EXPECT_FALSE(g_FadeManager.IsFinished());
    // Init supplies a new rectangle without restarting the fade: the 50 ms before it and the 50 ms
    // after it complete the 100 ms, hence alpha 255.
    g_FadeManager.Init();
    Update(50.0f);
    EXPECT_EQ(RectangleAlpha(), 255u);
}

} // namespace
} // namespace testing_support
