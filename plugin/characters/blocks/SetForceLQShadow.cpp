// "SetForceLQShadow": a registered character keeps its blob shadows at the
// high detail level.

#include "plugin/characters/blocks/Blocks.h"
#include "plugin/characters/blocks/CharacterBlocks.h"
#include "shared/DebugLog.h"

namespace {

// Defines a one-shot script block that passes one boolean to the targeted character. The
// declaration function gives the engine the GUID and the prototype creator, the creator describes
// the pins and binds the behavior function, and that function does the work when its input is
// active.
constexpr CKGUID kSetForceLQShadowGuid{0x03791c01, 0x6d604456};

} // namespace

int SetForceLQShadowBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateSetForceLQShadowProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorSetForceLQShadowDecl() {
    return MorvaneBlockDeclaration(
        "SetForceLQShadow", "Sets if the low quality shadow should be forced or not", kSetForceLQShadowGuid,
        "Morvane/Characters", CKCID_CHARACTER, CreateSetForceLQShadowProto);
}

CKERROR CreateSetForceLQShadowProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("SetForceLQShadow");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    // No default value is declared here and the read in the behavior passes no fallback, unlike
    // SetHeadControl, which uses true in both places.
    proto->DeclareInParameter("Force Low Quality Shadow", CKPGUID_BOOL);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetBehaviorFlags(CKBEHAVIOR_TARGETABLE);
    proto->SetFunction(SetForceLQShadowBehavior);
    *prototype = proto;
    return CK_OK;
}

int SetForceLQShadowBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (!behavior->IsInputActive(0))
        return kBlockDone;
    behavior->ActivateInput(0, false);
    // Out fires before the character is looked up, so the script goes on even when PersoOfTarget
    // finds nobody and the setting reaches no one.
    behavior->ActivateOutput(0);
    if (CPerso *perso = PersoOfTarget(behavior))
        perso->SetForceLQShadow(InputBool(behavior, 0));
    return kBlockDone;
}
