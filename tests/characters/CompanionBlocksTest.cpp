// The companion's blocks: what they declare, how they act on the one
// companion and the tuning values they write and show.

#include "../framework/BlockHarness.h"
#include "PersoFixture.h"

#include "plugin/characters/Orrun.h"
#include "plugin/characters/blocks/Blocks.h"
#include "plugin/core/PlayerControl.h"

#include "engine/CKCurve.h"

#include <memory>
#include <string>

namespace {

using namespace block_harness;
using namespace perso_testing;

// Expected in the last field of the declarations below except that of OrrunCutsceneMode, which
// carries 0 and also sits in a category of its own.
constexpr CKDWORD kTargetable = 0x40000;
constexpr const char *kCharacters = "Morvane/Characters";
constexpr const char *kStateMachine = "Sets settings for the Orrun State Machine";

// Builds the expected inputs of a block whose parameters share one type and have no default text.
// Blocks that mix types, such as the pathfinding and facial settings, spell their parameters out
// instead.
std::vector<Param> Params(std::initializer_list<const char *> names, CKGUID type) {
    std::vector<Param> params;
    for (const char *name : names)
        params.push_back({name, type, nullptr});
    return params;
}

// Compares the declaration each fill function produces with a row written out by hand. The order
// of the parameters matters as much as their names, because the tests below reach them by index:
// input 4 of OrrunSetDeboutSettings is "Etire" only while this list holds.
TEST(CompanionBlocks, DeclarationsAreExact) {
    const Declaration specs[] = {
        {FillBehaviorGetOrrunStateDecl,
         "GetOrrunState",
         {0x15784e7c, 0x743d0b7b},
         kCharacters,
         CKCID_BEOBJECT,
         "Returns the state of the Orrun",
         {"In"},
         {"Out"},
         {},
         {{"Internal State", CKPGUID_INT, nullptr}},
         {},
         kTargetable},
        {FillBehaviorOrrunIsPathFindingDecl,
         "OrrunIsPathFinding",
         {0x64f510a1, 0x09f305f4},
         kCharacters,
         CKCID_BEOBJECT,
         "Tells if the Orrun is currently pathfinding or not",
         {"In"},
         {"Out"},
         {},
         {{"Is Pathfinding", CKPGUID_BOOL, nullptr}},
         {},
         kTargetable},
        {FillBehaviorOrrunLieDownDecl,
         "OrrunLieDown",
         {0x7865090c, 0x2afb107d},
         kCharacters,
         CKCID_BEOBJECT,
         "Tells the Orrun to lie down",
         {"In"},
         {"Out"},
         {},
         {},
         {},
         kTargetable},
        {FillBehaviorOrrunSitDecl,
         "OrrunSit",
         {0x05b565eb, 0x4fa17889},
         kCharacters,
         CKCID_BEOBJECT,
         "Tells the Orrun to sit down",
         {"In"},
         {"Out"},
         {},
         {},
         {},
         kTargetable},
        {FillBehaviorOrrunStandUpDecl,
         "OrrunStandUp",
         {0x4041649c, 0x281934c4},
         kCharacters,
         CKCID_BEOBJECT,
         "Tells the Orrun to stand up",
         {"In"},
         {"Out"},
         {},
         {},
         {},
         kTargetable},
        {FillBehaviorOrrunStopPathFindingDecl,
         "OrrunStopPathFinding",
         {0x4a4d7f0b, 0x15595084},
         kCharacters,
         CKCID_BEOBJECT,
         "Tells if the Orrun to stop pathfinding",
         {"In"},
         {"Out"},
         {},
         {},
         {},
         kTargetable},
        {FillBehaviorOrrunCutsceneModeDecl,
         "OrrunCutsceneMode",
         {0x6e301e0c, 0x4f214889},
         "Morvane/Cutscenes",
         CKCID_BEOBJECT,
         "Enter or leave 'cutscene mode' for the Orrun only",
         {"In"},
         {"Out"},
         {{"Active?", CKPGUID_BOOL, "FALSE"}},
         {},
         {},
         0},
        {FillBehaviorOrrunSetDeboutSettingsDecl,
         "OrrunSetDeboutSettings",
         {0x1a08777a, 0x3d6f7ab0},
         kCharacters,
         CKCID_BEOBJECT,
         kStateMachine,
         {"In"},
         {"Out"},
         Params({"Pathfind", "Goto Assis", "Goto Coucher", "Snif", "Etire", "Gratte", "Jappe", "Queue",
                 "Sent2", "Sent3", "Sent Marche"},
                CKPGUID_PERCENTAGE),
         {},
         {},
         kTargetable},
        {FillBehaviorOrrunSetAssisSettingsDecl,
         "OrrunSetAssisSettings",
         {0x059e1fd6, 0x7cf370ae},
         kCharacters,
         CKCID_BEOBJECT,
         kStateMachine,
         {"In"},
         {"Out"},
         Params({"Goto Debout", "Goto Coucher", "Gratte", "Jappe"}, CKPGUID_PERCENTAGE),
         {},
         {},
         kTargetable},
        {FillBehaviorOrrunSetCoucherSettingsDecl,
         "OrrunSetCoucherSettings",
         {0x0dc91faf, 0x14fc2b4c},
         kCharacters,
         CKCID_BEOBJECT,
         kStateMachine,
         {"In"},
         {"Out"},
         Params({"Goto Debout", "Goto Assis", "Baille", "Queue"}, CKPGUID_PERCENTAGE),
         {},
         {},
         kTargetable},
        {FillBehaviorOrrunSetStateChangeDelaysDecl,
         "OrrunSetStateChangeDelays",
         {0x51bd6cd6, 0x03ab2491},
         kCharacters,
         CKCID_BEOBJECT,
         kStateMachine,
         {"In"},
         {"Out"},
         Params({"Debout Min", "Debout Max", "Assis Min", "Assis Max", "Coucher Min", "Coucher Max"},
                CKPGUID_TIME),
         {},
         {},
         kTargetable},
        {FillBehaviorOrrunSetPathfindingSettingsDecl,
         "OrrunSetPathfindingSettings",
         {0x133056c0, 0x2f696bd8},
         kCharacters,
         CKCID_BEOBJECT,
         "Sets settings for the Orrun Pathfinding",
         {"In"},
         {"Out"},
         {{"Pathfinding Refresh Rate", CKPGUID_TIME, nullptr},
          {"Distance Max from Nirel", CKPGUID_FLOAT, nullptr},
          {"Distance Min from Nirel", CKPGUID_FLOAT, nullptr},
          {"Ratio Min-Max to Stop PF", CKPGUID_PERCENTAGE, nullptr},
          {"Radius from Nirel to PF to", CKPGUID_FLOAT, nullptr}},
         {},
         {},
         kTargetable},
        {FillBehaviorOrrunSetFacialAnimsSettingsDecl,
         "OrrunSetFacialAnimsSettings",
         {0x0efc6a04, 0x2be70626},
         kCharacters,
         CKCID_BEOBJECT,
         "Sets settings for the Orrun Facial Animation",
         {"In"},
         {"Out"},
         {{"Jappe Facial Anim Curve", CKPGUID_2DCURVE, nullptr},
          {"Jappe Length", CKPGUID_TIME, nullptr},
          {"Halete Facial Anim Curve", CKPGUID_2DCURVE, nullptr},
          {"Halete Length", CKPGUID_TIME, nullptr}},
         {},
         {},
         kTargetable},
    };
    for (const Declaration &spec : specs)
        ExpectDeclaration(spec);
}

// The user-input cutscene mode, switched by the test.
class CutsceneControl : public CPlayerControl {
public:
    bool IsCutSceneMode() const override { return on; }
    // Starts off, so a test begins outside the user's cutscene mode and has to switch it on
    // itself.
    bool on = false;
};

// Puts its own player control in place of the global one for the length of a test and makes blocks
// in the fixture's context. The companion is not made here: a test that never calls MakeCompanion
// runs its blocks without one.
class CompanionBlocksTest : public PersoFixture {
protected:
    void SetUp() override {
        PersoFixture::SetUp();
        // The control in force has to be remembered before the next line replaces it, or TearDown
        // would have nothing to put back.
        saved = &GetPlayerControl();
        SetPlayerControl(&control);
    }
    // Runs before the members are destroyed, so the global pointer no longer refers to `control`
    // when that object goes away.
    void TearDown() override { SetPlayerControl(saved); }

