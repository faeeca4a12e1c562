// "NirelSendCall": the heroine places a call: a key pressed, the phone raised
// to her ear, in cut-scene mode.

#include "plugin/characters/Nirelia.h"
#include "plugin/characters/blocks/Blocks.h"
#include "plugin/characters/blocks/CharacterBlocks.h"
#include "plugin/core/PlayerControl.h"

namespace {

// Starts the calling gesture and holds the script until it ends. "In" switches cut-scene mode on
// and has the shared g_Nirelia raise the phone; the block then polls the player control on each
// run and fires "Out" when no action is in progress.
constexpr CKGUID kNirelSendCallGuid{0x533464de, 0x30760155};

} // namespace

int NirelSendCallBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateNirelSendCallProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorNirelSendCallDecl() {
    return MorvaneBlockDeclaration("NirelSendCall", "Nirel presses a button and puts the phone to her ear",
                                   kNirelSendCallGuid, "Morvane/Dialog", CKCID_BEOBJECT,
                                   CreateNirelSendCallProto);
}

CKERROR CreateNirelSendCallProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("NirelSendCall");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(NirelSendCallBehavior);
    *prototype = proto;
    return CK_OK;
}

int NirelSendCallBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (behavior->IsInputActive(0)) {
        behavior->ActivateInput(0, false);
        // The mode is set before the gesture begins. Nothing here switches it off again, so it is
        // still requested when "Out" fires and the script must end it elsewhere.
        GetPlayerControl().SetCutSceneMode(true);
        g_Nirelia.RaisePhoneToEar();
    }
    // Waits on any action in progress, not on this gesture in particular.
    if (GetPlayerControl().IsActionInProgress())
        return kBlockAgain;
    behavior->ActivateOutput(0);
    return kBlockDone;
}
