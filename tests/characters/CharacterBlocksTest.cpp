// The characters' blocks run as the engine runs them, on registered
// characters.

#include "../framework/BlockHarness.h"
#include "PersoFixture.h"

#include "plugin/characters/FloorManager.h"
#include "plugin/characters/Orrun.h"
#include "plugin/characters/PersoManager.h"
#include "plugin/characters/blocks/Blocks.h"
#include "plugin/core/BlockDeclaration.h"
#include "support/PathFindingScene.h"

#include "engine/CKLevel.h"
#include "engine/CKMaterial.h"
#include "engine/CKMesh.h"
#include "engine/CKMessageManager.h"

#include <memory>
#include <string>

namespace {

using namespace block_harness;
using namespace perso_testing;

// Base for the tests below: a character with a perso that the global manager knows, since many
// blocks find the perso through their target character. Blocks are stepped by hand, so a test
// decides how perso, engine and block take turns within a frame.
class CharacterBlocksTest : public PersoFixture {
protected:
    // The base class has to run first because it provides the character. The perso gets its
    // character before it is added to the manager, which looks persos up by character; the pointer
    // is kept here for direct access.
    void SetUp() override {
        PersoFixture::SetUp();
        perso = new CPerso;
        perso->AttachCharacter(character);
        g_PersoManager.AddPerso(perso);
    }
    // The target may be null; several tests pass none to see how a block behaves without its
    // character.
    CKBehavior *Block(CKObjectDeclaration *(*fill)(), CKBeObject *target) {
        CKBehavior *block = blocks.Make(fill);
        block->SetTarget(target);
        return block;
    }
    using PersoFixture::Step;
    // Declaring Step here would hide the base class's overload that steps a perso, hence the using
    // line above. An input of -1 activates nothing, which is how a running block sees a later
    // frame.
    static int Step(CKBehavior *block, int input = -1) { return block_harness::Step(block, input); }
    // Written as a whole integer, 1 or 0, through SetInt.
    static void SetBool(CKBehavior *block, int param, bool value) { SetInt(block, param, value ? 1 : 0); }
    static void SetFloat(CKBehavior *block, int param, float value) {
        block->GetInputParameter(param)->SetValue(&value, sizeof value);
    }

