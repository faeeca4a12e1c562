// "SetPanOffset": holds the pan's scroll at the given offset for as long as it
// runs; "Off" gives the pan camera back its following.

#include "plugin/core/BlockDeclaration.h"
#include "plugin/interface/blocks/Blocks.h"
#include "plugin/media/MultiPanEffectManager.h"
#include "plugin/media/PanManager.h"

#include "engine/CKAll.h"
#include "engine/CKBehavior.h"
#include "engine/CKParameter.h"

namespace {

constexpr CKGUID kSetPanOffsetGuid{0x43cc4356, 0x2a2054d8};

} // namespace

int SetPanOffsetBehavior(const CKBehaviorContext &behaviorContext);
CKERROR SetPanOffsetCallBack(const CKBehaviorContext &behaviorContext);
CKERROR CreateSetPanOffsetProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorSetPanOffsetDecl() {
    return MorvaneBlockDeclaration(
        "SetPanOffset", "Sets and forces the offset for a pan as long as it's not deactivated",
        kSetPanOffsetGuid, "Morvane/Base", CKCID_BEOBJECT, CreateSetPanOffsetProto);
}

CKERROR CreateSetPanOffsetProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("SetPanOffset");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    // The order of these declarations gives the indices used in the behaviour: On is input 0, Off
    // is input 1.
    proto->DeclareInput("On");
    proto->DeclareInput("Off");
    proto->DeclareOutput("Exit off");
    proto->DeclareInParameter("X Offset", CKPGUID_INT);
    proto->DeclareInParameter("Y Offset", CKPGUID_INT);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(SetPanOffsetBehavior);
    // The callback is what releases the pan when the block is stopped by something other than its
    // Off input.
    proto->SetBehaviorCallbackFct(SetPanOffsetCallBack, CKCB_BEHAVIORALL, nullptr);
    *prototype = proto;
    return CK_OK;
}

// The block runs again every frame until Off arrives, and each run reads both offsets anew, so a
// script that changes them while the block is running moves the pan on the next frame.
int SetPanOffsetBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    // Off is tested before anything else, so it wins when both inputs are active in the same
    // frame. On is not cleared while the block holds the pan, which is why both inputs are cleared
    // here.
    if (behavior->IsInputActive(1)) {
        behavior->ActivateInput(0, false);
        behavior->ActivateInput(1, false);
        behavior->ActivateOutput(0);
        g_PanManager.SetScriptOffset(false);
        // Returning CKBR_OK instead of asking for the next frame is what ends the hold.
        return CKBR_OK;
    }
    g_PanManager.ScrollTo(static_cast<float>(InputInt(behavior, 0)),
                          static_cast<float>(InputInt(behavior, 1)), true);
    g_PanManager.SetScriptOffset(true);
    // The sprites are placed after the scroll, so that what they take from the pan is this frame's
    // offset and not the last one's.
    g_MultiPanEffectManager.UpdateSpritePositions();
    return CKBR_ACTIVATENEXTFRAME;
}

// Deleting, detaching or resetting the block, or deactivating its script, ends the frame-by-frame
// runs without passing through Off. The flag lives in the pan manager and outlasts the block, so
// it would otherwise stay set with nothing left to hold the offset.
CKERROR SetPanOffsetCallBack(const CKBehaviorContext &behaviorContext) {
    switch (behaviorContext.CallbackMessage) {
    case CKM_BEHAVIORDELETE:
    case CKM_BEHAVIORDETACH:
    case CKM_BEHAVIORRESET:
    case CKM_BEHAVIORDEACTIVATESCRIPT:
        g_PanManager.SetScriptOffset(false);
        break;
    default:
        break;
    }
    return CK_OK;
}
