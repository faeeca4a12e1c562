/*
 * Runs the script blocks that deal with pans, scenes wider or higher than the screen, and checks
 * their effect on cameras, the render context, a sprite and the global pan manager. A test makes a
 * block from its declaration, fills its parameters by index, then steps it with the number of the
 * input to switch on, or with none to continue a running block. The return code tells whether the
 * block wants the next frame, and FiredOutput tells which output it left by. The first test pins
 * the declarations themselves, whose parameter order the other tests rely on.
 */
#include "plugin/interface/blocks/Blocks.h"

#include "WidgetFixture.h"
#include "framework/BlockHarness.h"

#include "plugin/media/PanManager.h"

#include "engine/CK2dEntity.h"
#include "engine/CK3dEntity.h"
#include "engine/CKCharacter.h"

#include <cmath>
#include <string>

namespace testing_support {
namespace {

using namespace block_harness;

// Scripts refer to blocks by identifier and to inputs, outputs and parameters by position, so a
// change in any of these is a change for the scripts too. Rows that stop early leave the remaining
// members at their defaults. The targetable flag stands only on the two blocks that act on a
// target object.
TEST(PanBlocks, DeclarationsAreExact) {
    const Declaration specs[] = {
        {FillBehaviorSetActiveCameraV2Decl,
         "SetActiveCameraV2",
         {0x0f2a31c7, 0x01ce1dad},
         "Morvane/Utils",
         CKCID_CAMERA,
         "Tells the camera to be the active one.",
         {"In"},
         {"Out"},
         {},
         {},
         {},
         CKBEHAVIOR_TARGETABLE},
        {FillBehaviorSetFOVforPanDecl,
         "SetFOVforPan",
         {0x3c8778f5, 0x272b0303},
         "Morvane/Base",
         CKCID_BEOBJECT,
         "Sets the FOV for the camera of a pan scene",
         {"In"},
         {},
         {{"Camera", CKPGUID_CAMERAOBJECT, nullptr},
          {"Pan Width", CKPGUID_INT, nullptr},
          {"Pan Height", CKPGUID_INT, nullptr}},
         {}},
        {FillBehaviorSetPanOffsetDecl,
         "SetPanOffset",
         {0x43cc4356, 0x2a2054d8},
         "Morvane/Base",
         CKCID_BEOBJECT,
         "Sets and forces the offset for a pan as long as it's not deactivated",
         {"On", "Off"},
         {"Exit off"},
         {{"X Offset", CKPGUID_INT, nullptr}, {"Y Offset", CKPGUID_INT, nullptr}},
         {}},
        {FillBehaviorSetPanTargetDecl,
         "SetPanTarget",
         {0x10657676, 0x082775e5},
         "Morvane/Cutscenes",
         CKCID_3DENTITY,
         "Sets the target the pan camera will follow",
         {"In"},
         {"Out"},
         {},
         {},
         {},
         CKBEHAVIOR_TARGETABLE},
        {FillBehaviorTestPanDecl,
         "TestPan",
         {0x1ea91a50, 0x058166f3},
         "Test/Pan",
         CKCID_BEOBJECT,
         "Test de pan externe a la technologie de Morvane",
         {"Activate", "Desactivate"},
         {"Activated", "Desactivated"},
         {{"Background Sprite", CKPGUID_SPRITE, nullptr},
          {"Camera", CKPGUID_CAMERA, nullptr},
          {"X Offset", CKPGUID_INT, nullptr},
          {"Y Offset", CKPGUID_INT, nullptr}},
         {}},
    };
    for (const Declaration &spec : specs)
        ExpectDeclaration(spec);
}

class PanBlocksTest : public WidgetTest {
protected:
    // The camera belongs to m_Context, so tests may make several and never delete them.
    CKCamera *MakeCamera(float fov) {
        auto *camera = CKCast<CKCamera>(m_Context.CreateObject(CKCID_CAMERA, "Camera"), CKCID_CAMERA);
        camera->SetFov(fov);
        return camera;
    }
    Blocks m_Blocks{m_Context};
};

TEST_F(PanBlocksTest, SetFOVforPanNarrowsTheViewToOneScreenOfThePan) {
    struct Case {
        int width, height;
        float fov, expected;
    };
    // Two screens of pan halve the tangent of the half angle, not the angle. For 1.0 that is
    // tan(0.5) = 0.5463, halved to 0.2732, whose arctangent doubled is about 0.5333.
    const float half = 2.0f * std::atan(std::tan(0.5f) / 2.0f);
    // Against a screen of 800 x 600 the first pan is two screens wide and the last two screens
    // high, and both halve the tangent. The middle one is exactly one screen, so its angle must
    // come back unchanged.
    for (const Case &c :
         {Case{1600, 600, 1.0f, 0.5332f}, Case{800, 600, 1.2f, 1.2f}, Case{800, 1200, 1.0f, half}}) {
        CKCamera *camera = MakeCamera(c.fov);
        CKBehavior *block = m_Blocks.Make(FillBehaviorSetFOVforPanDecl);
        block->GetInputParameter(0)->SetValueObject(camera);
        SetInt(block, 1, c.width);
        SetInt(block, 2, c.height);
        EXPECT_EQ(Step(block, 0), CKBR_OK);
        EXPECT_NEAR(camera->GetFov(), c.expected, 1e-4f) << c.width << " x " << c.height;
        // The block switches its own input off; left on, it would count as still active.
        EXPECT_FALSE(block->IsInputActive(0));
    }
}

// Zero and negative sizes give no usable ratio to the screen. The block must then report the size
// and leave the camera's angle alone.
TEST_F(PanBlocksTest, SetFOVforPanRefusesAnEmptyPan) {
    for (int size : {0, -800}) {
        CKCamera *camera = MakeCamera(1.0f);
        CKBehavior *block = m_Blocks.Make(FillBehaviorSetFOVforPanDecl);
        block->GetInputParameter(0)->SetValueObject(camera);
        SetInt(block, 1, size);
        SetInt(block, 2, size);
        Step(block, 0);
        EXPECT_FLOAT_EQ(camera->GetFov(), 1.0f);
        // Searches for the phrase instead of comparing the whole report, so the text around it may
        // vary.
        EXPECT_NE(m_Capture.Take().find("SetFOVforPan: invalid pan size"), std::string::npos) << size;
    }
}

TEST_F(PanBlocksTest, SetActiveCameraV2AttachesItsCameraOrDetachesTheView) {
    CKCamera *camera = MakeCamera(1.0f);
    CKBehavior *withCamera = m_Blocks.Make(FillBehaviorSetActiveCameraV2Decl, camera);
    EXPECT_EQ(Step(withCamera, 0), CKBR_OK);
    EXPECT_EQ(FiredOutput(withCamera), 0);
    EXPECT_EQ(m_Render->GetAttachedCamera(), camera);

    // Runs after the block with a camera, so the null below is a real detachment and not the state
    // the view started in.
    CKBehavior *without = m_Blocks.Make(FillBehaviorSetActiveCameraV2Decl);
    Step(without, 0);
    EXPECT_EQ(m_Render->GetAttachedCamera(), nullptr);
}

TEST_F(PanBlocksTest, SetPanOffsetHoldsTheScrollUntilOffOrItsScriptGoes) {
    g_PanManager.SetScene(21030, 1600, 600);
    CKBehavior *block = m_Blocks.Make(FillBehaviorSetPanOffsetDecl);
    SetInt(block, 0, 300);
    SetInt(block, 1, 0);
    // The On input has no output of its own. The block asks for the next frame and leaves input 0
    // active, which is how it knows in later steps that it is still holding the offset.
    EXPECT_EQ(Step(block, 0), CKBR_ACTIVATENEXTFRAME);
    EXPECT_TRUE(block->IsInputActive(0));
    EXPECT_TRUE(g_PanManager.IsScriptOffset());
    EXPECT_FLOAT_EQ(g_PanManager.GetScrollX(), 300.0f);
    SetInt(block, 0, 500);
    // Stepped without an input, as in a following frame. The offset is read again each time, so a
    // script can move the pan from 300 to 500 while the block runs.
    Step(block);
    EXPECT_FLOAT_EQ(g_PanManager.GetScrollX(), 500.0f);
    // Off must undo everything: leave by Exit off, clear input 0 and give the scroll back by
    // dropping the script offset.
    EXPECT_EQ(Step(block, 1), CKBR_OK);
    EXPECT_EQ(FiredOutput(block), 0);
    EXPECT_FALSE(block->IsInputActive(0));
    EXPECT_FALSE(g_PanManager.IsScriptOffset());

    // A block that vanishes or stops without its Off input would leave the pan held for good, so
    // its callback drops the offset on these messages. Activation and pause must not, since the
    // block may go on afterwards.
    struct Case {
        CKDWORD message;
        bool clears;
    };
    for (const Case &c : {Case{CKM_BEHAVIORDELETE, true}, Case{CKM_BEHAVIORDETACH, true},
                          Case{CKM_BEHAVIORRESET, true}, Case{CKM_BEHAVIORDEACTIVATESCRIPT, true},
                          Case{CKM_BEHAVIORACTIVATESCRIPT, false}, Case{CKM_BEHAVIORPAUSE, false}}) {
        // Set again for each message, because a clearing case leaves the flag false and the next
        // one would pass without doing anything.
        g_PanManager.SetScriptOffset(true);
        EXPECT_EQ(block->CallCallbackFunction(c.message), CK_OK);
        EXPECT_EQ(g_PanManager.IsScriptOffset(), !c.clears) << c.message;
    }
}

TEST_F(PanBlocksTest, SetPanTargetFollowsTheCharactersPereOrTheTargetItself) {
    auto *heroine = CKCast<CKCharacter>(m_Context.CreateObject(CKCID_CHARACTER, "Nirel"), CKCID_CHARACTER);
    auto *pere = CKCast<CKBodyPart>(m_Context.CreateObject(CKCID_BODYPART, "PERE"), CKCID_BODYPART);
    // Head goes in before PERE, so taking simply the first body part would give the wrong one.
    heroine->AddBodyPart(CKCast<CKBodyPart>(m_Context.CreateObject(CKCID_BODYPART, "Head"), CKCID_BODYPART));
    heroine->AddBodyPart(pere);
    auto *plain = CKCast<CKCharacter>(m_Context.CreateObject(CKCID_CHARACTER, "Keeper"), CKCID_CHARACTER);
    auto *crate = CKCast<CK3dEntity>(m_Context.CreateObject(CKCID_3DOBJECT, "Crate"), CKCID_3DENTITY);
    struct Case {
        CKBeObject *target;
        CK3dEntity *followed;
    };
    // The three ways to choose: a character with a PERE part is followed by that part, a character
    // without one by itself, and an entity that is no character also by itself.
    for (const Case &c : {Case{heroine, pere}, Case{plain, plain}, Case{crate, crate}}) {
        CKBehavior *block = m_Blocks.Make(FillBehaviorSetPanTargetDecl, c.target);
        EXPECT_EQ(Step(block, 0), CKBR_OK);
        EXPECT_EQ(FiredOutput(block), 0);
        EXPECT_EQ(g_PanManager.GetTarget(), c.followed) << c.target->GetName();
    }
}

TEST_F(PanBlocksTest, TestPanShiftsTheSpriteAndTheProjectionWhileActive) {
    auto *sprite = CKCast<CKSprite>(m_Context.CreateObject(CKCID_SPRITE, "Pan"), CKCID_SPRITE);
    ASSERT_TRUE(sprite->Create(1600, 600));
    CKCamera *camera = MakeCamera(1.0f);
    CKBehavior *block = m_Blocks.Make(FillBehaviorTestPanDecl);
    block->GetInputParameter(0)->SetValueObject(sprite);
    block->GetInputParameter(1)->SetValueObject(camera);
    SetInt(block, 2, 0);
    SetInt(block, 3, 0);
    EXPECT_EQ(Step(block, 0), CKBR_ACTIVATENEXTFRAME);
    EXPECT_EQ(FiredOutput(block), 0);
    // The shift happens when the sprite is rendered, not in the step, so the matrix is read after
    // this call.
    sprite->Render(m_Render);
    const VxMatrix &projection = m_Render->GetProjectionTransformationMatrix();
    // The pan's middle is at 800 and the screen's at 400, so with no offset the projection is
    // shifted by (800 - 400) / 400 = 1. The height fits the screen, which leaves 0 vertically.
    EXPECT_FLOAT_EQ(projection[2][0], 1.0f);
    EXPECT_FLOAT_EQ(projection[2][1], 0.0f);
    EXPECT_FLOAT_EQ(projection[1][1], projection[0][0] * 1.3333334f);

    // No step follows these changes: the rendering itself reads the parameters, so new offsets
    // show in the same frame.
    SetInt(block, 2, 200);
    SetInt(block, 3, 100);
    sprite->Render(m_Render);
    float x = 0.0f;
    float y = 0.0f;
    sprite->GetPosition(x, y);
    EXPECT_FLOAT_EQ(x, -200.0f);
    // An offset of 200 leaves (400 - 200) / 400 = 0.5. Vertically 100 of the 300 pixels of half a
    // screen give about 0.3333, with the sign turned because screen y grows downwards.
    EXPECT_FLOAT_EQ(m_Render->GetProjectionTransformationMatrix()[2][0], 0.5f);
    EXPECT_FLOAT_EQ(m_Render->GetProjectionTransformationMatrix()[2][1], (0.0f - 100.0f) * -0.0033333334f);

    EXPECT_EQ(Step(block, 1), CKBR_OK);
    EXPECT_EQ(FiredOutput(block), 1);
    SetInt(block, 2, 400);
    sprite->Render(m_Render);
    sprite->GetPosition(x, y);
    // After Desactivate the rendering no longer follows the parameters. The sprite keeps its last
    // place at -200: it neither moves to -400 nor goes back to 0.
    EXPECT_FLOAT_EQ(x, -200.0f);
}

} // namespace
} // namespace testing_support
