#include "plugin/interface/blocks/Blocks.h"

#include "InputFixture.h"
#include "framework/BlockHarness.h"

#include "engine/CK2dEntity.h"
#include "engine/CKMaterial.h"

namespace testing_support {
namespace {

using namespace block_harness;

constexpr std::uint32_t kRed = 0xFFFF0000u;   // released
constexpr std::uint32_t kGreen = 0xFF00FF00u; // pressed
constexpr std::uint32_t kBlue = 0xFF0000FFu;  // roll-over
constexpr std::uint32_t kGrey = 0xFF808080u;  // disabled

TEST(PushButtonV2Declaration, IsExact) {
    ExpectDeclaration({FillBehaviorPushButtonV2Decl,
                       "PushButtonV2",
                       {0x3fd26eb4, 0x76c01d43},
                       "Morvane/Interface",
                       CKCID_2DENTITY,
                       "Transforms a 2D Frame into a push button.",
                       {"On", "Off", "Disable"},
                       {"Pressed", "Released", "Active", "Enter Button", "Exit Button", "In Button"},
                       {{"Released Material", CKPGUID_MATERIAL, nullptr},
                        {"Pressed Material", CKPGUID_MATERIAL, nullptr},
                        {"RollOver Material", CKPGUID_MATERIAL, nullptr},
                        {"Pressed Offset", CKPGUID_2DVECTOR, "1,1"},
                        {"Disabled Material", CKPGUID_MATERIAL, nullptr}},
                       {{"Current Material", CKPGUID_MATERIAL, nullptr}},
                       {{"", CKPGUID_INT, "0"}, {"Picked Entity", CKPGUID_2DENTITY, nullptr}},
                       0x2000000});
}

// A 2D frame (100, 100)-(200, 150) with a push button on it, one plain colour
// material per state; a frame is the block's step, then the engine's drawing
// (the button's quad, then the pick under the cursor), then the interface's
// input, as the game runs them. The block sees the pointer two frames late:
// the pick of a drawing uses the pointer of the frame before it. The button
// it reads at once.
class PushButtonV2Test : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        m_Frame = CKCast<CK2dEntity>(m_Context.CreateObject(CKCID_2DENTITY, "Button Frame"), CKCID_2DENTITY);
        m_Frame->SetRect(VxRect(100, 100, 200, 150));
        m_Button = m_Blocks.Make(FillBehaviorPushButtonV2Decl, m_Frame);
        const std::pair<int, std::uint32_t> materials[] = {{0, kRed}, {1, kGreen}, {2, kBlue}, {4, kGrey}};
        for (const auto &[param, color] : materials) {
            auto *material = CKCast<CKMaterial>(
                m_Context.CreateObject(CKCID_MATERIAL, "State " + std::to_string(param)), CKCID_MATERIAL);
            material->SetDiffuse(VxColor(color));
            m_Button->GetInputParameter(param)->SetValueObject(material);
        }
        m_Render->SetRecordDrawCalls(false);
    }
    // The outputs of the frame, by name.
    std::vector<std::string> Step(int x, int y, bool down, int input = -1) {
        m_Input->SetMousePosition(x, y);
        m_Input->SetMouseButton(0, down);
        m_Input->PreProcess();
        for (int i = 0; i < m_Button->GetOutputCount(); ++i)
            m_Button->ActivateOutput(i, false);
        if (input >= 0)
            m_Button->ActivateInput(input);
        m_Result = m_Button->Execute(20.0f);
        m_Render->Render();
        g_InterfaceManager.ProcessUserInput();
        m_Input->PostProcess();
        static const char *const names[] = {"Pressed", "Released", "Active", "Enter", "Exit", "In"};
        std::vector<std::string> fired;
        for (int i = 0; i < m_Button->GetOutputCount(); ++i)
            if (m_Button->IsOutputActive(i))
                fired.push_back(names[i]);
        return fired;
    }
    using Outputs = std::vector<std::string>;

    Blocks m_Blocks{m_Context};
    CK2dEntity *m_Frame = nullptr;
    CKBehavior *m_Button = nullptr;
    int m_Result = 0;
};

