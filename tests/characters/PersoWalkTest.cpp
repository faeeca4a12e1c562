// Walks along the grid's paths, on real grids and real root motion.

#include "PersoFixture.h"

#include "plugin/characters/FloorManager.h"
#include "support/PathFindingScene.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace perso_testing;
using testing_support::TextGridScene;

// Height is left out, so arrival is judged on the floor plane alone.
float FlatDistance(const VxVector &a, const VxVector &b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

std::vector<std::string> Room(int columns, int rows) {
    return std::vector<std::string>(static_cast<std::size_t>(rows),
                                    std::string(static_cast<std::size_t>(columns), '.'));
}

// Reaches the walk's inner state.
class WalkProbe : public CPerso {
public:
    using CPerso::ChooseAdjustmentStep;
    using CPerso::m_AlignmentRelativeTranslation;
    using CPerso::m_Angle;
    using CPerso::m_Destination;
    using CPerso::m_PFState;
    using CPerso::m_Side;
    using CPerso::StepAdjustment;
};

// A test puts a grid in the global floor manager with UseGrid(), readies a character with
// Prepare(), then gives an order and runs frames with Step() or WalkToEnd(). The grid has to come
// before the order, which finds its path on it.
class PersoWalkTest : public PersoFixture {
protected:
    // Prepare() loads these clips by name; "Missing", which a test below asks for, must stay out
    // of the list. The turns carry no travel, only a signed yaw, negative to the left.
    void SetUp() override {
        PersoFixture::SetUp();
        Animation("Idle", 30.0f);
        Animation("WalkStart", 8.0f, 0.3f);
        Animation("Walk", 16.0f, 1.4f);
        Animation("TurnLeft", 12.0f, 0.0f, -kPi / 2.0f);
        Animation("TurnRight", 12.0f, 0.0f, kPi / 2.0f);
        Animation("HalfTurn", 18.0f, 0.0f, kPi);
    }
    // The manager is global, so the grid is taken from it before the scene it was built from goes
    // with the fixture.
    void TearDown() override { g_FloorManager.SetPathFindingMap(nullptr); }

    void UseGrid(std::vector<std::string> rows) {
        scene = std::make_unique<TextGridScene>(std::move(rows));
        auto grid = std::make_unique<CPathFindingMap>(*scene);
        grid->ComputeGridScreenCoordinates();
        g_FloorManager.SetPathFindingMap(std::move(grid));
    }

    // The slots of the long stop and the adjustment steps stay empty here, and the tests for
    // absent animations count on that.
    void Prepare(CPerso &perso, const VxVector &start) {
        character->SetPosition(&start);
        perso.AttachCharacter(character);
        perso.LoadAnimationName("WalkStart", 6, true);
        perso.LoadAnimationName("Walk", 5, true);
        perso.LoadAnimationName("TurnLeft", 17, false);
        perso.LoadAnimationName("TurnRight", 18, false);
        perso.LoadAnimationName("HalfTurn", 19, false);
        perso.LoadAnimationName("HalfTurn", 20, false);
        // The turns carry the character round with their root.
        for (int slot : {17, 18, 19, 20})
            perso.GetSlot(slot)->EnableCharacterOrientation(true);
        perso.SetIdleAnimation(perso.RegisterAnimation("Idle", 15.0f, false, 3.0f, true));
    }

    // Frames until the walk ends (at most limit).
    int WalkToEnd(CPerso &perso, int limit = 600) {
        int frames = 0;
        // The limit keeps an endless walk from hanging the test. The loop then stops with the walk
        // still active, so tests check IsWalkActive() or the distance afterwards.
        while (perso.IsWalkActive() && frames < limit) {
            Step(perso);
            ++frames;
        }
        return frames;
    }

    std::unique_ptr<TextGridScene> scene;
};

TEST_F(PersoWalkTest, AStraightLineWalkHeadsForItsOnlyNodeAndArrives) {
    UseGrid(Room(20, 30));
    CPerso perso;
    const VxVector start(2.0f, 0.0f, 5.0f), goal(2.0f, 0.0f, 0.5f);
    Prepare(perso, start);
    perso.WalkToPosition(goal);
    ASSERT_TRUE(perso.IsWalkActive());
    EXPECT_FLOAT_EQ(perso.GetDestination().x, goal.x);
    EXPECT_FLOAT_EQ(perso.GetDestination().z, goal.z);
    WalkToEnd(perso);
    EXPECT_FALSE(perso.IsWalkActive());
    EXPECT_EQ(perso.GetPFState(), kPFInactive);
    EXPECT_LT(FlatDistance(Position(), goal), 0.7f) << "a plain walk ends near its goal";
    EXPECT_EQ(debugger.Take().find("Wrong Destination"), std::string::npos);
    // A few more frames leave time for the idle animation to take over before the checks.
    for (int frame = 0; frame < 3; ++frame)
        Step(perso);
    EXPECT_EQ(perso.GetState(), kStateIdle);
    EXPECT_EQ(perso.GetCurrentAnimation(), perso.GetIdleAnimation());
}

TEST_F(PersoWalkTest, WalksConvergeOnGoalsOnEitherSide) {
    // Small angles are steered while walking, wider ones turned standing,
    // the widest by a half turn: each only reaches the goal with the right
    // signs of side and turn.
    const struct {
        const char *what;
        VxVector goal;
    } cases[] = {
        {"steered left", {1.0f, 0.0f, 0.5f}},
        {"steered right", {3.0f, 0.0f, 0.5f}},
        {"turned left", {0.4f, 0.0f, 3.0f}},
        {"turned right", {3.6f, 0.0f, 3.0f}},
    };
    // The goals mirror each other about x = 2, where the walk starts: 1 and 3 lie atan(1/4.5),
    // about 12.5 degrees, off the straight line, 0.4 and 3.6 atan(1.6/2), about 38.7 degrees.
    UseGrid(Room(20, 30));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        WalkProbe perso;
        // The cases share one engine character, left turned by the walk before, and Prepare()
        // resets only its position.
        const VxQuaternion facing;
        character->SetQuaternion(&facing);
        Prepare(perso, VxVector(2.0f, 0.0f, 5.0f));
        perso.WalkToPosition(c.goal);
        WalkToEnd(perso);
        EXPECT_FALSE(perso.IsWalkActive());
        EXPECT_LT(FlatDistance(Position(), c.goal), 0.7f);
    }
}

