// The companion's walks: the walk set each kind of walk plays, and its half
// turns, during which nothing but the half-turn animation turns it; walks of
// its own without a heroine near; its own states without their animation.

#include "PersoFixture.h"

#include "plugin/characters/FloorManager.h"
#include "plugin/characters/Nirelia.h"
#include "plugin/characters/Orrun.h"
#include "support/PathFindingScene.h"

#include "os/Random.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace perso_testing;
using testing_support::TextGridScene;

float FlatDistance(const VxVector &a, const VxVector &b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// Reaches the companion's inner state.
class CompanionProbe : public COrrun {
public:
    using COrrun::Facing;
    using COrrun::m_Angle;
    using COrrun::m_CurrentAnimation;
    using COrrun::m_IdleDelay;
    using COrrun::m_Side;
    using COrrun::m_TurnSpeed;
    using COrrun::m_WalkSet;
};

class CompanionWalkTest : public PersoFixture {
protected:
    void SetUp() override {
        PersoFixture::SetUp();
        character->SetName("Orrun");
        // The head sits ahead of the body, along the character's forward.
        const VxVector ahead(0.0f, 0.5f, -0.4f);
        head->SetPosition(&ahead, character);
        for (const char *idle : {"O_Att_debout", "O_Att_Assit", "O_Att_Couche"})
            Animation(idle, 30.0f);
        Animation("O_Assit_Debout", 10.0f);
        // Each walk set: its start, its loop and its stops.
        for (const char *start : {"O_Marche1", "O_Snif1", "O_Marche_Sent1", "O_Cours1"})
            Animation(start, 8.0f, 0.2f);
        for (const char *loop : {"O_Marche", "O_Snif", "O_Marche_Sent", "O_Cours"})
            Animation(loop, 16.0f, 1.2f);
        for (const char *stop :
             {"O_Marche2G", "O_Marche2D", "O_Stop_Snif", "O_Stop_Marche_Sent", "O_Cours2G", "O_Cours2D"})
            Animation(stop, 8.0f, 0.2f);
        os::SeedRand(1);
    }
    void TearDown() override {
        g_FloorManager.SetPathFindingMap(nullptr);
        g_Nirelia.SetCharacterObject(nullptr);
    }

    // Both half turns carry the companion round with their root.
    void AddHalfTurns() {
        Animation("O_180G", 18.0f, 0.0f, -kPi);
        Animation("O_180D", 18.0f, 0.0f, kPi);
    }

    void UseGrid(int columns, int rows) {
        scene = std::make_unique<TextGridScene>(std::vector<std::string>(
            static_cast<std::size_t>(rows), std::string(static_cast<std::size_t>(columns), '.')));
        scene->panWidth = std::max(800, columns * 20 + 20);
        scene->panHeight = std::max(600, rows * 20 + 20);
        auto grid = std::make_unique<CPathFindingMap>(*scene);
        grid->ComputeGridScreenCoordinates();
        g_FloorManager.SetPathFindingMap(std::move(grid));
    }

    CKCharacter *Heroine(const VxVector &at) {
        auto *nirel = static_cast<CKCharacter *>(context.CreateObject(CKCID_CHARACTER, "Nirel"));
        auto *root = static_cast<CKBodyPart *>(context.CreateObject(CKCID_BODYPART, "Pere"));
        nirel->AddBodyPart(root);
        nirel->SetRootBodyPart(root);
        nirel->SetPosition(&at);
        g_Nirelia.SetCharacterObject(nirel);
        return nirel;
    }

    // The companion on the character, its standing idle playing (the
    // character may come from an earlier case, still in its last animation).
    void Attach(CompanionProbe &orrun, const VxVector &at) {
        character->SetPosition(&at);
        const VxQuaternion facingForward(VxVector::axisY(), 0.0f);
        character->SetQuaternion(&facingForward);
        orrun.AttachCharacter(character);
        orrun.ApplyPendingAnimation();
        orrun.m_IdleDelay = 1e9f; // no idle draw meanwhile
        CKKeyedAnimation *idle = orrun.GetAnimationObject(0);
        for (int frame = 0; frame < 10 && character->GetActiveAnimation() != idle; ++frame)
            Step(orrun);
        ASSERT_EQ(character->GetActiveAnimation(), idle);
    }

    // Steps while `going` holds (at most limit frames); the names of the
    // animations the companion played meanwhile, in order.
    std::vector<std::string> StepWhile(CompanionProbe &orrun, auto &&going, int limit) {
        std::vector<std::string> played;
        for (int frame = 0; frame < limit && going(); ++frame) {
            Step(orrun);
            const std::string name = orrun.GetCurrentAnimationName();
            if (!name.empty() && (played.empty() || played.back() != name))
                played.push_back(name);
        }
        return played;
    }

    std::unique_ptr<TextGridScene> scene;
};

// ---- Walk sets ---------------------------------------------------------------------------------

// Whatever starts a walk picks its set, and the walk states then play that
// set's start, loop and stop, and none of another set's.
TEST_F(CompanionWalkTest, EachKindOfWalkPlaysItsOwnWalkSet) {
    struct Case {
        const char *what;
        int drawEntry;     // the only standing weight, in draw order; -1: none drawn
        float heroineAway; // ahead of the companion
        bool heroineComes; // she walks up to it
        bool seated;       // it stands up first
        int walkSet;
        const char *start, *loop, *stop;
    };
    const Case cases[] = {
        {"drawn pathfind", 0, 4.0f, false, false, kWalkSetWalk, "O_Marche1", "O_Marche", "O_Marche2"},
        {"drawn sniff", 3, 4.0f, false, false, kWalkSetSniff, "O_Snif1", "O_Snif", "O_Stop_Snif"},
        {"drawn walk-sniff", 4, 4.0f, false, false, kWalkSetSmell, "O_Marche_Sent1", "O_Marche_Sent",
         "O_Stop_Marche_Sent"},
        {"far heroine", -1, 7.0f, false, false, kWalkSetRun, "O_Cours1", "O_Cours", "O_Cours2"},
        {"far heroine, seated", -1, 7.0f, false, true, kWalkSetRun, "O_Cours1", "O_Cours", "O_Cours2"},
        {"heroine coming close", -1, 2.0f, true, false, kWalkSetWalk, "O_Marche1", "O_Marche", "O_Marche2"},
    };
    AddHalfTurns();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        UseGrid(200, 200);
        g_OrrunTuning = {};
        g_OrrunTuning.standing.fill(0.0f);
        if (c.drawEntry >= 0)
            g_OrrunTuning.standing[static_cast<std::size_t>(c.drawEntry)] = 1.0f;
        else
            g_OrrunTuning.standing[7] = 1.0f; // a bark, should the delay run out
        CompanionProbe orrun;
        const VxVector at(20.0f, 0.0f, 30.0f);
        Attach(orrun, at);
        if (c.seated)
            orrun.SetIdleAnimation(2);
        CKCharacter *nirel = Heroine(VxVector(at.x, 0.0f, at.z - c.heroineAway));
        if (c.heroineComes) {
            g_Nirelia.AttachCharacter(nirel);
            g_Nirelia.WalkToDestination(VxVector(at.x - 10.0f, 0.0f, at.z - 2.0f), false);
            ASSERT_TRUE(g_Nirelia.IsWalkActive()) << debugger.Take();
            Step(orrun);
            const VxVector closer(at.x, 0.0f, at.z - 1.4f);
            nirel->SetPosition(&closer);
            Step(orrun);
            ASSERT_TRUE(orrun.IsMakingWay());
            // She stops: the companion is not driven off again once stopped.
            g_Nirelia.WalkingDone();
        }
        orrun.m_IdleDelay = 0.0f;
        std::vector<std::string> played = StepWhile(
            orrun, [&] { return orrun.GetCurrentAnimationName() != c.loop; }, 120);
        ASSERT_TRUE(orrun.IsOwnWalk());
        EXPECT_EQ(orrun.GetWalkSet(), c.walkSet);
        // Ended from outside: it stops on its next foot, with the set's stop.
        orrun.StopPathFinding();
        const std::vector<std::string> stopping = StepWhile(
            orrun, [&] { return orrun.GetState() != kStateIdle; }, 60);
        played.insert(played.end(), stopping.begin(), stopping.end());
        // The loop plays on across the end of the walk until the next foot.
        played.erase(std::ranges::unique(played).begin(), played.end());
        EXPECT_EQ(std::ranges::count(played, "O_Assit_Debout"), c.seated ? 1 : 0);
        // Standing, standing up and turning round are no part of the set.
        std::erase_if(played, [](const std::string &name) {
            return name.starts_with("O_Att") || name == "O_Assit_Debout" || name.starts_with("O_180");
        });
        EXPECT_EQ(orrun.GetPosture(), kPostureStanding);
        ASSERT_EQ(played.size(), 3u) << ::testing::PrintToString(played);
        EXPECT_EQ(played[0], c.start);
        EXPECT_EQ(played[1], c.loop);
        EXPECT_TRUE(played[2].starts_with(c.stop)) << played[2];
        EXPECT_EQ(orrun.GetState(), kStateIdle);
        g_Nirelia.SetCharacterObject(nullptr);
    }
}

