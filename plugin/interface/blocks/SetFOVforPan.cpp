// "SetFOVforPan": narrows a camera's field of view to the part of a pan that
// one screen shows.

#include "plugin/core/BlockDeclaration.h"
#include "plugin/interface/blocks/Blocks.h"
#include "shared/DebugLog.h"

#include "engine/CK3dEntity.h"
#include "engine/CKAll.h"
#include "engine/CKBehavior.h"
#include "engine/CKParameter.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr CKGUID kSetFOVforPanGuid{0x3c8778f5, 0x272b0303};

enum Param { kCameraParam, kWidthParam, kHeightParam };

// The screen shows 800 x 600 pixels of the pan: the view narrows by the larger
// of the two ratios.
float PanScale(int width, int height) {
    return std::max(static_cast<float>(width) * 0.00125f, static_cast<float>(height) * 0.0016666667f);
}

} // namespace

int SetFOVforPanBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateSetFOVforPanProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorSetFOVforPanDecl() {
    return MorvaneBlockDeclaration("SetFOVforPan", "Sets the FOV for the camera of a pan scene",
                                   kSetFOVforPanGuid, "Morvane/Base", CKCID_BEOBJECT,
                                   CreateSetFOVforPanProto);
}

CKERROR CreateSetFOVforPanProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("SetFOVforPan");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareInParameter("Camera", CKPGUID_CAMERAOBJECT);
    proto->DeclareInParameter("Pan Width", CKPGUID_INT);
    proto->DeclareInParameter("Pan Height", CKPGUID_INT);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(SetFOVforPanBehavior);
    *prototype = proto;
    return CK_OK;
}

int SetFOVforPanBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (!behavior->IsInputActive(0))
        return CKBR_OK;
    behavior->ActivateInput(0, false);
    const int width = InputInt(behavior, kWidthParam);
    const int height = InputInt(behavior, kHeightParam);
    auto *camera = CKCast<CKCamera>(behavior->GetInputParameterObject(kCameraParam), CKCID_CAMERA);
    if (!camera)
        return CKBR_OK;
    const float scale = PanScale(width, height);
    // An empty pan would open the view to a half turn or turn it inside out.
    if (!(scale > 0.0f)) {
        Assert("SetFOVforPan: invalid pan size %d x %d, the field of view is left unchanged", width, height);
        return CKBR_OK;
    }
    camera->SetFov(2.0f * std::atan(std::tan(camera->GetFov() * 0.5f) / scale));
    return CKBR_OK;
}
