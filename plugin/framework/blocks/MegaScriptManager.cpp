// "MegaScriptManager": dropped on a script that runs across scenes; keeps it
// off in every scene until a MegaScriptActiver switches it on.

#include "plugin/framework/DynamicLoad.h"
#include "plugin/framework/blocks/BlockDeclaration.h"
#include "plugin/framework/blocks/Blocks.h"

#include "engine/CKAll.h"

namespace {

// Holds its owner script inactive in all scenes, working purely from engine callbacks. The
// prototype has no inputs, outputs or execution function, so the block does nothing during normal
// frames. It shares SetScriptActiveInAllScenes with MegaScriptActiver, which is the way to switch
// the script on again.
constexpr CKGUID kMegaScriptManagerGuid{0x40e90065, 0x0ead3eb7};

} // namespace

CKERROR MegaScriptManagerCallBack(const CKBehaviorContext &behaviorContext);
CKERROR CreateMegaScriptManagerProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorMegaScriptManagerDecl() {
    return MorvaneBlockDeclaration("MegaScriptManager", "Drop this on a multi-scene script",
                                   kMegaScriptManagerGuid, "Morvane/Cutscenes", CKCID_BEOBJECT,
                                   CreateMegaScriptManagerProto);
}

CKERROR CreateMegaScriptManagerProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("MegaScriptManager");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    // Subscribes to all behavior messages; the callback itself picks out the ones that matter.
    proto->SetBehaviorCallbackFct(MegaScriptManagerCallBack, CKCB_BEHAVIORALL);
    *prototype = proto;
    return CK_OK;
}

CKERROR MegaScriptManagerCallBack(const CKBehaviorContext &behaviorContext) {
    switch (behaviorContext.CallbackMessage) {
    case CKM_BEHAVIORDELETE:
    case CKM_BEHAVIORATTACH:
    case CKM_BEHAVIORDETACH:
    case CKM_BEHAVIORRESET:
    case CKM_BEHAVIORLOAD:
        // All five messages share this action, so a reset also undoes an earlier activation. Pause
        // and resume are not among them and leave the script's state alone.
        SetScriptActiveInAllScenes(behaviorContext.Behavior->GetOwnerScript(), false);
        break;
    default:
        break;
    }
    return CK_OK;
}