    Blocks blocks{context};
    CPerso *perso = nullptr;
};

// The outputs tell the outcomes apart: 0 started, 1 came round in a loop, 2 was replaced, 3
// reached the end.
TEST_F(CharacterBlocksTest, PlayAnimationReportsEndsLoopsAndReplacements) {
    Animation("Wave", 4.0f);
    Animation("Bow", 4.0f);
    const struct {
        bool loop;
        int reported;
    } cases[] = {{false, 3}, {true, 1}};
    for (const auto &c : cases) {
        CKBehavior *play = Block(FillBehaviorPlayAnimationDecl, character);
        SetText(play, 0, "Wave");
        SetBool(play, 3, c.loop);
        ASSERT_EQ(Step(play, 0), CKBR_ACTIVATENEXTFRAME);
        EXPECT_EQ(FiredOutput(play), 0);
        EXPECT_EQ(perso->GetCurrentAnimationName(), "Wave");
        int fired = -1;
        // The perso advances before the block looks, so the block sees this frame's state. Twenty
        // frames are plenty for a four-frame animation and keep a failure from looping forever.
        for (int frame = 0; frame < 20 && fired == -1; ++frame) {
            Step(*perso);
            Step(play);
            fired = FiredOutput(play);
        }
        EXPECT_EQ(fired, c.reported) << (c.loop ? "loop" : "once");
    }
    // Another animation taking over stops the block.
    CKBehavior *play = Block(FillBehaviorPlayAnimationDecl, character);
    SetText(play, 0, "Wave");
    Step(play, 0);
    // SetCurrentAnimation only makes the request; ApplyPendingAnimation carries it out at once, so
    // the block meets Bow on its very next step.
    perso->SetCurrentAnimation(perso->RegisterAnimation("Bow", 15.0f, false, 0.0f, true));
    perso->ApplyPendingAnimation();
    EXPECT_EQ(Step(play), CKBR_OK);
    EXPECT_EQ(FiredOutput(play), 2);
}

TEST_F(CharacterBlocksTest, PlayAnimationWarnsOfAStartingFrameWithABlend) {
    Animation("Wave", 20.0f);
    CKBehavior *play = Block(FillBehaviorPlayAnimationDecl, character);
    SetText(play, 0, "Wave");
    // Parameter 4 is the blend length and 6 the starting frame. Together they earn a warning, but
    // the animation still starts at frame 10.
    SetFloat(play, 4, 2.0f);
    SetFloat(play, 6, 10.0f);
    Step(play, 0);
    EXPECT_EQ(perso->GetAnimationObject(perso->GetCurrentAnimation())->GetFrame(), 10.0f);
    EXPECT_NE(debugger.Take().find("If starting frame is not 0, you should use warp length=0"),
              std::string::npos);
}

TEST_F(CharacterBlocksTest, BlocksWithoutTheirCharacterStopQuietly) {
    Animation("Wave", 4.0f);
    CKBehavior *play = Block(FillBehaviorPlayAnimationDecl, character);
    SetText(play, 0, "Wave");
    Step(play, 0);
    // The name changes while the block is running, so its next step looks for an animation the
    // perso does not have. It then leaves through the replaced output, not the end output.
    SetText(play, 0, "Unknown");
    Step(play);
    EXPECT_NE(debugger.Take().find("Invalid animation index"), std::string::npos);
    EXPECT_EQ(FiredOutput(play), 2) << "an unknown animation has no end to test";

    CKBehavior *passed = Block(FillBehaviorHasAnimationPassedFrameDecl, character);
    // For an unknown animation the answer is output 1, the same as for a frame not yet reached.
    SetText(passed, 0, "Unknown");
    SetInt(passed, 1, 3);
    EXPECT_EQ(Step(passed, 0), CKBR_OK);
    EXPECT_EQ(FiredOutput(passed), 1);

    // Without a character the two blocks differ: this one returns OK and fires nothing, while the
    // debug block below returns an owner error.
    CKBehavior *wait = Block(FillBehaviorWaitAnimationStopDecl, nullptr);
    EXPECT_EQ(Step(wait, 0), CKBR_OK);
    EXPECT_EQ(FiredOutput(wait), -1);

    CKBehavior *debug = Block(FillBehaviorActivateAnimationDebugDecl, nullptr);
    EXPECT_EQ(Step(debug, 0), CKBR_OWNERERROR);
}

TEST_F(CharacterBlocksTest, HasAnimationPassedFrameSeesAnEndBetweenTwoChecks) {
    Animation("Wave", 10.0f);
    Animation("Idle", 30.0f);
    perso->SetIdleAnimation(perso->RegisterAnimation("Idle", 15.0f, false, 0.0f, true));
    const int wave = perso->RegisterAnimation("Wave", 15.0f, false, 0.0f, false);
    perso->SetCurrentAnimation(wave);
    perso->ApplyPendingAnimation();
    CKBehavior *passed = Block(FillBehaviorHasAnimationPassedFrameDecl, character);
    SetText(passed, 0, "Wave");
    SetInt(passed, 1, 9);
    Step(passed, 0);
    EXPECT_EQ(FiredOutput(passed), 1);
    // No check ever sees frame 9. Wave was current at the last check and is gone at this one, and
    // that alone has to count as having passed the frame.
    perso->SetCurrentAnimation(-1);
    Step(passed, 0);
    EXPECT_EQ(FiredOutput(passed), 0) << "the animation is no longer current";
}

// A walk whose start and loop name one animation: the start plays (only its
// slot is loaded), and the block follows the slot that plays it.
TEST_F(CharacterBlocksTest, HasAnimationPassedFrameFollowsTheSlotThatPlaysTheName) {
    Animation("Walk", 16.0f);
    // Slots 5 and 6 both carry the name Walk, so a lookup by name alone could settle on the slot
    // that is not playing.
    perso->LoadAnimationName("Walk", 5, true);
    perso->LoadAnimationName("Walk", 6, true);
    perso->SetCurrentAnimation(6);
    perso->ApplyPendingAnimation();
    CKBehavior *passed = Block(FillBehaviorHasAnimationPassedFrameDecl, character);
    SetText(passed, 0, "Walk");
    SetInt(passed, 1, 12);
    int fired = -1;
    // The block is asked after each advance until it answers 0. The limit of 120 frames ends the
    // loop if that never happens.
    for (int frame = 0; frame < 120 && fired != 0; ++frame) {
        perso->AdvanceAnimation();
        perso->ApplyPendingAnimation();
        Step(passed, 0);
        fired = FiredOutput(passed);
    }
    EXPECT_EQ(fired, 0) << "frame 12 of the walk start went by";
    // Frame 12 lies within Walk's 16, so a report that it is beyond the end would mean the length
    // came from the wrong slot.
    EXPECT_EQ(debugger.Take().find("over the number of frames"), std::string::npos);
}

// While its perso is out of play a character may be played directly; back in
// play, its perso steps it alone.
TEST_F(CharacterBlocksTest, SetPersoActiveBackInPlayStepsTheCharacterOnce) {
    Animation("Wave", 4.0f);
    CKBehavior *active = Block(FillBehaviorSetPersoActiveDecl, character);
    SetBool(active, 0, false);
    Step(active, 0);
    EXPECT_FALSE(perso->IsActive());
    CKBehavior *play = Block(FillBehaviorPlaySimpleAnimationDecl, character);
    SetText(play, 0, "Wave");
    Step(play, 0);
    EXPECT_TRUE(character->IsAutomaticProcess()) << "the engine steps the simple character";
    // Coming back into play has to switch the engine's automatic stepping off again; otherwise
    // engine and perso would both advance the character in each frame.
    SetBool(active, 0, true);
    Step(active, 0);
    EXPECT_TRUE(perso->IsActive());
    EXPECT_FALSE(character->IsAutomaticProcess());
}

TEST_F(CharacterBlocksTest, PickRandomAnimationFollowsTheChances) {
    Animation("Wave", 4.0f);
    Animation("Bow", 4.0f);
    CKBehavior *pick = Block(FillBehaviorPickRandomAnimationDecl, nullptr);
    // Local parameter 1 is the number of pairs. The settings callback then rebuilds the inputs, so
    // it has to run before they are counted or filled: three pairs of name and chance make six.
    int three = 3;
    pick->SetLocalParameterValue(1, &three, sizeof three);
    pick->CallCallbackFunction(CKM_BEHAVIORSETTINGSEDITED);
    ASSERT_EQ(pick->GetInputParameterCount(), 6);
    EXPECT_EQ(InputInt(pick, 5), 1) << "a new pair has one chance";
    SetText(pick, 0, "Wave");
    SetInt(pick, 1, 1);
    SetText(pick, 2, "Bow");
    SetInt(pick, 3, 3);
    // The third pair has no name and now no chance either, so it must never be drawn; the check
    // for a chosen object in the loop relies on that.
    SetInt(pick, 5, 0);
    // With chances of 1 and 3, forty draws give about 10 waves and 30 bows. The checks ask only
    // for more bows than waves and at least one wave, which leaves room for chance.
    int waves = 0, bows = 0;
    for (int draw = 0; draw < 40; ++draw) {
        Step(pick, 0);
        CKObject *chosen = pick->GetOutputParameterObject(0);
        ASSERT_NE(chosen, nullptr);
        (std::string_view(chosen->GetName()) == "Wave" ? waves : bows) += 1;
    }
    EXPECT_GT(bows, waves);
    EXPECT_GT(waves, 0);
    EXPECT_NE(debugger.Take().find("Pin 5 in script"), std::string::npos);
}

TEST_F(CharacterBlocksTest, FadeObjectOfNoTimeEndsAtOnceHiddenAndOpaque) {
    auto *object = static_cast<CK3dObject *>(context.CreateObject(CKCID_3DOBJECT, "Crate"));
    auto *mesh = static_cast<CKMesh *>(context.CreateObject(CKCID_MESH, "Crate Mesh"));
    mesh->SetVertexCount(3);
    mesh->SetFaceCount(3);
    // Each face has a material of its own, so the checks can tell whether the fade reaches all of
    // them and not just the first.
    for (int i = 0; i < 3; ++i) {
        mesh->SetFaceVertexIndex(i, 0, 1, 2);
        mesh->SetFaceMaterial(
            i, static_cast<CKMaterial *>(context.CreateObject(CKCID_MATERIAL, "Crate Material")));
    }
    object->AddMesh(mesh);
    CKBehavior *fade = Block(FillBehaviorFadeObjectDecl, object);
    // Even with a duration of 0 the fade takes two steps: the first turns blending on and asks for
    // another frame, the second finishes.
    SetInt(fade, 0, 0);
    EXPECT_EQ(Step(fade, 0), CKBR_ACTIVATENEXTFRAME);
    EXPECT_TRUE(mesh->GetMaterial(2)->AlphaBlendEnabled());
    EXPECT_EQ(Step(fade), CKBR_OK);
    EXPECT_EQ(FiredOutput(fade), 0);
    EXPECT_FALSE(object->IsVisible());
    // The object ends hidden, but its materials are back to full alpha without blending, so
    // showing it again gives an opaque object.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(mesh->GetMaterial(i)->AlphaBlendEnabled());
        EXPECT_EQ(mesh->GetMaterial(i)->GetDiffuse().a, 1.0f);
    }
}

