// Walks to objects end to end (the adjustment step, its slide and the final
// alignment), half turns, the heroine's walk and run states, her walk into a
// warp along the grid's path, and joystick steering.

#include "HeroineFixture.h"
#include "plugin/characters/FloorManager.h"
#include "plugin/characters/InteractManager.h"
#include "support/PathFindingScene.h"

#include "engine/CKInputManager.h"
#include "engine/CKRenderContext.h"
#include "engine/CKRenderManager.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace heroine_testing;
using testing_support::TextGridScene;

VxVector Flat(const VxVector &v) {
    return VxVector(v.x, 0.0f, v.z);
}

float FlatDistance(const VxVector &a, const VxVector &b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

float AngleBetween(const VxVector &a, const VxVector &b) {
    return std::acos(std::clamp(DotProduct(Normalize(a), Normalize(b)), -1.0f, 1.0f));
}

std::vector<std::string> Room(int columns, int rows) {
    return std::vector<std::string>(static_cast<std::size_t>(rows),
                                    std::string(static_cast<std::size_t>(columns), '.'));
}

// A 4 x 6 unit room of 0.2 unit cells, or the rows given.
std::unique_ptr<TextGridScene> UseGrid(std::vector<std::string> rows = Room(20, 30)) {
    auto scene = std::make_unique<TextGridScene>(std::move(rows));
    auto grid = std::make_unique<CPathFindingMap>(*scene);
    grid->ComputeGridScreenCoordinates();
    g_FloorManager.SetPathFindingMap(std::move(grid));
    return scene;
}

// The ground directions of a reference part: its facing (local +X) and the
// side that the walk calls right (toward its local -Z).
struct Bearings {
    VxVector forward, right;
};

Bearings BearingsOf(const CKBodyPart *part) {
    VxVector z, y, x;
    part->GetOrientation(&z, &y, &x);
    return {Normalize(Flat(x)), Normalize(Flat(-z))};
}

// The character's own facing: its local -Z on the ground.
VxVector FacingOf(const CK3dEntity *entity) {
    VxVector z, y;
    entity->GetOrientation(&z, &y);
    return Normalize(Flat(-z));
}

// ---- Any character -----------------------------------------------------------------------------

class AdjustProbe : public CPerso {
public:
    using CPerso::ChooseAdjustmentStep;
    using CPerso::m_AdjustDuration;
    using CPerso::m_Adjusting;
    using CPerso::m_Angle;
    using CPerso::m_Side;
};

class PathWalkTest : public PersoFixture {
protected:
    void SetUp() override {
        PersoFixture::SetUp();
        Animation("Idle", 30.0f);
        Animation("WalkStart", 8.0f, 0.3f);
        Animation("Walk", 16.0f, 1.4f);
        Animation("TurnLeft", 12.0f, 0.0f, -kPi / 2.0f);
        Animation("TurnRight", 12.0f, 0.0f, kPi / 2.0f);
        Animation("HalfTurnLeft", 18.0f, 0.0f, -kPi);
        Animation("HalfTurnRight", 18.0f, 0.0f, kPi);
        Animation("Adjust", 12.0f);
    }
    void TearDown() override { g_FloorManager.SetPathFindingMap(nullptr); }

    void Prepare(CPerso &perso, const VxVector &start) {
        character->SetPosition(&start);
        const VxQuaternion facing;
        character->SetQuaternion(&facing);
        perso.AttachCharacter(character);
        perso.LoadAnimationName("WalkStart", 6, true);
        perso.LoadAnimationName("Walk", 5, true);
        perso.LoadAnimationName("TurnLeft", 17, false);
        perso.LoadAnimationName("TurnRight", 18, false);
        perso.LoadAnimationName("HalfTurnLeft", 19, false);
        perso.LoadAnimationName("HalfTurnRight", 20, false);
        for (int slot = 25; slot <= 32; ++slot)
            perso.LoadAnimationName("Adjust", slot, false);
        // The turns carry the character round with their root.
        for (int slot : {17, 18, 19, 20})
            perso.GetSlot(slot)->EnableCharacterOrientation(true);
        perso.SetIdleAnimation(perso.RegisterAnimation("Idle", 15.0f, false, 3.0f, true));
    }
};

// Near its goal a walk to an object takes one step toward the destination,
// chosen among eight by the angle to it and its side.
TEST_F(PathWalkTest, TheAdjustmentStepFollowsTheSectorOfItsDestinationOnEitherSide) {
    const struct {
        float angle;
        int left, right;
    } sectors[] = {
        {0.0f, kStateAdjustForward, kStateAdjustForward},
        {0.39f, kStateAdjustForward, kStateAdjustForward},
        {0.3926991f, kStateAdjustForwardLeft, kStateAdjustForwardRight},
        {1.0f, kStateAdjustForwardLeft, kStateAdjustForwardRight},
        {1.1780972f, kStateAdjustLeft, kStateAdjustRight},
        {1.5f, kStateAdjustLeft, kStateAdjustRight},
        {1.9634955f, kStateAdjustBackLeft, kStateAdjustBackRight},
        {2.5f, kStateAdjustBackLeft, kStateAdjustBackRight},
        {2.7488937f, kStateAdjustBack, kStateAdjustBack},
        {3.1f, kStateAdjustBack, kStateAdjustBack},
    };
    for (const auto &sector : sectors)
        for (const int side : {kSideLeft, kSideRight}) {
            AdjustProbe perso;
            Prepare(perso, VxVector(2.0f, 0.0f, 3.0f));
            perso.m_Angle = sector.angle;
            perso.m_Side = side;
            perso.ChooseAdjustmentStep();
            const int state = side == kSideLeft ? sector.left : sector.right;
            const std::string what = std::to_string(sector.angle) + (side == kSideLeft ? " left" : " right");
            EXPECT_EQ(perso.GetState(), state) << what;
            EXPECT_EQ(perso.GetPendingAnimation(), state + 8)
                << what << ": states 17 to 24 play slots 25 to 32";
            EXPECT_TRUE(perso.m_Adjusting) << what;
            EXPECT_FLOAT_EQ(perso.m_AdjustDuration, 800.0f) << what << ": 12 frames at 15 per second";
        }
}

// A goal behind the character: a half turn toward its side first (the
// path-walk's state 5), then the walk.
TEST_F(PathWalkTest, AGoalBehindStartsWithAHalfTurnTowardItsSide) {
    auto scene = UseGrid();
    const VxVector start(2.0f, 0.0f, 2.0f);
    for (const int side : {kSideLeft, kSideRight}) {
        CPerso perso;
        Prepare(perso, start);
        const Bearings b = BearingsOf(pere);
        const VxVector goal = start - b.forward * 2.5f + b.right * (side == kSideRight ? 0.4f : -0.4f);
        perso.WalkToPosition(goal);
        std::set<int> states, pfStates;
        for (int frame = 0; frame < 600 && perso.IsWalkActive(); ++frame) {
            pfStates.insert(perso.GetPFState());
            Step(perso);
            states.insert(perso.GetState());
        }
        const bool left = side == kSideLeft;
        EXPECT_TRUE(pfStates.contains(kPFTurning180)) << left;
        EXPECT_EQ(states.contains(kStateTurn180Left), left) << testing::PrintToString(states);
        EXPECT_EQ(states.contains(kStateTurn180Right), !left) << testing::PrintToString(states);
        EXPECT_FALSE(perso.IsWalkActive());
        EXPECT_LT(FlatDistance(Position(), goal), 0.7f) << left;
    }
}

// ---- The heroine --------------------------------------------------------------------------------

class HeroineProbe : public CNirelia {
public:
    using CPerso::m_Angle;
    using CPerso::m_CurrentFrame;
    using CPerso::m_NewOrder;
    using CPerso::m_PendingAnimation;
    using CPerso::m_PreviousFrame;
    using CPerso::m_WalkingToObject;
    using CPerso::m_WalkingToWarp;
};

class HeroineWalkTest : public HeroineFixture {
protected:
    void SetUp() override {
        HeroineFixture::SetUp();
        Animation("Ni_0Marche1", 8.0f, 0.3f);
        Animation("Ni_Marche", 16.0f, 1.2f);
        Animation("Ni_Marche2D", 4.0f, 0.1f);
        Animation("Ni_Marche2G", 4.0f, 0.1f);
        Animation("Ni_Stop_Long", 8.0f);
        Animation("Ni_90G", 12.0f, 0.0f, -kPi / 2.0f);
        Animation("Ni_90D", 12.0f, 0.0f, kPi / 2.0f);
        Animation("Ni_180G", 18.0f, 0.0f, -kPi);
        Animation("Ni_180D", 18.0f, 0.0f, kPi);
        Animation("Ni_Jog1", 4.0f, 0.4f);
        Animation("Ni_Jog", 16.0f, 1.6f);
        Animation("Ni_Jog2D_court", 4.0f, 0.1f);
        Animation("Ni_Jog2G_court", 4.0f, 0.1f);
        for (const char *name : {"Ni_Ajus_Av_G", "Ni_Ajus_Av", "Ni_Ajus_Av_D", "Ni_Ajus_D", "Ni_Ajus_Ar_D",
                                 "Ni_Ajus_Ar", "Ni_Ajus_Ar_G", "Ni_Ajus_G"})
            Animation(name, 12.0f);
        g_InteractManager.BootInit();
    }
    void TearDown() override {
        g_FloorManager.SetPathFindingMap(nullptr);
        HeroineFixture::TearDown();
    }

    // She stands at the start facing -Z, long after her last order (so the
    // next one walks).
    void Place(const VxVector &start) {
        Attach();
        g_Nirelia.Stop(true);
        character->SetPosition(&start);
        const VxQuaternion facing;
        character->SetQuaternion(&facing);
        context.GetTimeManager()->SetLastDeltaTime(1000.0f);
        g_Nirelia.Process();
        context.GetTimeManager()->SetLastDeltaTime(kFrameMs);
    }

    CK3dEntity *Object(const char *name, const VxVector &at) {
        auto *object = static_cast<CK3dEntity *>(context.CreateObject(CKCID_3DOBJECT, name));
        object->SetPosition(&at);
        return object;
    }
};

// A walk to an object: one adjustment step, whose slide starts 200 ms in and
// carries her evenly onto the walk position by the step's end; then 200 ms
// of final alignment onto the position and orientation, target-reached on
// its last frame and the walk's end on the next.
TEST_F(HeroineWalkTest, AWalkToAnItemSlidesAlignsInTwoHundredMsThenReportsAndEnds) {
    const VxVector start(2.0f, 0.0f, 3.0f);
    const VxVector goalAngles(0.0f, 0.4f, 0.0f);
    enum Where { kToHerLeft, kToHerRight, kFarAhead };
    const struct {
        const char *what;
        Where where;
        int step; // the adjustment state; 0 for any
    } cases[] = {
        {"to her left", kToHerLeft, kStateAdjustLeft},
        {"to her right", kToHerRight, kStateAdjustRight},
        {"far ahead", kFarAhead, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Close by, no grid: her destination is the walk position itself.
        auto scene = c.where == kFarAhead ? UseGrid() : nullptr;
        if (!scene)
            g_FloorManager.SetPathFindingMap(nullptr);
        Place(start);
        const Bearings b = BearingsOf(pere);
        const VxVector walkTo = c.where == kFarAhead    ? start + b.forward * 2.0f
                                : c.where == kToHerLeft ? start - b.right * 0.3f
                                                        : start + b.right * 0.3f;
        CK3dEntity *lamp = Object("Lamp", walkTo + b.forward * 0.5f);
        CInteractItem *item = g_InteractManager.AddItem(lamp, 1.0f, 1.0f, 1, 3, "Lamp", lamp, nullptr,
                                                        kArrowAction, false, 0.0f, false);
        ASSERT_NE(item, nullptr);
        item->SetWalkPosition(walkTo);
        item->SetWalkOrientation(goalAngles);
        g_Nirelia.WalkToDestination(item);

        int stepState = -1, stepFrame = -1, alignFrame = -1, reachedFrame = -1;
        VxVector stepStart;
        for (int frame = 0; frame < 600 && reachedFrame < 0; ++frame) {
            Step(g_Nirelia);
            const int state = g_Nirelia.GetState();
            if (stepFrame < 0 && state >= kStateAdjustForwardLeft && state <= kStateAdjustLeft) {
                stepState = state;
                stepFrame = frame;
                stepStart = Position();
            }
            if (c.where != kFarAhead && stepFrame >= 0) {
                // The step's animation carries no travel: only the slide moves her.
                const int since = frame - stepFrame;
                const float elapsed = std::min(since * kFrameMs, 800.0f);
                const float ratio = std::clamp((elapsed - 200.0f) / 600.0f, 0.0f, 1.0f);
                if (since == 6 || since == 16) {
                    const VxVector expected = stepStart + Flat(walkTo - stepStart) * ratio;
                    EXPECT_LT(FlatDistance(Position(), expected), 1e-4f) << since << " frames into the step";
                }
            }
            if (alignFrame < 0 && g_Nirelia.GetPFState() == kPFFinalAlignment)
                alignFrame = frame;
            if (g_Nirelia.IsTargetReached())
                reachedFrame = frame;
        }
        ASSERT_GE(reachedFrame, 0);
        if (c.step != 0)
            EXPECT_EQ(stepState, c.step);
        else
            EXPECT_NE(stepState, -1);
        EXPECT_EQ(reachedFrame - alignFrame, 7) << "200 ms in frames of 33 ms";
        EXPECT_TRUE(g_Nirelia.IsWalkActive()) << "the alignment holds one more frame";
        EXPECT_EQ(g_Nirelia.GetPFState(), kPFFinalAlignment);
        EXPECT_LT(FlatDistance(Position(), walkTo), 1e-3f);
        VxVector angles;
        character->GetEulerAngles(&angles);
        EXPECT_NEAR(angles.y, goalAngles.y, 1e-3f);

        Step(g_Nirelia);
        EXPECT_FALSE(g_Nirelia.IsWalkActive());
        EXPECT_FALSE(g_Nirelia.IsWalkingToTarget());
        EXPECT_EQ(g_Nirelia.GetPFState(), kPFInactive);
        EXPECT_TRUE(g_Nirelia.IsTargetReached()) << "until the activation block reads it";
        EXPECT_LT(FlatDistance(Position(), walkTo), 1e-3f);
        g_InteractManager.RemoveItem(item);
    }
}

// An item with an activation range is walked onto, not aligned with: once
// her squared distance to its walk position is below the range she stops
// where she is, with no step and no alignment; target-reached that frame,
// the walk's end on the next.
TEST_F(HeroineWalkTest, AWalkOntoAnItemEndsWithinItsRangeWithoutAlignment) {
    auto scene = UseGrid();
    const VxVector start(2.0f, 0.0f, 4.0f);
    Place(start);
    const VxVector walkTo = start + BearingsOf(pere).forward * 3.0f;
    CK3dEntity *mat = Object("Mat", walkTo);
    constexpr float kRange = 2.25f; // squared: 1.5 units
    CInteractItem *item = g_InteractManager.AddItem(mat, 1.0f, 1.0f, 1, 3, "Mat", mat, nullptr, kArrowAction,
                                                    true, kRange, false);
    ASSERT_NE(item, nullptr);
    item->SetWalkPosition(walkTo);
    g_Nirelia.WalkToDestination(item);
    std::set<int> passed;
    float reachedAt = -1.0f;
    for (int frame = 0; frame < 600 && reachedAt < 0.0f; ++frame) {
        Step(g_Nirelia);
        passed.insert(g_Nirelia.GetState());
        if (g_Nirelia.IsTargetReached())
            reachedAt = FlatDistance(Position(), walkTo);
    }
    ASSERT_GE(reachedAt, 0.0f);
    // Without the range she would walk on to her run distance (0.7 squared).
    EXPECT_LT(reachedAt, 1.5f);
    EXPECT_GT(reachedAt, 0.9f) << "she stops at the range";
    EXPECT_TRUE(std::ranges::none_of(passed, [](int state) {
        return state >= kStateAdjustForwardLeft && state <= kStateAdjustLeft;
    })) << testing::PrintToString(passed);
    EXPECT_NE(g_Nirelia.GetPFState(), kPFFinalAlignment);
    Step(g_Nirelia);
    EXPECT_FALSE(g_Nirelia.IsWalkActive());
    EXPECT_FALSE(g_Nirelia.IsWalkingToTarget());
    EXPECT_TRUE(g_Nirelia.IsTargetReached());
    g_InteractManager.RemoveItem(item);
}

// Her walk states 4 and 5 and run states 13 to 16, one frame each, under
// the conditions each rule reads.
TEST_F(HeroineWalkTest, HerWalkAndRunStatesFollowTheirRules) {
    // What holds before the frame.
    enum Given : int {
        kKeyboard = 1,
        kWalk = 2,
        kRun = 4,
        kToObject = 8,
        kIntoWarp = 16 | kToObject,
        kOffPath = 32, // the angle to the path above the walking turn tolerance (1.3)
        kNewOrder = 64,
        kStartUnnamed = 128,
    };
    // What holds after it.
    enum After : int { kWalkAfter = 1, kStartLoops = 2 };
    struct Frames {
        int slot = -1; // the slot whose animation plays, from frame `previous` to `current`
        float previous = 0.0f, current = 0.0f;
    };
    struct Case {
        const char *what;
        int state, given;
        Frames playing;
        int next, pending, after;
    };
    const Case cases[] = {
        {"start, keyboard", 4, kKeyboard, {}, 5, -1, 0},
        {"start without its animation", 4, kStartUnnamed, {}, 5, -1, kWalkAfter},
        {"start, walk and run", 4, kWalk | kRun, {}, 14, -1, kWalkAfter | kStartLoops},
        {"start past frame 5, walk", 4, kWalk, {6, 4.0f, 5.5f}, 5, 6, kWalkAfter},
        {"start past frame 5, to an object", 4, kToObject, {6, 4.0f, 5.5f}, 0, 6, kStartLoops},
        {"start past frame 5", 4, 0, {6, 4.0f, 5.5f}, 6, 6, kStartLoops},
        {"start before frame 5", 4, kWalk, {6, 2.0f, 3.0f}, 4, 6, 0},

        {"walking, walk and run", 5, kWalk | kRun, {}, 14, -1, kWalkAfter},
        {"walking, walk", 5, kWalk, {}, 5, 5, 0},
        {"walking to an object", 5, kToObject, {5, 4.0f, 5.5f}, 0, -1, 0},
        {"walking, keyboard", 5, kKeyboard, {5, 4.0f, 5.5f}, 0, -1, 0},
        {"walking past frame 5", 5, 0, {5, 4.0f, 5.5f}, 7, -1, 0},
        {"walking past frame 13", 5, 0, {5, 12.0f, 13.5f}, 6, -1, 0},
        {"walking, new order", 5, kNewOrder, {5, 8.0f, 9.0f}, 0, -1, 0},
        {"walking on", 5, 0, {5, 8.0f, 9.0f}, 5, 5, 0},

        {"run start, keyboard", 13, kKeyboard, {}, 14, -1, 0},
        {"run start ended, walk", 13, kWalk, {22, 2.5f, 3.5f}, 14, 22, kWalkAfter},
        {"run start ended", 13, 0, {22, 2.5f, 3.5f}, 16, 22, 0},
        {"run start playing", 13, kWalk, {22, 1.0f, 2.0f}, 13, 22, 0},

        {"running, walk and run", 14, kKeyboard | kWalk | kRun, {}, 14, 21, 0},
        {"running, walk, keyboard", 14, kKeyboard | kWalk, {}, 5, -1, kWalkAfter},
        {"running, keyboard", 14, kKeyboard, {}, 0, -1, 0},
        {"running to an object", 14, kToObject, {21, 0.5f, 1.0f}, 5, -1, 0},
        {"running into a warp off the path, frame 1", 14, kIntoWarp | kOffPath, {21, 0.5f, 1.0f}, 16, -1, 0},
        {"running into a warp off the path, frame 7", 14, kIntoWarp | kOffPath, {21, 6.5f, 7.0f}, 15, -1, 0},
        {"running into a warp off the path, frame 4", 14, kIntoWarp | kOffPath, {21, 3.5f, 4.0f}, 14, -1, 0},
        {"running into a warp on the path", 14, kIntoWarp, {21, 0.5f, 1.0f}, 5, -1, 0},
        {"running, new order", 14, kNewOrder, {21, 2.0f, 3.0f}, 0, -1, 0},
        {"running, frame 3", 14, 0, {21, 2.0f, 3.0f}, 16, -1, 0},
        {"running, frame 9", 14, 0, {21, 8.5f, 9.0f}, 15, -1, 0},
        {"running, frame 13", 14, 0, {21, 12.5f, 13.0f}, 14, 21, 0},

        {"run stop left ended", 15, 0, {24, 2.5f, 3.5f}, 0, 24, 0},
        {"run stop left playing", 15, 0, {24, 1.0f, 2.0f}, 15, 24, 0},
        {"run stop right ended", 16, 0, {23, 2.5f, 3.5f}, 0, 23, 0},
        {"run stop right playing", 16, 0, {23, 1.0f, 2.0f}, 16, 23, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto given = [&c](int flag) { return (c.given & flag) == flag; };
        control.mouse = !given(kKeyboard);
        HeroineProbe heroine;
        heroine.AttachCharacter(character);
        for (int slot : {5, 6, 21, 22, 23, 24})
            ASSERT_NE(heroine.PreloadAnimation(slot), nullptr) << slot;
        if (given(kStartUnnamed))
            heroine.GetSlot(6)->m_Name.clear();
        if (c.playing.slot >= 0) {
            CKKeyedAnimation *animation = heroine.GetAnimationObject(c.playing.slot);
            character->SetActiveAnimation(animation);
            animation->SetFrame(c.playing.current);
            heroine.m_PreviousFrame = c.playing.previous;
            heroine.m_CurrentFrame = c.playing.current;
        }
        heroine.Requests() = {.walk = given(kWalk), .run = given(kRun)};
        heroine.m_WalkingToObject = given(kToObject);
        heroine.m_WalkingToWarp = given(kIntoWarp);
        heroine.m_NewOrder = given(kNewOrder);
        heroine.m_Angle = given(kOffPath) ? 1.5f : 1.0f;
        heroine.m_PendingAnimation = -1;
        heroine.SetState(c.state);
        heroine.ExecuteState();
        EXPECT_EQ(heroine.GetState(), c.next);
        EXPECT_EQ(heroine.GetPendingAnimation(), c.pending);
        EXPECT_EQ(heroine.Requests().walk, (c.after & kWalkAfter) != 0);
        EXPECT_EQ(heroine.GetSlot(6)->m_Loop, (c.after & kStartLoops) != 0);
    }
}

// A warp walk follows the grid's path to the warp's frame, around what
// stands between, then on to the warp point 1.2 units beyond it; a walk-on
// warp's walk goes straight to the point.
TEST_F(HeroineWalkTest, AWarpWalkFollowsThePathToTheWarpThenGoesToItsPoint) {
    auto rows = Room(20, 30);
    rows[15] = "#############......."; // a wall across z 2.8 to 3.0, open from x 2.6
    auto scene = UseGrid(rows);
    const VxVector start(1.0f, 0.0f, 5.0f), exit(1.0f, 0.0f, 1.6f), warpPoint(1.0f, 0.0f, 0.4f);
    auto *door = static_cast<CK3dEntity *>(context.CreateObject(CKCID_3DOBJECT, "Door"));
    for (const bool usesPath : {true, false}) {
        SCOPED_TRACE(usesPath ? "along the path" : "walk-on");
        Place(start);
        CInteractItem *warp =
            g_InteractManager.AddWarpItem(exit, VxVector(), door, nullptr, nullptr, true, kArrowWarp);
        ASSERT_NE(warp, nullptr);
        g_Nirelia.SetWarpUsesPath(usesPath);
        g_Nirelia.WalkToWarp(warp);
        EXPECT_TRUE(g_Nirelia.GetWarpUsesPath()) << "each warp walk uses the path unless told otherwise";
        const std::vector<VxVector> &path = g_Nirelia.GetPath();
        if (usesPath) {
            ASSERT_GE(path.size(), 2u);
            EXPECT_TRUE(std::ranges::any_of(path, [](const VxVector &node) {
                return node.z >= 2.8f && node.z <= 3.0f && node.x >= 2.6f;
            })) << "the path passes the wall by its opening";
            EXPECT_LT(FlatDistance(path[0], warpPoint), 1e-4f) << "the warp point is reached last";
            EXPECT_LT(FlatDistance(path[1], exit), 1e-4f) << "after the warp's frame";
        } else {
            EXPECT_TRUE(path.empty());
            EXPECT_LT(FlatDistance(g_Nirelia.GetDestination(), warpPoint), 1e-4f);
        }
        float crossingX = 99.0f; // where she passes the wall's row
        bool reached = false;
        for (int frame = 0; frame < 900 && !reached; ++frame) {
            Step(g_Nirelia);
            const VxVector at = Position();
            if (at.z >= 2.8f && at.z <= 3.0f)
                crossingX = std::min(crossingX, at.x);
            reached = g_Nirelia.IsTargetReached();
        }
        ASSERT_TRUE(reached);
        EXPECT_TRUE(g_Nirelia.HasArrivedThroughWarp());
        // Within her run distance (0.7 squared) she takes the warp as reached.
        EXPECT_LT(FlatDistance(Position(), warpPoint), 0.85f);
        // She heads for each node until she is close to it, so she cuts
        // the corners of the path a little.
        if (usesPath)
            EXPECT_GT(crossingX, 1.5f) << "toward the opening";
        else
            EXPECT_LT(crossingX, 1.5f) << "straight on";
        g_InteractManager.RemoveItem(warp);
    }
}

class HeroineSteeringTest : public HeroineWalkTest {
protected:
    void SetUp() override {
        HeroineWalkTest::SetUp();
        CKRenderManager *renders = context.GetRenderManager();
        CKRenderContext *render = renders->CreateRenderContext(800, 600);
        renders->SetPlayerRenderContext(render);
        camera = static_cast<CKCamera *>(context.CreateObject(CKCID_CAMERA, "Camera"));
        const VxVector eye(0.0f, 3.0f, -5.0f);
        camera->SetPosition(&eye);
        Aim(VxVector(0.0f, -0.5f, 1.0f), VxVector(0.0f, 1.0f, 0.5f));
        render->AttachViewpointToCamera(camera);
        g_InputManager = context.GetInputManager();
        control.mouse = false;
    }

    void Aim(const VxVector &look, const VxVector &up) {
        const VxVector l = Normalize(look), u = Normalize(up);
        camera->SetOrientation(&l, &u);
    }

    CKCamera *camera = nullptr;
};

// The camera's forward axis on the ground is the way ahead on the screen,
// from a level camera to one looking straight down or up: past a pitch of
// 0.9 the top of the picture (the camera's up) shows the way when looking
// down, and its bottom when looking up.
TEST_F(HeroineSteeringTest, TheCameraAxisLeadsAheadOnTheScreenWhateverItsPitch) {
    Attach();
    const float steep = std::asin(0.91f), lessSteep = std::asin(0.89f);
    for (const float pitch : {0.3f, lessSteep, steep, kPi / 2.0f, -lessSteep, -steep, -kPi / 2.0f}) {
        // Pitched down by `pitch`, the top of the picture toward +Z.
        Aim(VxVector(0.0f, -std::sin(pitch), std::cos(pitch)),
            VxVector(0.0f, std::cos(pitch), std::sin(pitch)));
        g_Nirelia.UpdateCameraAxes();
        const VxVector axis = g_Nirelia.GetCameraAxis();
        EXPECT_NEAR(axis.x, 0.0f, 1e-5f) << pitch;
        EXPECT_NEAR(axis.y, 0.0f, 1e-5f) << pitch;
        EXPECT_NEAR(axis.z, 1.0f, 1e-5f) << pitch;
    }
}

// With a joystick she turns each frame a quarter of the way toward the
// stick's direction (relative to the camera's forward axis) and walks there;
// the stick let go ends the walk.
TEST_F(HeroineSteeringTest, TheJoystickTurnsHerTowardTheStickAndWalksHerThere) {
    control.joystick = true;
    const VxVector start(2.0f, 0.0f, 3.0f);
    const VxVector ahead(0.0f, 0.0f, 1.0f); // the camera's forward axis
    std::vector<VxVector> sideways;
    for (const float stick : {0.0f, 90.0f, -90.0f, 180.0f}) {
        SCOPED_TRACE(stick);
        Place(start);
        const VxQuaternion yaw(VxVector::axisY(), 0.6f);
        character->SetQuaternion(&yaw);
        auto frame = [&](float direction) {
            g_Nirelia.SetWalkDirection(direction);
            g_Nirelia.UpdateCameraAxes();
            Step(g_Nirelia);
        };
        const VxVector before = FacingOf(character);
        frame(stick);
        const VxVector first = FacingOf(character);
        for (int i = 0; i < 60; ++i)
            frame(stick);
        const VxVector final = FacingOf(character);
        EXPECT_NEAR(DotProduct(final, ahead), std::cos(stick * kPi / 180.0f), 1e-3f);
        EXPECT_NEAR(AngleBetween(first, final), 0.75f * AngleBetween(before, final), 2e-3f);
        EXPECT_GT(DotProduct(Flat(Position() - start), final), 0.3f) << "she walks where the stick points";
        if (stick == 90.0f || stick == -90.0f)
            sideways.push_back(final);

        for (int i = 0; i < 30; ++i)
            frame(-1.0f);
        EXPECT_FALSE(g_Nirelia.IsWalkActive());
        EXPECT_EQ(g_Nirelia.GetState(), kStateIdle);
    }
    ASSERT_EQ(sideways.size(), 2u);
    EXPECT_NEAR(DotProduct(sideways[0], sideways[1]), -1.0f, 1e-3f) << "left and right of the axis";
}

// Steered against a wall, straight on or slanting, each frame puts her back
// on the floor: she stops at the wall or slides along it.
TEST_F(HeroineSteeringTest, SteeredIntoAWallSheStaysOnTheFloor) {
    auto rows = Room(20, 30);
    rows[20] = std::string(20, '#'); // across z 3.8 to 4.0
    auto scene = UseGrid(rows);
    control.joystick = true;
    const VxVector start(2.0f, 0.0f, 3.0f);
    for (const float stick : {0.0f, 40.0f}) {
        SCOPED_TRACE(stick);
        Place(start);
        const VxQuaternion towardTheWall(VxVector::axisY(), kPi);
        character->SetQuaternion(&towardTheWall);
        for (int frame = 0; frame < 120; ++frame) {
            g_Nirelia.SetWalkDirection(stick);
            g_Nirelia.UpdateCameraAxes();
            Step(g_Nirelia);
            const VxVector at = Position();
            ASSERT_NE(scene->At(at.x, at.z), '#') << "frame " << frame << " at " << at.x << ", " << at.z;
        }
        EXPECT_GT(Position().z, 3.4f) << "she walked up to the wall";
        if (stick != 0.0f) {
            EXPECT_GT(std::abs(Position().x - start.x), 0.3f) << "and along it";
        }
    }
}

} // namespace
