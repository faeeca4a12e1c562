// "SetActiveCameraV2": the block's camera becomes the view of the render
// context; without one, the view leaves every camera.

#include "plugin/core/BlockDeclaration.h"
#include "plugin/core/Globals.h"
#include "plugin/interface/blocks/Blocks.h"

#include "engine/CK3dEntity.h"
#include "engine/CKAll.h"
#include "engine/CKBehavior.h"
#include "engine/CKContext.h"
#include "engine/CKRenderContext.h"

namespace {

constexpr CKGUID kSetActiveCameraV2Guid{0x0f2a31c7, 0x01ce1dad};

} // namespace

int SetActiveCameraV2Behavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateSetActiveCameraV2Proto(CKBehaviorPrototype **prototype);

// The class id passed here is the camera's, the same class the behaviour casts its target to; the
// two have to agree.
CKObjectDeclaration *FillBehaviorSetActiveCameraV2Decl() {
    return MorvaneBlockDeclaration("SetActiveCameraV2", "Tells the camera to be the active one.",
                                   kSetActiveCameraV2Guid, "Morvane/Utils", CKCID_CAMERA,
                                   CreateSetActiveCameraV2Proto);
}

CKERROR CreateSetActiveCameraV2Proto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("SetActiveCameraV2");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    // Targetable lets a script aim the block at a camera other than the object that owns the
    // script; GetTarget in the behaviour then returns that object.
    proto->SetBehaviorFlags(CKBEHAVIOR_TARGETABLE);
    proto->SetFunction(SetActiveCameraV2Behavior);
    *prototype = proto;
    return CK_OK;
}

// One pass does everything: the input is cleared, Out is fired and the block goes back to sleep.
// Out fires whatever the outcome, so a script chained behind it goes on even when there is no
// render context or no camera.
int SetActiveCameraV2Behavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    behavior->ActivateInput(0, false);
    behavior->ActivateOutput(0);
    CKRenderContext *render = g_NemoContext ? g_NemoContext->GetPlayerRenderContext() : nullptr;
    // A target that is not a camera casts to null, and the null is passed on deliberately: it is
    // what detaches the view. Only the render context is tested here.
    if (render)
        render->AttachViewpointToCamera(CKCast<CKCamera>(behavior->GetTarget(), CKCID_CAMERA));
    return CKBR_OK;
}
