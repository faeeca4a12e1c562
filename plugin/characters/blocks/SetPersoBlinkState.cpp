// "SetPersoBlinkState": a registered character blinks, or keeps its eyes
// open or closed.

#include "plugin/characters/blocks/Blocks.h"
#include "plugin/characters/blocks/CharacterBlocks.h"
#include "shared/DebugLog.h"

namespace {

// Defines a one-shot script block that hands a blink state, given as a number, to the targeted
// character. The behavior clears its input, fires Out, and then applies the number if the target
// has a CPerso.
constexpr CKGUID kSetPersoBlinkStateGuid{0x79225240, 0x3f6505ba};

} // namespace

int SetPersoBlinkStateBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateSetPersoBlinkStateProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorSetPersoBlinkStateDecl() {
    return MorvaneBlockDeclaration(
        "SetPersoBlinkState", "Sets wether a perso should blink, keep their eyes open or closed.",
        kSetPersoBlinkStateGuid, "Morvane/Characters", CKCID_CHARACTER, CreateSetPersoBlinkStateProto);
}

CKERROR CreateSetPersoBlinkStateProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("SetPersoBlinkState");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    // The state is a plain integer with no declared default, and the behavior hands it to
    // SetBlinkState as read, so the meaning of each number is not settled in this block.
    proto->DeclareInParameter("Blink State", CKPGUID_INT);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetBehaviorFlags(CKBEHAVIOR_TARGETABLE);
    proto->SetFunction(SetPersoBlinkStateBehavior);
    *prototype = proto;
    return CK_OK;
}

int SetPersoBlinkStateBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (!behavior->IsInputActive(0))
        return kBlockDone;
    behavior->ActivateInput(0, false);
    behavior->ActivateOutput(0);
    // A missing target is reported but still returns kBlockDone, where SetPersoActive returns
    // kNoCharacter. Out has already fired, so the script goes on either way.
    if (!behavior->GetTarget()) {
        Assert("SetPersoBlinkState - Character is NULL");
        return kBlockDone;
    }
    if (CPerso *perso = PersoOfTarget(behavior))
        perso->SetBlinkState(InputInt(behavior, 0));
    return kBlockDone;
}