TEST_F(PersoWalkTest, AClickCloserThanTheStartDistanceOnlyTurns) {
    UseGrid(Room(20, 30));
    CPerso perso;
    const VxVector start(2.0f, 0.0f, 3.0f);
    Prepare(perso, start);
    // The goal is 0.3 to the side: no path is stored, yet the order has to end by itself.
    perso.WalkToPosition(VxVector(2.3f, 0.0f, 3.0f));
    EXPECT_TRUE(perso.GetPath().empty());
    WalkToEnd(perso);
    EXPECT_FALSE(perso.IsWalkActive());
    EXPECT_LT(FlatDistance(Position(), start), 0.35f);
}

TEST_F(PersoWalkTest, ANewOrderWhileWalkingStraightKeepsWalking) {
    UseGrid(Room(20, 30));
    CPerso perso;
    Prepare(perso, VxVector(2.0f, 0.0f, 5.5f));
    perso.WalkToPosition(VxVector(2.0f, 0.0f, 0.5f));
    for (int frame = 0; frame < 20 && perso.GetPFState() != kPFWalkingStraightFar; ++frame)
        Step(perso);
    ASSERT_EQ(perso.GetPFState(), kPFWalkingStraightFar);
    // No frame runs before the check, so WalkToPosition() itself has to keep the state. The goal
    // moves by only 0.2 on each axis.
    perso.WalkToPosition(VxVector(2.2f, 0.0f, 0.3f));
    EXPECT_EQ(perso.GetPFState(), kPFWalkingStraightFar);
}

TEST_F(PersoWalkTest, TheWalkKeepsItsPathWhenTheGridIsFreed) {
    auto rows = Room(20, 30);
    // Columns 0 to 14 are blocked, so the way from x = 1 leads round by the open end of the row
    // and needs nodes.
    rows[12] = "###############.....";
    UseGrid(rows);
    CPerso perso;
    Prepare(perso, VxVector(1.0f, 0.0f, 5.0f));
    perso.WalkToPosition(VxVector(1.0f, 0.0f, 0.5f));
    ASSERT_FALSE(perso.GetPath().empty()) << "the wall needs a detour";
    // From here on the walk can only follow the path it holds itself.
    g_FloorManager.SetPathFindingMap(nullptr);
    for (int frame = 0; frame < 60; ++frame)
        Step(perso);
    EXPECT_TRUE(perso.IsWalkActive());
}

