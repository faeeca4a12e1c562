// "SetLightPower": a light's colour times an intensity (negative darkens).

#include "plugin/core/BlockDeclaration.h"
#include "plugin/media/blocks/Blocks.h"
#include "shared/DebugLog.h"

#include "engine/CK3dEntity.h"
#include "engine/CKAll.h"
#include "engine/CKParameter.h"
#include "engine/VxColor.h"

namespace {

// Sets a light's colour to a given colour scaled by an intensity. The behavior function casts its
// target to a light, reads both parameters with full-strength white as the fallback, and hands the
// products to the light. The light's former colour is not read, so repeated runs do not add up.
constexpr CKGUID kSetLightPowerGuid{0x78a15edf, 0x0cd911aa};
constexpr int kEngineError = 0xA008;

} // namespace

int SetLightPowerBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateSetLightPowerProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorSetLightPowerDecl() {
    return MorvaneBlockDeclaration(
        "SetLightPower", "Set the intensity and color of a light (Intensity can be negative)",
        kSetLightPowerGuid, "Morvane/Utils", CKCID_LIGHT, CreateSetLightPowerProto);
}

CKERROR CreateSetLightPowerProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("SetLightPower");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInParameter("Intensity", CKPGUID_PERCENTAGE, "100");
    proto->DeclareInParameter("Color", CKPGUID_COLOR);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetBehaviorFlags(CKBEHAVIOR_TARGETABLE);
    proto->SetFunction(SetLightPowerBehavior);
    *prototype = proto;
    return CK_OK;
}

int SetLightPowerBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    behavior->ActivateInput(0, false);
    // The output fires before the light is checked, so a wrong target does not stop the graph.
    behavior->ActivateOutput(0);
    auto *light = CKCast<CKLight>(behavior->GetTarget(), CKCID_LIGHT);
    if (!light) {
        Assert("SetLightPower: No light param specified");
        return kEngineError;
    }
    float intensity = 1.0f;
    // Set again after a failed read, so that a value the call may have half written is not used.
    if (behavior->GetInputParameterValue(0, &intensity) != CK_OK)
        intensity = 1.0f;
    VxColor color(1.0f, 1.0f, 1.0f, 1.0f);
    if (behavior->GetInputParameterValue(1, &color) != CK_OK)
        color = VxColor(1.0f, 1.0f, 1.0f, 1.0f);
    // Nothing is clamped, so negative intensities reach the light as negative components. Colour
    // (0.8, 0.5, 0.2) at intensity 0.5 becomes (0.4, 0.25, 0.1); alpha is scaled as well.
    light->SetColor(color.r * intensity, color.g * intensity, color.b * intensity, color.a * intensity);
    return CKBR_OK;
}
