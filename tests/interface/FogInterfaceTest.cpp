/*
 * Works the fog panel as a user would and checks what reaches the render context and the saved
 * array. The block's first run builds a small group with the opening button and the panel with the
 * sliders, and the block then stays active from frame to frame. Clicks and slider moves go through
 * the widgets' behaviours, and a further run of the block carries them to the fog or into
 * FogArray. That array holds one row for each saved scene, found by scene number, so g_SceneNumber
 * decides which values are read back.
 */
#include "plugin/interface/blocks/Blocks.h"

#include "InputFixture.h"
#include "framework/BlockHarness.h"

#include "plugin/framework/SceneManager.h"
#include "plugin/interface/InterfaceManager.h"
#include "plugin/interface/SliderObject.h"
#include "plugin/interface/TextStatic.h"

#include "engine/CKDataArray.h"
#include "engine/CKLevel.h"

#include <string>

namespace testing_support {
namespace {

using namespace block_harness;

TEST(FogInterfaceBlock, DeclarationIsExact) {
    ExpectDeclaration({FillBehaviorFogInterfaceDecl,
                       "FogInterface",
                       {0x1ca81cdc, 0x593e7158},
                       "Morvane/Interface",
                       CKCID_BEOBJECT,
                       "Shows the fog interface",
                       {"In"},
                       {"Out"},
                       {},
                       {}});
}

class FogInterfaceTest : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        // The block puts the array it creates into the current level's scene, so a level has to
        // exist before anything is saved.
        auto *level = static_cast<CKLevel *>(m_Context.CreateObject(CKCID_LEVEL, "Level"));
        m_Context.SetCurrentLevel(level);
        g_SceneNumber = 21030;
        m_Block = m_Blocks.Make(FillBehaviorFogInterfaceDecl);
        EXPECT_EQ(Run(0), CKBR_ACTIVATENEXTFRAME);
        // Drops the messages from building the panel, so a test that reads the capture sees only
        // what came later.
        m_Capture.Take();
    }
    void TearDown() override { g_SceneManager.OnCKReset(); }

    int Run(int input = -1) { return block_harness::Step(m_Block, input); }
    CObjectGroup *Group(const char *name) const { return g_InterfaceManager.GetGroup(name); }
    // Drags the slider to the value: its behaviours run in the panel's frame.
    void Slide(const char *slider, int value) {
        auto *knob = dynamic_cast<CSliderObject *>(Group("GroupFog")->GetObject(slider));
        // A failed assertion returns from this helper only. The calling test carries on, with the
        // failure recorded.
        ASSERT_NE(knob, nullptr) << slider;
        knob->SetValue(value);
        Frame();
    }
    void OpenPanel() {
        CInterfaceObject *open = Group("GroupSmall")->GetObject("FogOpen");
        open->RaiseEvent(kEventClicked);
        open->ExecuteBehaviors();
        Frame();
    }
    // The click is only noted by the button's behaviours; the block acts on it when it is run, so
    // the run belongs to the save.
    void Save() {
        CInterfaceObject *save = Group("GroupFog")->GetObject("Save Button");
        save->RaiseEvent(kEventClicked);
        save->ExecuteBehaviors();
        Run();
    }
    // Gives null while nothing has been saved, because the block creates the array at the first
    // save. Tests check for that before they read a cell.
    CKDataArray *FogArray() const {
        return CKCast<CKDataArray>(m_Context.GetObjectByNameAndClass("FogArray", CKCID_DATAARRAY),
                                   CKCID_DATAARRAY);
    }
    int Cell(int row, int column) const {
        // Stays at -1 if the read fails, a value that none of the expected cells holds.
        int value = -1;
        FogArray()->GetElementValue(row, column, &value);
        return value;
    }

    Blocks m_Blocks{m_Context};
    CKBehavior *m_Block = nullptr;
};

TEST_F(FogInterfaceTest, TheSlidersDriveTheRenderContextsFog) {
    EXPECT_TRUE(Group("GroupSmall")->IsActive());
    EXPECT_FALSE(Group("GroupFog")->IsActive());
    EXPECT_EQ(m_Render->GetFogMode(), 0) << "no row for the scene";
    OpenPanel();
    // Opening the panel is enough for the sliders' starting values to apply, even though the scene
    // has no saved row.
    Run();
    EXPECT_FLOAT_EQ(m_Render->GetFogStart(), -15.0f);
    EXPECT_FLOAT_EQ(m_Render->GetFogEnd(), 20.0f);
    Slide("FogRedSlider", 255);
    Slide("FogGreenSlider", 128);
    Run();
    // Red 255, green 128 and the untouched blue 0 pack to FF, 80 and 00.
    EXPECT_EQ(m_Render->GetFogColor(), 0x00FF8000u);
    auto *text = dynamic_cast<CTextStatic *>(Group("GroupFog")->GetObject("TextFogGreen"));
    EXPECT_EQ(text->GetText(), "128");
}