// ---- Half turns -------------------------------------------------------------------------------

// A half turn plays to its end and leaves the companion facing the other
// way; then it walks on with the plain walk set when a walk is asked for,
// else it stands.
TEST_F(CompanionWalkTest, AHalfTurnEndsInTheWalkWhenOneIsAskedForElseInIdle) {
    AddHalfTurns();
    struct Case {
        int state;
        bool walk;
        const char *animation;
        int next;
        bool turnRequestKept; // the request of the turn's own side
    };
    const Case cases[] = {
        {kStateTurn180Left, false, "O_180G", kStateIdle, false},
        {kStateTurn180Left, true, "O_180G", kStateWalking, false},
        {kStateTurn180Right, false, "O_180D", kStateIdle, true},
        {kStateTurn180Right, true, "O_180D", kStateWalking, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.animation << (c.walk ? " walking" : " standing"));
        CompanionProbe orrun;
        Attach(orrun, VxVector(5.0f, 0.0f, 5.0f));
        const VxVector before = orrun.Facing();
        orrun.m_WalkSet = kWalkSetSniff;
        const bool left = c.state == kStateTurn180Left;
        orrun.Requests() = {.walk = c.walk, .turnLeft = left, .turnRight = !left, .halfTurn = true};
        orrun.ChangeState(c.state);
        const std::vector<std::string> played = StepWhile(
            orrun, [&] { return orrun.GetState() == c.state; }, 60);
        EXPECT_EQ(played, std::vector<std::string>{c.animation});
        EXPECT_EQ(orrun.GetState(), c.next);
        EXPECT_FALSE(orrun.Requests().halfTurn);
        EXPECT_EQ(left ? orrun.Requests().turnLeft : orrun.Requests().turnRight, c.turnRequestKept);
        EXPECT_EQ(orrun.GetWalkSet(), c.walk ? kWalkSetWalk : kWalkSetSniff);
        EXPECT_LT(DotProduct(before, orrun.Facing()), -0.99f) << "turned round by its animation";
    }
}

