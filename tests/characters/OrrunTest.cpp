// The companion: its idle draws, postures, following the heroine and making
// way on a real grid, its mouth and its set-up.

#include "PersoFixture.h"

#include "plugin/characters/FloorManager.h"
#include "plugin/characters/Nirelia.h"
#include "plugin/characters/Orrun.h"
#include "support/PathFindingScene.h"
#include "tools/figure/Figure.h"

#include "engine/CKMesh.h"

#include "os/Random.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace perso_testing;
using testing_support::TextGridScene;

// Height is left out, so two points count as close whenever they are close on the floor, whatever
// their y.
float FlatDistance(const VxVector &a, const VxVector &b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// Reaches the companion's inner state.
class OrrunProbe : public COrrun {
public:
    using COrrun::m_LastIdleChoice;
    using COrrun::m_Posture;
    using COrrun::m_PostureJustChanged;
    using COrrun::m_State;
    using COrrun::m_WalkSet;
    using COrrun::m_WalkStart;
    using COrrun::m_WalkStopLeft;
    using COrrun::StartPathFinding;
};

// Gives each test a character named Orrun with the animations its slots ask for. A test that needs
// following calls UseGrid and Heroine as well; both work through globals (g_FloorManager and
// g_Nirelia), so the order of the calls in a test decides what the companion can see at each step.
class OrrunTest : public PersoFixture {
protected:
    void SetUp() override {
        PersoFixture::SetUp();
        character->SetName("Orrun");
        // The head sits ahead of the body, along the character's forward.
        const VxVector ahead(0.0f, 0.5f, -0.4f);
        // The offset is given relative to the character, so forward is its negative z and the head
        // stays half a unit up wherever Attach puts the body afterwards.
        head->SetPosition(&ahead, character);
        // These names must match the names of the companion's slots: slot 0 is expected to be
        // O_Att_debout, and the bark test waits for O_Jape2. A renamed entry would leave its slot
        // without an animation.
        Animation("O_Att_debout", 30.0f);
        Animation("O_Att_Assit", 30.0f);
        Animation("O_Att_Couche", 30.0f);
        Animation("O_Marche1", 8.0f, 0.2f);
        Animation("O_Marche", 16.0f, 1.2f);
        Animation("O_Marche2G", 8.0f, 0.2f);
        Animation("O_Marche2D", 8.0f, 0.2f);
        Animation("O_Cours1", 8.0f, 0.4f);
        Animation("O_Cours", 16.0f, 2.4f);
        Animation("O_Cours2G", 8.0f, 0.3f);
        Animation("O_Cours2D", 8.0f, 0.3f);
        Animation("O_Assit", 10.0f);
        Animation("O_Couche", 10.0f);
        Animation("O_Assit_Debout", 10.0f);
        Animation("O_Jape2", 10.0f);
        // The draws are random. A fixed seed makes them repeat from run to run, which the tests
        // that count or bound drawn values rely on.
        os::SeedRand(1);
    }
    void TearDown() override {
        // TearDown runs before the fixture's members are destroyed, so the map is taken out of the
        // manager while the scene it was built from still exists.
        g_FloorManager.SetPathFindingMap(nullptr);
        g_Nirelia.SetCharacterObject(nullptr);
    }

    void UseGrid(int columns, int rows) {
        // Every cell is a dot, one string for each row, so the floor is uniform and no test has to
        // reckon with an obstacle.
        scene = std::make_unique<TextGridScene>(std::vector<std::string>(
            static_cast<std::size_t>(rows), std::string(static_cast<std::size_t>(columns), '.')));
        // The whole floor lies in the picture.
        scene->panWidth = std::max(800, columns * 20 + 20);
        // Small grids keep the minimum size. With 70 by 30 cells the picture is 1420 by 620, and
        // with 200 by 200 it is 4020 by 4020.
        scene->panHeight = std::max(600, rows * 20 + 20);
        auto grid = std::make_unique<CPathFindingMap>(*scene);
        // This has to come before the handover below, since the move takes the map out of the
        // local pointer.
        grid->ComputeGridScreenCoordinates();
        g_FloorManager.SetPathFindingMap(std::move(grid));
    }

    // Puts a heroine with a root body part at the given place and makes her known to g_Nirelia.
    // That is enough for the companion to follow her. A test in which she walks herself must also
    // attach her, as the wandering test does.
    CKCharacter *Heroine(const VxVector &at) {
        auto *nirel = static_cast<CKCharacter *>(context.CreateObject(CKCID_CHARACTER, "Nirel"));
        auto *root = static_cast<CKBodyPart *>(context.CreateObject(CKCID_BODYPART, "Pere"));
        nirel->AddBodyPart(root);
        nirel->SetRootBodyPart(root);
        nirel->SetPosition(&at);
        g_Nirelia.SetCharacterObject(nirel);
        return nirel;
    }

    // The character is placed first, so the companion is attached where the test wants it.
    // Applying the pending animation at once means a test starts with the first idle in place
    // instead of still waiting.
    void Attach(OrrunProbe &orrun, const VxVector &at) {
        character->SetPosition(&at);
        orrun.AttachCharacter(character);
        orrun.ApplyPendingAnimation();
    }

    // Frames until the companion's own walk ends (at most limit).
    int StepWhileWalking(OrrunProbe &orrun, int limit) {
        int frames = 0;
        // Both conditions are needed, because a path search may be running while no walk is. A
        // result equal to the limit is read by the caller as a walk that did not end.
        while ((orrun.IsOwnWalk() || orrun.IsPathFinding()) && frames < limit) {
            Step(orrun);
            ++frames;
        }
        return frames;
    }

    std::unique_ptr<TextGridScene> scene;
};

// ---- Draws -------------------------------------------------------------------------------------

TEST_F(OrrunTest, DrawsRefuseRepeatsAndSecondPostureChangesThenGiveUpIdle) {
    // No character is attached, as the draws need only the tuning tables and the two remembered
    // fields set for each case. The same probe serves all cases, so both fields are written every
    // time.
    OrrunProbe orrun;
    struct Case {
        const char *what;
        int posture;
        int entry; // the only weighted entry, in draw order
        int lastChoice;
        bool postureJustChanged;
        int expected;
        // Whether the log must say that the companion ran out of draws and stays idle.
        bool reported;
    };
    // With all the weight on one entry, a refused entry is drawn again and again. In "bark twice",
    // entry 7 gives kOrrunBark each time, which equals the last choice, so the draws run out and
    // the result is kStateIdle with a report. "sit twice" ends the same way, but because the
    // posture has just changed.
    const Case cases[] = {
        {"standing sniff walk", kPostureStanding, 3, 0, false, kOrrunSniffWalk, false},
        {"standing sniff", kPostureStanding, 4, 0, false, kOrrunSmellWalk, false},
        {"standing tail", kPostureStanding, 10, 0, false, kOrrunTail, false},
        {"standing sit", kPostureStanding, 1, 0, false, kOrrunSit, false},
        {"sit twice", kPostureStanding, 1, 0, true, kStateIdle, true},
        {"bark twice", kPostureStanding, 7, kOrrunBark, false, kStateIdle, true},
        {"seated ears", kPostureSeated, 3, 0, false, kOrrunEars, false},
        {"seated stand up", kPostureSeated, 0, 0, false, kOrrunSeatedToStanding, false},
        {"lying muzzle", kPostureLying, 4, 0, false, kOrrunMuzzle, false},
        {"lying to seated", kPostureLying, 0, 0, false, kOrrunLyingToSeated, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Starts from the default tuning, then empties all three tables, so the weight set by an
        // earlier case cannot remain beside the new one.
        g_OrrunTuning = {};
        g_OrrunTuning.standing.fill(0.0f);
        g_OrrunTuning.seated.fill(0.0f);
        g_OrrunTuning.lying.fill(0.0f);
        // The span looks directly into the tuning table of the posture, so writing the weight
        // through it changes g_OrrunTuning itself.
        const std::span<float> weights =
            c.posture == kPostureStanding ? std::span<float>(g_OrrunTuning.standing)
            : c.posture == kPostureSeated ? std::span<float>(g_OrrunTuning.seated)
                                          : std::span<float>(g_OrrunTuning.lying);
        weights[static_cast<std::size_t>(c.entry)] = 1.0f;
        orrun.m_LastIdleChoice = c.lastChoice;
        orrun.m_PostureJustChanged = c.postureJustChanged;
        const int got = c.posture == kPostureStanding ? orrun.GetNewStateDebout()
                        : c.posture == kPostureSeated ? orrun.GetNewStateAssis()
                                                      : orrun.GetNewStateCoucher();
        EXPECT_EQ(got, c.expected);
        // The log is taken once in each case, so a report belongs to the case that caused it.
        EXPECT_EQ(debugger.Take().find("draws, staying idle") != std::string::npos, c.reported);
    }
}

TEST_F(OrrunTest, ATableShortOfOneReportsAndTheLastEntryTakesTheRest) {
    OrrunProbe orrun;
    // 0.9 on "Pathfind", which the last choice refuses: every draw that is
    // accepted falls into the missing tenth.
    g_OrrunTuning.standing.fill(0.0f);
    g_OrrunTuning.standing[0] = 0.9f;
    orrun.m_LastIdleChoice = kOrrunPathfind;
    // The table adds up to 0.9 only. A draw of 0.95, for example, lies beyond every weight and
    // goes to the last entry, the tail, although its own weight is 0. An idle result would mean
    // that the draws ran out before one landed there.
    EXPECT_EQ(orrun.GetNewStateDebout(), kOrrunTail);
    EXPECT_NE(debugger.Take().find("COrrun::GetNewStateDebout - The settings doesn't add up to 1"),
              std::string::npos);
}

TEST_F(OrrunTest, DefaultWeightsNeverRepeatAChoiceNorChangePostureTwiceInARow) {
    OrrunProbe orrun;
    int previous = -1;
    bool previousWasPosture = false;
    std::set<int> seen;
    for (int i = 0; i < 400; ++i) {
        const int state = orrun.GetNewStateDebout();
        const bool posture = state == kOrrunSit || state == kOrrunLieDown;
        // The loop records the last choice by hand but never touches m_PostureJustChanged, so this
        // also checks that the draw keeps that flag up to date by itself, both setting and
        // clearing it.
        EXPECT_FALSE(posture && previousWasPosture) << i;
        EXPECT_NE(state, previous) << i;
        previous = state;
        orrun.m_LastIdleChoice = state;
        previousWasPosture = posture;
        seen.insert(state);
    }
    EXPECT_EQ(seen.size(), 11u) << "every entry of the table comes up";
    // The default standing weights must add up to 1, otherwise the report of the previous test
    // would turn up here.
    EXPECT_EQ(debugger.Take().find("add up to 1"), std::string::npos);
}

TEST_F(OrrunTest, EveryStateChangeRestartsTheIdleDelayByPosture) {
    OrrunProbe orrun;
    const struct {
        int posture;
        float low, high;
    } cases[] = {{kPostureStanding, 100.0f, 2000.0f},
                 {kPostureSeated, 2000.0f, 6000.0f},
                 {kPostureLying, 4000.0f, 8000.0f}};
    for (const auto &c : cases) {
        // The posture is set directly, without playing the change, because it alone selects the
        // range the delay must fall in.
        orrun.m_Posture = c.posture;
        // The delay may differ at each change, so the bounds are checked on twenty of them.
        for (int i = 0; i < 20; ++i) {
            orrun.SetState(kOrrunBark);
            EXPECT_GE(orrun.GetIdleDelay(), c.low);
            EXPECT_LE(orrun.GetIdleDelay(), c.high);
        }
    }
}

// ---- Life on its character ---------------------------------------------------------------------

TEST_F(OrrunTest, AttachingNamesSixtySlotsAndStartsStandingIdle) {
    OrrunProbe orrun;
    Attach(orrun, VxVector(1.0f, 0.0f, 1.0f));
    EXPECT_EQ(g_Orrun, &orrun);
    EXPECT_EQ(orrun.GetAnimationCount(), kOrrunSlotCount);
    EXPECT_EQ(orrun.GetIdleAnimation(), 0);
    EXPECT_EQ(orrun.GetPosture(), kPostureStanding);
    EXPECT_EQ(orrun.GetSlot(0)->m_Name, "O_Att_debout");
    EXPECT_NE(orrun.GetSlot(5)->GetAnimation(), nullptr) << "the walk loads with the character";
    // Slot 6 leads on into slot 5, the walk.
    EXPECT_EQ(orrun.GetSlot(6)->m_FollowUp, 5);
    EXPECT_TRUE(orrun.GetSlot(19)->m_Orientation);
    // These slots share a short warp length and cannot be steered while they play.
    for (int slot : {46, 47, 51, 52, 53, 54}) {
        EXPECT_EQ(orrun.GetSlot(slot)->m_WarpLength, 3.0f) << slot;
        EXPECT_FALSE(orrun.GetSlot(slot)->m_Steerable) << slot;
    }
    // Two different slots may carry the same animation name, so a name does not identify a slot.
    EXPECT_EQ(orrun.GetSlot(40)->m_Name, orrun.GetSlot(41)->m_Name);
    // This is the standing range from the delay test: attaching starts the delay too.
    EXPECT_GE(orrun.GetIdleDelay(), 100.0f);
    EXPECT_LE(orrun.GetIdleDelay(), 2000.0f);
}

TEST_F(OrrunTest, OneCompanionAtATimeAndOnlyItClearsTheGlobal) {
    auto first = std::make_unique<COrrun>();
    {
        // Neither the constructor nor the destructor of a second companion may touch the global
        // while the first one holds it. The check inside the block covers the one, the check after
        // it the other.
        COrrun second;
        EXPECT_EQ(g_Orrun, first.get());
    }
    EXPECT_EQ(g_Orrun, first.get()) << "the second one leaves the first in place";
    first.reset();
    EXPECT_EQ(g_Orrun, nullptr);
}

TEST_F(OrrunTest, AHiddenCompanionDoesNothingAtAll) {
    OrrunProbe orrun;
    Attach(orrun, VxVector(1.0f, 0.0f, 1.0f));
    Step(orrun);
    CKAnimation *idle = orrun.GetAnimationObject(0);
    ASSERT_NE(idle, nullptr);
    // The frame is read after one visible step. It must stay the same through five hidden steps
    // and move again once the character is shown, which ties the standstill to the hiding.
    const float frame = idle->GetFrame();
    character->Show(CKHIDE);
    for (int i = 0; i < 5; ++i)
        Step(orrun);
    EXPECT_EQ(idle->GetFrame(), frame);
    character->Show(CKSHOW);
    Step(orrun);
    EXPECT_NE(idle->GetFrame(), frame);
}

TEST_F(OrrunTest, SittingAndStandingUpChangePostureAndIdleSlot) {
    OrrunProbe orrun;
    Attach(orrun, VxVector(1.0f, 0.0f, 1.0f));
    orrun.Sit();
    EXPECT_EQ(orrun.GetState(), kOrrunSit);
    // The count keeps a sit that never finishes from hanging the test; the posture check below
    // then fails instead.
    for (int i = 0; i < 60 && orrun.GetState() == kOrrunSit; ++i)
        Step(orrun);
    EXPECT_EQ(orrun.GetPosture(), kPostureSeated);
    EXPECT_EQ(orrun.GetIdleAnimation(), 2);
    orrun.Sit();
    EXPECT_EQ(orrun.GetState(), kStateIdle) << "a seated companion is seated already";
    orrun.StandUp();
    EXPECT_EQ(orrun.GetState(), kOrrunSeatedToStanding);
    for (int i = 0; i < 60 && orrun.GetState() == kOrrunSeatedToStanding; ++i)
        Step(orrun);
    EXPECT_EQ(orrun.GetPosture(), kPostureStanding);
    EXPECT_EQ(orrun.GetIdleAnimation(), 0);
}

TEST_F(OrrunTest, ADrawnBarkPlaysItsSlotAndReturnsToIdle) {
    OrrunProbe orrun;
    Attach(orrun, VxVector(1.0f, 0.0f, 1.0f));
    g_OrrunTuning.standing.fill(0.0f);
    // Entry 7 of the standing table is the bark, so every accepted draw is a bark.
    g_OrrunTuning.standing[7] = 1.0f;
    bool barked = false;
    // The limit has to cover the standing idle delay, which can be as long as 2000, and then the
    // bark itself.
    for (int i = 0; i < 120; ++i) {
        Step(orrun);
        // The flag is kept once set, since being idle proves nothing alone: the companion is idle
        // before the bark as well as after it.
        barked = barked || orrun.GetCurrentAnimationName() == "O_Jape2";
        if (barked && orrun.GetState() == kStateIdle)
            break;
    }
    EXPECT_TRUE(barked);
    EXPECT_EQ(orrun.GetState(), kStateIdle);
    EXPECT_EQ(orrun.GetLastIdleChoice(), kOrrunBark);
}

// ---- Following the heroine ---------------------------------------------------------------------

TEST_F(OrrunTest, AFarHeroineIsFollowedAtARunUntilSheIsNearInFront) {
    UseGrid(70, 30);
    OrrunProbe orrun;
    Attach(orrun, VxVector(1.0f, 0.0f, 3.0f));
    // She is 6.5 units away, which is far enough for the run and not just the walk.
    Heroine(VxVector(7.5f, 0.0f, 3.0f));
    Step(orrun);
    ASSERT_TRUE(orrun.IsOwnWalk());
    EXPECT_EQ(orrun.GetWalkSet(), kWalkSetRun);
    EXPECT_EQ(orrun.m_WalkStart, 22) << "the run's slots";
    const int frames = StepWhileWalking(orrun, 900);
    EXPECT_LT(frames, 900);
    // Being within 3.5 units means that at least 3 of the 6.5 units were covered. The companion is
    // not expected to reach her exact place.
    EXPECT_LT(FlatDistance(Position(), VxVector(7.5f, 0.0f, 3.0f)), 3.5f);
    EXPECT_FALSE(orrun.IsPathFinding());
}

TEST_F(OrrunTest, WithoutAHeroineOrAGridItIdles) {
    OrrunProbe orrun;
    Attach(orrun, VxVector(1.0f, 0.0f, 3.0f));
    // At 8.5 units she is farther off than in the test above, so distance cannot be why the
    // companion stays idle.
    Heroine(VxVector(9.5f, 0.0f, 3.0f));
    for (int i = 0; i < 10; ++i)
        Step(orrun);
    EXPECT_FALSE(orrun.IsOwnWalk()) << "no grid";
    UseGrid(70, 30);
    // She is removed before the next step, so no walk can begin between the arrival of the grid
    // and her leaving. Each half of the test thus lacks exactly one of the two.
    g_Nirelia.SetCharacterObject(nullptr);
    for (int i = 0; i < 10; ++i)
        Step(orrun);
    EXPECT_FALSE(orrun.IsOwnWalk()) << "no heroine";
}

TEST_F(OrrunTest, AnApproachingHeroineMakesItWanderAway) {
    UseGrid(200, 200);
    OrrunProbe orrun;
    Attach(orrun, VxVector(20.0f, 0.0f, 20.0f));
    CKCharacter *nirel = Heroine(VxVector(22.0f, 0.0f, 20.0f));
    // She walks: a walk of her own is under way.
    g_Nirelia.AttachCharacter(nirel);
    // Her way from x 22 to x 10 leads straight through the companion at x 20.
    g_Nirelia.WalkToDestination(VxVector(10.0f, 0.0f, 20.0f), false);
    ASSERT_TRUE(g_Nirelia.IsWalkActive()) << debugger.Take();
    Step(orrun);
    EXPECT_FALSE(orrun.IsOwnWalk()) << "2 units away is not too close";
    // She is now 1.4 units away instead of 2, so the distance that makes the companion give way
    // lies between the two. Moving her by hand sets it exactly.
    const VxVector closer(21.4f, 0.0f, 20.0f);
    nirel->SetPosition(&closer);
    Step(orrun);
    ASSERT_TRUE(orrun.IsOwnWalk());
    EXPECT_TRUE(orrun.IsMakingWay());
    EXPECT_EQ(orrun.GetWalkSet(), kWalkSetWalk);
    // A destination equal to its own position would be a walk that makes no way.
    EXPECT_GT(FlatDistance(orrun.GetDestination(), Position()), 0.0f);
}

TEST_F(OrrunTest, CutsceneModeEndsTheWalkButStillLetsItSit) {
    UseGrid(70, 30);
    OrrunProbe orrun;
    Attach(orrun, VxVector(1.0f, 0.0f, 3.0f));
    Heroine(VxVector(9.5f, 0.0f, 3.0f));
    for (int i = 0; i < 5; ++i)
        Step(orrun);
    // A walk must really be under way here, otherwise the checks after switching the mode would
    // pass without showing anything.
    ASSERT_TRUE(orrun.IsOwnWalk());
    orrun.SetCutsceneMode(true);
    // The walk and the path search end within the call itself; no step is taken before these
    // checks.
    EXPECT_FALSE(orrun.IsOwnWalk());
    EXPECT_FALSE(orrun.IsPathFinding());
    EXPECT_EQ(orrun.GetPendingAnimation(), 0) << "the standing idle";
    for (int i = 0; i < 10; ++i)
        Step(orrun);
    EXPECT_FALSE(orrun.IsOwnWalk()) << "no following in a cutscene";
    orrun.Sit();
    for (int i = 0; i < 60 && orrun.GetPosture() != kPostureSeated; ++i)
        Step(orrun);
    EXPECT_EQ(orrun.GetPosture(), kPostureSeated);
}

// ---- Mouth and meshes --------------------------------------------------------------------------

class OrrunMeshTest : public OrrunTest {
protected:
    // Makes a mesh of a single vertex whose height stands for the whole shape. A blend can then be
    // read as one number: halfway between a mesh at 0 and one at 10 is 5.
    CKMesh *Mesh(const char *name, float y) {
        auto *mesh = static_cast<CKMesh *>(context.CreateObject(CKCID_MESH, name));
        mesh->SetVertexCount(1);
        mesh->SetVertexPosition(0, VxVector(0.0f, y, 0.0f));
        return mesh;
    }
    float MouthY() const {
        VxVector v;
        // Reads the mesh the mouth is showing, so a test must have set the mouth and given it a
        // current mesh before calling this.
        mouth->GetCurrentMesh()->GetVertexPosition(0, &v);
        return v.y;
    }
    // Stays null until a test creates the part.
    CKBodyPart *mouth = nullptr;
};

TEST_F(OrrunMeshTest, RebuildingGivesBodyPartsTheirMeshesAndReportsWhatIsMissing) {
    mouth = Part("Or_M_Base");
    Part("Orrun");
    Mesh("Or_M_Base_Mesh", 0.0f);
    Mesh("Or_M_Silence_Mesh", 0.0f);
    Mesh("Orrun_Mesh", 0.0f);
    // The parts and meshes are created before this, because attaching is what looks them up by
    // name and reports the ones it cannot find.
    OrrunProbe orrun;
    Attach(orrun, VxVector(1.0f, 0.0f, 1.0f));
    EXPECT_STREQ(mouth->GetCurrentMesh()->GetName(), "Or_M_Base_Mesh");
    // The base and the silence mesh belong to the mouth; Orrun_Mesh goes to the body part Orrun
    // and is not counted.
    EXPECT_EQ(mouth->GetMeshCount(), 2);
    const std::string log = debugger.Take();
    EXPECT_NE(log.find("BodyPart \"Or_E_Base\" not found!"), std::string::npos);
    EXPECT_NE(log.find("Mesh \"Or_M_OpenLarge_Mesh\" not found!"), std::string::npos);
    EXPECT_NE(log.find("Old Orrun detected, Mesh _M_OpenLarge_Mesh not present"), std::string::npos);
    EXPECT_NE(log.find("Old Orrun detected, Mesh _M_OpenTongueShort_Mesh not present"), std::string::npos);
    // Without its open mouth, a bark moves nothing.
    CK2dCurve open;
    // The curve asks for a fully open mouth and the length below is not zero, so only the missing
    // open mesh can keep the animation from starting.
    open.AddControlPoint(0.0f, 1.0f);
    g_OrrunTuning.barkCurve = open;
    g_OrrunTuning.barkLength = 300.0f;
    orrun.StartMouthFor("b_Orrun01");
    EXPECT_FALSE(orrun.IsFacialAnimationPlaying());
}

TEST_F(OrrunMeshTest, BarkAndPantCurvesOpenTheMouthForTheirLength) {
    mouth = Part("Or_M_Base");
    // The base mesh is the one on show, so it is the one whose vertex the blend moves and MouthY
    // reads. The others only supply shapes, each at its own height so that the result tells which
    // was used.
    mouth->SetCurrentMesh(Mesh("Or_M_Base_Mesh", 0.0f));
    for (const auto &[name, y] :
         {std::pair{"Or_M_Silence_Mesh", 0.0f}, std::pair{"Or_M_OpenLarge_Mesh", 10.0f},
          std::pair{"Or_M_OpenTongueLongue_Mesh", 20.0f}, std::pair{"Or_M_OpenTongueShort_Mesh", 4.0f}})
        mouth->AddMesh(Mesh(name, y));
    OrrunProbe orrun;
    Attach(orrun, VxVector(1.0f, 0.0f, 1.0f));
    CK2dCurve half;
    half.AddControlPoint(0.0f, 0.5f);
    half.AddControlPoint(1.0f, 0.5f);
    CK2dCurve full;
    full.AddControlPoint(0.0f, 1.0f);
    full.AddControlPoint(1.0f, 1.0f);
    // For the bark sounds the curve value is the share of the open mouth: 0.5 of 10 gives 5. For
    // the panting sound it also selects the shape: 1 gives the long tongue at 20, while 0.5 gives
    // the short one at its full 4, not half of the long one. Names match without regard to case,
    // and a suffix such as _far is accepted.
    const struct {
        const char *sound;
        const CK2dCurve *curve;
        float length;
        float mouthY; // -1: no animation
    } cases[] = {
        {"b_Orrun01_far", &half, 100.0f, 5.0f}, // halfway from silence to open
        {"B_ORRUN02", &full, 100.0f, 10.0f},    {"b_orrun14", &full, 100.0f, 20.0f}, // the long tongue
        {"b_Orrun14", &half, 100.0f, 4.0f},                                          // the short one
        {"b_Orrun01", &full, 0.0f, -1.0f},                                           // no length, no curve
        {"b_Orrun03", &full, 100.0f, -1.0f},                                         // another sound
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sound);
        // Both curves and both lengths get the same values, so it is the sound's name alone that
        // decides between barking and panting.
        g_OrrunTuning.barkCurve = *c.curve;
        g_OrrunTuning.pantCurve = *c.curve;
        g_OrrunTuning.barkLength = g_OrrunTuning.pantLength = c.length;
        // No blend of these meshes can give -1, so a mouth still at -1 was not touched at all,
        // while a closed one would read 0.
        mouth->GetCurrentMesh()->SetVertexPosition(0, VxVector(0.0f, -1.0f, 0.0f));
        orrun.StartMouthFor(c.sound);
        EXPECT_EQ(orrun.IsFacialAnimationPlaying(), c.mouthY >= 0.0f);
        orrun.UpdateFacialAnimation();
        EXPECT_FLOAT_EQ(MouthY(), c.mouthY);
        // Together with the update above, five updates must be enough to pass a length of 100.
        for (int i = 0; i < 4; ++i)
            orrun.UpdateFacialAnimation();
        EXPECT_FALSE(orrun.IsFacialAnimationPlaying()) << "over after its length";
    }
}

// ---- The demo's companion -------------------------------------------------------------------

// The companion as the demo's figure tool writes it: the companion finds every
// body and face mesh it rebuilds and blends, and every slot it names has an
// animation of that name.
TEST(DemoCompanion, HasEveryMeshTheCompanionLooksUpAndAnAnimationForEachNamedSlot) {
    // This test does without the fixture and builds its own surroundings. The locals are destroyed
    // in reverse order, so the globals guard ends while the context still exists.
    testing_support::DebugCapture debugger;
    CKContext context;
    testing_support::PluginGlobalsGuard globals;
    g_NemoContext = &context;
    ASSERT_EQ(context.LoadFromText(figure::CompanionComposition().dump()), CK_OK);
    auto *character = CKCast<CKCharacter>(
        context.GetObjectByNameAndClass(figure::kCompanionName, CKCID_CHARACTER), CKCID_CHARACTER);
    ASSERT_NE(character, nullptr);
    std::set<std::string> animations;
    for (const figure::Animation &a : figure::CompanionAnimations()) {
        const std::string text = a.file.dump();
        // A failed load stops the test here, since the slot check below compares against names
        // collected only after a successful load.
        ASSERT_EQ(character->LoadAnimationOnCharacter(text.data(), text.size()), CK_OK) << a.name;
        animations.insert(a.name);
    }

    OrrunProbe orrun;
    orrun.AttachCharacter(character);
    for (int slot = 0; slot < kOrrunSlotCount; ++slot) {
        const std::string &name = orrun.GetSlot(slot)->m_Name;
        // A slot may go without a name. One that has a name must find it among the animations the
        // tool wrote, or it would have nothing to play.
        EXPECT_TRUE(name.empty() || animations.contains(name)) << "slot " << slot << ": " << name;
    }
    // The log is taken only once, at the end, so it covers loading the figure, loading its
    // animations and attaching the companion.
    const std::string log = debugger.Take();
    // The mesh test above shows the reports behind these words: "not found" for an absent body
    // part or mesh, and "Old Orrun" for an absent mouth shape.
    EXPECT_EQ(log.find("not found"), std::string::npos) << log;
    EXPECT_EQ(log.find("Old Orrun"), std::string::npos) << log;
    EXPECT_EQ(log.find("failed"), std::string::npos) << log;
}

} // namespace