TEST_F(FogInterfaceTest, SavingTwiceKeepsOneRowWithTheLastValues) {
    OpenPanel();
    Save();
    Slide("FogBlueSlider", 40);
    Save();
    ASSERT_NE(FogArray(), nullptr);
    ASSERT_EQ(FogArray()->GetRowCount(), 1);
    // The columns are scene, start, end, red, green and blue. The distances are stored in tenths
    // as integers, so the start of -15.0 becomes -150 and the end of 20.0 becomes 200.
    const int expected[] = {21030, -150, 200, 0, 0, 40};
    for (int column = 0; column < 6; ++column)
        EXPECT_EQ(Cell(0, column), expected[column]) << column;
    EXPECT_EQ(m_Render->GetFogMode(), 3);
    EXPECT_TRUE(m_Context.GetCurrentLevel()->GetLevelScene()->IsObjectHere(FogArray()));
}

TEST_F(FogInterfaceTest, ASceneWithoutARowTurnsTheFogOffAndTheSlidersStay) {
    OpenPanel();
    Slide("FogRedSlider", 90);
    Save();
    // No row exists for 21040, so the fog goes off, but the sliders keep 90 instead of falling
    // back to their starting values.
    g_SceneNumber = 21040;
    Run();
    EXPECT_EQ(m_Render->GetFogMode(), 0);
    EXPECT_EQ(dynamic_cast<CSliderObject *>(Group("GroupFog")->GetObject("FogRedSlider"))->GetValue(), 90);
    g_SceneNumber = 21030;
    // Moved away from the saved 90 before the block has seen the scene come back, so that finding
    // 90 afterwards proves the row was loaded over the slider.
    Slide("FogRedSlider", 10);
    Run();
    EXPECT_EQ(m_Render->GetFogMode(), 3);
    EXPECT_EQ(dynamic_cast<CSliderObject *>(Group("GroupFog")->GetObject("FogRedSlider"))->GetValue(), 90)
        << "the row read back";
}

TEST_F(FogInterfaceTest, ASaveDuringASceneChangeWaitsAndGoesToTheSceneShown) {
    OpenPanel();
    Slide("FogRedSlider", 70);
    g_SceneManager.StartSceneChange(21040);
    ASSERT_TRUE(g_SceneManager.IsChangingScene());
    g_SceneNumber = 21040; // the target is already the scene number
    Save();
    // The click is held back while the scene changes: not even the array is created yet.
    EXPECT_EQ(FogArray(), nullptr);
    g_SceneManager.OnCKReset();
    Run();
    ASSERT_NE(FogArray(), nullptr);
    ASSERT_EQ(FogArray()->GetRowCount(), 1);
    // At the click g_SceneNumber already read 21040, yet the row is filed under 21030, the scene
    // on screen while the slider was set.
    EXPECT_EQ(Cell(0, 0), 21030);
    EXPECT_EQ(Cell(0, 3), 70);
}

TEST_F(FogInterfaceTest, ASecondInBuildsOnePanel) {
    Run(0);
    int panels = 0;
    // The comparison counts as 0 or 1, so the sum is the number of groups with that name. A lookup
    // by name would not reveal a second one.
    for (int i = 0; i < g_InterfaceManager.GetGroupCount(); ++i)
        panels += g_InterfaceManager.GetGroupAt(i)->GetName() == "GroupFog";
    EXPECT_EQ(panels, 1);
    EXPECT_EQ(m_Capture.Take().find("GroupFog"), std::string::npos);
}

TEST_F(FogInterfaceTest, AFogArrayOfAnotherLayoutIsReportedNotWritten) {
    auto *fog = CKCast<CKDataArray>(m_Context.CreateObject(CKCID_DATAARRAY, "FogArray"), CKCID_DATAARRAY);
    // A single text column cannot take the six integers of a row, so the block must leave the
    // array as it is and report it.
    fog->InsertColumn(-1, CKARRAYTYPE_STRING, "Scene Name");
    OpenPanel();
    Save();
    EXPECT_EQ(fog->GetRowCount(), 0);
    EXPECT_NE(m_Capture.Take().find("FogInterface: the array 'FogArray' does not hold six integer columns"),
              std::string::npos);
}

} // namespace
} // namespace testing_support