// A half turn without its animation turns the companion round at once and
// ends a frame later; cut short in between, it leaves the next half turn its
// own turn round.
TEST_F(CompanionWalkTest, AHalfTurnCutShortLeavesTheNextOneItsOwnTurn) {
    CompanionProbe orrun;
    Attach(orrun, VxVector(5.0f, 0.0f, 5.0f));
    const VxVector before = orrun.Facing();
    orrun.Requests() = {.turnLeft = true, .halfTurn = true};
    orrun.ChangeState(kStateTurn180Left);
    ASSERT_LT(DotProduct(before, orrun.Facing()), -0.99f);
    // Something else takes over before the frame that would end it.
    orrun.Requests() = {};
    orrun.ChangeState(kStateIdle);
    const VxVector turned = orrun.Facing();
    orrun.Requests() = {.turnLeft = true, .halfTurn = true};
    orrun.ChangeState(kStateTurn180Left);
    EXPECT_LT(DotProduct(turned, orrun.Facing()), -0.99f);
}

// The path turns the companion at a speed that grows each frame, but not
// while a half turn plays: that turn is the animation's alone.
TEST_F(CompanionWalkTest, ThePathTurnsItExceptWhileAHalfTurnPlays) {
    struct Case {
        const char *what;
        int slot; // the current animation slot
        float angle;
        int side;
        float speed;    // turn speed before
        float turn;     // expected, positive to the left
        float newSpeed; // turn speed after
    };
    const float gain = kFrameMs * kFrameMs * 0.001f * 0.01f;
    const Case cases[] = {
        {"half turn left playing", 19, 1.0f, kSideLeft, 0.2f, 0.0f, 0.2f},
        {"half turn right playing", 20, 1.0f, kSideRight, 0.2f, 0.0f, 0.2f},
        {"walking, speeding up", 5, 1.0f, kSideRight, 0.0f, -gain, gain},
        {"walking, at full speed", 5, 1.0f, kSideLeft, 0.395f, 0.4f, 0.4f},
        {"walking, no further than the path", 5, 0.3f, kSideLeft, 0.4f, 0.3f, 0.4f},
        {"walking, nearly aligned", 5, 0.05f, kSideRight, 0.4f, -0.05f, 0.05f},
        {"standing", 0, 1.0f, kSideLeft, 0.1f, 0.1f + gain, 0.1f + gain},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CompanionProbe orrun;
        Attach(orrun, VxVector(5.0f, 0.0f, 5.0f));
        const VxVector before = orrun.Facing();
        orrun.m_CurrentAnimation = c.slot;
        orrun.m_Angle = c.angle;
        orrun.m_Side = c.side;
        orrun.m_TurnSpeed = c.speed;
        orrun.RotateTowardPath();
        const VxVector after = orrun.Facing();
        // Positive toward the side the companion calls left.
        const float turned = -std::atan2(CrossProduct(before, after).y, DotProduct(before, after));
        EXPECT_NEAR(turned, c.turn, 1e-4f);
        EXPECT_NEAR(orrun.m_TurnSpeed, c.newSpeed, 1e-6f);
    }
}

