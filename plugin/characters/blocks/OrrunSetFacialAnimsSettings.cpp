// "OrrunSetFacialAnimsSettings": the curves and lengths of the companion's
// mouth when it barks and pants. The curves are copied: the composition that
// holds them may be freed while the companion lives on.

#include "plugin/characters/blocks/Blocks.h"
#include "plugin/characters/blocks/OrrunBlocks.h"

#include <optional>

namespace {

// Stores the mouth curves and lengths for barking and panting in g_OrrunTuning when a script
// triggers the block. Its four pins alternate curve and length, bark first. Curves pass through
// InputCurve, which yields a value or nothing, while lengths are read as plain floats. No attach
// callback is registered, so the tuning changes here only when the behavior runs.
constexpr CKGUID kOrrunSetFacialAnimsSettingsGuid{0x0efc6a04, 0x2be70626};

// Reads into a local curve and returns it by value, so the result does not refer to the pin. If
// ReadFrom fails, the result is empty instead of a half-read curve.
std::optional<CK2dCurve> InputCurve(const CKBehavior *behavior, int index) {
    CK2dCurve curve;
    if (!curve.ReadFrom(behavior->GetInputParameter(index)))
        return std::nullopt;
    return curve;
}

} // namespace

int OrrunSetFacialAnimsSettingsBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateOrrunSetFacialAnimsSettingsProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorOrrunSetFacialAnimsSettingsDecl() {
    return OrrunBlockDeclaration(
        "OrrunSetFacialAnimsSettings", "Sets settings for the Orrun Facial Animation",
        kOrrunSetFacialAnimsSettingsGuid, "Morvane/Characters", CreateOrrunSetFacialAnimsSettingsProto);
}

CKERROR CreateOrrunSetFacialAnimsSettingsProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = OrrunBlockPrototype("OrrunSetFacialAnimsSettings");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    // The behavior reads these pins by number: 0 and 2 are curves, 1 and 3 lengths.
    proto->DeclareInParameter("Jappe Facial Anim Curve", CKPGUID_2DCURVE);
    proto->DeclareInParameter("Jappe Length", CKPGUID_TIME);
    proto->DeclareInParameter("Halete Facial Anim Curve", CKPGUID_2DCURVE);
    proto->DeclareInParameter("Halete Length", CKPGUID_TIME);
    proto->SetFunction(OrrunSetFacialAnimsSettingsBehavior);
    *prototype = proto;
    return CK_OK;
}

int OrrunSetFacialAnimsSettingsBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (!TakeInput(behavior))
        return kBlockDone;
    // An unreadable curve assigns the empty result, so a curve set by an earlier trigger does not
    // survive it.
    g_OrrunTuning.barkCurve = InputCurve(behavior, 0);
    g_OrrunTuning.barkLength = InputFloat(behavior, 1);
    g_OrrunTuning.pantCurve = InputCurve(behavior, 2);
    g_OrrunTuning.pantLength = InputFloat(behavior, 3);
    behavior->ActivateOutput(0);
    return kBlockDone;
}
