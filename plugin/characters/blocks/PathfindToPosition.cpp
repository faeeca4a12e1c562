// "PathfindToPosition": walks a registered character to a point along the
// grid and waits for the walk's end.

#include "plugin/characters/blocks/Blocks.h"
#include "plugin/characters/blocks/CharacterBlocks.h"
#include "shared/DebugLog.h"

namespace {

// Starts a walk for a character and keeps itself running until that walk is over. Start hands the
// destination to the CPerso registered under the target's name, and Abort ends the walk early.
// After the inputs are handled, each call asks the character whether it is still walking, and
// "Finished" fires once it is not. The block stores no walk state of its own.
constexpr CKGUID kPathfindToPositionGuid{0x57404645, 0x42b25d2f};
enum Inputs { kStart, kAbort };

} // namespace

int PathfindToPositionBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreatePathfindToPositionProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorPathfindToPositionDecl() {
    return MorvaneBlockDeclaration(
        "PathfindToPosition", "Perform a pathfinding for a character. Use to bloc 'SetPathfindAnimations'.",
        kPathfindToPositionGuid, "Morvane/Characters", CKCID_CHARACTER, CreatePathfindToPositionProto);
}

CKERROR CreatePathfindToPositionProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("PathfindToPosition");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    // The order of the two inputs must match the Inputs enum.
    proto->DeclareInput("Start");
    proto->DeclareInput("Abort");
    proto->DeclareOutput("Finished");
    proto->DeclareInParameter("Destination position", CKPGUID_VECTOR);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetBehaviorFlags(CKBEHAVIOR_TARGETABLE);
    proto->SetFunction(PathfindToPositionBehavior);
    *prototype = proto;
    return CK_OK;
}

int PathfindToPositionBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    CKBeObject *target = behavior->GetTarget();
    if (!target) {
        Assert("PathfindToPosition: No character!");
        return kNoCharacter;
    }
    // Looked up by name on every call instead of being kept, so a character unregistered during
    // the walk ends the block with an error and not with a stale pointer.
    CPerso *perso = g_PersoManager.FindPersoNamed(target->GetName());
    if (!perso) {
        Assert("PathfindToPosition : Couldn't find CPerso named '%s'.. Does the perso have a PersoManager?",
               target->GetName());
        return kNoCharacter;
    }
    if (behavior->IsInputActive(kStart)) {
        // The destination is read only here, so changing the pin during a walk has no effect until
        // the next Start.
        perso->WalkToPosition(InputVector(behavior, 0));
        behavior->ActivateInput(kStart, false);
    }
    // Handled after Start: if both arrive in one call, the walk is begun and then ended.
    if (behavior->IsInputActive(kAbort)) {
        perso->WalkingDone();
        behavior->ActivateInput(kAbort, false);
    }
    if (perso->IsWalkActive())
        return kBlockAgain;
    // Reached after an abort as well as after a normal arrival, so "Finished" does not tell which
    // one happened.
    behavior->ActivateOutput(0);
    return kBlockDone;
}
