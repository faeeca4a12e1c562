// The fade block run from a script: it starts the screen fade, waits for a
// scene change to end first, and fires once the fade has finished.

#include "plugin/interface/blocks/Blocks.h"

#include "WidgetFixture.h"
#include "framework/BlockHarness.h"

#include "plugin/framework/SceneManager.h"
#include "plugin/framework/UserInputManager.h"
#include "plugin/interface/FadeManager.h"
#include "plugin/interface/StaticObject.h"

#include "engine/CKTimeManager.h"

namespace testing_support {
namespace {

using namespace block_harness;

// The fade tests below lean on these defaults: a speed of 300, which is a duration in
// milliseconds, and a direction of FALSE, which fades out.
TEST(FadeScreenBlock, DeclarationIsExact) {
    ExpectDeclaration({FillBehaviorFadeScreenDecl,
                       "FadeScreen",
                       {0x62530d91, 0x0762258a},
                       "Morvane/FX",
                       CKCID_BEOBJECT,
                       "Fade to screen in or out",
                       {"In"},
                       {"Out"},
                       {{"Fade: in=TRUE  out=FALSE", CKPGUID_BOOL, "FALSE"},
                        {"Fade speed", CKPGUID_FLOAT, "300"},
                        {"Also fade music?", CKPGUID_BOOL, "FALSE"},
                        {"Fade color", CKPGUID_COLOR, "0,0,0,0"}},
                       {}});
}

class FadeScreenTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        g_FadeManager.Init();
        // Outside cut scene mode the block writes a warning, which would spoil the tests that
        // expect an empty capture.
        g_UserInputManager.SetCutSceneMode(true);
        // Each step of the block advances the fade by this fixed 20 ms, so levels can be worked
        // out from the number of frames.
        m_Context.GetTimeManager()->SetLastDeltaTime(20.0f);
        m_Block = m_Blocks.Make(FillBehaviorFadeScreenDecl);
    }
    // Copies the raw bytes of the value, so its type must have the size the parameter expects.
    // That is why the callers write CKBOOL(0) and not a plain false.
    template <class T> void Set(int index, const T &value) {
        m_Block->GetInputParameter(index)->SetValue(&value, sizeof value);
    }
    // One frame: the block, then the check that follows the frame's drawing.
    int Frame(int input = -1) {
        // The block runs before the check, so a fade that reaches its target in this frame is seen
        // as finished by the block only in the next one.
        const int result = Step(m_Block, input);
        g_FadeManager.CheckFinished();
        return result;
    }
    std::uint32_t RectangleColor() const { return g_FadeManager.GetRectangle()->GetColor(); }

    Blocks m_Blocks{m_Context};
    CKBehavior *m_Block = nullptr;
};

TEST_F(FadeScreenTest, FadesOutInTheColourGivenAndFiresOnceFinished) {
    Set(0, CKBOOL(0));
    Set(1, 100.0f);
    Set(2, CKBOOL(1));
    // The colour's own alpha is 0, yet the rectangle shows: its opacity comes from the level, and
    // 0.2 x 255 = 51 is the 0x33 expected below.
    Set(3, VxColor(1.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(Frame(0), CKBR_ACTIVATENEXTFRAME);
    EXPECT_FALSE(m_Block->IsInputActive(0));
    EXPECT_FLOAT_EQ(g_FadeManager.GetLevel(), -0.2f);
    EXPECT_TRUE(g_FadeManager.IsFadeMusic());
    EXPECT_EQ(RectangleColor(), 0x33FF0000u) << "red, at the level's opacity";
    int frames = 1;
    int result = CKBR_ACTIVATENEXTFRAME;
    // The limit of 20 frames ends the loop if the block never finishes. Until it does, no output
    // may have fired.
    while (result == CKBR_ACTIVATENEXTFRAME && frames < 20) {
        EXPECT_EQ(FiredOutput(m_Block), -1);
        result = Frame();
        ++frames;
    }
    EXPECT_EQ(result, CKBR_OK);
    EXPECT_EQ(FiredOutput(m_Block), 0);
    // At 20 ms a frame the level goes -0.2, -0.4 and so on to -1 in the fifth frame, whose closing
    // check marks the fade finished.
    EXPECT_EQ(frames, 6) << "black after five frames, seen finished by the next";
    EXPECT_TRUE(g_FadeManager.IsBlack());
    EXPECT_EQ(m_Capture.Take(), "");
}

TEST_F(FadeScreenTest, WaitsForASceneChangeAndWarnsOutsideACutScene) {
    g_SceneManager.StartSceneChange(20000);
    ASSERT_TRUE(g_SceneManager.IsChangingScene());
    // Throws away what the scene change itself wrote, so that the later comparison sees the
    // block's warning alone.
    m_Capture.Take();
    Set(0, CKBOOL(1));
    EXPECT_EQ(Frame(0), CKBR_ACTIVATENEXTFRAME);
    EXPECT_TRUE(m_Block->IsInputActive(0)) << "the fade waits, its input kept";
    EXPECT_EQ(g_FadeManager.GetLevel(), 0.0f);
    // Ends the scene change. The next frame passes no input, so the fade can start only from the
    // one the block kept active.
    g_SceneManager.OnCKReset();

    g_UserInputManager.SetCutSceneMode(false);
    EXPECT_EQ(Frame(), CKBR_ACTIVATENEXTFRAME);
    EXPECT_EQ(m_Capture.Take(),
              "Assert: FadeScreen launched in script Script01 and we're not in Cutscene Mode!\n");
    EXPECT_TRUE(g_FadeManager.IsFadingIn()) << "and fades all the same";
    // A fade in starts from black whatever the level was: it stood at 0, and one frame of the
    // default 300 ms gives -1 + 20/300.
    EXPECT_FLOAT_EQ(g_FadeManager.GetLevel(), -1.0f + 20.0f / 300.0f);
}

TEST_F(FadeScreenTest, AnOlderInstanceWithTwoParametersFadesInOpaqueBlackWithoutTheMusic) {
    // Blue is left in the manager on purpose, to show that the block sets black itself when it has
    // no colour parameter.
    g_FadeManager.SetColor(VxColor(0.0f, 0.0f, 1.0f, 1.0f));
    // The higher index goes first, since removing parameter 2 would move parameter 3 down into its
    // place.
    m_Context.DestroyObject(m_Block->RemoveInputParameter(3));
    m_Context.DestroyObject(m_Block->RemoveInputParameter(2));
    Set(0, CKBOOL(0));
    Set(1, 40.0f);
    Frame(0);
    EXPECT_EQ(g_FadeManager.GetColor().a, 1.0f);
    // One frame of 20 ms out of 40 is a level of -0.5, and 127.5 rounds down to 0x7F.
    EXPECT_EQ(RectangleColor(), 0x7F000000u);
    EXPECT_FALSE(g_FadeManager.IsFadeMusic());
}

} // namespace
} // namespace testing_support
