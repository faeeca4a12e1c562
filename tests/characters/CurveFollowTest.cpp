// Characters walking along curves by their own root motion, and curve points
// aligned with a reference.

#include "../framework/BlockHarness.h"
#include "PersoFixture.h"

#include "plugin/characters/CurveFollowing.h"
#include "plugin/characters/PersoManager.h"
#include "plugin/characters/blocks/Blocks.h"

#include "engine/CKCurve.h"

#include <cmath>
#include <limits>
#include <string>

namespace {

using namespace block_harness;
using namespace perso_testing;

// Each component is checked on its own, so a failure names the axis that is off. The tolerance of
// 1e-4 absorbs the float rounding that orientations and tangents pick up.
void ExpectNear(const VxVector &got, const VxVector &want) {
    EXPECT_NEAR(got.x, want.x, 1e-4f);
    EXPECT_NEAR(got.y, want.y, 1e-4f);
    EXPECT_NEAR(got.z, want.z, 1e-4f);
}

TEST(CurveFollowBlocks, DeclarationsAreExact) {
    // V3 takes this list whole, while V4 copies its two entries and appends its own inputs, so an
    // edit here changes what is expected of both blocks. The order matters as well: the V4 tests
    // below set their inputs by position, from 3 for the start animation to 8 for "Frame D".
    const std::vector<Param> follow = {{"Curve To Follow", CKPGUID_CURVE, nullptr},
                                       {"Character Direction", CKPGUID_VECTOR, "0,0,-1"}};
    const Declaration specs[] = {
        {FillBehaviorCharacterCurveFollowV3Decl,
         "CharacterCurveFollowV3",
         {0x77cd3d24, 0x5f2f2914},
         "Morvane/Cutscenes",
         CKCID_CHARACTER,
         "Makes a character follow a 3D Curve.",
         {"In", "Loop In"},
         {"Out", "Loop Out"},
         follow,
         {},
         {{"", CKPGUID_VECTOR, nullptr}, {"", CKPGUID_FLOAT, nullptr}},
         0x50000,
         CK_BEHAVIORPROTOTYPE_NORMAL,
         nullptr,
         {0, 0},
         "Virtools"},
        {FillBehaviorCharacterCurveFollowV4Decl,
         "CharacterCurveFollowV4",
         {0x252857bd, 0x71890811},
         "Morvane/Cutscenes",
         CKCID_CHARACTER,
         "Makes a character follow a 3D Curve with a start and stop anim.",
         {"In", "Loop In"},
         {"Out", "Loop Out"},
         {follow[0],
          follow[1],
          {"Start Position", CKPGUID_PERCENTAGE, nullptr},
          {"Start Animation", CKPGUID_STRING, nullptr},
          {"Loop Animation", CKPGUID_STRING, nullptr},
          {"Stop G", CKPGUID_STRING, nullptr},
          {"Frame G", CKPGUID_INT, nullptr},
          {"Stop D", CKPGUID_STRING, nullptr},
          {"Frame D", CKPGUID_INT, nullptr}},
         {{"Current Percentage", CKPGUID_PERCENTAGE, "0"}},
         {{"State", CKPGUID_INT, nullptr},
          {"StopStyle", CKPGUID_INT, nullptr},
          {"Distance Traveled", CKPGUID_FLOAT, nullptr},
          {"Total Time", CKPGUID_FLOAT, nullptr},
          {"Adjustment", CKPGUID_FLOAT, nullptr},
          {"Frame At Which Stop Looping", CKPGUID_INT, nullptr},
          {"Length Before Stop", CKPGUID_FLOAT, nullptr},
          {"StartAnim Index", CKPGUID_INT, nullptr},
          {"LoopAnim Index", CKPGUID_INT, nullptr},
          {"StopAnim Index", CKPGUID_INT, nullptr},
          {"LoopsRemaining", CKPGUID_INT, nullptr},
          {"Position", CKPGUID_VECTOR, nullptr},
          {"HasCountedLastFrame", CKPGUID_BOOL, nullptr}},
         0x50000,
         CK_BEHAVIORPROTOTYPE_NORMAL,
         nullptr,
         {0, 0},
         "Virtools"},
        {FillBehaviorAlignCurvePointWithRefDecl,
         "AlignCurvePointWithRef",
         {0x23003195, 0x1d5e4a5c},
         "Morvane/Characters",
         CKCID_OBJECT,
         "Aligns a Curve point to fit with a reference",
         {"In"},
         {"Out"},
         {{"Curve Point", CKPGUID_CURVEPOINT, nullptr},
          {"Reference (using -Z as forward)", CKPGUID_3DENTITY, nullptr},
          {"Factor", CKPGUID_FLOAT, "10"}},
         {},
         {},
         0x40000,
         CK_BEHAVIORPROTOTYPE_NORMAL,
         nullptr,
         {0x05649525, 0x4f4f4c53}},
    };
    for (const Declaration &spec : specs)
        ExpectDeclaration(spec);
}

// Every test starts with one character that is wrapped in a CPerso and registered with
// g_PersoManager. The helpers build what a walk needs: Line makes the path, Travel gives the
// character an animation with a known root motion, and Follow makes a block aimed at both. The
// tests then drive the block with Step and read its plan from its local parameters.
class CurveFollowTest : public PersoFixture {
protected:
    // The base SetUp has to run first, because it supplies the character attached here. The perso
    // must also be registered: V4 looks its character up by perso and stops with an error when
    // there is none, as V4ReportsWhatItLacks shows with a stranger.
    void SetUp() override {
        PersoFixture::SetUp();
        perso = new CPerso;
        perso->AttachCharacter(character);
        g_PersoManager.AddPerso(perso);
    }

