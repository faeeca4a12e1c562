/*
 * Checks four spatial blocks: two field-of-view tests, a timed alignment and a snap in front of
 * the camera. Their declarations are compared field by field with literal tables, and their
 * behaviour is checked in a real CKContext that each test gets afresh. The angle test is called
 * first as a plain function and then through its blocks, where outputs and result values must
 * agree. SmoothAlign is driven frame by frame through its loop input, whereas SnapInFrontOfCam has
 * no inputs or outputs and acts on an engine callback.
 */
#include "../framework/BlockHarness.h"
#include "plugin/core/Globals.h"
#include "plugin/media/FieldOfView.h"
#include "plugin/media/blocks/Blocks.h"
#include "support/Capture.h"
#include "support/PluginGlobals.h"

#include "engine/CK3dEntity.h"
#include "engine/CKRenderContext.h"
#include "engine/CKRenderManager.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace block_harness;

// Radians per degree (pi / 180), so 90 * kDegree is about 1.5708.
constexpr float kDegree = 0.017453292f;

// Members are destroyed in reverse order: globals goes first, then blocks, and only then the
// context they work with. SetUp runs after all of them exist, so the guard is in place before
// g_NemoContext is changed.
class GeometricBlocksTest : public testing::Test {
protected:
    void SetUp() override { g_NemoContext = &context; }
    CK3dEntity *Entity(const char *name, const VxVector &at) {
        auto *e = CKCast<CK3dEntity>(context.CreateObject(CKCID_3DOBJECT, name), CKCID_3DOBJECT);
        e->SetPosition(&at);
        return e;
    }
    // A point at distance 10 from the origin, the given degrees off -Z
    // toward +X.
    static VxVector OffMinusZ(float degrees) {
        // 0 degrees gives (0, 0, -10), 90 gives about (10, 0, 0) and 180 about (0, 0, 10).
        return VxVector(10.0f * std::sin(degrees * kDegree), 0.0f, -10.0f * std::cos(degrees * kDegree));
    }

    testing_support::DebugCapture debugger;
    CKContext context;
    Blocks blocks{context};
    testing_support::PluginGlobalsGuard globals;
};

// Uses TEST and a suite name of its own because it needs no context, and GoogleTest does not allow
// TEST and TEST_F to share one suite name.
TEST(GeometricBlocks, DeclarationsAreExact) {
    // Shared by both field-of-view blocks, whose inputs must stay identical.
    const Param fovIn[] = {{"Angle", CKPGUID_ANGLE, "0:15"}, {"Referential", CKPGUID_3DENTITY, nullptr}};
    const Declaration specs[] = {
        {FillBehaviorIsInFOVDecl,
         "IsInFOV",
         {0x3b6104ce, 0x3afa4443},
         "Morvane/Utils",
         CKCID_3DENTITY,
         "Returns if the target object is in the FOV of the given angle width.",
         {"In"},
         {"True", "False"},
         {fovIn[0], fovIn[1]},
         {{"Result", CKPGUID_INT, nullptr}},
         {{"Direction", CKPGUID_DIRECTION, "-Z"}},
         0x40000},
        {FillBehaviorIsInFOV2dDecl,
         "IsInFOV2d",
         {0x637d7f41, 0x02253120},
         "Morvane/Utils",
         CKCID_3DENTITY,
         "Returns if the target object is in the FOV of the given angle width, ignoring one axis",
         {"In"},
         {"True", "False"},
         {fovIn[0], fovIn[1]},
         {{"Result", CKPGUID_INT, nullptr}},
         {{"Direction", CKPGUID_DIRECTION, "-Z"}, {"Axis to ignore", CKPGUID_DIRECTION, "Y"}},
         0x40000},
        {FillBehaviorSmoothAlignDecl,
         "SmoothAlign",
         {0x6f2d2c0b, 0x22974418},
         "Morvane/Cutscenes",
         CKCID_3DENTITY,
         "Aligns an object to an angle and a position smoothly",
         {"In", "Loop In"},
         {"Finished", "Loop Out"},
         {{"Final Position", CKPGUID_VECTOR, nullptr},
          {"Final Orientation (euler)", CKPGUID_VECTOR, nullptr},
          {"Time (ms)", CKPGUID_FLOAT, nullptr},
          {"Referential", CKPGUID_3DENTITY, "NULL"}},
         {},
         {{"Current Time", CKPGUID_FLOAT, nullptr},
          {"Original Position", CKPGUID_VECTOR, nullptr},
          {"Original Orientation", CKPGUID_QUATERNION, nullptr}},
         0x40000},
        {FillBehaviorSnapInFrontOfCamDecl,
         "SnapInFrontOfCam",
         {0x743d2963, 0x73ff2598},
         "Morvane/Utils",
         CKCID_3DENTITY,
         "Set the position of the target object instantly in front of a specified cam",
         {},
         {},
         {{"Camera (current if null)", CKPGUID_CAMERA, nullptr}},
         {}},
    };
    for (const Declaration &spec : specs)
        ExpectDeclaration(spec);
}

