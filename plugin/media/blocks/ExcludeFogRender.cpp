// "ExcludeFogRender": a passive block; its target is drawn without fog for as
// long as the block is attached to it.

#include "plugin/core/BlockDeclaration.h"
#include "plugin/media/FogExclusion.h"
#include "plugin/media/blocks/Blocks.h"

#include "engine/CKAll.h"
#include "engine/CKBeObject.h"

namespace {

// Turns fog off for the target purely from the engine's callbacks: the prototype has no flow
// inputs and no behaviour function. Attaching or loading the block sets the exclusion, and
// detaching or deleting it takes the exclusion back. Both directions go through SetFogExcluded,
// which holds the actual work.
constexpr CKGUID kExcludeFogRenderGuid{0x27ac2c11, 0x385409e5};

} // namespace

CKERROR ExcludeFogRenderCallBack(const CKBehaviorContext &behaviorContext);
CKERROR CreateExcludeFogRenderProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorExcludeFogRenderDecl() {
    return MorvaneBlockDeclaration("ExcludeFogRender", "Target Object will be Not Affected By Fog.",
                                   kExcludeFogRenderGuid, "Morvane/FX", CKCID_RENDEROBJECT,
                                   CreateExcludeFogRenderProto);
}

CKERROR CreateExcludeFogRenderProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("ExcludeFogRender");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetBehaviorFlags(CKBEHAVIOR_TARGETABLE);
    proto->SetBehaviorCallbackFct(ExcludeFogRenderCallBack, CKCB_BEHAVIORALL);
    *prototype = proto;
    return CK_OK;
}

CKERROR ExcludeFogRenderCallBack(const CKBehaviorContext &behaviorContext) {
    auto *target = CKCast<CKRenderObject>(behaviorContext.Behavior->GetTarget(), CKCID_RENDEROBJECT);
    switch (behaviorContext.CallbackMessage) {
    case CKM_BEHAVIORATTACH:
    // Load is handled like attach so that a block arriving already attached from a file also sets
    // its exclusion.
    case CKM_BEHAVIORLOAD:
        SetFogExcluded(target, true);
        break;
    // Deleting the block must undo the exclusion as well, or the object could stay without fog
    // with no block left to restore it.
    case CKM_BEHAVIORDELETE:
    case CKM_BEHAVIORDETACH:
        SetFogExcluded(target, false);
        break;
    default:
        break;
    }
    return CK_OK;
}
