// The heroine's blocks and PlayLine, run the way the engine runs them.

#include "../framework/BlockHarness.h"
#include "PersoFixture.h"
#include "plugin/characters/InteractManager.h"
#include "plugin/characters/Nirelia.h"
#include "plugin/characters/PathFindingMap.h"
#include "plugin/characters/PersoManager.h"
#include "plugin/characters/SpokenLine.h"
#include "plugin/characters/blocks/Blocks.h"
#include "plugin/core/Globals.h"
#include "plugin/core/PlayerControl.h"
#include "plugin/tables/ArrayManager.h"
#include "support/GameTables.h"

#include "engine/CKDataArray.h"

#include <gmock/gmock.h>

#include <limits>

namespace {

using namespace block_harness;
using namespace perso_testing;
using testing::HasSubstr;

// Stands in for the player's control with two plain flags that the tests read to see what a block
// changed. Acting needs both flags off, so cutscene mode alone makes CanPlayerAct false even when
// no action is in progress.
class FakeControl final : public CPlayerControl {
public:
    bool IsCutSceneMode() const override { return cutScene; }
    bool CanPlayerAct() const override { return !busy && !cutScene; }
    void SetActionInProgress(bool inProgress) override { busy = inProgress; }
    bool IsActionInProgress() const override { return busy; }
    void SetCutSceneMode(bool on) override { cutScene = on; }
    bool cutScene = false, busy = false;
};

// Records that the phone panel was asked for. The flag is never cleared again, so it tells that
// the panel was shown at some time in the test, not that it still is.
class FakeScreens final : public CHeroineScreens {
public:
    void ShowPhonePanel() override { panelShown = true; }
    bool panelShown = false;
};

// Sets up the heroine's surroundings but leaves her character unbound: a test calls Attach when it
// needs her bound, and one test relies on running a block before that. Blocks are stepped by hand,
// so each test decides how block frames and heroine frames interleave.
class HeroineBlocksTest : public PersoFixture {
protected:
    void SetUp() override {
        PersoFixture::SetUp();
        character->SetName("Nirel");
        // The control and the screens are members of the fixture, handed over by address. They
        // must stay registered only while the fixture lives, which is why TearDown sets both back
        // to null.
        SetPlayerControl(&control);
        SetHeroineScreens(&screens);
        testing_support::CreateGameTables(context);
        gameStates = CKCast<CKDataArray>(context.GetObjectByNameAndClass("GameStateArray", CKCID_DATAARRAY),
                                         CKCID_DATAARRAY);
        // Column 0 holds a state's name and column 1 its value, which starts at 0. The order of
        // the names matters: the SnapPosition test writes to row 0 and expects the message to name
        // the outfit state, so a new name belongs at the end.
        for (const char *name : {"g_nirelvetement", "g_cellin"}) {
            const int row = gameStates->AddRow();
            gameStates->SetElementStringValue(row, 0, name);
            gameStates->SetElementValue(row, 1, 0);
        }
        auto *characters = CKCast<CKDataArray>(context.GetObjectByNameAndClass("PersoArray", CKCID_DATAARRAY),
                                               CKCID_DATAARRAY);
        characters->SetElementStringValue(characters->AddRow(), 0, "nirel");
        // Comes after the tables are created, since the array manager looks for existing arrays
        // here. The tests then set game states through the manager by name, or through gameStates
        // by row.
        g_ArrayManager.FindArrays();
        Part("Bip01 L Hand");
        // Four frames each keeps a sequence of several animations well inside the 200 frames that
        // RunBlock allows by default. A test that makes her play another slot needs its animation
        // added here.
        for (const char *name :
             {"Ni_Att", "Ni_Esc_H1", "Ni_Esc_H2D", "Ni_Manteau1", "Ni_Mant_Av", "Ni_Tient_Obj", "Ni_Cel_Dial",
              "Ni_Cel_Porte_oreil", "Ni_Cel_Porte_Av", "Ni_Cel_Att2"})
            Animation(name, 4.0f);
    }
    // Googletest destroys the fixture after each test, and the registered control and screens with
    // it. Without these two calls the globals would keep pointing at destroyed objects.
    void TearDown() override {
        SetPlayerControl(nullptr);
        SetHeroineScreens(nullptr);
    }

