// The heroine: idle draws, running on a repeated order, outfits, climbs and
// the phone gestures, played on a small character with short animations.

#include "HeroineFixture.h"
#include "plugin/characters/FloorManager.h"
#include "plugin/characters/InteractManager.h"
#include "plugin/core/PlayerControl.h"
#include "plugin/tables/ArrayManager.h"
#include "support/GameTables.h"
#include "tools/figure/Figure.h"

#include "engine/CKDataArray.h"
#include "engine/CKRenderContext.h"
#include "engine/CKRenderManager.h"
#include "os/Random.h"

#include <gmock/gmock.h>

#include <functional>
#include <limits>
#include <map>
#include <set>

namespace {

using namespace perso_testing;
using testing::HasSubstr;

// LoadWarpWalk has to run once before WalkIntoAWarp, which uses the door and the started
// interaction manager. WalkIntoAWarp can be repeated, as it begins each time from a fresh attach
// at the origin.
class NireliaTest : public heroine_testing::HeroineFixture {
protected:
    // The animations of a walk into a warp; an order given so soon after the
    // last one runs.
    void LoadWarpWalk() {
        Animation("Ni_0Marche1", 4.0f, 0.2f);
        Animation("Ni_Marche", 8.0f, 0.4f);
        Animation("Ni_Stop_Long", 8.0f);
        Animation("Ni_Jog1", 4.0f, 0.4f);
        Animation("Ni_Jog", 8.0f, 0.8f);
        g_InteractManager.BootInit();
        door = static_cast<CK3dEntity *>(context.CreateObject(CKCID_3DOBJECT, "Door"));
    }

    // She walks from the origin into a warp 3 units ahead; the warp item, or
    // null when she never reached it.
    CInteractItem *WalkIntoAWarp() {
        // Attaching, stopping and moving her back to the origin undo an earlier walk; otherwise a
        // second call would start at the warp she has already reached.
        Attach();
        g_Nirelia.Stop(true);
        const VxVector start;
        character->SetPosition(&start);
        // The walk needs the player in control. A caller that wants a cut-scene sets the flag
        // after this returns.
        control.cutScene = false;
        CInteractItem *warp = g_InteractManager.AddWarpItem(VxVector(0.0f, 0.0f, -3.0f), VxVector(), door,
                                                            nullptr, nullptr, false, kArrowWarp);
        if (!warp)
            return nullptr;
        g_Nirelia.WalkToWarp(warp);
        // Allows 300 frames. On success the caller removes the item when it is done with it, so
        // that the next walk meets one warp.
        return RunUntil([] { return g_Nirelia.IsTargetReached(); }, 300) ? warp : nullptr;
    }