// A goal behind the companion, to either side, is reached through a half
// turn; without the half turn's animation it turns round all the same and
// still gets there.
TEST_F(CompanionWalkTest, AGoalBehindIsReachedWithOrWithoutTheHalfTurnAnimation) {
    enum HalfTurns { kNotFound, kUnnamed, kAnimated };
    static constexpr const char *kWhat[] = {"animations not found", "slots unnamed", "animated"};
    // The animations come last: the character keeps them once added.
    for (HalfTurns halfTurns : {kNotFound, kUnnamed, kAnimated}) {
        if (halfTurns == kAnimated)
            AddHalfTurns();
        // Radians from its facing (-Z), one side and the other.
        for (float angle : {2.7f, -2.7f}) {
            SCOPED_TRACE(testing::Message() << kWhat[halfTurns] << ", goal at " << angle);
            UseGrid(200, 200);
            CompanionProbe orrun;
            const VxVector start(20.0f, 0.0f, 20.0f);
            const VxVector goal(start.x - 8.0f * std::sin(angle), 0.0f, start.z - 8.0f * std::cos(angle));
            Attach(orrun, start);
            // A heroine aside, too far to stop its walks and too near to be followed.
            Heroine(VxVector(24.0f, 0.0f, 20.0f));
            Step(orrun);
            if (halfTurns == kUnnamed)
                for (int slot : {19, 20})
                    orrun.GetSlot(slot)->m_Name.clear();
            orrun.WalkToPosition(goal);
            ASSERT_TRUE(orrun.IsWalkActive());
            const std::vector<std::string> played = StepWhile(
                orrun, [&] { return orrun.IsWalkActive(); }, 600);
            const std::string trace = ::testing::PrintToString(played);
            EXPECT_FALSE(orrun.IsWalkActive()) << trace;
            EXPECT_LT(FlatDistance(Position(), goal), 3.0f) << trace;
            const bool halfTurned = std::ranges::find_if(played, [](const std::string &name) {
                                        return name.starts_with("O_180");
                                    }) != played.end();
            EXPECT_EQ(halfTurned, halfTurns == kAnimated) << trace;
        }
    }
}

