// "NirelEndCall": the heroine ends a call: the phone goes back into her coat
// through the phone panel, or only down from her ear into her hand.

#include "plugin/characters/Nirelia.h"
#include "plugin/characters/blocks/Blocks.h"
#include "plugin/characters/blocks/CharacterBlocks.h"
#include "plugin/core/PlayerControl.h"

namespace {

// Starts the end-of-call gesture on the heroine and holds the script until it is over. "In" calls
// EndCall on the shared g_Nirelia; after that the block polls the player control on each run and
// fires "Out" once no action is in progress. The block keeps no state of its own.
constexpr CKGUID kNirelEndCallGuid{0x68727076, 0x74064919};

} // namespace

int NirelEndCallBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateNirelEndCallProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorNirelEndCallDecl() {
    return MorvaneBlockDeclaration(
        "NirelEndCall", "Nirel presses a button and puts the phone to her coat or hand", kNirelEndCallGuid,
        "Morvane/Dialog", CKCID_BEOBJECT, CreateNirelEndCallProto);
}

CKERROR CreateNirelEndCallProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("NirelEndCall");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInParameter("Range?", CKPGUID_BOOL, "TRUE");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(NirelEndCallBehavior);
    *prototype = proto;
    return CK_OK;
}

int NirelEndCallBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (behavior->IsInputActive(0)) {
        behavior->ActivateInput(0, false);
        // "Range?" is read only when "In" arrives, so changing it during the gesture has no effect
        // on this block.
        g_Nirelia.EndCall(InputBool(behavior, 0, true));
    }
    // Also tested on the starting run: if EndCall sets no action going, "Out" fires at once.
    if (GetPlayerControl().IsActionInProgress())
        return kBlockAgain;
    behavior->ActivateOutput(0);
    return kBlockDone;
}