// The width passed in is the full opening, so a point may lie at most half of it away from the
// axis. The 6.3 radians used for the eye's own position is more than a full turn, so the miss
// there comes from the lack of a direction and not from the width.
TEST_F(GeometricBlocksTest, IsInFOVMeasuresTheHalfAngleAroundTheAxis) {
    CK3dEntity *eye = Entity("eye", VxVector(0, 0, 0));
    // A 90 degree opening reaches 45 degrees to each side, which is why 44 is inside and 46
    // outside.
    const float quarter = 90.0f * kDegree;
    struct Case {
        float degreesOff;
        int direction;
        bool inside;
    };
    for (const Case &c : {Case{44, kFovMinusZ, true}, Case{46, kFovMinusZ, false}, Case{0, kFovMinusZ, true},
                          Case{0, kFovPlusZ, false}, Case{180, kFovPlusZ, true}})
        EXPECT_EQ(IsInFOV(eye, OffMinusZ(c.degreesOff), quarter, c.direction), c.inside)
            << c.degreesOff << " " << c.direction;
    // The axis turns with the entity: turned 90 degrees about Y, its -Z looks along -X.
    const VxVector up(0, 1, 0);
    eye->Rotate(&up, quarter);
    VxVector minusZ;
    // Despite its name, minusZ receives the world direction of the entity's +Z axis. It is negated
    // below to get a point ahead on -Z. Asking the entity for the axis keeps the check independent
    // of the sign of the rotation.
    eye->TransformVector(&minusZ, &VxVector::axisZ());
    EXPECT_TRUE(IsInFOV(eye, -minusZ * 5.0f, 0.1f, kFovMinusZ));
    // Its own position is no direction: outside, not NaN.
    EXPECT_FALSE(IsInFOV(eye, VxVector(0, 0, 0), 6.3f, kFovMinusZ));
    EXPECT_FALSE(IsInFOV(nullptr, OffMinusZ(0), quarter, kFovMinusZ));
    // 7 is not a known direction: the call answers false and also writes the message looked for
    // next.
    EXPECT_FALSE(IsInFOV(eye, OffMinusZ(0), quarter, 7));
    EXPECT_NE(debugger.Take().find("IsInFOV: Problem, the direction setting is not right!"),
              std::string::npos);
}

// Seen from the eye, the bird at (0, 50, -10) is about 79 degrees off -Z, far outside the default
// angle. With Y ignored the offset becomes (0, 0, -10), exactly on the axis, so the two blocks
// must disagree.
TEST_F(GeometricBlocksTest, TheBlocksFireTrueOrFalseAndIsInFOV2dIgnoresItsAxis) {
    CK3dEntity *eye = Entity("eye", VxVector(0, 0, 0));
    CK3dEntity *bird = Entity("bird", VxVector(0, 50, -10)); // far above, straight ahead
    CKBehavior *fov = blocks.Make(FillBehaviorIsInFOVDecl, bird);
    CKBehavior *flat = blocks.Make(FillBehaviorIsInFOV2dDecl, bird);
    for (CKBehavior *b : {fov, flat}) {
        b->SetTarget(bird);
        // Only the referential is set; the angle and the direction settings keep their declared
        // defaults.
        b->GetInputParameter(1)->SetValueObject(eye);
        EXPECT_EQ(Step(b, 0), CKBR_OK);
        EXPECT_TRUE(b->IsInputActive(0)); // left active
    }
    // Output 1 is "False" and goes with result 0; output 0 is "True" and goes with result 1.
    EXPECT_EQ(FiredOutput(fov), 1);
    EXPECT_EQ(OutInt(fov, 0), 0);
    EXPECT_EQ(FiredOutput(flat), 0);
    EXPECT_EQ(OutInt(flat, 0), 1);
}

