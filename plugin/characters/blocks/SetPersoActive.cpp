// "SetPersoActive": shows and steps a registered character, or hides and
// stops it.

#include "plugin/characters/blocks/Blocks.h"
#include "plugin/characters/blocks/CharacterBlocks.h"
#include "shared/DebugLog.h"

namespace {

// Defines a one-shot script block that passes an on or off flag to the SetActive method of the
// targeted character. The behavior clears its input and fires Out first, and only then looks for
// the target and its CPerso.
constexpr CKGUID kSetPersoActiveGuid{0x00d03a2d, 0x3dac68e1};

} // namespace

int SetPersoActiveBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateSetPersoActiveProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorSetPersoActiveDecl() {
    return MorvaneBlockDeclaration("SetPersoActive", "Deactivates and activates a perso", kSetPersoActiveGuid,
                                   "Morvane/Characters", CKCID_CHARACTER, CreateSetPersoActiveProto);
}

CKERROR CreateSetPersoActiveProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("SetPersoActive");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInParameter("Activate?", CKPGUID_BOOL, "TRUE");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetBehaviorFlags(CKBEHAVIOR_TARGETABLE);
    proto->SetFunction(SetPersoActiveBehavior);
    *prototype = proto;
    return CK_OK;
}

int SetPersoActiveBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (!behavior->IsInputActive(0))
        return kBlockDone;
    behavior->ActivateInput(0, false);
    behavior->ActivateOutput(0);
    // The two failures differ: no target at all is reported and returns kNoCharacter, while a
    // target for which PersoOfTarget gives null is passed over and the block ends with kBlockDone.
    // Out has fired in both cases.
    if (!behavior->GetTarget()) {
        Assert("SetPersoActive : The character is NULL!");
        return kNoCharacter;
    }
    // A flag that cannot be read counts as true, in line with the "TRUE" declared for the
    // parameter, so the character is activated.
    if (CPerso *perso = PersoOfTarget(behavior))
        perso->SetActive(InputBool(behavior, 0, true));
    return kBlockDone;
}
