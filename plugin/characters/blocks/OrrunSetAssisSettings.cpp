// "OrrunSetAssisSettings": the weights of the seated companion's idle
// choices; the ears' weight is fixed.

#include "plugin/characters/blocks/Blocks.h"
#include "plugin/characters/blocks/OrrunBlocks.h"

#include <array>

namespace {

// Lets a script set four of the weights in the shared g_OrrunTuning.seated. Values() lists where
// they live, and both directions use that list: "In" copies the input parameters into the tuning,
// while attaching the block copies the tuning into the inputs' sources.
constexpr CKGUID kOrrunSetAssisSettingsGuid{0x059e1fd6, 0x7cf370ae};

std::array<float *, 4> Values() {
    auto &w = g_OrrunTuning.seated;
    // The order must match the DeclareInParameter calls. Index 3 is left out as the fixed weight,
    // so the fourth input, "Jappe", goes to w[4].
    return {&w[0], &w[1], &w[2], &w[4]};
}

} // namespace

int OrrunSetAssisSettingsBehavior(const CKBehaviorContext &behaviorContext);
CKERROR OrrunSetAssisSettingsCallBack(const CKBehaviorContext &behaviorContext);
CKERROR CreateOrrunSetAssisSettingsProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorOrrunSetAssisSettingsDecl() {
    return OrrunBlockDeclaration("OrrunSetAssisSettings", "Sets settings for the Orrun State Machine",
                                 kOrrunSetAssisSettingsGuid, "Morvane/Characters",
                                 CreateOrrunSetAssisSettingsProto);
}

CKERROR CreateOrrunSetAssisSettingsProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = OrrunBlockPrototype("OrrunSetAssisSettings");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInParameter("Goto Debout", CKPGUID_PERCENTAGE);
    proto->DeclareInParameter("Goto Coucher", CKPGUID_PERCENTAGE);
    proto->DeclareInParameter("Gratte", CKPGUID_PERCENTAGE);
    proto->DeclareInParameter("Jappe", CKPGUID_PERCENTAGE);
    proto->SetFunction(OrrunSetAssisSettingsBehavior);
    // Only the attach message is asked for, the one ShowTuningValues acts on.
    proto->SetBehaviorCallbackFct(OrrunSetAssisSettingsCallBack, CKCB_BEHAVIORATTACH);
    *prototype = proto;
    return CK_OK;
}

int OrrunSetAssisSettingsBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (!TakeInput(behavior))
        return kBlockDone;
    // Writes straight through the pointers into the shared tuning, so the new weights outlast this
    // run.
    ReadTuningValues(behavior, Values());
    behavior->ActivateOutput(0);
    return kBlockDone;
}

CKERROR OrrunSetAssisSettingsCallBack(const CKBehaviorContext &behaviorContext) {
    ShowTuningValues(behaviorContext, Values());
    return CK_OK;
}