// The position follows elapsed / time. After the start call, three frames of 250 ms reach 750 of
// 1000, so the goal (8, 4, 0) gives 0.75 * 8 = 6 and 0.75 * 4 = 3.
TEST_F(GeometricBlocksTest, SmoothAlignStepsLinearlyToItsGoal) {
    CK3dEntity *mover = Entity("mover", VxVector(0, 0, 0));
    CKBehavior *block = blocks.Make(FillBehaviorSmoothAlignDecl, mover);
    block->SetTarget(mover);
    const VxVector goal(8, 4, 0), turn(0, 90, 0);
    const float time = 1000.0f;
    block->GetInputParameter(0)->SetValue(&goal, sizeof goal);
    block->GetInputParameter(1)->SetValue(&turn, sizeof turn);
    block->GetInputParameter(2)->SetValue(&time, sizeof time);
    // The input is raised by hand and Execute called directly so that the test chooses each frame
    // time.
    block->ActivateInput(0);
    EXPECT_EQ(block->Execute(250.0f), CKBR_OK); // the "In" call starts at t = 0
    EXPECT_EQ(FiredOutput(block), 1);
    VxVector at;
    for (int frame = 0; frame < 3; ++frame) {
        // Cleared before each call so that an output left active by the previous frame cannot pass
        // for a new one.
        block->ActivateOutput(1, false);
        block->ActivateInput(1); // the script's loop link
        block->Execute(250.0f);
    }
    mover->GetPosition(&at);
    EXPECT_FLOAT_EQ(at.x, 6.0f);
    EXPECT_FLOAT_EQ(at.y, 3.0f);
    block->ActivateOutput(1, false);
    block->ActivateInput(1);
    // 750 + 400 would be 1150, past the 1000 ms; the step must land on the goal without
    // overshooting and fire "Finished" instead of "Loop Out".
    block->Execute(400.0f); // held at the time
    EXPECT_EQ(FiredOutput(block), 0);
    mover->GetPosition(&at);
    EXPECT_EQ(at.x, 8.0f);
    VxVector dir, up;
    mover->GetOrientation(&dir, &up);
    EXPECT_NEAR(dir.x, 1.0f, 1e-5f); // z turned 90 degrees about y
}

// The time input is never set before the first step and counts as 0. The goal is read in the
// frame's space, so x becomes 100 + 1 = 101, while z stays 3 because the frame is not moved along
// z.
TEST_F(GeometricBlocksTest, SmoothAlignWithNoTimeFinishesAtOnceInItsReferential) {
    CK3dEntity *mover = Entity("mover", VxVector(0, 0, 0));
    CK3dEntity *frame = Entity("frame", VxVector(100, 0, 0));
    CKBehavior *block = blocks.Make(FillBehaviorSmoothAlignDecl, mover);
    block->SetTarget(mover);
    const VxVector goal(1, 2, 3);
    block->GetInputParameter(0)->SetValue(&goal, sizeof goal);
    block->GetInputParameter(3)->SetValueObject(frame);
    EXPECT_EQ(Step(block, 0), CKBR_OK);
    EXPECT_EQ(FiredOutput(block), 0);
    VxVector at;
    mover->GetPosition(&at);
    EXPECT_EQ(at.x, 101.0f);
    EXPECT_EQ(at.z, 3.0f);

    const float negative = -1.0f;
    // 0 is accepted above, so this shows that only values below it are refused, with an error code
    // and a console line.
    block->GetInputParameter(2)->SetValue(&negative, sizeof negative);
    EXPECT_EQ(Step(block, 0), 0xA008);
    EXPECT_EQ(context.TakeConsoleLines().back(), "The Time parameter cannot be under 0");
}

// The work hangs on the attach callback, which answers 2 whether or not it finds a camera, so only
// the target's position tells the two cases apart.
TEST_F(GeometricBlocksTest, SnapInFrontOfCamPlacesTheTargetTenUnitsAhead) {
    CK3dEntity *target = Entity("target", VxVector(5, 5, 5));
    CKBehavior *block = blocks.Make(FillBehaviorSnapInFrontOfCamDecl, target);
    EXPECT_EQ(block->CallCallbackFunction(CKM_BEHAVIORATTACH), 2); // no camera: nothing
    VxVector at;
    target->GetPosition(&at);
    EXPECT_EQ(at.x, 5.0f);
    CKRenderContext *rc = context.GetRenderManager()->CreateRenderContext(800, 600);
    auto *camera = CKCast<CKCamera>(context.CreateObject(CKCID_CAMERA, "cam"), CKCID_CAMERA);
    // The camera is not turned and looks along +Z, so ten units ahead of (0, 1, -3) is (0, 1, 7).
    const VxVector eye(0, 1, -3);
    camera->SetPosition(&eye);
    // The block's camera input stays empty, so it falls back on the current camera, which exists
    // only once the viewpoint is attached.
    rc->AttachViewpointToCamera(camera);
    EXPECT_EQ(block->CallCallbackFunction(CKM_BEHAVIORLOAD), 0);
    EXPECT_EQ(block->CallCallbackFunction(CKM_BEHAVIORATTACH), 2);
    target->GetPosition(&at);
    EXPECT_EQ(at.x, 0.0f);
    EXPECT_EQ(at.y, 1.0f);
    EXPECT_EQ(at.z, 7.0f);
}

} // namespace
