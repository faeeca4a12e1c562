// "SetTimeFactor": the engine's time scale (1 is normal speed).

#include "plugin/core/BlockDeclaration.h"
#include "plugin/media/blocks/Blocks.h"

#include "engine/CKAll.h"
#include "engine/CKContext.h"
#include "engine/CKTimeManager.h"

namespace {

// Passes the "Speed" input to the engine's time manager as its scale factor when "In" is active.
// The setting belongs to the whole engine, so the block needs no target and its prototype is not
// marked targetable.
constexpr CKGUID kSetTimeFactorGuid{0x426d43e5, 0x46a27090};

} // namespace

int SetTimeFactorBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateSetTimeFactorProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorSetTimeFactorDecl() {
    return MorvaneBlockDeclaration("SetTimeFactor", "Control the time scale", kSetTimeFactorGuid,
                                   "Morvane/Utils", CKCID_BEOBJECT, CreateSetTimeFactorProto);
}

CKERROR CreateSetTimeFactorProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("SetTimeFactor");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInParameter("Speed", CKPGUID_FLOAT);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(SetTimeFactorBehavior);
    *prototype = proto;
    return CK_OK;
}

int SetTimeFactorBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (!behavior->IsInputActive(0))
        return CKBR_OK;
    // The input is consumed and the output fired before the speed is read, so the script goes on
    // even when there is no time manager.
    behavior->ActivateInput(0, false);
    behavior->ActivateOutput(0);
    // Zero is what gets applied if the read writes nothing. A speed of 0.5 halves the scaled time
    // of a frame.
    float speed = 0.0f;
    behavior->GetInputParameterValue(0, &speed);
    if (CKTimeManager *time = behaviorContext.Context->GetTimeManager())
        time->SetTimeScaleFactor(speed);
    return CKBR_OK;
}
