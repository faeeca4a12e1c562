// "PlaySimpleAnimation": plays an animation on any engine character, without
// the game's character class.

#include "plugin/characters/blocks/Blocks.h"
#include "plugin/characters/blocks/CharacterBlocks.h"
#include "shared/DebugLog.h"

#include "engine/CKContext.h"

namespace {

// Drives a CKCharacter directly: the keyed animation is found by name in the engine context and
// queued as the character's next active animation. Queuing does not make it active at once, so the
// local flag HasStartedAnimation records when it has been seen playing. Only after that does a
// different active animation count as the end and fire Finished. Start clears the flag, later
// calls set it, and both Finished and Stop clear it again. Pin and parameter enums follow the
// order of declaration in the prototype.
constexpr CKGUID kPlaySimpleAnimationGuid{0x77a703ed, 0x58d62418};
enum Inputs { kStart, kStop };
enum Outputs { kStarted, kStopped, kFinished };
enum Params { kName, kStoppable, kOrientate, kLoop, kWarp, kFps };
constexpr int kHasStarted = 0;

// Returns false when the engine refuses the animation, after reporting its name. The behaviour
// then ends the block without firing Finished or Stopped.
bool Queue(CKCharacter *character, CKAnimation *animation, CKDWORD mode, float warp) {
    if (character->SetNextActiveAnimation(animation, mode, warp) == CK_OK)
        return true;
    Assert("PlaySimpleAnimation: Failed to Set the Active Animation %s", animation->GetName());
    return false;
}

} // namespace

int PlaySimpleAnimationBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreatePlaySimpleAnimationProto(CKBehaviorPrototype **prototype);

// Saved scripts refer to a block by its GUID, so changing the one given here would cut existing
// scripts off from it.
CKObjectDeclaration *FillBehaviorPlaySimpleAnimationDecl() {
    return MorvaneBlockDeclaration("PlaySimpleAnimation", "Plays an animation on a simple Nemo Character",
                                   kPlaySimpleAnimationGuid, "Morvane/Characters", CKCID_CHARACTER,
                                   CreatePlaySimpleAnimationProto);
}

CKERROR CreatePlaySimpleAnimationProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("PlaySimpleAnimation");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("Start");
    proto->DeclareInput("Stop");
    proto->DeclareOutput("Started");
    proto->DeclareOutput("Stopped");
    proto->DeclareOutput("Finished");
    proto->DeclareInParameter("Animation Name", CKPGUID_STRING, "");
    proto->DeclareInParameter("Stoppable?", CKPGUID_BOOL, "TRUE");
    proto->DeclareInParameter("Orientate?", CKPGUID_BOOL, "FALSE");
    proto->DeclareInParameter("Loop?", CKPGUID_BOOL, "FALSE");
    proto->DeclareInParameter("Warp Length", CKPGUID_FLOAT, "0.0");
    proto->DeclareInParameter("FPS", CKPGUID_FLOAT, "15.0");
    proto->DeclareLocalParameter("HasStartedAnimation", CKPGUID_BOOL);
    proto->DeclareOutParameter("Current Frame", CKPGUID_INT);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetBehaviorFlags(CKBEHAVIOR_TARGETABLE);
    proto->SetFunction(PlaySimpleAnimationBehavior);
    *prototype = proto;
    return CK_OK;
}

int PlaySimpleAnimationBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    const std::string name = InputText(behavior, kName);
    auto *animation = CKCast<CKAnimation>(
        behaviorContext.Context->GetObjectByNameAndClass(name, CKCID_KEYEDANIMATION), CKCID_KEYEDANIMATION);
    auto *character = CKCast<CKCharacter>(behavior->GetTarget(), CKCID_CHARACTER);
    // The animation is checked before the character. On either failure the block returns with its
    // input pins as they were and fires no output.
    if (!animation) {
        Assert("PlaySimpleAnimation: Could not find animation %s", name.c_str());
        return kBlockDone;
    }
    if (!character)
        return kNoCharacter;
    int started = 0;
    behavior->GetLocalParameterValue(kHasStarted, &started);
    auto setStarted = [&](bool value) {
        const int flag = value ? 1 : 0;
        behavior->SetLocalParameterValue(kHasStarted, &flag, sizeof flag);
    };
    CKAnimation *active = character->GetActiveAnimation();
    const float warp = InputFloat(behavior, kWarp);
    if (behavior->IsInputActive(kStart)) {
        behavior->ActivateInput(kStart, false);
        behavior->ActivateOutput(kStarted);
        // Clears what an earlier run may have left; otherwise the next call could take the wait
        // for the new animation as its end.
        setStarted(false);
        animation->SetCanBeInterrupt(InputBool(behavior, kStoppable, true));
        animation->SetCharacterOrientation(InputBool(behavior, kOrientate));
        // Ties playback to time instead of rendered frames: at 15 FPS, a 30-frame animation lasts
        // two seconds on a fast or a slow machine.
        animation->LinkToFrameRate(true, InputFloat(behavior, kFps, 15.0f));
        CKDWORD mode = CK_TRANSITION_SWITCH;
        // Any non-zero warp length blends from the current animation. With nothing active there is
        // no pose to blend from, so that case is reported, but the warp is still requested.
        if (warp != 0.0f) {
            mode = CK_TRANSITION_WARP;
            if (!active)
                Assert("PlaySimpleAnimation:  You specified a Warp but the character is not currently "
                       "playing an "
                       "animation, the warp won't work!");
        }
        if (!Queue(character, animation, mode, warp))
            return kBlockDone;
        // Has the engine advance the character's animation by itself, without further calls from
        // this block.
        character->SetAutomaticProcess(true);
    } else {
        // Three cases: the animation is playing, so the flag is set; it was playing and no longer
        // is, so it has finished; or it is still waiting to become active, and the block keeps
        // waiting.
        if (active == animation) {
            setStarted(true);
        } else if (started) {
            behavior->ActivateOutput(kFinished);
            setStarted(false);
            return kBlockDone;
        }
        // Looping works by queuing the same animation again on each following call, so that it
        // succeeds itself when it ends.
        if (InputBool(behavior, kLoop) && !Queue(character, animation, CK_TRANSITION_WARP, warp))
            return kBlockDone;
    }
    // Read again because queuing may have changed it. The frame belongs to whatever animation is
    // active, which need not be the requested one.
    active = character->GetActiveAnimation();
    OutputInt(behavior, 0, active ? static_cast<int>(active->GetFrame()) : 0);
    // Stop is handled last and also in the call that starts the animation, so Started and Stopped
    // can both fire in one call. An empty next animation replaces whatever was queued.
    if (behavior->IsInputActive(kStop)) {
        behavior->ActivateInput(kStop, false);
        character->SetNextActiveAnimation(nullptr, CK_TRANSITION_SWITCH);
        behavior->ActivateOutput(kStopped);
        setStarted(false);
        return kBlockDone;
    }
    return kBlockAgain;
}