// ---- Walks of its own, no heroine near ---------------------------------------------------------

// A walk to a position ends near the heroine only when she is there and has
// been measured: without her, or before the companion's first frame, it goes
// all the way.
TEST_F(CompanionWalkTest, AWalkToAPositionStopsForAMeasuredHeroineAlone) {
    struct Case {
        const char *what;
        float heroineAhead; // along its facing, 0: no heroine
        bool measured;      // a frame has passed before the walk is ordered
        bool unbound;       // then she is unbound, and a frame passes
        bool reachesGoal;
    };
    const Case cases[] = {
        {"no heroine, first frame", 0.0f, false, false, true},
        {"no heroine, later", 0.0f, true, false, true},
        {"heroine behind, not yet measured", -2.0f, false, false, true},
        {"heroine ahead, then unbound", 2.0f, true, true, true},
        {"heroine behind, measured", -2.0f, true, false, true},
        {"heroine ahead, measured", 2.0f, true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        UseGrid(200, 200);
        CompanionProbe orrun;
        const VxVector start(20.0f, 0.0f, 20.0f), goal(20.0f, 0.0f, 12.0f);
        Attach(orrun, start);
        if (c.heroineAhead != 0.0f)
            Heroine(VxVector(start.x, 0.0f, start.z - c.heroineAhead));
        if (c.measured)
            Step(orrun);
        if (c.unbound) {
            g_Nirelia.SetCharacterObject(nullptr);
            Step(orrun);
        }
        orrun.WalkToPosition(goal);
        EXPECT_EQ(orrun.IsWalkActive(), c.reachesGoal);
        StepWhile(
            orrun, [&] { return orrun.IsWalkActive(); }, 600);
        EXPECT_FALSE(orrun.IsWalkActive());
        EXPECT_EQ(FlatDistance(Position(), goal) < 3.0f, c.reachesGoal) << FlatDistance(Position(), goal);
        g_Nirelia.SetCharacterObject(nullptr);
    }
}

// ---- Its own states without their animation ----------------------------------------------------

constexpr int kIdleSlotOf[] = {0, 2, 1}; // by posture

// A state of its own whose animation is not found ends at once as it would
// at the animation's end: the companion takes the posture the state leads
// to and idles there. With its animation the state plays it first.
TEST_F(CompanionWalkTest, AStateWithoutItsAnimationEndsAtOnceAsAtTheAnimationsEnd) {
    struct Case {
        int state, slot;
        int postureBefore, postureAfter;
        bool found; // the slot's animation is there
    };
    const Case cases[] = {
        {kOrrunYawn, 33, kPostureLying, kPostureLying, false},
        {kOrrunTailLying, 50, kPostureLying, kPostureLying, false},
        {kOrrunSniffLying, 55, kPostureLying, kPostureLying, false},
        {kOrrunStretch, 34, kPostureStanding, kPostureStanding, false},
        {kOrrunScratch, 35, kPostureStanding, kPostureStanding, false},
        {kOrrunBark, 36, kPostureStanding, kPostureStanding, false},
        {kOrrunTail, 37, kPostureStanding, kPostureStanding, false},
        {kOrrunScratchSeated, 48, kPostureSeated, kPostureSeated, false},
        {kOrrunBarkSeated, 49, kPostureSeated, kPostureSeated, false},
        {kOrrunLyingToSeated, 54, kPostureLying, kPostureSeated, false},
        {kOrrunLyingToStanding, 53, kPostureLying, kPostureStanding, false},
        {kOrrunSeatedToStanding, 51, kPostureSeated, kPostureStanding, false},
        {kOrrunSeatedToLying, 52, kPostureSeated, kPostureLying, false},
        {kOrrunSit, 46, kPostureStanding, kPostureSeated, false},
        {kOrrunLieDown, 47, kPostureStanding, kPostureLying, false},
        {kOrrunSniff2, 56, kPostureStanding, kPostureStanding, false},
        {kOrrunSniff3, 57, kPostureStanding, kPostureStanding, false},
        {kOrrunMuzzle, 58, kPostureLying, kPostureLying, false},
        {kOrrunEars, 59, kPostureSeated, kPostureSeated, false},
        {kOrrunSeatedToStanding, 51, kPostureSeated, kPostureStanding, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state << (c.found ? ", found" : ", not found"));
        CompanionProbe orrun;
        Attach(orrun, VxVector(5.0f, 0.0f, 5.0f));
        orrun.SetIdleAnimation(kIdleSlotOf[c.postureBefore]);
        if (!c.found)
            orrun.GetSlot(c.slot)->m_Name = "O_Missing";
        orrun.ChangeState(c.state);
        orrun.m_IdleDelay = 1e9f; // no idle draw meanwhile
        Step(orrun);
        if (c.found) {
            EXPECT_EQ(orrun.GetState(), c.state) << "plays its animation";
            StepWhile(
                orrun, [&] { return orrun.GetState() == c.state; }, 60);
        }
        EXPECT_EQ(orrun.GetState(), kStateIdle);
        EXPECT_EQ(orrun.GetPosture(), c.postureAfter);
        EXPECT_EQ(orrun.GetIdleAnimation(), kIdleSlotOf[c.postureAfter]);
        Step(orrun);
        EXPECT_EQ(orrun.m_CurrentAnimation, kIdleSlotOf[c.postureAfter]) << "idles";
    }
}

// A walk that waits for the companion to stand up starts at once when the
// stand-up animation is not found.
TEST_F(CompanionWalkTest, AWalkAfterAStandUpWithoutItsAnimationStartsAtOnce) {
    UseGrid(200, 200);
    CompanionProbe orrun;
    const VxVector at(20.0f, 0.0f, 30.0f);
    Attach(orrun, at);
    orrun.SetIdleAnimation(kIdleSlotOf[kPostureSeated]);
    orrun.GetSlot(51)->m_Name = "O_Missing";
    // Far enough to be followed at a run.
    Heroine(VxVector(at.x, 0.0f, at.z - 7.0f));
    Step(orrun);
    EXPECT_NE(orrun.GetState(), kOrrunSeatedToStanding);
    EXPECT_EQ(orrun.GetPosture(), kPostureStanding);
    EXPECT_TRUE(orrun.IsOwnWalk());
    EXPECT_TRUE(orrun.IsWalkActive());
    const std::vector<std::string> played = StepWhile(
        orrun, [&] { return orrun.GetCurrentAnimationName() != "O_Cours"; }, 60);
    EXPECT_EQ(orrun.GetCurrentAnimationName(), "O_Cours") << ::testing::PrintToString(played);
}

} // namespace
