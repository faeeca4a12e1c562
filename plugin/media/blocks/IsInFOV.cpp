// "IsInFOV": is the target within a cone around one axis of a referential?

#include "plugin/core/BlockDeclaration.h"
#include "plugin/media/FieldOfView.h"
#include "plugin/media/blocks/Blocks.h"

#include "engine/CK3dEntity.h"
#include "engine/CKAll.h"
#include "engine/CKParameter.h"

namespace {

// Declares a cone test on the target and hands the whole run to FieldOfViewBlockStep, which
// IsInFOV2d uses as well. The function receives nothing but the behaviour and a flag, so it
// depends on the inputs, outputs and parameters declared here.
constexpr CKGUID kIsInFOVGuid{0x3b6104ce, 0x3afa4443};

} // namespace

int IsInFOVBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateIsInFOVProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorIsInFOVDecl() {
    return MorvaneBlockDeclaration("IsInFOV",
                                   "Returns if the target object is in the FOV of the given angle width.",
                                   kIsInFOVGuid, "Morvane/Utils", CKCID_3DENTITY, CreateIsInFOVProto);
}

CKERROR CreateIsInFOVProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("IsInFOV");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("True");
    proto->DeclareOutput("False");
    // Keep the order of these declarations the same as in IsInFOV2d, since one step function
    // serves both blocks.
    proto->DeclareInParameter("Angle", CKPGUID_ANGLE, "0:15");
    proto->DeclareInParameter("Referential", CKPGUID_3DENTITY);
    proto->DeclareOutParameter("Result", CKPGUID_INT);
    proto->DeclareSetting("Direction", CKPGUID_DIRECTION, "-Z");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetBehaviorFlags(CKBEHAVIOR_TARGETABLE);
    proto->SetFunction(IsInFOVBehavior);
    *prototype = proto;
    return CK_OK;
}

int IsInFOVBehavior(const CKBehaviorContext &behaviorContext) {
    // False selects the full test, with no axis of the position left out.
    return FieldOfViewBlockStep(behaviorContext.Behavior, false);
}