TEST_F(CharacterBlocksTest, PathfindToPositionStartedAndAbortedAtOnceFinishes) {
    testing_support::TextGridScene scene(std::vector<std::string>(20, std::string(20, '.')));
    // The floor manager is global and outlives this test, while the map is built on the local
    // scene. That is why the map is taken away again at the end.
    g_FloorManager.SetPathFindingMap(std::make_unique<CPathFindingMap>(scene));
    const VxVector start(1.0f, 0.0f, 3.0f);
    character->SetPosition(&start);
    CKBehavior *walk = Block(FillBehaviorPathfindToPositionDecl, character);
    const VxVector goal(1.0f, 0.0f, 0.5f);
    walk->GetInputParameter(0)->SetValue(&goal, sizeof goal);
    // Start and abort are both active in the same step. The block has to finish within it, firing
    // output 0 and leaving no walk behind on the perso.
    walk->ActivateInput(1);
    EXPECT_EQ(Step(walk, 0), CKBR_OK);
    EXPECT_EQ(FiredOutput(walk), 0);
    EXPECT_FALSE(perso->IsWalkActive());
    g_FloorManager.SetPathFindingMap(nullptr);
}

TEST_F(CharacterBlocksTest, SetLookAtCustomPosWithoutAnEntityStartsAndEndsAtOnce) {
    CKBehavior *look = Block(FillBehaviorSetLookAtCustomPosDecl, character);
    // Cleared beforehand so that an active output 0 can only come from the step below. Both
    // outputs are read directly because they fire together, and FiredOutput returns a single
    // index.
    look->ActivateOutput(0, false);
    EXPECT_EQ(Step(look, 0), CKBR_OK);
    EXPECT_TRUE(look->IsOutputActive(0));
    EXPECT_TRUE(look->IsOutputActive(1));
    EXPECT_FALSE(perso->IsLookingAtCustomPos());
}

