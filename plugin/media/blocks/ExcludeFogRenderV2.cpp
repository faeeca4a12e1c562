// "ExcludeFogRenderV2": from "In" on, its target is drawn without fog.

#include "plugin/core/BlockDeclaration.h"
#include "plugin/media/FogExclusion.h"
#include "plugin/media/blocks/Blocks.h"

#include "engine/CKAll.h"
#include "engine/CKBeObject.h"

namespace {

// Excludes the target from fog when the flow reaches "In", and lifts the exclusion from the
// callback. Unlike ExcludeFogRender, attaching or loading does nothing here, so the block has to
// be activated before it has an effect. Once set, the exclusion lasts without further runs until
// the block is reset, detached or deleted.
constexpr CKGUID kExcludeFogRenderV2Guid{0x51c40d7a, 0x5ec6786f};

// Shared by the behaviour and the callback, so that both set and clear the flag on the same kind
// of object, looked up afresh at each call.
CKRenderObject *Target(const CKBehavior *behavior) {
    return CKCast<CKRenderObject>(behavior->GetTarget(), CKCID_RENDEROBJECT);
}

} // namespace

int ExcludeFogRenderV2Behavior(const CKBehaviorContext &behaviorContext);
CKERROR ExcludeFogRenderV2CallBack(const CKBehaviorContext &behaviorContext);
CKERROR CreateExcludeFogRenderV2Proto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorExcludeFogRenderV2Decl() {
    return MorvaneBlockDeclaration("ExcludeFogRenderV2", "Target Object will be Not Affected By Fog.",
                                   kExcludeFogRenderV2Guid, "Morvane/FX", CKCID_RENDEROBJECT,
                                   CreateExcludeFogRenderV2Proto);
}

CKERROR CreateExcludeFogRenderV2Proto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("ExcludeFogRenderV2");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetBehaviorFlags(CKBEHAVIOR_TARGETABLE);
    proto->SetFunction(ExcludeFogRenderV2Behavior);
    proto->SetBehaviorCallbackFct(ExcludeFogRenderV2CallBack, CKCB_BEHAVIORALL);
    *prototype = proto;
    return CK_OK;
}

int ExcludeFogRenderV2Behavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    // A run without "In" changes nothing; it neither sets nor clears the exclusion.
    if (behavior->IsInputActive(0)) {
        behavior->ActivateInput(0, false);
        behavior->ActivateOutput(0);
        SetFogExcluded(Target(behavior), true);
    }
    return CKBR_OK;
}

CKERROR ExcludeFogRenderV2CallBack(const CKBehaviorContext &behaviorContext) {
    switch (behaviorContext.CallbackMessage) {
    case CKM_BEHAVIORDELETE:
    case CKM_BEHAVIORDETACH:
    // A reset puts the object back in the fog, so a restarted composition begins from the normal
    // state and needs "In" again.
    case CKM_BEHAVIORRESET:
        SetFogExcluded(Target(behaviorContext.Behavior), false);
        break;
    default:
        break;
    }
    return CK_OK;
}