    CK3dEntity *door = nullptr;
};

// Calls the draw function directly with successive values of r, which lays its tables open entry
// by entry.
TEST(NireliaIdleTable, DrawsBySuitColdAndScene) {
    struct Case {
        int outfit;
        bool cold;
        int scene;
        std::vector<int> slots; // for r = 0, 1, 2, ...
    };
    // A slot listed twice is twice as likely: in the first row 60 fills 2 of 8 places. For outfit
    // 1 the scenes 40000 to 59999 use the short table, and 39999 and 60000 on either side use the
    // long one. An outfit without a table gives -1.
    const Case cases[] = {
        {0, true, 21040, {60, 60, 4, 4, 59, 61, 63, 63}},
        {0, false, 21040, {1, 1, 3, 3, 59, 61, 63, 63, 64, 64}},
        {1, false, 40000, {1, 2, 3, 63, 64}},
        {1, false, 59999, {1, 2, 3, 63, 64}},
        {1, false, 39999, {1, 1, 2, 2, 3, 3, 59, 61, 63, 63, 4, 4, 60, 60, 64, 64}},
        {1, true, 60000, {1, 1, 2, 2, 3, 3, 59, 61, 63, 63, 4, 4, 60, 60, 64, 64}},
        {2, false, 21040, {3, 3, 3}},
        {3, false, 21040, {-1, -1}},
        {-1, true, 21040, {-1}},
    };
    // 16 * 5 * 7 is 560, a whole multiple of the table sizes 5, 8, 10 and 16, so adding it must
    // not change the draw: 562 modulo 8 is 2 again. The table of outfit 2 holds slot 3 throughout.
    for (const Case &c : cases)
        for (std::size_t r = 0; r < c.slots.size(); ++r) {
            EXPECT_EQ(NirelRandomIdleSlot(c.outfit, c.cold, c.scene, static_cast<int>(r)), c.slots[r])
                << "outfit " << c.outfit << " cold " << c.cold << " scene " << c.scene << " r " << r;
            // The draw is taken modulo the table's size.
            EXPECT_EQ(NirelRandomIdleSlot(c.outfit, c.cold, c.scene, static_cast<int>(r + 16 * 5 * 7)),
                      c.slots[r]);
        }
}

TEST_F(NireliaTest, RandomIdlesNeverRepeatTheLastOne) {
    Attach();
    // A fixed seed keeps the 40 draws the same on each run; the last check needs them to reach all
    // six slots.
    os::SeedRand(7);
    int last = -1;
    std::set<int> seen;
    for (int i = 0; i < 40; ++i) {
        g_Nirelia.SetState(kStateIdle);
        // With no delay left the next idle frame draws at once.
        g_Nirelia.SetIdleDelay(0.0f);
        g_Nirelia.ExecuteIdleState();
        ASSERT_EQ(g_Nirelia.GetState(), kStateRandomIdle);
        const int slot = g_Nirelia.GetRandomIdleSlot();
        EXPECT_NE(slot, last);
        EXPECT_GE(g_Nirelia.GetIdleDelay(), 5000.0f) << "entering the random idle re-arms the delay";
        EXPECT_LE(g_Nirelia.GetIdleDelay(), 12000.0f);
        seen.insert(slot);
        last = slot;
    }
    // The distinct slots of the table for outfit 0 when it is not cold, each drawn at least once.
    EXPECT_EQ(seen, (std::set<int>{1, 3, 59, 61, 63, 64}));
}

TEST_F(NireliaTest, TheMonkRepeatsHerOneIdleAndAnUnknownOutfitWaitsAgain) {
    Attach();
    // Her table holds slot 3 and nothing else, so the rule against repeating must give way here.
    // Drawing again until the slot differs would never end.
    SetGameState("g_nirelvetement", 2);
    for (int i = 0; i < 3; ++i) {
        g_Nirelia.SetState(kStateIdle);
        g_Nirelia.SetIdleDelay(0.0f);
        g_Nirelia.ExecuteIdleState();
        EXPECT_EQ(g_Nirelia.GetRandomIdleSlot(), 3);
        EXPECT_EQ(g_Nirelia.GetLastRandomIdleSlot(), 3);
        EXPECT_EQ(g_Nirelia.GetState(), kStateRandomIdle);
    }

    // No table belongs to outfit 7, so the draw gives -1. She has to stay idle with a new delay,
    // and the -1 must not be passed on as an animation to play.
    SetGameState("g_nirelvetement", 7);
    g_Nirelia.SetState(kStateIdle);
    g_Nirelia.SetIdleDelay(0.0f);
    g_Nirelia.ExecuteIdleState();
    EXPECT_EQ(g_Nirelia.GetState(), kStateIdle);
    EXPECT_EQ(g_Nirelia.GetLastRandomIdleSlot(), -1);
    EXPECT_GE(g_Nirelia.GetIdleDelay(), 5000.0f) << "no draw on every frame";
    EXPECT_EQ(g_Nirelia.GetPendingAnimation(), 0);
}

TEST_F(NireliaTest, TheIdleCountdownHoldsInCutSceneMode) {
    Attach();
    g_Nirelia.SetIdleDelay(100.0f);
    control.cutScene = true;
    for (int i = 0; i < 10; ++i)
        Step(g_Nirelia);
    // Compared exactly: ten frames must not take anything off the delay.
    EXPECT_EQ(g_Nirelia.GetIdleDelay(), 100.0f);
    EXPECT_EQ(g_Nirelia.GetState(), kStateIdle);
}

TEST_F(NireliaTest, ARepeatedOrderWithin400MsRuns) {
    Attach();
    struct Case {
        const char *name;
        float sinceLast;
        bool running;
        bool runs;
    };
    // The limit itself is excluded: 399 ms runs and 400 ms does not. A heroine who already runs
    // keeps running even after 900 ms, and the monk runs in neither case.
    const Case cases[] = {
        {"Nirel", 100.0f, false, true},       {"Nirel", 399.0f, false, true},
        {"Nirel", 400.0f, false, false},      {"Nirel", 900.0f, true, true},
        {"NirelMoine", 100.0f, false, false}, {"NirelMoine", 900.0f, true, false},
    };
    for (const Case &c : cases) {
        character->SetName(c.name);
        g_Nirelia.UpdateRunOnClick(); // resets the clock
        g_Nirelia.SetRunning(c.running);
        // A single Process call with this delta moves the order clock on by the whole interval.
        context.GetTimeManager()->SetLastDeltaTime(c.sinceLast);
        g_Nirelia.Process();
        g_Nirelia.UpdateRunOnClick();
        EXPECT_EQ(g_Nirelia.IsRunWanted(), c.runs) << c.name << " after " << c.sinceLast << " ms";
        EXPECT_EQ(g_Nirelia.Requests().run, c.runs);
        // Each order restarts the clock, so the interval is measured from the order before it and
        // not from the first one.
        EXPECT_EQ(g_Nirelia.GetTimeSinceWalkOrder(), 0.0f);
    }
}

// Keyboard play: each frame the input manager writes the steering value the
// arrows give (-1 with none held), and she turns or walks only on an arrow.
TEST_F(NireliaTest, InKeyboardControlOnlyTheArrowsTurnOrWalkHer) {
    for (const char *name : {"Ni_90G", "Ni_90D", "Ni_180G", "Ni_180D", "Ni_0Marche1", "Ni_Marche"})
        Animation(name, 8.0f);
    // She steers relative to the view, so the camera axes need a player render context with a
    // camera attached. This one stands behind and above the origin and looks forward along Z,
    // slightly down.
    CKRenderManager *renders = context.GetRenderManager();
    CKRenderContext *render = renders->CreateRenderContext(800, 600);
    renders->SetPlayerRenderContext(render);
    auto *camera = static_cast<CKCamera *>(context.CreateObject(CKCID_CAMERA, "Camera"));
    const VxVector eye(0.0f, 3.0f, -5.0f), look(0.0f, -0.5f, 1.0f), up(0.0f, 1.0f, 0.0f);
    camera->SetPosition(&eye);
    camera->SetOrientation(&look, &up);
    render->AttachViewpointToCamera(camera);
    g_InputManager = context.GetInputManager();
    // Switches the player control from the mouse to the keyboard.
    control.mouse = false;

    struct Case {
        const char *arrows;
        float steering;
        bool up, down;
        int state;
    };
    // "none" and "down" share the steering value -1 and differ only in the key held, so the value
    // alone must not turn her. Taken for an angle, -1 would be a small turn to the right.
    const Case cases[] = {
        {"none", -1.0f, false, false, kStateIdle},       {"left", 5.0f, false, false, kStateTurnLeft},
        {"right", -5.0f, false, false, kStateTurnRight}, {"down", -1.0f, false, true, kStateTurn180Right},
        {"up", 0.0f, true, false, kStateWalking},
    };
    for (const Case &c : cases) {
        Attach();
        g_Nirelia.Stop(true);
        // 200 and 208 are the DirectInput codes of the up and down arrows. Both are written in
        // every case, which releases the key of the case before.
        g_InputManager->SetKeyDown(200, c.up);
        g_InputManager->SetKeyDown(208, c.down);
        // Gathers each state seen over the 20 frames, because a turn may be over before the last
        // of them.
        std::set<int> passed;
        for (int i = 0; i < 20; ++i) {
            g_Nirelia.SetWalkDirection(c.steering);
            // The axes are brought up to date before the step that turns the steering into
            // movement.
            g_Nirelia.UpdateCameraAxes();
            Step(g_Nirelia);
            passed.insert(g_Nirelia.GetState());
        }
        EXPECT_TRUE(passed.contains(c.state)) << c.arrows << ": " << testing::PrintToString(passed);
        if (c.state == kStateIdle) {
            EXPECT_EQ(passed, std::set<int>{kStateIdle}) << "no arrow held keeps her standing";
            EXPECT_FALSE(g_Nirelia.Requests().turnRight);
        }
    }
}

// A warp item whose script changes no scene leaves her walking on: the next
// walk forgets the warp, so a later scene change (a button, say) does not
// play the long stop or step her in as if she had come through it.
TEST_F(NireliaTest, AWalkAfterAWarpThatChangedNoSceneForgetsIt) {
    LoadWarpWalk();
    CInteractItem *warp = WalkIntoAWarp();
    ASSERT_NE(warp, nullptr);
    ASSERT_TRUE(g_Nirelia.HasArrivedThroughWarp());
    // The new target lies behind her, away from the warp. Giving the order is enough to drop the
    // warp; no frame has to pass.
    g_Nirelia.WalkToPosition(VxVector(0.0f, 0.0f, 2.0f));
    EXPECT_FALSE(g_Nirelia.HasArrivedThroughWarp());
    g_InteractManager.RemoveItem(warp);
}

// A walk into a warp ends the scene: the change ends her walk, adds her to the
// next scene and finishes its entry. Having come through the warp, she stops
// at length there and steps in, unless a cut-scene holds her.
TEST_F(NireliaTest, AWalkThroughAWarpEndsInTheLongStopAndAStepIntoTheNextScene) {
    LoadWarpWalk();
    for (const bool cutScene : {false, true}) {
        CInteractItem *warp = WalkIntoAWarp();
        ASSERT_NE(warp, nullptr) << cutScene;
        // Set by hand, so that the release has to come from the scene change.
        control.busy = true;
        // Set after the walk, because WalkIntoAWarp clears it.
        control.cutScene = cutScene;

        // The calls follow the order of a scene change: the walk ends, she joins the next scene,
        // and FinishSceneEntry closes the entry and forgets the warp.
        g_Nirelia.WalkingDone();
        g_Nirelia.AddToScene();
        EXPECT_FALSE(control.busy) << "the player has the hand again";
        EXPECT_EQ(g_Nirelia.GetState() == kStateWalkStopLong, !cutScene) << cutScene;
        if (!cutScene) {
            EXPECT_EQ(character->GetActiveAnimation(), g_Nirelia.GetAnimationObject(16));
        }
        // Turns a step of 100 along her own Z axis into a world position. It is worked out before
        // FinishSceneEntry moves her, since it depends on where she stands and faces now.
        VxVector stepped;
        const VxVector step(0.0f, 0.0f, 100.0f);
        character->Transform(&stepped, &step);
        const VxVector before = Position();
        g_Nirelia.FinishSceneEntry();
        // With a cut-scene she must not have moved; without one she must stand at the end of the
        // step.
        EXPECT_LT((Position() - (cutScene ? before : stepped)).Magnitude(), 1e-3f) << cutScene;
        EXPECT_FALSE(g_Nirelia.HasArrivedThroughWarp());
        g_InteractManager.RemoveItem(warp);
    }
}

// A second click on the item she already walks to keeps her walk and makes
// her run when it comes within 400 ms of the first; later, she walks on.
TEST_F(NireliaTest, ASecondClickOnTheSameItemRunsOnlyWhenQuick) {
    Animation("Ni_0Marche1", 4.0f, 0.2f);
    Animation("Ni_Marche", 8.0f, 0.4f);
    g_InteractManager.BootInit();
    struct Case {
        float sinceFirst;
        bool runs;
    };
    for (const Case &c : {Case{100.0f, true}, Case{399.0f, true}, Case{600.0f, false}}) {
        // Each turn starts standing and with a lamp of its own, so neither a walk nor an item is
        // left over from the case before.
        Attach();
        g_Nirelia.Stop(true);
        auto *lamp = static_cast<CK3dEntity *>(context.CreateObject(CKCID_3DOBJECT, "Lamp"));
        const VxVector lampAt(0.0f, 0.0f, -6.0f);
        lamp->SetPosition(&lampAt);
        CInteractItem *item = g_InteractManager.AddItem(lamp, 1.0f, 1.0f, 1, 3, "Lamp", lamp, nullptr,
                                                        kArrowAction, false, 0.0f, false);
        // Long after any earlier order: the first click walks.
        context.GetTimeManager()->SetLastDeltaTime(1000.0f);
        g_Nirelia.Process();
        // Back to the normal frame time; the long delta was meant for that one call.
        context.GetTimeManager()->SetLastDeltaTime(kFrameMs);
        g_Nirelia.WalkToDestination(item);
        ASSERT_TRUE(g_Nirelia.IsWalkActive());
        ASSERT_FALSE(g_Nirelia.IsRunWanted());
        // Kept to show that the second click does not choose a new place.
        const VxVector destination = g_Nirelia.GetDestination();
        // The time between the clicks passes in one Process call.
        context.GetTimeManager()->SetLastDeltaTime(c.sinceFirst);
        g_Nirelia.Process();
        g_Nirelia.WalkToDestination(item);
        EXPECT_EQ(g_Nirelia.IsRunWanted(), c.runs) << c.sinceFirst << " ms later";
        EXPECT_TRUE(g_Nirelia.IsWalkActive()) << "the walk goes on";
        EXPECT_EQ(g_Nirelia.GetDestination(), destination) << "toward the same place";
        EXPECT_EQ(g_Nirelia.GetTimeSinceWalkOrder(), 0.0f);
        context.GetTimeManager()->SetLastDeltaTime(kFrameMs);
        g_InteractManager.RemoveItem(item);
    }
}

TEST_F(NireliaTest, TheOutfitChangeSwitchesToTheOtherCharacter) {
    Attach();
    auto *second = static_cast<CKCharacter *>(context.CreateObject(CKCID_CHARACTER, "Nirel2"));
    auto *secondRoot = static_cast<CKBodyPart *>(context.CreateObject(CKCID_BODYPART, "Pere"));
    // This character has a root part and one animation, just enough to show that the slots are
    // filled again from her own set.
    second->AddBodyPart(secondRoot);
    second->SetRootBodyPart(secondRoot);
    auto *walk = static_cast<CKKeyedAnimation *>(context.CreateObject(CKCID_KEYEDANIMATION, "Ni_Marche"));
    walk->SetLength(10.0f);
    second->AddAnimation(walk);
    const VxVector there(3.0f, 0.0f, -2.0f);
    character->SetPosition(&there);
    // An animation registered later by a block takes slot 65.
    Animation("Ni_Bloc", 4.0f);
    ASSERT_EQ(g_Nirelia.RegisterAnimation("Ni_Bloc", 15.0f, false, 3.0f, true), kNireliaSlotCount);
    g_Nirelia.PreloadAnimation(kNireliaSlotCount);
    // Points the idle at the slot about to disappear, so that the fall back to slot 0 can be seen.
    g_Nirelia.SetIdleAnimation(kNireliaSlotCount);

    // Outfit 1 belongs to "Nirel2". The change hides the old character and puts the new one where
    // she stood.
    SetGameState("g_nirelvetement", 1);
    g_Nirelia.UpdateCurrentNirel();
    EXPECT_THAT(debugger.Take(),
                HasSubstr("CNirelia::UpdateCurrentNirel: Nirel character change detected, going from 'Nirel' "
                          "to 'Nirel2'\n"));
    EXPECT_EQ(g_Nirelia.GetCharacter(), second);
    EXPECT_FALSE(character->IsVisible());
    VxVector position;
    second->GetPosition(&position);
    EXPECT_EQ(position, there);
    EXPECT_EQ(g_Nirelia.GetAnimationCount(), kNireliaSlotCount);
    EXPECT_EQ(g_Nirelia.GetIdleAnimation(), 0) << "the idle slot went with the extra animations";
    // Slot 5 names "Ni_Marche", and it must now lead to the second character's animation, although
    // the first may have one of that name.
    EXPECT_EQ(g_Nirelia.GetAnimationObject(5), walk);
    EXPECT_EQ(g_Nirelia.GetName(), "Nirel") << "the registry still finds her as Nirel";

    // The same outfit again changes nothing; an unknown one is reported.
    g_Nirelia.UpdateCurrentNirel();
    EXPECT_EQ(debugger.Take(), "");
    // Two ways to fail, with one result: 5 is no known outfit, and 2 is known but its character
    // does not exist here. Each is reported, and the current character stays.
    SetGameState("g_nirelvetement", 5);
    g_Nirelia.UpdateCurrentNirel();
    EXPECT_THAT(debugger.Take(), HasSubstr("'G_NirelVetement' is invalid (5)"));
    EXPECT_EQ(g_Nirelia.GetCharacter(), second);
    SetGameState("g_nirelvetement", 2);
    g_Nirelia.UpdateCurrentNirel();
    EXPECT_THAT(debugger.Take(), HasSubstr("The desired character 'NirelMoine' could not be found here!"));
    EXPECT_EQ(g_Nirelia.GetCharacter(), second);
}

TEST_F(NireliaTest, TheMonkOutfitNamesItsOwnSlots) {
    // The character's name selects the table, so the same slot number can lead to "NiM_Att" or
    // "Ni_Att".
    character->SetName("NirelMoine");
    g_Nirelia.AttachCharacter(character);
    EXPECT_EQ(g_Nirelia.GetSlot(0)->m_Name, "NiM_Att");
    EXPECT_EQ(g_Nirelia.GetSlot(19)->m_Name, "NiM_180_G");
    EXPECT_EQ(g_Nirelia.GetSlot(21)->m_Name, "Ni_Jog") << "shared by every outfit";
    character->SetName("Nirel");
    // Rebuilding the table is enough to follow the new name; she is not attached again.
    g_Nirelia.InitAnimationTable();
    EXPECT_EQ(g_Nirelia.GetSlot(0)->m_Name, "Ni_Att");
    EXPECT_FALSE(g_Nirelia.GetSlot(6)->m_Loop);
    // Slot 6 plays once and then hands over to slot 5.
    EXPECT_EQ(g_Nirelia.GetSlot(6)->m_FollowUp, 5);
    EXPECT_TRUE(g_Nirelia.GetSlot(17)->m_Orientation);
    EXPECT_EQ(g_Nirelia.GetSlot(58)->m_WarpLength, 6.0f);
    // Slots without an animation keep an empty name, which leaves the numbers of the others in
    // place.
    EXPECT_TRUE(g_Nirelia.GetSlot(7)->m_Name.empty());
}

TEST_F(NireliaTest, ATwoStepStairWithItsStopRisesByTwoCorrections) {
    Attach();
    const float before = Position().y;
    g_Nirelia.BeginStairClimb(2, true, VxVector(0.0f, 0.0f, 0.0f), VxVector(0.0f, 1.0f, 0.0f), true);
    // The rise of 1 less 0.16772909 for each of 2 steps, shared over the steps: (1 - 0.33545818) /
    // 2 = 0.33227091.
    const float correction = (1.0f - 2.0f * 0.16772909f) / 2.0f;
    EXPECT_FLOAT_EQ(g_Nirelia.GetStepHeightCorrection(), correction);
    EXPECT_EQ(g_Nirelia.GetState(), kStateStairUpFirst);
    EXPECT_TRUE(control.busy);
    ASSERT_TRUE(ReachesState(kStateStairUpStopRight));
    EXPECT_EQ(g_Nirelia.GetStepsLeft(), 1);
    // One correction is added for each step finished. The test animations bring no height of their
    // own, so her position shows the corrections alone: 0.33227091 here and 0.66454182 at the end.
    EXPECT_NEAR(Position().y - before, correction, 1e-5f);
    ASSERT_TRUE(ReachesState(kStateIdle));
    EXPECT_NEAR(Position().y - before, 2.0f * correction, 1e-5f);
    EXPECT_FALSE(control.busy);
}

TEST_F(NireliaTest, AClimbWithoutStopReleasesThePlayerOnItsLastStep) {
    Attach();
    g_Nirelia.BeginStairClimb(2, true, VxVector(), VxVector(), false);
    // Two equal heights of 0 mean that no rise is given. Put through the formula they would yield
    // -0.16772909 and sink her at each step.
    EXPECT_EQ(g_Nirelia.GetStepHeightCorrection(), 0.0f) << "both heights 0: the animations carry the rise";
    // Waits for the release before the idle state, because without a stop the player gets control
    // back while the last step is still playing.
    ASSERT_TRUE(RunUntil([this] { return !control.busy; }));
    EXPECT_LE(g_Nirelia.GetStepsLeft(), 0);
    ASSERT_TRUE(ReachesState(kStateIdle));
}

TEST_F(NireliaTest, AStairWithoutStepsButWithHeightsDoesNotStart) {
    Attach();
    // The step height is a division by the number of steps, so 0 would give no finite value and -3
    // a meaningless one.
    for (const int steps : {0, -3}) {
        g_Nirelia.BeginStairClimb(steps, true, VxVector(), VxVector(0.0f, 1.0f, 0.0f), true);
        EXPECT_THAT(debugger.Take(), HasSubstr("CNirelia::BeginStairClimb: Must climb 2 or more steps"));
        EXPECT_EQ(g_Nirelia.GetState(), kStateIdle);
        EXPECT_FALSE(control.busy);
        // A NaN left here would spoil her position on the next climb that adds it.
        EXPECT_FALSE(std::isnan(g_Nirelia.GetStepHeightCorrection()));
    }
    // Resuming accepts a single step, where beginning asks for two. The heights differ here, so
    // the count is needed and 0 is refused.
    g_Nirelia.ResumeStairClimb(0, false, VxVector(0.0f, 2.0f, 0.0f), VxVector(), true);
    EXPECT_THAT(debugger.Take(), HasSubstr("CNirelia::ResumeStairClimb: Must climb 1 or more steps"));
    EXPECT_EQ(g_Nirelia.GetState(), kStateIdle);
}

TEST_F(NireliaTest, HostileClimbCountsAndHeightsNeverLeaveHerStuckOrAfloat) {
    // 30 frames are more than the frame at which each of these climbs counts its step, so the
    // counting is reached.
    for (const char *name : {"Ni_Echel_H", "Ni_Echel_H1", "Ni_Echel_H2D", "Ni_Echel_H2G"})
        Animation(name, 30.0f);
    Attach();
    // Taking one from the smallest int overflows, so a countdown must not go on below it.
    constexpr int kFewest = std::numeric_limits<int>::min();
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kMax = std::numeric_limits<float>::max();
    struct Case {
        const char *what;
        bool stairs;
        int steps;
        float downY, upY;
        bool doStop;
        bool starts;
    };
    // With both heights 0 no division is needed, and even a senseless count starts and has to end
    // by itself. A NaN height, or a rise from -kMax to kMax that overflows to infinity, gives no
    // step height and is refused.
    const Case cases[] = {
        {"stairs of the fewest steps", true, kFewest, 0.0f, 0.0f, false, true},
        {"ladder of the fewest steps", false, kFewest, 0.0f, 0.0f, false, true},
        {"ladder of the fewest steps with its stop", false, kFewest, 0.0f, 0.0f, true, true},
        {"stairs to a height that is no number", true, 4, 0.0f, kNaN, true, false},
        {"stairs over a rise beyond any number", true, 4, -kMax, kMax, false, false},
    };
    for (const Case &c : cases) {
        // Ends what the case before may have left running.
        g_Nirelia.Stop(false);
        const float before = Position().y;
        const VxVector down(0.0f, c.downY, 0.0f), upper(0.0f, c.upY, 0.0f);
        if (c.stairs)
            g_Nirelia.BeginStairClimb(c.steps, true, down, upper, c.doStop);
        else
            g_Nirelia.BeginLadderClimb(c.steps, true, down, upper, c.doStop);
        const std::string reports = debugger.Take();
        if (!c.starts) {
            EXPECT_THAT(reports,
                        HasSubstr("CNirelia::BeginClimb: The activation heights give no step height"));
        }
        EXPECT_EQ(g_Nirelia.GetState() != kStateIdle, c.starts) << c.what;
        // 400 frames are the limit for giving the player control back. A refused climb passes at
        // once, as it must not have taken it.
        EXPECT_TRUE(RunUntil([this] { return !control.busy; }, 400))
            << c.what << ": the player waits for good";
        // An exact comparison, which also fails if her height has become NaN, since NaN equals
        // nothing.
        EXPECT_EQ(Position().y, before) << c.what << ": no step height to add";
    }
}

TEST_F(NireliaTest, ResumeChoosesTheStopStateForTheLastSteps) {
    Attach();
    struct Case {
        bool stairs;
        int steps;
        bool up, doStop;
        int state;
    };
    // The stop needs different room on each: on stairs it is chosen with 1 step left and not with
    // 2, on ladders with 3 left and not with 4. Without doStop the plain climbing state is used
    // even for the last step.
    const Case cases[] = {
        {true, 1, true, true, kStateStairUpStopRight},    {true, 2, true, true, kStateStairUp},
        {true, 1, false, true, kStateStairDownStopRight}, {true, 1, true, false, kStateStairUp},
        {false, 3, true, true, kStateLadderUpStopRight},  {false, 3, false, true, kStateLadderDownStopRight},
        {false, 4, false, true, kStateLadderDown},
    };
    for (const Case &c : cases) {
        g_Nirelia.Stop(false);
        if (c.stairs)
            g_Nirelia.ResumeStairClimb(c.steps, c.up, VxVector(), VxVector(), c.doStop);
        else
            g_Nirelia.ResumeLadderClimb(c.steps, c.up, VxVector(), VxVector(), c.doStop);
        EXPECT_EQ(g_Nirelia.GetState(), c.state) << c.stairs << " " << c.steps << " " << c.up;
    }
}

// The full chain: coat reach, holding, dial, raise, idle with the phone at her ear, lower, coat
// put-in, and the plain idle. Each call starts one part of it, and the follow-up states come from
// the frames that run.
TEST_F(NireliaTest, APhoneCallTakesItOutRaisesItAndPutsItAway) {
    // The phone and the hand have to exist before AttachPhoneAndCollision, which takes hold of the
    // phone and hides it.
    auto *phone = static_cast<CK3dEntity *>(context.CreateObject(CKCID_3DOBJECT, "cellulaire"));
    Part("Bip01 L Hand");
    Attach();
    g_Nirelia.AttachPhoneAndCollision();
    ASSERT_EQ(g_Nirelia.GetPhone(), phone);
    EXPECT_FALSE(phone->IsVisible());

    // Asks for the panel to open once the phone is out, which is checked on reaching the holding
    // state.
    g_Nirelia.SetOpenPanelAfterTakeOut(true);
    g_Nirelia.TakeOutPhone();
    EXPECT_EQ(g_Nirelia.GetState(), kStateCoatReach);
    EXPECT_TRUE(control.busy);
    ASSERT_TRUE(ReachesState(kStatePhoneHolding));
    EXPECT_TRUE(phone->IsVisible());
    EXPECT_TRUE(screens.panelVisible);
    Step(g_Nirelia); // holding the phone, the player may act again
    EXPECT_FALSE(control.busy);

    g_Nirelia.RaisePhoneToEar();
    EXPECT_EQ(g_Nirelia.GetState(), kStatePhoneDial);
    ASSERT_TRUE(ReachesState(kStatePhoneRaise));
    ASSERT_TRUE(ReachesState(kStateIdle));
    EXPECT_EQ(g_Nirelia.GetIdleAnimation(), 55) << "she idles with the phone at her ear";

    // True asks for the phone to be put away after the call; with false she keeps it in her hand.
    g_Nirelia.EndCall(true);
    EXPECT_EQ(screens.putAwayStarts, 1);
    EXPECT_EQ(g_Nirelia.GetState(), kStatePhoneLower);
    ASSERT_TRUE(ReachesState(kStateCoatPutIn));
    EXPECT_TRUE(control.phoneClosing);
    ASSERT_TRUE(ReachesState(kStateIdle));
    EXPECT_FALSE(control.phoneClosing) << "the phone back in her coat is no longer closing";
    EXPECT_FALSE(phone->IsVisible());
    EXPECT_TRUE(screens.inventoryClosed);
    EXPECT_FALSE(g_Nirelia.GetOpenPanelAfterTakeOut());
    EXPECT_EQ(g_Nirelia.GetHeldObject(), nullptr);
    // Back from slot 55. Otherwise she would go on idling with a hand at her ear and no phone in
    // it.
    EXPECT_EQ(g_Nirelia.GetIdleAnimation(), 0);
    EXPECT_FALSE(control.busy);
}

TEST_F(NireliaTest, EndingACallWithoutPuttingAwayHoldsThePhoneWithThePanel) {
    Part("Bip01 L Hand");
    context.CreateObject(CKCID_3DOBJECT, "cellulaire");
    Attach();
    g_Nirelia.AttachPhoneAndCollision();
    // Called from the idle state without a take-out before it; the raising works from there too.
    g_Nirelia.RaisePhoneToEar();
    ASSERT_TRUE(ReachesState(kStateIdle));
    // The phone is lowered as in a put-away, but the chain ends at the holding state and shows the
    // panel.
    g_Nirelia.EndCall(false);
    ASSERT_TRUE(ReachesState(kStatePhoneHolding));
    EXPECT_TRUE(screens.panelVisible);
    // Put away from the hand goes straight to state 54.
    g_Nirelia.PutAwayPhone();
    EXPECT_EQ(g_Nirelia.GetState(), kStateCoatPutIn);
}

TEST_F(NireliaTest, WithoutAPhoneThePhoneStatesReturnToIdle) {
    // The phone is not attached in this test, so she has none to take out.
    Attach();
    g_Nirelia.TakeOutPhone();
    // She is back in idle within the call, before any frame, and the player is not left locked
    // out.
    EXPECT_EQ(g_Nirelia.GetState(), kStateIdle);
    EXPECT_FALSE(control.busy);
    // Set by hand: the put-away has to end the closing even when there is no phone to put away.
    control.phoneClosing = true;
    g_Nirelia.PutAwayPhone(); // from idle: lowered first, then nothing to put away
    ASSERT_TRUE(ReachesState(kStateIdle));
    EXPECT_FALSE(control.busy);
    EXPECT_FALSE(control.phoneClosing);
}

TEST_F(NireliaTest, StopEndsAClimbAndTheWalk) {
    Attach();
    g_Nirelia.BeginStairClimb(4, true, VxVector(), VxVector(), true);
    // Breaks off the climb with steps still left. It must release the player itself, because the
    // step that would have done so is not played.
    g_Nirelia.Stop(true);
    EXPECT_EQ(g_Nirelia.GetState(), kStateIdle);
    EXPECT_FALSE(control.busy);
    EXPECT_FALSE(g_Nirelia.IsWalkActive());
    // The idle animation is active at once, without a frame in between.
    EXPECT_EQ(character->GetActiveAnimation(), g_Nirelia.GetAnimationObject(0));
}

// A walk that ends while a cutscene runs (a talk begun on her way): its
// stop plays once, then she stands in her default idle instead of taking
// the stop's step over and over.
TEST_F(NireliaTest, AWalkStoppedInACutsceneEndsInHerIdleWhereItStopped) {
    Animation("Ni_Marche2D", 4.0f, 0.3f);
    Attach();
    control.cutScene = true;
    // Enters the stop directly instead of walking first; the stop is what the test is about.
    g_Nirelia.ChangeState(kStateWalkStopRight);
    ASSERT_TRUE(ReachesState(kStateIdle));
    // A separate wait, because the state can be idle while the stop's animation is still the
    // active one.
    ASSERT_TRUE(
        RunUntil([this] { return character->GetActiveAnimation() == g_Nirelia.GetAnimationObject(0); }));
    // Taken once the idle animation plays, so the stop's own movement is not counted as drift.
    const VxVector stopped = Position();
    // A stop that played again would add its step each time, far more than the tolerance after 60
    // frames.
    for (int i = 0; i < 60; ++i)
        Step(g_Nirelia);
    EXPECT_LT((Position() - stopped).Magnitude(), 1e-4f);
    EXPECT_EQ(g_Nirelia.GetState(), kStateIdle);
    EXPECT_EQ(character->GetActiveAnimation(), g_Nirelia.GetAnimationObject(0));
}

TEST_F(NireliaTest, ExtraAnimationsGoBackToThePlainIdleBeforeTheyAreDestroyed) {
    Attach();
    Animation("Ni_Bloc", 4.0f);
    const int slot = g_Nirelia.RegisterAnimation("Ni_Bloc", 15.0f, false, 0.0f, true);
    ASSERT_EQ(slot, kNireliaSlotCount);
    // The slot is requested first and applied second; together they make the extra animation the
    // active one without a frame.
    g_Nirelia.SetCurrentAnimation(slot);
    g_Nirelia.ApplyPendingAnimation();
    ASSERT_EQ(character->GetActiveAnimation()->GetName(), std::string("Ni_Bloc"));
    g_Nirelia.UnloadExtraAnimations();
    EXPECT_EQ(g_Nirelia.GetAnimationCount(), kNireliaSlotCount);
    EXPECT_EQ(g_Nirelia.GetCurrentAnimation(), 0);
    // The character must have left the extra animation before it is destroyed, or she would keep a
    // pointer to a destroyed object.
    EXPECT_EQ(character->GetActiveAnimation(), g_Nirelia.GetAnimationObject(0));
    EXPECT_EQ(context.GetObjectByName("Ni_Bloc"), nullptr);
    // The count is back to the fixed slots, yet the old slot number can still be asked for and
    // gives an empty name.
    EXPECT_TRUE(g_Nirelia.GetSlot(slot)->m_Name.empty());
    // Any use of the destroyed animation by the next frames would come out here.
    for (int i = 0; i < 3; ++i)
        Step(g_Nirelia);
}

TEST_F(NireliaTest, TheFloorProbesReachFartherWhileWalking) {
    Attach();
    // States 5 and 21 stand for walking and running: the rear probe reaches back 60 and the front
    // one 12, against 8 each way in the other two. The left probe stays at 8 throughout.
    for (const auto &[state, rear, front] : {std::tuple{5, -60.0f, 12.0f}, std::tuple{21, -60.0f, 12.0f},
                                             std::tuple{14, -8.0f, 8.0f}, std::tuple{0, -8.0f, 8.0f}}) {
        g_Nirelia.SetState(state);
        EXPECT_EQ(g_Nirelia.GetRearProbeOffset(), rear) << state;
        EXPECT_EQ(g_Nirelia.GetFrontProbeOffset(), front) << state;
        EXPECT_EQ(g_Nirelia.GetLeftProbeOffset(), -8.0f);
    }
}

// The demo's heroine as the figure tool writes her animations: every slot her
// table names, in the standard outfits and in the monk's, has its animation,
// and the climbs' loops and first steps reach the frames they count steps at.
TEST_F(NireliaTest, TheDemoHeroineHasAnAnimationForEveryNamedSlotOfEachOutfit) {
    // Filled from the files the figure tool produces, so the check covers the data she is really
    // given and not the short test animations.
    std::map<std::string, float> lengths;
    for (const figure::Animation &a : figure::HeroineAnimations())
        lengths[a.name] = a.file["objects"][0]["length"].get<float>();
    for (const char *outfit : {"Nirel", "NirelMoine"}) {
        character->SetName(outfit);
        g_Nirelia.AttachCharacter(character);
        for (int slot = 0; slot < kNireliaSlotCount; ++slot) {
            const std::string &name = g_Nirelia.GetSlot(slot)->m_Name;
            // Unnamed slots are gaps in the table and need no animation.
            EXPECT_TRUE(name.empty() || lengths.contains(name)) << outfit << " slot " << slot << ": " << name;
        }
    }
    // An animation that ends at or before its frame would never count the step, and the climb
    // would not finish. Hence the strict comparison: "Ni_Echel_B1" must be longer than 54.5.
    const std::pair<const char *, float> lastCountedFrame[] = {
        {"Ni_Esc_H", 13.0f},   {"Ni_Esc_B", 14.0f},    {"Ni_Echel_H1", 26.0f},
        {"Ni_Echel_H", 24.0f}, {"Ni_Echel_B1", 54.5f}, {"Ni_Echel_B", 30.0f},
    };
    // Looking up a name the map does not hold inserts a length of 0, so an animation that is not
    // there fails the comparison as well.
    for (const auto &[name, frame] : lastCountedFrame)
        EXPECT_GT(lengths[name], frame) << name;
}

} // namespace