TEST_F(CharacterBlocksTest, PersoManagerRegistersAndTheNewSceneRuleTellsCompanionsByExactName) {
    auto *level = static_cast<CKLevel *>(context.CreateObject(CKCID_LEVEL, "Level"));
    auto *scene = static_cast<CKScene *>(context.CreateObject(CKCID_SCENE, "Scene"));
    level->AddScene(scene);
    context.SetCurrentLevel(level);
    level->LaunchScene(scene);
    // The order matters: orrun has to be registered before Orrun, so that the latter is the second
    // companion and stays plain. Guard goes because it is not kept alive and Guard2 stays because
    // it is; Orrun goes although it is kept alive.
    const struct {
        const char *name;
        bool keepAlive, removed;
    } cases[] = {
        {"Guard", false, true}, {"Guard2", true, false}, {"orrun", true, false}, {"Orrun", true, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto *target = static_cast<CKCharacter *>(context.CreateObject(CKCID_CHARACTER, c.name));
        scene->AddObjectToScene(target);
        CKBehavior *manager = Block(FillBehaviorPersoManagerDecl, target);
        SetBool(manager, 0, c.keepAlive);
        ASSERT_EQ(Step(manager, 0), CKBR_ACTIVATENEXTFRAME);
        ASSERT_TRUE(g_PersoManager.HasPersoCharacter(target));
        // The first companion is made for either case; the second stays plain.
        const bool companion = dynamic_cast<COrrun *>(g_PersoManager.FindPersoCharacter(target)) != nullptr;
        EXPECT_EQ(companion, std::string(c.name) == "orrun");
        // Stands in for the engine's notice of a new scene, which is when the block decides
        // whether its character stays registered.
        manager->CallCallbackFunction(CKM_BEHAVIORNEWSCENE);
        EXPECT_EQ(!g_PersoManager.HasPersoCharacter(target), c.removed);
    }
    EXPECT_NE(debugger.Take().find("'Orrun' is a second companion beside 'orrun'"), std::string::npos);
    ASSERT_NE(g_Orrun, nullptr);
    EXPECT_EQ(g_Orrun->GetName(), "orrun") << "removing the plain one left the companion";
}

TEST_F(CharacterBlocksTest, SetIdleAnimationAndSetPathfindAnimationsNameTheSlots) {
    CKBehavior *idle = Block(FillBehaviorSetIdleAnimationDecl, character);
    SetText(idle, 0, "Idle");
    Step(idle, 0);
    EXPECT_EQ(perso->GetSlot(perso->GetIdleAnimation())->m_Name, "Idle");
    CKBehavior *names = Block(FillBehaviorSetPathfindAnimationsDecl, character);
    // Inputs do not map to slots by a fixed offset: input 1 names slot 5, but input 15 names slot
    // 25. Both ends are checked for that reason.
    SetText(names, 1, "Walk");
    SetText(names, 15, "StepForwardLeft");
    Step(names, 0);
    EXPECT_EQ(perso->GetSlot(5)->m_Name, "Walk");
    EXPECT_TRUE(perso->GetSlot(5)->m_Steerable);
    EXPECT_EQ(perso->GetSlot(25)->m_Name, "StepForwardLeft");
}

} // namespace

