// "PersoOrient": turns a registered character toward an orientation with a
// turn animation, then sets the orientation exactly.

#include "plugin/characters/blocks/Blocks.h"
#include "plugin/characters/blocks/CharacterBlocks.h"
#include "shared/DebugLog.h"

namespace {

// Turns a registered character toward the wanted orientation over several calls. The trigger picks
// the left or right animation from the shorter description the character gives of the turn, its
// angle and side, and starts it. The "State" local then carries the progress: 0 while turning, 1
// once close enough. In state 1 the exact orientation is set and the output fires.
constexpr CKGUID kPersoOrientGuid{0x25250167, 0x16a00e19};
// Pin numbers, in the order the prototype declares them.
enum Params { kLeft, kRight, kWarp, kFps, kOrientation };
constexpr int kStateLocal = 0;
// The turn ends when the remaining angle is strictly below this: 0.14 ends it, 0.15 does not.
constexpr float kFacingReached = 0.15f;

void SetStateLocal(CKBehavior *behavior, int state) {
    behavior->SetLocalParameterValue(kStateLocal, &state, sizeof state);
}

} // namespace

int PersoOrientBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreatePersoOrientProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorPersoOrientDecl() {
    return MorvaneBlockDeclaration("PersoOrient", "Rotate a perso to an orientation", kPersoOrientGuid,
                                   "Morvane/Cutscenes", CKCID_CHARACTER, CreatePersoOrientProto);
}

CKERROR CreatePersoOrientProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("PersoOrient");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInParameter("Left Animation", CKPGUID_STRING, "");
    proto->DeclareInParameter("Right Animation", CKPGUID_STRING, "");
    proto->DeclareInParameter("Warp Length", CKPGUID_FLOAT, "5.0");
    proto->DeclareInParameter("FPS", CKPGUID_FLOAT, "30.0");
    proto->DeclareInParameter("Desired Orientation (euler)", CKPGUID_EULERANGLES);
    proto->DeclareLocalParameter("State", CKPGUID_INT);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetBehaviorFlags(CKBEHAVIOR_TARGETABLE);
    proto->SetFunction(PersoOrientBehavior);
    *prototype = proto;
    return CK_OK;
}

int PersoOrientBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    CKBeObject *target = behavior->GetTarget();
    if (!target) {
        Assert("PersoOrient: No character!");
        return kNoCharacter;
    }
    CPerso *perso = g_PersoManager.FindPersoNamed(target->GetName());
    if (!perso) {
        Assert("PersoOrient : Couldn't find CPerso named (%s).. Does it have a PersoManager?",
               target->GetName());
        return kNoCharacter;
    }
    // Read on every call, so a pin that changes during the turn moves the goal, though the
    // animation chosen at the start stays.
    const VxVector desired = InputVector(behavior, kOrientation);
    float angle = 0.0f;
    int side = kSideLeft;
    if (behavior->IsInputActive(0)) {
        behavior->ActivateInput(0, false);
        perso->ComputeTurnToOrientation(desired, angle, side);
        const std::string name = InputText(behavior, side == kSideLeft ? kLeft : kRight);
        const int slot = perso->RegisterAnimation(name.c_str(), InputFloat(behavior, kFps, 30.0f), true,
                                                  InputFloat(behavior, kWarp, 5.0f), true);
        // A negative slot means there is no animation to start. The state steps below still run,
        // but the block then waits for the angle to shrink by other means.
        if (slot >= 0) {
            perso->SetCurrentAnimation(slot);
            perso->ApplyPendingAnimation();
        }
        // A finished turn leaves 1 behind, which would make a new trigger snap straight to the
        // orientation.
        SetStateLocal(behavior, 0);
    }
    int state = 0;
    behavior->GetLocalParameterValue(kStateLocal, &state);
    if (state == 0) {
        // Only the angle matters here; the side was used when the turn began. A character that
        // already faces the goal passes this test in the triggering call, so its new animation is
        // cleared at once.
        perso->ComputeTurnToOrientation(desired, angle, side);
        if (angle < kFacingReached) {
            // Slot -1 stands for no animation, which ends the turn before the orientation is set
            // in the next call.
            perso->SetCurrentAnimation(-1);
            perso->ApplyPendingAnimation();
            SetStateLocal(behavior, 1);
        }
        return kBlockAgain;
    }
    if (state == 1) {
        // Up to 0.15 of the angle may remain after the animation, and this removes it.
        perso->SetOrientation(desired);
        behavior->ActivateOutput(0);
        return kBlockDone;
    }
    return kBlockAgain;
}