    // Names the fixture's character, adds its standing and sitting animations and attaches a new
    // companion to it. The fixture keeps ownership; the returned pointer is good until the next
    // call or the end of the test.
    COrrun *MakeCompanion() {
        character->SetName("Orrun");
        Animation("O_Att_debout", 30.0f);
        Animation("O_Assit", 10.0f);
        companion = std::make_unique<COrrun>();
        companion->AttachCharacter(character);
        return companion.get();
    }
    using PersoFixture::Step;
    // Runs a block, while the inherited Step, kept visible by the using-declaration above, runs a
    // frame of the companion. The call is qualified because a plain Step(block, input) would find
    // this very function and recurse without end.
    static int Step(CKBehavior *block, int input = -1) { return block_harness::Step(block, input); }
    CKBehavior *Block(CKObjectDeclaration *(*fill)()) { return blocks.Make(fill); }
    // Writes the raw bytes of a float, whatever the declared type of the input. The tests use it
    // for percentages, times and distances alike, all of which they read back as floats.
    static void SetFloat(CKBehavior *block, int param, float value) {
        block->GetInputParameter(param)->SetValue(&value, sizeof value);
    }

    CutsceneControl control;
    CPlayerControl *saved = nullptr;
    Blocks blocks{context};
    std::unique_ptr<COrrun> companion;
};

// A missing companion must not stall a script: the block still returns CKBR_OK, fires its output
// and clears its input. What differs is the log, where GetOrrunState stays silent and the others
// name themselves.
TEST_F(CompanionBlocksTest, WithoutTheCompanionBlocksReportAndGoOn) {
    // The report texts are written out rather than built from the block's name, since
    // OrrunCutsceneMode reports as "OrrunSetCutsceneMode".
    const struct {
        CKObjectDeclaration *(*fill)();
        const char *report; // null: silent
    } cases[] = {
        {FillBehaviorGetOrrunStateDecl, nullptr},
        {FillBehaviorOrrunIsPathFindingDecl, "OrrunIsPathFinding: Orrun not present!"},
        {FillBehaviorOrrunSitDecl, "OrrunSit: Orrun not present!"},
        {FillBehaviorOrrunLieDownDecl, "OrrunLieDown: Orrun not present!"},
        {FillBehaviorOrrunStandUpDecl, "OrrunStandUp: Orrun not present!"},
        {FillBehaviorOrrunStopPathFindingDecl, "OrrunStopPathFinding: Orrun not present!"},
        {FillBehaviorOrrunCutsceneModeDecl, "OrrunSetCutsceneMode: Orrun not present!"},
    };
    for (const auto &c : cases) {
        CKBehavior *block = Block(c.fill);
        SCOPED_TRACE(block->GetName());
        if (block->GetOutputParameterCount() > 0) {
            // A marker that neither FALSE, TRUE nor a zeroed output could be mistaken for. If it
            // is still 7 after the step, the block did not write its output.
            const int untouched = 7;
            block->GetOutputParameter(0)->SetValue(&untouched, sizeof untouched);
        }
        EXPECT_EQ(Step(block, 0), CKBR_OK);
        EXPECT_EQ(FiredOutput(block), 0);
        EXPECT_FALSE(block->IsInputActive(0));
        const std::string log = debugger.Take();
        // A report only has to occur somewhere in the log, but a silent block must leave the log
        // entirely empty.
        if (c.report) {
            EXPECT_NE(log.find(c.report), std::string::npos) << log;
        } else {
            EXPECT_EQ(log, "");
        }
        if (block->GetOutputParameterCount() > 0) {
            EXPECT_EQ(OutInt(block, 0), 7) << "no companion, no answer";
        }
    }
}

// Tries sitting in neither mode, then in the user's mode alone, then in the companion's own mode
// alone, and finally stands up from the seated posture. A refused block still fires its output;
// only the log and the unchanged state tell that nothing happened.
TEST_F(CompanionBlocksTest, PostureBlocksWorkOnlyInACutsceneMode) {
    COrrun *orrun = MakeCompanion();
    CKBehavior *sit = Block(FillBehaviorOrrunSitDecl);
    Step(sit, 0);
    EXPECT_EQ(FiredOutput(sit), 0);
    EXPECT_NE(debugger.Take().find("OrrunSit: You should be in cutscene mode before calling this block"),
              std::string::npos);
    EXPECT_EQ(orrun->GetState(), kStateIdle);
    // The user's cutscene mode is enough, without the companion's own.
    control.on = true;
    Step(sit, 0);
    EXPECT_EQ(orrun->GetState(), kOrrunSit);
    // Switched off again so that the next sit can succeed only through the companion's own mode.
    control.on = false;
    // Its own mode as well; entering it settles the companion in its idle.
    CKBehavior *mode = Block(FillBehaviorOrrunCutsceneModeDecl);
    SetInt(mode, 0, 1);
    Step(mode, 0);
    EXPECT_TRUE(orrun->IsInCutsceneMode());
    // The companion was still in kOrrunSit from the step before, so this shows that entering the
    // mode resets it, and that the sit below starts afresh from idle.
    EXPECT_EQ(orrun->GetState(), kStateIdle);
    Step(sit, 0);
    EXPECT_EQ(orrun->GetState(), kOrrunSit);
    CKBehavior *stand = Block(FillBehaviorOrrunStandUpDecl);
    // Standing up plays (a stand-up without its animation is over at once).
    Animation("O_Assit_Debout", 10.0f);
    // The state turns to kOrrunSit at once, but the posture follows only when the sit is over. The
    // limit of 60 frames keeps a sit that never ends from hanging the test.
    for (int i = 0; i < 60 && orrun->GetPosture() != kPostureSeated; ++i)
        Step(*orrun);
    ASSERT_EQ(orrun->GetPosture(), kPostureSeated);
    Step(stand, 0);
    EXPECT_EQ(orrun->GetState(), kOrrunSeatedToStanding);
    CKBehavior *state = Block(FillBehaviorGetOrrunStateDecl);
    Step(state, 0);
    // The block answers with the posture, not the state: the state is already
    // kOrrunSeatedToStanding here, yet the output is kPostureSeated, because the companion has not
    // finished standing up.
    EXPECT_EQ(OutInt(state, 0), kPostureSeated);
    CKBehavior *walking = Block(FillBehaviorOrrunIsPathFindingDecl);
    Step(walking, 0);
    EXPECT_EQ(OutInt(walking, 0), 0);
}

// Gives every input of a block a different value, so that two swapped inputs show up. For
// OrrunSetDeboutSettings, input 4 ("Etire") carries 0.05 and must land in standing[5], while input
// 10 ("Sent Marche") carries 0.11 and must land in standing[4].
TEST_F(CompanionBlocksTest, SettingsGoToTheirTuningValuesWhateverTheInputOrder) {
    // Input i carries (i + 1) hundredths; the table names where each lands.
    const struct {
        CKObjectDeclaration *(*fill)();
        // Points into the global tuning itself, so reading through it after the step sees what the
        // block wrote.
        const float *tuning;
        // Indexed by input, holding the index in the tuning array. Its size is also the number of
        // inputs that are set and checked.
        std::vector<int> landsAt;
    } cases[] = {
        {FillBehaviorOrrunSetDeboutSettingsDecl,
         g_OrrunTuning.standing.data(),
         {0, 1, 2, 3, 5, 6, 7, 10, 8, 9, 4}},
        {FillBehaviorOrrunSetAssisSettingsDecl, g_OrrunTuning.seated.data(), {0, 1, 2, 4}},
        {FillBehaviorOrrunSetCoucherSettingsDecl, g_OrrunTuning.lying.data(), {1, 0, 2, 5}},
    };
    for (const auto &c : cases) {
        CKBehavior *block = Block(c.fill);
        SCOPED_TRACE(block->GetName());
        for (std::size_t i = 0; i < c.landsAt.size(); ++i)
            SetFloat(block, static_cast<int>(i), static_cast<float>(i + 1) / 100.0f);
        Step(block, 0);
        EXPECT_EQ(FiredOutput(block), 0);
        for (std::size_t i = 0; i < c.landsAt.size(); ++i)
            EXPECT_FLOAT_EQ(c.tuning[c.landsAt[i]], static_cast<float>(i + 1) / 100.0f) << "input " << i;
    }
    // The seated inputs land at 0, 1, 2 and 4, so entry 3 has no input and must come through the
    // step unchanged.
    EXPECT_FLOAT_EQ(g_OrrunTuning.seated[3], 0.2f) << "the ears keep their weight";
    CKBehavior *distances = Block(FillBehaviorOrrunSetPathfindingSettingsDecl);
    for (int i = 0; i < 5; ++i)
        SetFloat(distances, i, static_cast<float>(i + 1));
    Step(distances, 0);
    EXPECT_EQ(g_OrrunTuning.refreshRate, 1.0f);
    EXPECT_EQ(g_OrrunTuning.farDistance, 2.0f);
    EXPECT_EQ(g_OrrunTuning.nearDistance, 3.0f);
    EXPECT_EQ(g_OrrunTuning.stopRatio, 4.0f);
}

// On attach, the block writes the tuning values in force into the parameters that feed its inputs.
// Loading must not do so, and an input without a source keeps its own value.
TEST_F(CompanionBlocksTest, AttachingShowsTheValuesInForceThroughEachInputsSource) {
    CKBehavior *delays = Block(FillBehaviorOrrunSetStateChangeDelaysDecl);
    std::vector<CKParameter *> sources;
    for (int i = 0; i < 6; ++i) {
        auto *source = static_cast<CKParameter *>(context.CreateObject(CKCID_PARAMETEROUT));
        source->SetGUID(CKPGUID_TIME);
        sources.push_back(source);
    }
    // Input 2 shares the source of input 1; input 5 has none at all.
    for (int i : {0, 1, 3, 4})
        delays->GetInputParameter(i)->SetDirectSource(sources[static_cast<std::size_t>(i)]);
    // Input 2 now leads to sources[1], so the values of inputs 1 and 2 are both written there.
    // sources[2] stays unconnected and only keeps the indices aligned.
    delays->GetInputParameter(2)->SetSharedSource(delays->GetInputParameter(1));
    const float untouched = -1.0f;
    delays->GetInputParameter(5)->SetValue(&untouched, sizeof untouched);
    delays->CallCallbackFunction(CKM_BEHAVIORLOAD);
    float value = 0.0f;
    sources[0]->GetValue(&value);
    EXPECT_EQ(value, 0.0f) << "only the attach message shows them";
    delays->CallCallbackFunction(CKM_BEHAVIORATTACH);
    // Indexed by source. Entry 1 is what input 2 leaves in the shared source, and entry 2 is never
    // read, since the loop skips it.
    const float expected[] = {100.0f, 2000.0f, 2000.0f, 6000.0f, 4000.0f};
    for (int i : {0, 1, 3, 4}) {
        sources[static_cast<std::size_t>(i)]->GetValue(&value);
        EXPECT_EQ(value, expected[i]) << i;
    }
    // The shared source got input 2's value last.
    sources[1]->GetValue(&value);
    EXPECT_EQ(value, 2000.0f);
    delays->GetInputParameter(5)->GetValue(&value);
    EXPECT_EQ(value, -1.0f) << "an input without a source is left alone";
}

// Input 2, the second curve, is deliberately left unset to show what the block makes of an empty
// input.
TEST_F(CompanionBlocksTest, FacialCurvesAreCopiesThatOutliveTheirBlock) {
    CKBehavior *facial = Block(FillBehaviorOrrunSetFacialAnimsSettingsDecl);
    CK2dCurve bark;
    bark.AddControlPoint(0.0f, 0.0f);
    bark.AddControlPoint(0.5f, 1.0f);
    bark.WriteTo(facial->GetInputParameter(0));
    SetFloat(facial, 1, 400.0f);
    SetFloat(facial, 3, 900.0f);
    Step(facial, 0);
    EXPECT_EQ(FiredOutput(facial), 0);
    // Destroying the block before the tuning is read proves the point: a curve that still belonged
    // to the block would be gone by now.
    context.DestroyObject(facial);
    ASSERT_TRUE(g_OrrunTuning.barkCurve.has_value());
    // Halfway between the points (0, 0) and (0.5, 1), so the copy has kept both points and their
    // values.
    EXPECT_FLOAT_EQ(g_OrrunTuning.barkCurve->Evaluate(0.25f), 0.5f);
    EXPECT_EQ(g_OrrunTuning.barkLength, 400.0f);
    ASSERT_TRUE(g_OrrunTuning.pantCurve.has_value());
    // An input without a curve yields a curve with no control points, not a missing one, so
    // has_value() alone does not tell that there is something to evaluate.
    EXPECT_EQ(g_OrrunTuning.pantCurve->GetControlPointCount(), 0);
    EXPECT_EQ(g_OrrunTuning.pantLength, 900.0f);
}

} // namespace
