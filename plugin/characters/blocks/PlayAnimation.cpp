// "PlayAnimation": plays an animation of a registered character, reports its
// loops and its end, and follows its frame.

#include "plugin/characters/blocks/Blocks.h"
#include "plugin/characters/blocks/CharacterBlocks.h"
#include "plugin/core/Globals.h"
#include "plugin/core/PlayerControl.h"
#include "plugin/tables/ArrayManager.h"
#include "shared/DebugLog.h"

#include "os/Text.h"

#include <cmath>

namespace {

// Each call finds the target's CPerso by name, then either starts the animation or follows it.
// Start registers the animation, makes it current and keeps the block active. Later calls look the
// slot up again and end the block when Stop comes in, when the animation finishes without looping,
// or when another animation has become current. The block stores no progress of its own but reads
// it back from the CPerso. The enums index pins and parameters in the order the prototype declares
// them, so both must change together.
constexpr CKGUID kPlayAnimationGuid{0x39c31d86, 0x16676db1};
enum Inputs { kStart, kStop };
enum Outputs { kStarted, kLooped, kStopped, kFinished };
enum Params { kName, kStoppable, kOrientate, kLoop, kWarp, kFps, kStartFrame };

} // namespace

int PlayAnimationBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreatePlayAnimationProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorPlayAnimationDecl() {
    return MorvaneBlockDeclaration("PlayAnimation", "Plays an animation on a character", kPlayAnimationGuid,
                                   "Morvane/Cutscenes", CKCID_CHARACTER, CreatePlayAnimationProto);
}

CKERROR CreatePlayAnimationProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("PlayAnimation");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("Start");
    proto->DeclareInput("Stop");
    proto->DeclareOutput("Started");
    proto->DeclareOutput("Looped");
    proto->DeclareOutput("Stopped");
    proto->DeclareOutput("Finished");
    proto->DeclareInParameter("Animation Name", CKPGUID_STRING, "");
    proto->DeclareInParameter("Stoppable?", CKPGUID_BOOL, "TRUE");
    proto->DeclareInParameter("Orientate?", CKPGUID_BOOL, "FALSE");
    proto->DeclareInParameter("Loop?", CKPGUID_BOOL, "FALSE");
    proto->DeclareInParameter("Warp Length", CKPGUID_FLOAT, "0.0");
    proto->DeclareInParameter("FPS", CKPGUID_FLOAT, "15.0");
    proto->DeclareInParameter("Starting frame", CKPGUID_FLOAT, "0.0");
    proto->DeclareOutParameter("Current Frame", CKPGUID_INT);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetBehaviorFlags(CKBEHAVIOR_TARGETABLE);
    proto->SetFunction(PlayAnimationBehavior);
    *prototype = proto;
    return CK_OK;
}

namespace {

int StartAnimation(CKBehavior *behavior, CPerso &perso, const std::string &name) {
    const float warp = InputFloat(behavior, kWarp);
    // A negative slot means there is nothing to play: no animation is made current, yet Started
    // still fires and the block stays active, so the next call decides how it ends.
    const int slot =
        perso.RegisterAnimation(name.c_str(), InputFloat(behavior, kFps, 15.0f),
                                InputBool(behavior, kOrientate), warp, InputBool(behavior, kStoppable, true));
    if (slot >= 0) {
        perso.SetCurrentAnimation(slot);
        perso.ApplyPendingAnimation();
        // kStartFrame is index 6, so a block with only six parameters has no such value to read
        // and starts at frame 0.
        const float start =
            behavior->GetInputParameterCount() > kStartFrame ? InputFloat(behavior, kStartFrame) : 0.0f;
        if (start != 0.0f) {
            perso.SetAnimationFrame(slot, start);
            if (warp != 0.0f)
                Assert("PlayAnimation: Warning: If starting frame is not 0, you should use warp length=0 in "
                       "script '%s'",
                       OwnerScriptName(behavior));
        }
    }
    behavior->ActivateInput(kStart, false);
    behavior->ActivateOutput(kStarted);
    OutputInt(behavior, 0, 0);
    return kBlockAgain;
}

} // namespace

int PlayAnimationBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    CKBeObject *target = behavior->GetTarget();
    if (!target) {
        Assert("PlayAnimation: No character!");
        return kNoCharacter;
    }
    CPerso *perso = g_PersoManager.FindPersoNamed(target->GetName());
    if (!perso) {
        Assert("PlayAnimation : Couldn't find CPerso named (%s).. Does it have a PersoManager?",
               target->GetName());
        return kNoCharacter;
    }
    // This only warns; the animation plays all the same. HasSceneRow is tested first so that the
    // close-up value is looked up only for a scene that has a row.
    if (!GetPlayerControl().IsCutSceneMode() &&
        !(g_ArrayManager.HasSceneRow(g_SceneNumber) &&
          g_ArrayManager.IsSceneCloseUpInternal(g_SceneNumber) == 2) &&
        StartsWithNirel(target->GetName()))
        Assert("PlayAnimation : You should set the CutSceneMode ON before playing an animation on Nirel");
    const std::string name = InputText(behavior, kName);
    const bool loop = InputBool(behavior, kLoop);
    // On Start the animation may not be registered yet, so -1 is acceptable here; the check for it
    // comes after the Start branch has returned.
    const int slot = perso->GetAnimationIndex(name.c_str());
    if (behavior->IsInputActive(kStart))
        return StartAnimation(behavior, *perso, name);
    if (slot == -1)
        Assert("PlayAnimation : Invalid animation index.. This shouldn't happen.");
    // A Stop that arrives together with Start is not seen until the next call, because the Start
    // branch returns first.
    if (behavior->IsInputActive(kStop)) {
        perso->SetCurrentAnimation(-1);
        behavior->ActivateInput(kStop, false);
        behavior->ActivateOutput(kStopped);
        return kBlockDone;
    }
    // An unknown slot has no end to report.
    if (slot != -1 && perso->IsAnimationFinished(slot)) {
        // Without looping, the end clears the current animation and applies that at once. With
        // looping, Looped fires and the block goes on to the checks below.
        if (!loop) {
            perso->SetCurrentAnimation(-1);
            perso->ApplyPendingAnimation();
            behavior->ActivateOutput(kFinished);
            return kBlockDone;
        }
        behavior->ActivateOutput(kLooped);
    }
    // Something else has changed the character's current animation, so this block gives up without
    // touching the new one. The comparison ignores case.
    if (!os::EqualsNoCase(perso->GetCurrentAnimationName(), name)) {
        behavior->ActivateOutput(kStopped);
        return kBlockDone;
    }
    CKCharacter *character = perso->GetCharacter();
    CKAnimation *active = character ? character->GetActiveAnimation() : nullptr;
    // While the engine blends between two animations the active one is named "Warper", and its
    // frame says nothing about the requested animation, so 0 is reported. Otherwise the frame is
    // cut to a whole number: 12.9 gives 12.
    const bool warping = active && std::string_view(active->GetName()) == "Warper";
    OutputInt(behavior, 0, active && !warping ? static_cast<int>(active->GetFrame()) : 0);
    return kBlockAgain;
}