TEST_F(PersoWalkTest, AnAdjustmentWithoutDurationGoesStraightToTheAlignment) {
    UseGrid(Room(20, 30));
    WalkProbe perso;
    Prepare(perso, VxVector(2.0f, 0.0f, 3.0f));
    // The state is set by hand, as if the walk had stopped 0.1 short. An angle of 1.5, nearly a
    // right angle, on the left side must choose the left step.
    perso.m_Destination = VxVector(2.1f, 0.0f, 3.0f);
    perso.m_Angle = 1.5f;
    perso.m_Side = kSideLeft;
    perso.ChooseAdjustmentStep();
    // The left step is asked for; without its animation the state is over at once.
    EXPECT_EQ(perso.GetPendingAnimation(), kStateAdjustLeft + 8);
    EXPECT_EQ(perso.GetState(), kStateIdle);
    perso.StepAdjustment();
    EXPECT_EQ(perso.m_PFState, kPFFinalAlignment);
    // A missing animation has no duration; dividing the remaining way by it would show up here as
    // NaN.
    EXPECT_FALSE(std::isnan(Position().x));
}

// A step or stop whose slot has no animation (its file missing, or none
// named) ends at once: the character stays free to walk again.
TEST_F(PersoWalkTest, AOneShotStateWithoutItsAnimationLetsTheNextWalkGo) {
    UseGrid(Room(20, 30));
    struct Case {
        int state;
        const char *animation; // of the state's slot; null for none
        bool holds;            // the state still plays after two frames
    };
    // All but the last must end at once. The last has a clip that exists and shows that a state
    // with an animation is not cut short.
    const Case cases[] = {
        {kStateAdjustForwardLeft, "Missing", false},  {kStateAdjustForward, "Missing", false},
        {kStateAdjustForwardRight, "Missing", false}, {kStateAdjustRight, "Missing", false},
        {kStateAdjustBackRight, "Missing", false},    {kStateAdjustBack, "Missing", false},
        {kStateAdjustBackLeft, "Missing", false},     {kStateAdjustLeft, "Missing", false},
        {kStateWalkStopLong, nullptr, false},         {kStateAdjustLeft, "TurnLeft", true},
    };
    for (const Case &c : cases) {
        CPerso perso;
        const VxVector start(2.0f, 0.0f, 5.0f), goal(2.0f, 0.0f, 2.0f);
        Prepare(perso, start);
        // An adjustment state finds its animation eight slots above its own number; the long stop
        // uses slot 16.
        const int slot = c.state == kStateWalkStopLong ? 16 : c.state + 8;
        if (c.animation)
            perso.LoadAnimationName(c.animation, slot, false);
        perso.ChangeState(c.state);
        Step(perso);
        Step(perso);
        EXPECT_EQ(perso.GetState() == c.state, c.holds) << "state " << c.state;
        if (c.holds)
            continue;
        perso.WalkToPosition(goal);
        WalkToEnd(perso);
        EXPECT_LT(FlatDistance(Position(), goal), 0.7f) << "state " << c.state << ": walks again";
    }
}

TEST_F(PersoWalkTest, TheFinalAlignmentNearTheOriginRefusesOnlyAJump) {
    UseGrid(Room(20, 30));
    // One frame moves the character by 33/200 of the translation.
    const struct {
        VxVector start, translation;
        bool moves;
    } cases[] = {{{0.2f, 0.0f, 0.2f}, {0.3f, 0.0f, 0.0f}, true},
                 {{-3.1f, 0.0f, 0.2f}, {20.0f, 0.0f, 0.0f}, false}};
    // The first case moves by 0.3 * 0.165 = 0.0495, a small step that is carried out. The second
    // would move by 20 * 0.165 = 3.3, from x = -3.1 to 0.2, and must stay where it is. Both would
    // end near the origin, so both write the message to the log.
    for (const auto &c : cases) {
        WalkProbe perso;
        const VxVector start = c.start;
        Prepare(perso, start);
        perso.m_AlignmentRelativeTranslation = c.translation;
        perso.m_PFState = kPFFinalAlignment;
        perso.PFStateFinalAlignment();
        const std::string log = debugger.Take();
        EXPECT_NE(log.find("Mystic activation bug!!"), std::string::npos);
        EXPECT_NE(log.find("m_AlignmentRelativeTranslation:"), std::string::npos);
        EXPECT_EQ(Position().x != start.x, c.moves);
    }
}

} // namespace
