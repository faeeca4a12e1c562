// "SnapInFrontOfCam": puts its target ten units in front of a camera when it
// is attached.

#include "plugin/core/BlockDeclaration.h"
#include "plugin/media/blocks/Blocks.h"

#include "engine/CK3dEntity.h"
#include "engine/CKAll.h"
#include "engine/CKContext.h"
#include "engine/CKParameter.h"
#include "engine/CKRenderContext.h"

namespace {

constexpr CKGUID kSnapInFrontOfCamGuid{0x743d2963, 0x73ff2598};
constexpr int kNoTarget = 0xA004;
// What the attach message answers, placed or not.
constexpr int kAttachAnswer = 2;

} // namespace

CKERROR SnapInFrontOfCamCallBack(const CKBehaviorContext &behaviorContext);
CKERROR CreateSnapInFrontOfCamProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorSnapInFrontOfCamDecl() {
    return MorvaneBlockDeclaration(
        "SnapInFrontOfCam", "Set the position of the target object instantly in front of a specified cam",
        kSnapInFrontOfCamGuid, "Morvane/Utils", CKCID_3DENTITY, CreateSnapInFrontOfCamProto);
}

CKERROR CreateSnapInFrontOfCamProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("SnapInFrontOfCam");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInParameter("Camera (current if null)", CKPGUID_CAMERA);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    // There is no SetFunction here: the block does its work in the callback alone, in answer to
    // engine messages.
    proto->SetBehaviorCallbackFct(SnapInFrontOfCamCallBack, CKCB_BEHAVIORALL);
    *prototype = proto;
    return CK_OK;
}

CKERROR SnapInFrontOfCamCallBack(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    auto *target = CKCast<CK3dEntity>(behavior->GetTarget(), CKCID_3DENTITY);
    // Tested ahead of the message, so a missing target answers kNoTarget whatever the message is.
    if (!target)
        return kNoTarget;
    if (behaviorContext.CallbackMessage != CKM_BEHAVIORATTACH)
        return CK_OK;
    // The block's own parameter wins; the camera attached to the player's render context is used
    // only when the parameter yields no camera. With neither, the target stays where it is.
    CK3dEntity *camera = CKCast<CKCamera>(behavior->GetInputParameterObject(0), CKCID_CAMERA);
    if (!camera)
        if (const CKRenderContext *rc = behaviorContext.Context->GetPlayerRenderContext())
            camera = rc->GetAttachedCamera();
    if (!camera)
        return kAttachAnswer;
    const VxVector ahead(0.0f, 0.0f, 10.0f);
    // The vector is read in the camera's frame, z pointing ahead: for an unrotated camera at (5,
    // 2, 0) the target goes to (5, 2, 10). Only the position is set, and it does not follow the
    // camera afterwards.
    target->SetPosition(&ahead, camera, false);
    return kAttachAnswer;
}
