// "IsInFOV2d": IsInFOV with one axis of the target's position ignored.

#include "plugin/core/BlockDeclaration.h"
#include "plugin/media/FieldOfView.h"
#include "plugin/media/blocks/Blocks.h"

#include "engine/CK3dEntity.h"
#include "engine/CKAll.h"
#include "engine/CKParameter.h"

namespace {

// Offers the cone test of IsInFOV with one axis left out, which by default is Y. The run goes to
// the same FieldOfViewBlockStep, with a flag that asks for the flattened test. The two prototypes
// therefore have to agree on everything they have in common.
constexpr CKGUID kIsInFOV2dGuid{0x637d7f41, 0x02253120};

} // namespace

int IsInFOV2dBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateIsInFOV2dProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorIsInFOV2dDecl() {
    return MorvaneBlockDeclaration(
        "IsInFOV2d", "Returns if the target object is in the FOV of the given angle width, ignoring one axis",
        kIsInFOV2dGuid, "Morvane/Utils", CKCID_3DENTITY, CreateIsInFOV2dProto);
}

CKERROR CreateIsInFOV2dProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("IsInFOV2d");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("True");
    proto->DeclareOutput("False");
    proto->DeclareInParameter("Angle", CKPGUID_ANGLE, "0:15");
    proto->DeclareInParameter("Referential", CKPGUID_3DENTITY);
    proto->DeclareOutParameter("Result", CKPGUID_INT);
    proto->DeclareSetting("Direction", CKPGUID_DIRECTION, "-Z");
    // Comes after "Direction", so that setting keeps the same index in both blocks; putting this
    // one first would shift it.
    proto->DeclareSetting("Axis to ignore", CKPGUID_DIRECTION, "Y");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetBehaviorFlags(CKBEHAVIOR_TARGETABLE);
    proto->SetFunction(IsInFOV2dBehavior);
    *prototype = proto;
    return CK_OK;
}

int IsInFOV2dBehavior(const CKBehaviorContext &behaviorContext) {
    // True is the one difference from IsInFOV at run time: it makes the extra setting count.
    return FieldOfViewBlockStep(behaviorContext.Behavior, true);
}
