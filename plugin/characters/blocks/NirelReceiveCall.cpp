// "NirelReceiveCall": a call comes in: in cut-scene mode the heroine takes the
// phone out while it rings, presses a key and raises it to her ear.

#include "plugin/characters/Nirelia.h"
#include "plugin/characters/blocks/Blocks.h"
#include "plugin/characters/blocks/CharacterBlocks.h"
#include "plugin/core/PlayerControl.h"
#include "plugin/tables/ArrayManager.h"
#include "shared/DebugLog.h"

namespace {

constexpr CKGUID kNirelReceiveCallGuid{0x4276692d, 0x4b8e239f};

} // namespace

int NirelReceiveCallBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateNirelReceiveCallProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorNirelReceiveCallDecl() {
    return MorvaneBlockDeclaration("NirelReceiveCall", "Nirel presses a button and puts the phone to her ear",
                                   kNirelReceiveCallGuid, "Morvane/Dialog", CKCID_BEOBJECT,
                                   CreateNirelReceiveCallProto);
}

CKERROR CreateNirelReceiveCallProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("NirelReceiveCall");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(NirelReceiveCallBehavior);
    *prototype = proto;
    return CK_OK;
}

int NirelReceiveCallBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (behavior->IsInputActive(0)) {
        behavior->ActivateInput(0, false);
        GetPlayerControl().SetCutSceneMode(true);
        // With the phone already in her hand she only raises it.
        if (g_Nirelia.GetState() != kStatePhoneHolding)
            g_Nirelia.TakeOutPhone();
        g_Nirelia.PlayRingSound();
    }
    if (g_Nirelia.GetState() == kStatePhoneHolding)
        g_Nirelia.RaisePhoneToEar();
    if (GetPlayerControl().IsActionInProgress())
        return kBlockAgain;
    DebugLog("  Cellphone: Receiving call, CellIn=%i\n", g_ArrayManager.GetGameState("G_CellIn"));
    behavior->ActivateOutput(0);
    return kBlockDone;
}
