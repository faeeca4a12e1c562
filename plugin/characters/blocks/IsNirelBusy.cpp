// "IsNirelBusy": whether the heroine is busy, that is whether the player may
// not act now (and a cut-scene could not start cleanly).

#include "plugin/characters/blocks/Blocks.h"
#include "plugin/characters/blocks/CharacterBlocks.h"
#include "plugin/core/PlayerControl.h"

namespace {

// Turns the player control's CanPlayerAct() into a two-way branch for scripts. The declaration
// leads to the creator, the creator's prototype to the behavior function, which answers once for
// each activation of "In" and finishes in the same run.
constexpr CKGUID kIsNirelBusyGuid{0x0dcd2c36, 0x0d560d9f};
// Output indices, bound to the order in which the prototype declares "True" and "False";
// reordering those calls would swap the answers.
constexpr int kTrue = 0;
constexpr int kFalse = 1;

} // namespace

int IsNirelBusyBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateIsNirelBusyProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorIsNirelBusyDecl() {
    return MorvaneBlockDeclaration(
        "IsNirelBusy", "Check if Nirel is idle (i.e.: if cutscene mode is allowed)", kIsNirelBusyGuid,
        "Morvane/Cutscenes", CKCID_BEOBJECT, CreateIsNirelBusyProto);
}

CKERROR CreateIsNirelBusyProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("IsNirelBusy");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("True");
    proto->DeclareOutput("False");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(IsNirelBusyBehavior);
    *prototype = proto;
    return CK_OK;
}

int IsNirelBusyBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (!behavior->IsInputActive(0))
        return kBlockDone;
    behavior->ActivateInput(0, false);
    // The sense is inverted: a player who can act means she is not busy, so CanPlayerAct() true
    // fires "False" (output 1).
    behavior->ActivateOutput(GetPlayerControl().CanPlayerAct() ? kFalse : kTrue);
    return kBlockDone;
}
