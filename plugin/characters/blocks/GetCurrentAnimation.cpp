// "GetCurrentAnimation": the engine animation of a registered character's
// current slot.

#include "plugin/characters/blocks/Blocks.h"
#include "plugin/characters/blocks/CharacterBlocks.h"
#include "shared/DebugLog.h"

namespace {

constexpr CKGUID kGetCurrentAnimationGuid{0x11a11518, 0x0162170d};

} // namespace

int GetCurrentAnimationBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateGetCurrentAnimationProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorGetCurrentAnimationDecl() {
    return MorvaneBlockDeclaration("GetCurrentAnimation", "Get the Current Animation on a Character",
                                   kGetCurrentAnimationGuid, "Morvane/Utils", CKCID_CHARACTER,
                                   CreateGetCurrentAnimationProto);
}

CKERROR CreateGetCurrentAnimationProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("GetCurrentAnimation");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareOutParameter("Animation", CKPGUID_ANIMATION);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetBehaviorFlags(CKBEHAVIOR_TARGETABLE);
    proto->SetFunction(GetCurrentAnimationBehavior);
    *prototype = proto;
    return CK_OK;
}

// Input handling and the lookup are separate: a run without an active input still refreshes the
// output parameter but does not fire Out. On either error return the parameter is not written and
// keeps its earlier value.
int GetCurrentAnimationBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (behavior->IsInputActive(0)) {
        behavior->ActivateInput(0, false);
        // Out is activated before the checks below, so the script goes on even when the run then
        // returns kBadParameter.
        behavior->ActivateOutput(0);
    }
    CKBeObject *target = behavior->GetTarget();
    if (!target) {
        Assert("GetCurrentAnimation: Character NULL");
        return kBadParameter;
    }
    // The character must be registered with g_PersoManager; a plain engine character has no slots
    // to ask about and ends in the assert.
    CPerso *perso = g_PersoManager.FindPersoCharacter(target);
    if (!perso) {
        Assert("GetCurrentAnimation: Character %s is not PersoManaged", target->GetName());
        return kBadParameter;
    }
    // The slot number is asked for anew on each run and turned into the engine object here, so the
    // output follows a change of animation only when the block runs again.
    behavior->SetOutputParameterObject(0, perso->GetAnimationObject(perso->GetCurrentAnimation()));
    return kBlockDone;
}