TEST_F(PushButtonV2Test, PressHoldAndReleaseOverTheFrame) {
    EXPECT_EQ(Step(150, 125, false, 0), Outputs{});
    EXPECT_EQ(m_Result, CKBR_ACTIVATENEXTFRAME);
    EXPECT_EQ(Step(150, 125, false), Outputs{});
    EXPECT_EQ(Pixel(120, 140), kRed);
    EXPECT_EQ(Step(150, 125, false), (Outputs{"Enter", "In"}));
    EXPECT_EQ(Pixel(120, 140), kBlue);
    EXPECT_EQ(Step(150, 125, true), (Outputs{"Pressed", "Active", "In"}));
    EXPECT_EQ(Pixel(120, 140), kGreen);
    EXPECT_EQ(m_Button->GetOutputParameterObject(0)->GetName(), std::string("State 1"));
    EXPECT_EQ(Step(150, 125, true), (Outputs{"Active", "In"}));
    EXPECT_EQ(Step(150, 125, false), (Outputs{"Released", "In"}));
    EXPECT_EQ(Step(10, 10, false), Outputs{"In"});
    EXPECT_EQ(Step(10, 10, false), Outputs{"In"});
    EXPECT_EQ(Step(10, 10, false), Outputs{"Exit"});
    EXPECT_EQ(Pixel(120, 140), kRed);
}

TEST_F(PushButtonV2Test, APressOutsideDraggedInIsActiveButNotPressed) {
    Step(10, 10, true, 0);
    Step(10, 10, true);
    EXPECT_EQ(Step(150, 125, true), Outputs{});
    EXPECT_EQ(Step(150, 125, true), Outputs{});
    EXPECT_EQ(Step(150, 125, true), (Outputs{"Active", "Enter", "In"}));
    // Held over it, the button is down on it: letting go releases it.
    EXPECT_EQ(Step(150, 125, false), (Outputs{"Released", "In"}));
}

TEST_F(PushButtonV2Test, DisabledDrawsItsMaterialAndFiresNothingUntilOn) {
    Step(150, 125, false, 0);
    Step(150, 125, false);
    Step(150, 125, false, 2);
    EXPECT_EQ(Pixel(120, 140), kGrey);
    EXPECT_EQ(Step(150, 125, true), Outputs{});
    EXPECT_EQ(Step(150, 125, false), Outputs{});
    EXPECT_EQ(Pixel(120, 140), kGrey);
    EXPECT_EQ(Step(150, 125, false, 0), (Outputs{"Enter", "In"}));
    EXPECT_EQ(Pixel(120, 140), kBlue);
}

TEST_F(PushButtonV2Test, OffLeavesTheFrameToTheEngine) {
    Step(150, 125, false, 0);
    EXPECT_EQ(Step(150, 125, false, 1), Outputs{});
    EXPECT_EQ(m_Result, CKBR_OK);
    EXPECT_EQ(Pixel(120, 140), kBackground);
}

TEST_F(PushButtonV2Test, TheMaskNumbersTheOutputsOverItsBits) {
    const CKDWORD mask = (1u << 1) | (1u << 5); // Released and In Button
    m_Button->SetLocalParameterValue(1, &mask, sizeof mask);
    Step(150, 125, false, 0);
    Step(150, 125, false);
    Step(150, 125, true);
    Step(150, 125, true);
    // Released comes out as the first output, In Button as the second.
    EXPECT_EQ(Step(150, 125, false), (Outputs{"Pressed", "Released"}));
}

TEST_F(PushButtonV2Test, TheKeyboardCursorEntersButReturnDoesNotPress) {
    g_UserInputManager.SetMouseControl(false);
    // A menu button over the frame puts the keyboard's cursor at (150, 120).
    AddButton(AddGroup("Menu", 1), "menu", 140, 110, 20, 20);
    g_InterfaceManager.SnapCursorToObject(g_InterfaceManager.GetGroup("Menu")->GetObject("menu"));
    Step(0, 0, false, 0);
    ASSERT_EQ(g_InterfaceManager.GetInput().m_X, 150);
    Step(0, 0, false);
    EXPECT_EQ(Step(0, 0, false), (Outputs{"Enter", "In"}));
    m_Input->SetKeyDown(kReturn, true);
    EXPECT_EQ(Step(0, 0, false), Outputs{"In"});
    EXPECT_TRUE(g_InterfaceManager.IsMouseButtonDown(0)); // the interface's button, not the engine's
}

} // namespace
} // namespace testing_support
