// "ShowCloseUpBackButton": shows the close-up back button of a close-up scene
// and waits until the player has used it.

#include "plugin/core/BlockDeclaration.h"
#include "plugin/interface/InventoryManager.h"
#include "plugin/interface/blocks/Blocks.h"

#include "engine/CKAll.h"
#include "engine/CKBehavior.h"

namespace {

constexpr CKGUID kShowCloseUpBackButtonGuid{0x5f5e7a70, 0x4d3c51cf};

} // namespace

int ShowCloseUpBackButtonBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateShowCloseUpBackButtonProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorShowCloseUpBackButtonDecl() {
    return MorvaneBlockDeclaration("ShowCloseUpBackButton", "Show the closeup backbutton",
                                   kShowCloseUpBackButtonGuid, "Morvane/Base", CKCID_BEOBJECT,
                                   CreateShowCloseUpBackButtonProto);
}

CKERROR CreateShowCloseUpBackButtonProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("ShowCloseUpBackButton");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(ShowCloseUpBackButtonBehavior);
    *prototype = proto;
    return CK_OK;
}

// The block waits by polling: it asks to be run again each frame for as long as the inventory
// manager reports a back button, then fires Out once and stops.
int ShowCloseUpBackButtonBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    // In is active only on a run that triggers the block; the waiting runs skip this part and go
    // straight to the test. Clearing the input keeps the button from being shown anew every frame.
    if (behavior->IsInputActive(0)) {
        behavior->ActivateInput(0, false);
        g_InventoryManager.ShowBackButton(true);
    }
    // The test also runs in the frame that asks for the button. Should no button exist after that
    // call, Out fires at once instead of the script hanging.
    if (g_InventoryManager.IsBackButtonExist())
        return CKBR_ACTIVATENEXTFRAME;
    behavior->ActivateOutput(0);
    return CKBR_OK;
}