    void Attach() {
        g_Nirelia.AttachCharacter(character);
        // The delay is so long that no idle variation is due during the few hundred frames of a
        // test, so the states and idle animation that the tests compare come from the blocks
        // alone.
        g_Nirelia.SetIdleDelay(1e9f);
    }

    // Frames of the block and the heroine together, until the block is done.
    int RunBlock(CKBehavior *block, int input, int frames = 200) {
        // Inside this class a bare Step finds the fixture's member, which hides the harness
        // function of the same name, so both calls are qualified. Pass -1 as the input to carry on
        // with a block that is already running instead of triggering it again.
        int result = block_harness::Step(block, input);
        // The heroine moves first and the block looks second, so the block sees the state she
        // reached in the same frame. A block that never finishes uses up the frames and returns
        // CKBR_ACTIVATENEXTFRAME, which fails the caller's check instead of hanging the test.
        for (int i = 0; i < frames && result == CKBR_ACTIVATENEXTFRAME; ++i) {
            PersoFixture::Step(g_Nirelia);
            result = block_harness::Step(block);
        }
        return result;
    }

    FakeControl control;
    FakeScreens screens;
    // Borrowed from the context, which created the array; the fixture must not delete it. It is
    // null until SetUp has run.
    CKDataArray *gameStates = nullptr;
    // Built from the base class's context, which C++ guarantees to be constructed before this
    // member.
    Blocks blocks{context};
};

TEST(HeroineBlocks, DeclarationsAreExact) {
    // Each row gives the fill function, name, GUID, category, compatible class, description,
    // inputs, outputs, input parameters and output parameters, in that order. The order inside the
    // lists counts too, because the tests below address inputs, outputs and parameters by index.
    // SetNirelState alone fills the trailing fields, ending with a second name that differs from
    // its first.
    const Declaration specs[] = {
        {FillBehaviorIsNirelBusyDecl,
         "IsNirelBusy",
         {0x0dcd2c36, 0x0d560d9f},
         "Morvane/Cutscenes",
         CKCID_BEOBJECT,
         "Check if Nirel is idle (i.e.: if cutscene mode is allowed)",
         {"In"},
         {"True", "False"},
         {},
         {}},
        {FillBehaviorNirelGetCollisionGroupDecl,
         "NirelGetCollisionGroup",
         {0x6bf70dcf, 0x2ecf0381},
         "Morvane/Nirel",
         CKCID_BEOBJECT,
         "Gets Nirel's Collision Group",
         {"In"},
         {"Out"},
         {},
         {{"Collision Group", CKPGUID_GROUP, nullptr}}},
        {FillBehaviorNirelEndCallDecl,
         "NirelEndCall",
         {0x68727076, 0x74064919},
         "Morvane/Dialog",
         CKCID_BEOBJECT,
         "Nirel presses a button and puts the phone to her coat or hand",
         {"In"},
         {"Out"},
         {{"Range?", CKPGUID_BOOL, "TRUE"}},
         {}},
        {FillBehaviorSetNirelParamsDecl,
         "SetNirelParams",
         {0x5c7849fd, 0x28ad21b4},
         "Morvane/Nirel",
         CKCID_BEOBJECT,
         "Sets Nirel Parameters",
         {"In"},
         {"Out"},
         {{"Node Proximity", CKPGUID_FLOAT, "0.08"},
          {"Node Proximity without align", CKPGUID_FLOAT, "0.08"},
          {"Goal Proximity for final step", CKPGUID_FLOAT, "0.4"},
          {"Goal Proximity while running", CKPGUID_FLOAT, "0.4"},
          {"Goal Proximity for slide", CKPGUID_FLOAT, "0.005"},
          {"Run Fake target distance", CKPGUID_FLOAT, "1.0"},
          {"Walk Fake target distance", CKPGUID_FLOAT, "0.8"},
          {"Pathfinding search angle", CKPGUID_ANGLE, "15.0"},
          {"Joystick dead zone sensibility", CKPGUID_FLOAT, "500.0"},
          {"Joystick dead angle", CKPGUID_ANGLE, "15.0"}},
         {}},
        {FillBehaviorNirelReceiveCallDecl,
         "NirelReceiveCall",
         {0x4276692d, 0x4b8e239f},
         "Morvane/Dialog",
         CKCID_BEOBJECT,
         "Nirel presses a button and puts the phone to her ear",
         {"In"},
         {"Out"},
         {},
         {}},
        {FillBehaviorNirelSendCallDecl,
         "NirelSendCall",
         {0x533464de, 0x30760155},
         "Morvane/Dialog",
         CKCID_BEOBJECT,
         "Nirel presses a button and puts the phone to her ear",
         {"In"},
         {"Out"},
         {},
         {}},
        {FillBehaviorNirelStopDecl,
         "NirelStop",
         {0x29b43514, 0x6bfb385d},
         "Morvane/Nirel",
         CKCID_BEOBJECT,
         "Stop Nirel pathfinding",
         {"In"},
         {"Out"},
         {},
         {}},
        {FillBehaviorSetDetectFOVDecl,
         "SetDetectFOV",
         {0x5dde5dfa, 0x1cec7f4b},
         "Morvane/Nirel",
         CKCID_BEOBJECT,
         "Sets FOV values for Nirel object detection",
         {"In"},
         {"Out"},
         {{"Max detection FOV", CKPGUID_ANGLE, "110"},
          {"Max horizontal head angle", CKPGUID_ANGLE, "155"},
          {"Max vertical head angle", CKPGUID_ANGLE, "40"}},
         {}},
        {FillBehaviorSetNirelPosAndOrientDecl,
         "SetNirelPosAndOrient",
         {0x42566b51, 0x31ef606c},
         "Morvane/Nirel",
         CKCID_BEOBJECT,
         "Set Nirel's pos and orientation",
         {"In"},
         {"Out"},
         {{"Nirel Position", CKPGUID_VECTOR, nullptr},
          {"Nirel Orientation (euler)", CKPGUID_VECTOR, nullptr},
          {"Activation Referential (overrides pos/orient)", CKPGUID_3DENTITY, nullptr}},
         {}},
        {FillBehaviorSetNirelPositionDecl,
         "SetNirelPosition",
         {0x1d2424e2, 0x7c527061},
         "Morvane/Nirel",
         CKCID_BEOBJECT,
         "Internally processes a position setting of Nirel",
         {"In"},
         {"Out"},
         {{"Position", CKPGUID_VECTOR, nullptr}},
         {}},
        {FillBehaviorSetNirelStateDecl,
         "SetNirelState",
         {0x4d3e32f6, 0x1bc84090},
         "Morvane/Nirel",
         CKCID_BEOBJECT,
         "Set the current state of Nirelia",
         {"In"},
         {"Out"},
         {{"Set State (NULL for idle)", CKPGUID_STRING, ""}},
         {},
         {},
         0,
         CK_BEHAVIORPROTOTYPE_NORMAL,
         "SetNireliaState"},
        {FillBehaviorSnapPositionDecl,
         "SnapPosition",
         {0x04ab4129, 0x76965043},
         "Morvane/Utils",
         CKCID_3DENTITY,
         "Set the position of the target object instantly",
         {},
         {},
         {},
         {}},
        {FillBehaviorStaircaseClimbDecl,
         "StaircaseClimb",
         {0x2258592d, 0x1a672b37},
         "Morvane/Nirel",
         CKCID_BEOBJECT,
         "Start Nirel to climb a staircase",
         {"Climb Upstair", "Climb Downstair", "Resume Upstair", "Resume Downstair"},
         {"Out"},
         {{"Nb of steps (Climb min:2  Resume min:1)", CKPGUID_INT, "2"},
          {"Down Activation Position", CKPGUID_VECTOR, nullptr},
          {"Up Activation Position", CKPGUID_VECTOR, nullptr},
          {"Should do the stop anim", CKPGUID_BOOL, nullptr}},
         {}},
        {FillBehaviorLadderClimbDecl,
         "LadderClimb",
         {0x2f094aa0, 0x003f173f},
         "Morvane/Nirel",
         CKCID_BEOBJECT,
         "Start Nirel to climb a Ladder",
         {"Climb Upstair", "Climb Downstair", "Resume Upstair", "Resume Downstair"},
         {"Out"},
         {{"Number of steps", CKPGUID_INT, "3"},
          {"Down Activation Position", CKPGUID_VECTOR, nullptr},
          {"Up Activation Position", CKPGUID_VECTOR, nullptr},
          {"Should do the stop anim", CKPGUID_BOOL, nullptr}},
         {}},
        {FillBehaviorCutSceneModeDecl,
         "CutSceneMode",
         {0x0df01ac5, 0x04614289},
         "Morvane/Cutscenes",
         CKCID_BEOBJECT,
         "Enter or leave the 'cutscene' mode (prevent user input)",
         {"In"},
         {"Out"},
         {{"Active?", CKPGUID_BOOL, "FALSE"}, {"Reset Nirel Anim", CKPGUID_BOOL, "TRUE"}},
         {}},
        {FillBehaviorIsInCutSceneModeDecl,
         "IsInCutSceneMode",
         {0x6939504c, 0x03b9257f},
         "Morvane/Cutscenes",
         CKCID_BEOBJECT,
         "Check if we're in cutscene mode",
         {"In"},
         {"True", "False"},
         {},
         {}},
    };
    for (const Declaration &spec : specs)
        ExpectDeclaration(spec);
}

TEST(HeroineBlocks, PlayLineIsAVersionTwoCharacterBlockWithItsLine) {
    // The fill function hands over a new declaration that the caller owns, hence the unique_ptr.
    std::unique_ptr<CKObjectDeclaration> od(FillBehaviorPlayLineDecl());
    EXPECT_STREQ(od->GetName(), "PlayLine");
    EXPECT_EQ(od->GetGuid(), (CKGUID{0x3167352c, 0x0d1232a3}));
    // 0x20000 is 2 in the high 16 bits and 0 in the low 16 bits.
    EXPECT_EQ(od->GetVersion(), 0x20000u);
    EXPECT_STREQ(od->GetCategory(), "Morvane/Dialog");
    EXPECT_STREQ(od->GetDescription(), "Play a dialog line");
    EXPECT_EQ(od->GetCompatibleClassId(), CKCID_CHARACTER);
    CKBehaviorPrototype *proto = od->GetProto();
    // An ASSERT, because the prototype is dereferenced right after; an EXPECT would let the test
    // run on into a null pointer.
    ASSERT_NE(proto, nullptr);
    EXPECT_EQ(proto->GetBehaviorFlags(), 0x40000u);
    // The positions matter as much as the names: the tests below set the line's name through index
    // 0 and the volume through index 5.
    ExpectParams(proto->GetInParameters(),
                 {{"String", CKPGUID_STRING, nullptr},
                  {"Animation", CKPGUID_STRING, nullptr},
                  {"Expression  0:Fache  1:Normal  2:Surpris  3:Triste", CKPGUID_INT, "1"},
                  {"Starting Frame", CKPGUID_INT, "0"},
                  {"Opt. Character Name (only if NULL target)", CKPGUID_STRING, nullptr},
                  {"Volume (0 to 1)", CKPGUID_FLOAT, "1"}},
                 "PlayLine");
    ExpectParams(proto->GetLocalParameters(), {{"Line", CKPGUID_POINTER, nullptr}}, "PlayLine");
}

TEST_F(HeroineBlocksTest, AStaircaseBlockGoesOnOnceTheClimbEnds) {
    Attach();
    CKBehavior *climb = blocks.Make(FillBehaviorStaircaseClimbDecl);
    // Two steps is the least that the climb inputs take, going by the parameter's own label; the
    // resume inputs go down to one.
    SetInt(climb, 0, 2);
    const bool stop = true;
    climb->GetInputParameter(3)->SetValue(&stop, sizeof stop);
    const VxVector up(0.0f, 1.0f, 0.0f);
    climb->GetInputParameter(2)->SetValue(&up, sizeof up);
    // Input 0 is "Climb Upstair". The block starts the climb and asks for another frame without
    // firing its output, so a script waits here until she is done.
    EXPECT_EQ(block_harness::Step(climb, 0), CKBR_ACTIVATENEXTFRAME);
    EXPECT_EQ(g_Nirelia.GetState(), kStateStairUpFirst);
    // -1 means that no output has fired yet; 0 is the index of "Out".
    EXPECT_EQ(FiredOutput(climb), -1);
    EXPECT_EQ(RunBlock(climb, -1), CKBR_OK);
    EXPECT_EQ(FiredOutput(climb), 0);
    EXPECT_EQ(g_Nirelia.GetState(), kStateIdle);
}

TEST_F(HeroineBlocksTest, AStaircaseOfNoStepsWithHeightsFiresAtOnce) {
    Attach();
    CKBehavior *climb = blocks.Make(FillBehaviorStaircaseClimbDecl);
    SetInt(climb, 0, 0);
    const VxVector up(0.0f, 1.0f, 0.0f);
    climb->GetInputParameter(2)->SetValue(&up, sizeof up);
    // Input 2 is "Resume Upstair", and zero steps is below even its minimum of one. The block
    // reports this and still fires its output in the same call, so the script is not left waiting
    // for a climb that never starts.
    EXPECT_EQ(block_harness::Step(climb, 2), CKBR_OK);
    EXPECT_EQ(FiredOutput(climb), 0);
    EXPECT_THAT(debugger.Take(), HasSubstr("Must climb 1 or more steps"));
    EXPECT_EQ(g_Nirelia.GetState(), kStateIdle);
}

TEST_F(HeroineBlocksTest, AReceivedCallRaisesThePhoneAndLogsTheCall) {
    context.CreateObject(CKCID_3DOBJECT, "cellulaire");
    Attach();
    g_Nirelia.AttachPhoneAndCollision();
    // The value is set before the block runs and turns up in the log line checked below, which
    // shows that the block reads the game state itself.
    g_ArrayManager.SetGameState("G_CellIn", 3);
    CKBehavior *receive = blocks.Make(FillBehaviorNirelReceiveCallDecl);
    EXPECT_EQ(RunBlock(receive, 0), CKBR_OK);
    EXPECT_EQ(FiredOutput(receive), 0);
    EXPECT_TRUE(control.cutScene);
    EXPECT_EQ(g_Nirelia.GetIdleAnimation(), 55) << "the phone at her ear";
    EXPECT_THAT(debugger.Take(), HasSubstr("  Cellphone: Receiving call, CellIn=3\n"));

    // Ending it without putting the phone away: she holds it, panel shown.
    CKBehavior *end = blocks.Make(FillBehaviorNirelEndCallDecl);
    // Overrides the declared default of TRUE. With it off the phone stays in her hand, and that is
    // the starting point the second call further down needs.
    const bool range = false;
    end->GetInputParameter(0)->SetValue(&range, sizeof range);
    EXPECT_EQ(RunBlock(end, 0), CKBR_OK);
    EXPECT_EQ(g_Nirelia.GetState(), kStatePhoneHolding);
    EXPECT_TRUE(screens.panelShown);

    // A call while the phone is in her hand: raised at once.
    CKBehavior *again = blocks.Make(FillBehaviorNirelReceiveCallDecl);
    // Stepped by hand for a single heroine frame, because the dialling state is only passed
    // through: RunBlock would carry on until the block is done and miss it.
    block_harness::Step(again, 0);
    PersoFixture::Step(g_Nirelia);
    block_harness::Step(again);
    EXPECT_EQ(g_Nirelia.GetState(), kStatePhoneDial);
}

TEST_F(HeroineBlocksTest, NirelStopWaitsForAClimbToEnd) {
    Attach();
    g_Nirelia.BeginStairClimb(2, true, VxVector(), VxVector(), true);
    CKBehavior *stop = blocks.Make(FillBehaviorNirelStopDecl);
    // Stopping is not immediate during a climb: the walk ends at once, but the block stays active
    // until the climb has brought her back to idle. SetNirelState and CutSceneMode, tested below,
    // cut a climb short within one step.
    EXPECT_EQ(block_harness::Step(stop, 0), CKBR_ACTIVATENEXTFRAME);
    EXPECT_FALSE(g_Nirelia.IsWalkActive());
    EXPECT_EQ(RunBlock(stop, -1), CKBR_OK);
    EXPECT_EQ(FiredOutput(stop), 0);
    EXPECT_EQ(g_Nirelia.GetState(), kStateIdle);
}

TEST_F(HeroineBlocksTest, PlacingBeforeHerCharacterIsBoundMovesNothing) {
    CKBehavior *place = blocks.Make(FillBehaviorSetNirelPosAndOrientDecl);
    const VxVector there(5.0f, 0.0f, 5.0f);
    place->GetInputParameter(0)->SetValue(&there, sizeof there);
    // Attach has not been called yet. The block must still fire its output, so the script goes on,
    // and only report that she is not ready.
    EXPECT_EQ(block_harness::Step(place, 0), CKBR_OK);
    EXPECT_EQ(FiredOutput(place), 0);
    EXPECT_THAT(debugger.Take(), HasSubstr("SetNireliaPosAndOrient: in script 'Script01', Nirel has not "
                                           "initialised yet."));
    EXPECT_EQ(Position(), VxVector());

    Attach();
    // The block takes its Euler angles in degrees while the character reports radians: 90 must
    // come back as about 1.5708. The position set on the block earlier is still in its parameter,
    // so this second run places her there as well.
    const VxVector degrees(0.0f, 90.0f, 0.0f);
    place->GetInputParameter(1)->SetValue(&degrees, sizeof degrees);
    block_harness::Step(place, 0);
    EXPECT_EQ(Position(), there);
    VxVector angles;
    character->GetEulerAngles(&angles);
    EXPECT_NEAR(angles.y, kPi / 2.0f, 1e-4f);
}

TEST_F(HeroineBlocksTest, SnapPositionPutsItsTargetAtTheOutfitsCharacterOnAttach) {
    const VxVector there(1.0f, 2.0f, 3.0f);
    character->SetPosition(&there);
    auto *marker = static_cast<CK3dEntity *>(context.CreateObject(CKCID_3DOBJECT, "Marker"));
    CKBehavior *snap = blocks.Make(FillBehaviorSnapPositionDecl, marker);
    // SnapPosition has no inputs or outputs to step; it works from its behavior callback. The test
    // therefore builds the context by hand and calls the callback with one message at a time.
    CKBehaviorContext behaviorContext;
    behaviorContext.Context = &context;
    behaviorContext.Behavior = snap;
    behaviorContext.CallbackMessage = CKM_BEHAVIORATTACH;
    std::unique_ptr<CKObjectDeclaration> od(FillBehaviorSnapPositionDecl());
    auto callback = od->GetProto()->GetBehaviorCallbackFct();
    ASSERT_NE(callback, nullptr);
    EXPECT_EQ(callback(behaviorContext), 2);
    VxVector placed;
    marker->GetPosition(&placed);
    EXPECT_EQ(placed, there);

    // Row 0 is the outfit state, and 9 is an outfit the block does not know. The reset message
    // then reports the value, yet the callback still returns CK_OK.
    gameStates->SetElementValue(0, 1, 9);
    behaviorContext.CallbackMessage = CKM_BEHAVIORRESET;
    EXPECT_EQ(callback(behaviorContext), CK_OK);
    EXPECT_THAT(debugger.Take(), HasSubstr("SnapPosition: 'G_NirelVetement' is invalid (9)"));
}

TEST_F(HeroineBlocksTest, CutSceneModeStopsHerAndTheQuestionBlocksAnswer) {
    Attach();
    CKBehavior *busy = blocks.Make(FillBehaviorIsNirelBusyDecl);
    CKBehavior *question = blocks.Make(FillBehaviorIsInCutSceneModeDecl);
    block_harness::Step(busy, 0);
    // Output 1 is "False" and output 0 is "True", for this block and for the cutscene question
    // alike.
    EXPECT_EQ(FiredOutput(busy), 1);
    block_harness::Step(question, 0);
    EXPECT_EQ(FiredOutput(question), 1);

    g_Nirelia.BeginStairClimb(3, true, VxVector(), VxVector(), true);
    CKBehavior *mode = blocks.Make(FillBehaviorCutSceneModeDecl);
    const bool on = true;
    mode->GetInputParameter(0)->SetValue(&on, sizeof on);
    block_harness::Step(mode, 0);
    EXPECT_EQ(FiredOutput(mode), 0);
    EXPECT_TRUE(control.cutScene);
    // No heroine frame has run since the climb began, so it is the block itself that sets her idle
    // and clears the action in progress, not the climb coming to its end.
    EXPECT_EQ(g_Nirelia.GetState(), kStateIdle);
    EXPECT_FALSE(control.busy);

    block_harness::Step(busy, 0);
    // She is idle and no action is in progress, yet the answer is "True": cutscene mode alone
    // counts as busy.
    EXPECT_EQ(FiredOutput(busy), 0);
    // The question's input stays active: it answers on every frame.
    block_harness::Step(question);
    EXPECT_EQ(FiredOutput(question), 0);
    EXPECT_TRUE(question->IsInputActive(0));

    const bool off = false;
    mode->GetInputParameter(0)->SetValue(&off, sizeof off);
    block_harness::Step(mode, 0);
    EXPECT_FALSE(control.cutScene);
    block_harness::Step(question);
    EXPECT_EQ(FiredOutput(question), 1);
}

TEST_F(HeroineBlocksTest, SetNirelStateStopsHerWhateverItsParameter) {
    Attach();
    g_Nirelia.BeginLadderClimb(4, true, VxVector(), VxVector(), true);
    CKBehavior *set = blocks.Make(FillBehaviorSetNirelStateDecl);
    SetText(set, 0, "Climbing");
    // One step of the block and no heroine frame is enough to end a four-step ladder climb. The
    // text "Climbing" has no effect on the state she ends in.
    EXPECT_EQ(block_harness::Step(set, 0), CKBR_OK);
    EXPECT_EQ(FiredOutput(set), 0);
    EXPECT_EQ(g_Nirelia.GetState(), kStateIdle);
}

TEST_F(HeroineBlocksTest, SetNirelParamsTunesHerWalkAndTheProcessWideValues) {
    Attach();
    CKBehavior *params = blocks.Make(FillBehaviorSetNirelParamsDecl);
    // Listed in the order of the declared parameters. The values that are read back differ from
    // one another, so two swapped parameters would show. Indices 1, 5 and 6 are set but not
    // checked here.
    const float values[] = {0.1f, 0.2f, 0.3f, 0.4f, 0.05f, 9.0f, 9.0f, 0.6f, 800.0f, 0.3f};
    for (int i = 0; i < 10; ++i)
        params->GetInputParameter(i)->SetValue(&values[i], sizeof(float));
    block_harness::Step(params, 0);
    EXPECT_EQ(FiredOutput(params), 0);
    // Index 0 goes to arrival, 2 to near, 3 to run and 4 to exactArrival. The comparisons are
    // exact because the values must be stored as given, neither squared nor converted.
    EXPECT_EQ(g_Nirelia.Distances().arrival, 0.1f);
    EXPECT_EQ(g_Nirelia.Distances().near, 0.3f);
    EXPECT_EQ(g_Nirelia.Distances().run, 0.4f);
    EXPECT_EQ(g_Nirelia.Distances().exactArrival, 0.05f);
    // The angle arrives as the raw number in the parameter, with no conversion from degrees on the
    // way.
    EXPECT_EQ(g_PFStartSearchAngle, 0.6f);
    EXPECT_EQ(g_JoystickDeadZone, 800.0f);
    EXPECT_EQ(g_JoystickDeadAngle, 0.3f);

    CKBehavior *fov = blocks.Make(FillBehaviorSetDetectFOVDecl);
    const float angles[] = {1.5f, 2.0f, 0.5f};
    for (int i = 0; i < 3; ++i)
        fov->GetInputParameter(i)->SetValue(&angles[i], sizeof(float));
    block_harness::Step(fov, 0);
    EXPECT_EQ(g_InteractManager.GetHeroineFov(), 1.5f);
}

TEST_F(HeroineBlocksTest, PlayLineSetsABadVolumeBackToOne) {
    Attach();
    g_PersoManager.AddPerso(&g_Nirelia);
    struct Case {
        float gain;
        bool reported;
    };
    // Both ends of the range are valid, so 0 and 1 pass without a report. NaN has its own case
    // because each ordered comparison with it is false: a check written as "below 0 or above 1"
    // would let it through, while "not between 0 and 1" catches it.
    const Case cases[] = {{0.5f, false}, {0.0f, false}, {1.0f, false},
                          {1.5f, true},  {-0.1f, true}, {std::numeric_limits<float>::quiet_NaN(), true}};
    for (const Case &c : cases) {
        // A new block for each case, so no volume or line is left over from the case before.
        CKBehavior *play = blocks.Make(FillBehaviorPlayLineDecl, character);
        SetText(play, 0, "L_Hello");
        play->GetInputParameter(5)->SetValue(&c.gain, sizeof c.gain);
        EXPECT_EQ(block_harness::Step(play, 0), CKBR_ACTIVATENEXTFRAME);
        EXPECT_NE(g_Nirelia.GetLine(), nullptr) << "the heroine says it";
        const std::string log = debugger.Take();
        // Compares in both directions: a bad volume must be reported and a good one must not. In
        // either case the line is still said, as the check above shows.
        EXPECT_EQ(log.find("Invalid gain for line L_Hello; resetting it to 1") != std::string::npos,
                  c.reported)
            << c.gain << ": " << log;
        // The heroine ends the line, which has no sound, on her next frame.
        PersoFixture::Step(g_Nirelia);
        EXPECT_EQ(block_harness::Step(play), CKBR_OK);
        EXPECT_EQ(FiredOutput(play), 0);
    }
}

TEST_F(HeroineBlocksTest, PlayLineOnSomethingThatIsNoCharacterGoesOnAtOnce) {
    auto *box = static_cast<CKBeObject *>(context.CreateObject(CKCID_3DOBJECT, "Box"));
    CKBehavior *play = blocks.Make(FillBehaviorPlayLineDecl, box);
    // The block finishes in its first call and fires its output, so a script with a wrong target
    // goes on instead of waiting for a line that nobody says.
    EXPECT_EQ(block_harness::Step(play, 0), CKBR_OK);
    EXPECT_EQ(FiredOutput(play), 0);
    EXPECT_THAT(debugger.Take(), HasSubstr("PlayLine: 'Box' is no character of the game"));
}

TEST_F(HeroineBlocksTest, DeletingAPlayLineAbortsTheLineItsCharacterSays) {
    Attach();
    CKBehavior *play = blocks.Make(FillBehaviorPlayLineDecl, character);
    g_PersoManager.AddPerso(&g_Nirelia);
    // A silent line (no text) lasts no time; one said by a character is
    // held by her until her next frame.
    EXPECT_EQ(block_harness::Step(play, 0), CKBR_ACTIVATENEXTFRAME);
    // Makes sure that she holds a line before the deletion; otherwise the null check at the end
    // would pass without proving anything.
    ASSERT_NE(g_Nirelia.GetLine(), nullptr);
    CKBehaviorContext behaviorContext;
    behaviorContext.Context = &context;
    behaviorContext.Behavior = play;
    behaviorContext.CallbackMessage = CKM_BEHAVIORDELETE;
    std::unique_ptr<CKObjectDeclaration> od(FillBehaviorPlayLineDecl());
    // Only the delete message is sent; the block object itself stays alive. The line must be gone
    // from the heroine when the callback returns, before her next frame could end it in the normal
    // way.
    EXPECT_EQ(od->GetProto()->GetBehaviorCallbackFct()(behaviorContext), CK_OK);
    EXPECT_EQ(g_Nirelia.GetLine(), nullptr);
    PersoFixture::Step(g_Nirelia); // nothing left to read
}

} // namespace