    // The path starts at the origin and runs straight along +x, so the distance walked on it
    // equals the character's x and the expected numbers can be worked out by hand.
    CKCurve *Line(float length) {
        auto *curve = static_cast<CKCurve *>(context.CreateObject(CKCID_CURVE, "Path"));
        for (const VxVector &p : {VxVector(0.0f, 0.0f, 0.0f), VxVector(length, 0.0f, 0.0f)}) {
            auto *point = static_cast<CKCurvePoint *>(context.CreateObject(CKCID_CURVEPOINT));
            point->SetPosition(&p);
            curve->AddControlPoint(point);
        }
        return curve;
    }

    // The root travels `travel` along the forward axis between the first and
    // the last frame.
    void Travel(const char *name, float length, float travel) {
        // The motion is linear between two keys, so frame f has travelled travel * f / (length -
        // 1). With length 16 and travel 1.5 that is 0.1 a frame, or 0.4 at frame 4. The last key
        // sits at length - 1, so length must be above 1 or both keys would fall on frame 0. At 15
        // frames a second, 16 frames last 16 / 15 s.
        auto *a = static_cast<CKKeyedAnimation *>(context.CreateObject(CKCID_KEYEDANIMATION, name));
        a->SetLength(length);
        a->LinkToFrameRate(true, 15.0f);
        auto *root = static_cast<CKObjectAnimation *>(context.CreateObject(CKCID_OBJECTANIMATION));
        root->SetEntity(pere);
        root->AddPositionKey(0.0f, VxVector(0.0f, 1.0f, 0.0f));
        root->AddPositionKey(length - 1.0f, VxVector(0.0f, 1.0f, -travel));
        root->AddRotationKey(0.0f, VxQuaternion(VxVector::axisY(), kPi / 2.0f));
        a->AddAnimation(root);
        character->AddAnimation(a);
    }

    using PersoFixture::Step;
    // Declaring a Step here hides the one inherited from PersoFixture, so the using line above is
    // needed to keep both: Step(*perso) advances the character and Step(block, input) runs a
    // block. An input of -1 switches none on.
    static int Step(CKBehavior *block, int input = -1) { return block_harness::Step(block, input); }
    // Only the target and input 0 are set. "Character Direction" keeps its declared default of
    // 0,0,-1, and a null curve is accepted so that the error paths can be tested.
    CKBehavior *Follow(CKObjectDeclaration *(*fill)(), CKCurve *curve) {
        CKBehavior *block = blocks.Make(fill);
        block->SetTarget(character);
        block->GetInputParameter(0)->SetValueObject(curve);
        return block;
    }