namespace {

TEST_F(CharacterBlocksTest, WaitAnimationStopIsInterruptedOnlyWithoutTheBlockingMessage) {
    CKMessageManager *messages = context.GetMessageManager();
    const int play = messages->AddMessageType("Play Wave");
    const int stop = messages->AddMessageType("Stop Wave");
    const int hold = messages->AddMessageType("Hold Wave");
    // The character has to be accepting messages before any are sent to it.
    character->WaitForMessages(true);
    CKBehavior *wait = Block(FillBehaviorWaitAnimationStopDecl, character);
    // Input 0 is the animation, followed by the message that plays it, the one that stops it and
    // the one that blocks the stop.
    wait->GetInputParameter(0)->SetValueObject(Animation("Wave", 10.0f));
    SetInt(wait, 1, play);
    SetInt(wait, 2, stop);
    SetInt(wait, 3, hold);
    EXPECT_EQ(Step(wait, 0), CKBR_ACTIVATENEXTFRAME);
    EXPECT_EQ(FiredOutput(wait), 1);
    const struct {
        bool held;
        int output;
    } cases[] = {{true, 1}, {false, 2}};
    // The held case comes first because the block survives it. The second case sends only the stop
    // message, so a hold from the frame before must no longer count.
    for (const auto &c : cases) {
        messages->SendMessageSingle(stop, character);
        if (c.held)
            messages->SendMessageSingle(hold, character);
        // Messages are queued when sent and delivered by PreProcess, so it has to run before the
        // block looks for them.
        messages->PreProcess();
        Step(wait);
        EXPECT_EQ(FiredOutput(wait), c.output) << (c.held ? "held" : "not held");
    }
}

// Message parameters left empty, as a script leaves the optional ones: each
// reads as no message, whatever message type 0 is.
TEST_F(CharacterBlocksTest, WaitAnimationStopTellsEmptyMessagesFromSetOnes) {
    CKMessageManager *messages = context.GetMessageManager();
    const int first = messages->AddMessageType("First Message");
    const int play = messages->AddMessageType("Play Wave");
    const int stop = messages->AddMessageType("Stop Wave");
    // The test means something only if this message really has type 0, the value an empty
    // parameter could be mistaken for.
    ASSERT_EQ(first, 0);
    character->WaitForMessages(true);
    // With no names at all, the block reports that it has no message. With only the play message
    // it runs without complaint. With a stop but no blocking message it reports the gap, yet the
    // stop still interrupts.
    struct Case {
        const char *play, *stop, *blocking;
        const char *report; // null: none
        int interruptedBy;  // -1: runs on
    };
    const Case cases[] = {
        {"", "", "", "WaitAnimationStop: No message!", -1},
        {"Play Wave", "", "", nullptr, -1},
        {"Play Wave", "Stop Wave", "", "WaitAnimationStop: Missing message parameter", stop},
    };
    for (const Case &c : cases) {
        CKBehavior *wait = Block(FillBehaviorWaitAnimationStopDecl, character);
        wait->GetInputParameter(0)->SetValueObject(Animation("Wave", 10.0f));
        ASSERT_TRUE(wait->GetInputParameter(1)->SetStringValue(c.play));
        ASSERT_TRUE(wait->GetInputParameter(2)->SetStringValue(c.stop));
        ASSERT_TRUE(wait->GetInputParameter(3)->SetStringValue(c.blocking));
        // Drops what setting up the block logged, since one case expects no report from the block
        // at all.
        debugger.Take();
        Step(wait, 0);
        // Type 0 arrives: it is neither the stop nor the blocking message.
        messages->SendMessageSingle(first, character);
        if (c.interruptedBy >= 0)
            messages->SendMessageSingle(c.interruptedBy, character);
        messages->PreProcess();
        Step(wait);
        const std::string log = debugger.Take();
        if (c.report)
            EXPECT_NE(log.find(c.report), std::string::npos) << c.play << "/" << c.stop << ": " << log;
        else
            EXPECT_EQ(log.find("WaitAnimationStop"), std::string::npos) << log;
        // Output 2 has to fire exactly when the case sent a stop message; type 0 alone must leave
        // the block running.
        EXPECT_EQ(FiredOutput(wait) == 2, c.interruptedBy >= 0) << c.play << "/" << c.stop;
        // Switches this case's block off before the next case builds its own on the same
        // character.
        wait->Activate(false);
    }
    (void)play;
}

TEST_F(CharacterBlocksTest, PlaySimpleAnimationBlendsFromNothingWithAWarningAndEndsWhenReplaced) {
    CKKeyedAnimation *wave = Animation("Wave", 10.0f);
    CKKeyedAnimation *bow = Animation("Bow", 10.0f);
    CKBehavior *play = Block(FillBehaviorPlaySimpleAnimationDecl, character);
    SetText(play, 0, "Wave");
    // A blend of 3 needs an animation to blend from, and the character has none yet. The block
    // warns about it, but Wave is still queued as the next animation.
    SetFloat(play, 4, 3.0f);
    EXPECT_EQ(Step(play, 0), CKBR_ACTIVATENEXTFRAME);
    EXPECT_NE(debugger.Take().find("the warp won't work!"), std::string::npos);
    EXPECT_EQ(character->GetNextActiveAnimation(), wave) << "the blend starts all the same";
    EXPECT_TRUE(character->IsAutomaticProcess());
    // Advances far enough to complete the blend, so Wave turns from the next animation into the
    // active one.
    character->ProcessAnimation(400.0f);
    ASSERT_EQ(character->GetActiveAnimation(), wave);
    // Lets the block see Wave active once before Bow replaces it; the step after that then ends
    // through output 2.
    Step(play);
    character->SetActiveAnimation(bow);
    EXPECT_EQ(Step(play), CKBR_OK);
    EXPECT_EQ(FiredOutput(play), 2);
}

TEST_F(CharacterBlocksTest, GetCurrentAnimationGivesTheCurrentSlotsAnimation) {
    CKKeyedAnimation *wave = Animation("Wave", 10.0f);
    perso->SetCurrentAnimation(perso->RegisterAnimation("Wave", 15.0f, false, 0.0f, true));
    perso->ApplyPendingAnimation();
    CKBehavior *get = Block(FillBehaviorGetCurrentAnimationDecl, character);
    EXPECT_EQ(Step(get, 0), CKBR_OK);
    EXPECT_EQ(get->GetOutputParameterObject(0), wave);
    auto *stranger = static_cast<CKCharacter *>(context.CreateObject(CKCID_CHARACTER, "Stranger"));
    // The same block now points at a character that was never added to the perso manager, so it
    // has to return a parameter error and name the character in its report.
    get->SetTarget(stranger);
    EXPECT_EQ(Step(get, 0), CKBR_PARAMETERERROR);
    EXPECT_NE(debugger.Take().find("Character Stranger is not PersoManaged"), std::string::npos);
}

} // namespace