    // The index is the position in the block's declared list of local parameters, so reordering
    // that list breaks the callers.
    static int LocalInt(const CKBehavior *block, int index) {
        int v = 0;
        block->GetLocalParameterValue(index, &v);
        return v;
    }
    static float LocalFloat(const CKBehavior *block, int index) {
        float v = 0.0f;
        block->GetLocalParameterValue(index, &v);
        return v;
    }

    Blocks blocks{context};
    CPerso *perso = nullptr;
};

TEST_F(CurveFollowTest, TheCharacterDirectionChoosesTheAxisLaidAlongTheCurve) {
    const VxVector d(1.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
    const struct {
        VxVector axis;
        VxVector z; // the character's z axis afterwards
    } cases[] = {
        {VxVector(0.0f, 0.0f, 1.0f), d},
        {VxVector(0.0f, 0.0f, -1.0f), -d},
        {VxVector(1.0f, 0.0f, 0.0f), CrossProduct(CrossProduct(d, up), up)},
        {VxVector(-1.0f, 0.0f, 0.0f), CrossProduct(CrossProduct(up, d), up)},
    };
    for (const auto &c : cases) {
        // The orientation is put back before each case, so that a call that did nothing could not
        // pass on the result of the case before it.
        const VxVector start(0.0f, 0.0f, 1.0f);
        character->SetOrientation(&start, &up);
        OrientAlongCurve(*character, d, up, c.axis);
        VxVector z, right;
        character->GetOrientation(&z, nullptr, &right);
        // When the chosen axis is the character's x, its right vector is the one that must lie
        // along the curve: along d for +x and against it for -x.
        if (c.axis.x == 0.0f)
            ExpectNear(z, c.z);
        else
            ExpectNear(right, c.axis.x > 0.0f ? d : -d);
    }
    // Neither axis, or no direction: the orientation stays.
    for (const auto &[axis, direction] :
         {std::pair{VxVector(0.5f, 0.0f, 0.5f), d}, std::pair{VxVector(0.0f, 0.0f, 1.0f), VxVector()}}) {
        const VxVector start(0.0f, 0.0f, 1.0f);
        character->SetOrientation(&start, &up);
        OrientAlongCurve(*character, direction, up, axis);
        VxVector z;
        character->GetOrientation(&z, nullptr);
        ExpectNear(z, start);
    }
}

// Moves the character by hand between steps, so the distance the block adds up depends on these
// positions and not on an animation.
TEST_F(CurveFollowTest, V3PutsTheCharacterOnTheCurveAndFollowsOnlyGroundTravel) {
    CKCurve *curve = Line(3.0f);
    CKBehavior *follow = Follow(FillBehaviorCharacterCurveFollowV3Decl, curve);
    const VxVector elsewhere(5.0f, 0.0f, 5.0f);
    character->SetPosition(&elsewhere);
    // Input 0 is "In". It moves the character to the start of the curve and fires output 1, "Loop
    // Out", as the walk has only begun.
    Step(follow, 0);
    EXPECT_EQ(FiredOutput(follow), 1);
    ExpectNear(Position(), VxVector(0.0f, 0.0f, 0.0f));
    VxVector z;
    character->GetOrientation(&z, nullptr);
    ExpectNear(z, VxVector(-1.0f, 0.0f, 0.0f)); // its -z along the curve
    // Standing still, and rising, walk no distance.
    for (float y : {0.0f, 2.0f, 4.0f}) {
        const VxVector up(0.0f, y, 0.0f);
        character->SetPosition(&up);
        Step(follow, 1);
        EXPECT_EQ(FiredOutput(follow), 1);
    }
    // Local 1 is V3's float, its running distance. The character rose from 0 to 4 with x and z
    // unchanged, so counting height would have left 4 here, already more than the curve's length
    // of 3.
    EXPECT_EQ(LocalFloat(follow, 1), 0.0f);
    // The height stays at 4 and x goes from 0 to 3.5. That ground travel exceeds the curve's
    // length of 3, so the next step fires output 0, "Out", instead of looping.
    const VxVector across(3.5f, 4.0f, 0.0f);
    character->SetPosition(&across);
    Step(follow, 1);
    EXPECT_EQ(FiredOutput(follow), 0);
}

// A missing curve on "In" still fires "Out", so the script goes on, whereas a missing character
// returns an owner error. The curve is still null when the target is removed, so the last check
// also shows that the character's absence is reported even when both are missing.
TEST_F(CurveFollowTest, V3ReportsAMissingCharacterOrCurve) {
    CKBehavior *follow = Follow(FillBehaviorCharacterCurveFollowV3Decl, nullptr);
    Step(follow, 0);
    EXPECT_EQ(FiredOutput(follow), 0);
    EXPECT_NE(debugger.Take().find("CharacterCurveFollowV3 : No curve!"), std::string::npos);
    Step(follow, 1);
    EXPECT_EQ(FiredOutput(follow), -1) << "silent on a loop";
    follow->SetTarget(nullptr);
    EXPECT_EQ(Step(follow, 0), CKBR_OWNERERROR);
    EXPECT_NE(debugger.Take().find("CharacterCurveFollowV3 : No character!"), std::string::npos);
}

// A plan fills the curve with whole loops so that the stop animation ends as near as possible to
// the curve's end. The adjustment is the distance left over, negative when the loops overshoot,
// and the total time sums the frames of start, loops and stop at 15 a second.
TEST_F(CurveFollowTest, V4PlansTheLoopsThatLandTheStopAtTheEnd) {
    Travel("Start", 8.0f, 1.0f);
    Travel("Loop", 16.0f, 1.5f);
    Travel("Still", 16.0f, 0.0f);
    Travel("StopG", 8.0f, 0.5f);
    Travel("StopD", 8.0f, 0.5f);
    // These index V4's local parameters in declared order, so kStyle is 1. The gaps are locals
    // this test doesn't read.
    enum { kState, kStyle, kTotal = 3, kAdjust = 4, kFrame = 5, kLoops = 10 };
    const struct {
        const char *what, *start, *loop, *stopG;
        int frameG;
        const char *stopD;
        int frameD;
        // A style of 1 means the plan uses "Stop G", 2 means "Stop D", and 0 means nothing was
        // planned, in which case the adjustment stays at 99999 and the total time at 0. In the
        // case with a start, 10 - 1 - 0.5 leaves 8.5: five loops fall 1.0 short and six go 0.5 too
        // far, so six win with -0.5.
        int style, loops;
        float adjustment, totalMs;
    } cases[] = {
        // 10 - 0.5 = 9.5: six loops leave 0.5, seven 1.0 too many.
        {"stop G", "", "Loop", "StopG", 0, "", 0, 1, 6, 0.5f, (8.0f + 96.0f) / 15.0f * 1000.0f},
        // The loop's root reaches 0.4 at frame 4: 9.1 left, six loops.
        {"stop D", "", "Loop", "", 0, "StopD", 4, 2, 6, 0.1f, (8.0f + 96.0f + 4.0f) / 15.0f * 1000.0f},
        {"a tie keeps G", "", "Loop", "StopG", 0, "StopD", 0, 1, 6, 0.5f, (8.0f + 96.0f) / 15.0f * 1000.0f},
        {"with a start", "Start", "Loop", "StopG", 0, "", 0, 1, 6, -0.5f,
         (8.0f + 8.0f + 96.0f) / 15.0f * 1000.0f},
        {"no stop", "", "Loop", "", 0, "", 0, 0, 0, 99999.0f, 0.0f},
        {"a loop that does not move", "", "Still", "StopG", 0, "", 0, 0, 0, 99999.0f, 0.0f},
    };
    CKCurve *curve = Line(10.0f);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A new block for each case keeps the locals of one plan from leaking into the next.
        CKBehavior *follow = Follow(FillBehaviorCharacterCurveFollowV4Decl, curve);
        SetText(follow, 3, c.start);
        SetText(follow, 4, c.loop);
        SetText(follow, 5, c.stopG);
        SetInt(follow, 6, c.frameG);
        SetText(follow, 7, c.stopD);
        SetInt(follow, 8, c.frameD);
        EXPECT_EQ(Step(follow, 0), CKBR_OK);
        EXPECT_EQ(FiredOutput(follow), 1);
        // State 0 plays the start animation first; without one the block goes straight to state 1,
        // the loop.
        EXPECT_EQ(LocalInt(follow, kState), *c.start ? 0 : 1);
        EXPECT_EQ(LocalInt(follow, kStyle), c.style);
        // With style 0 there is no stop to time, so the loop count and the stop frame are not
        // compared.
        if (c.style != 0) {
            EXPECT_EQ(LocalInt(follow, kLoops), c.loops);
            EXPECT_EQ(LocalInt(follow, kFrame), c.style == 1 ? c.frameG : c.frameD);
        }
        EXPECT_NEAR(LocalFloat(follow, kAdjust), c.adjustment, 2e-3f);
        // One frame lasts 1000 / 15, about 66.7 ms, so a plan that is a single frame off fails
        // this tolerance.
        EXPECT_NEAR(LocalFloat(follow, kTotal), c.totalMs, 0.05f);
    }
}

// In the first case 1.0 - 0.5 leaves 0.5 for loops of 1.5: none is 0.5 short and one is 1.0 too
// far, so the plan holds no loop. The second case has no stop animation and hence no plan. Both
// walks must still finish.
TEST_F(CurveFollowTest, V4WalksToTheEndEvenWithNoWholeLoopPlanned) {
    Travel("Loop", 16.0f, 1.5f);
    Travel("StopG", 8.0f, 0.5f);
    const struct {
        const char *what;
        float length;
        const char *stop;
    } cases[] = {{"no loop fits", 1.0f, "StopG"}, {"loop only, no stop", 3.0f, ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const VxVector origin;
        // The previous case left the character further along its own path, so it is put back at
        // the origin.
        character->SetPosition(&origin);
        CKBehavior *follow = Follow(FillBehaviorCharacterCurveFollowV4Decl, Line(c.length));
        SetText(follow, 4, "Loop");
        SetText(follow, 5, c.stop);
        Step(follow, 0);
        int out = -1, frames = 0;
        // Output 0, "Out", ends the walk. The limit of 300 frames turns a walk that never ends
        // into a failure instead of a hang.
        for (; frames < 300 && out != 0; ++frames) {
            // The perso moves first, then the block sees the new position through "Loop In".
            Step(*perso);
            Step(follow, 1);
            out = FiredOutput(follow);
        }
        EXPECT_EQ(out, 0) << "the walk ends";
        // Firing "Out" is not enough; the character must also have moved along x.
        EXPECT_GT(Position().x, 0.5f) << "along the curve";
    }
}

// Decrementing the lowest int would be signed overflow, so the block has to end the walk on such a
// count without counting down from it.
TEST_F(CurveFollowTest, V4EndsOnALoopCountSavedBelowAnyPlan) {
    Travel("Loop", 16.0f, 1.5f);
    Travel("StopG", 8.0f, 0.5f);
    CKBehavior *follow = Follow(FillBehaviorCharacterCurveFollowV4Decl, Line(20.0f));
    SetText(follow, 4, "Loop");
    SetText(follow, 5, "StopG");
    Step(follow, 0);
    const int fewest = std::numeric_limits<int>::min();
    // Written after the "In" step, because that step makes the plan: (20 - 0.5) / 1.5 = 13 loops.
    // Local 10 is "LoopsRemaining".
    follow->SetLocalParameterValue(10, &fewest, sizeof fewest);
    int out = -1;
    for (int frames = 0; frames < 300 && out != 0; ++frames) {
        Step(*perso);
        Step(follow, 1);
        out = FiredOutput(follow);
    }
    EXPECT_EQ(out, 0) << "the first loop's end is its last";
    EXPECT_EQ(LocalInt(follow, 10), 0);
}

// Each stage supplies one thing or takes one away. The stranger's error appears although the loop
// input is still empty, so the perso lookup is reported ahead of the missing loop.
TEST_F(CurveFollowTest, V4ReportsWhatItLacks) {
    // The character owns this animation, but input 4 never names it, so the block still lacks a
    // loop.
    Travel("Loop", 16.0f, 1.5f);
    CKBehavior *follow = Follow(FillBehaviorCharacterCurveFollowV4Decl, nullptr);
    EXPECT_EQ(Step(follow, 0), CKBR_OWNERERROR);
    EXPECT_NE(
        debugger.Take().find("CharacterCurveFollowV4 : Must specify a curve to follow in script Script01"),
        std::string::npos);
    follow->GetInputParameter(0)->SetValueObject(Line(2.0f));
    EXPECT_EQ(Step(follow, 0), CKBR_OWNERERROR);
    EXPECT_EQ(FiredOutput(follow), 1) << "its loop was on before the check";
    EXPECT_NE(debugger.Take().find("CharacterCurveFollowV4 : Must specify a loop anim in script Script01"),
              std::string::npos);
    auto *stranger = static_cast<CKCharacter *>(context.CreateObject(CKCID_CHARACTER, "Stranger"));
    follow->SetTarget(stranger);
    EXPECT_EQ(Step(follow, 0), CKBR_OWNERERROR);
    EXPECT_NE(debugger.Take().find("CharacterCurveFollowV4 : Could not locate perso named Stranger!"),
              std::string::npos);
    follow->SetTarget(nullptr);
    EXPECT_EQ(Step(follow, 0), CKBR_OWNERERROR);
    EXPECT_NE(debugger.Take().find("CharacterCurveFollowV4 : No character!"), std::string::npos);
}

// The block is run with each missing input in turn, then with everything set. Neither failed check
// may abort the script step, so only the reports and the point's state are compared.
TEST_F(CurveFollowTest, AlignCurvePointTakesItsTangentsFromTheReference) {
    CKCurve *curve = Line(4.0f);
    CKCurvePoint *point = curve->GetControlPoint(1);
    auto *reference = static_cast<CK3dEntity *>(context.CreateObject(CKCID_3DENTITY, "Ref"));
    const VxVector east(1.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
    reference->SetOrientation(&east, &up);
    CKBehavior *align = blocks.Make(FillBehaviorAlignCurvePointWithRefDecl);
    Step(align, 0);
    EXPECT_EQ(FiredOutput(align), -1);
    EXPECT_NE(debugger.Take().find("AlignCurvePointWithRef : Invalid Curve Point"), std::string::npos);
    align->GetInputParameter(0)->SetValueObject(point);
    Step(align, 0);
    EXPECT_FALSE(point->IsTCB()) << "set before the reference is checked";
    EXPECT_NE(debugger.Take().find("AlignCurvePointWithRef : Invalid Ref"), std::string::npos);
    align->GetInputParameter(1)->SetValueObject(reference);
    // Differs from the declared default of 10, so the tangent lengths show that the input is read.
    const float factor = 2.0f;
    align->GetInputParameter(2)->SetValue(&factor, sizeof factor);
    EXPECT_EQ(Step(align, 0), CKBR_OK);
    EXPECT_EQ(FiredOutput(align), 0);
    VxVector in, out;
    point->GetTangents(&in, &out);
    // The reference's z axis points east, so its forward, -Z, points west. The outgoing tangent
    // follows forward and the incoming one is its opposite, both scaled by the factor of 2.
    ExpectNear(in, east * 2.0f);
    ExpectNear(out, east * -2.0f);
}

} // namespace
