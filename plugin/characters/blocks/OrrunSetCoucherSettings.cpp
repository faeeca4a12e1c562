// "OrrunSetCoucherSettings": the weights of the lying companion's idle
// choices; sniff and muzzle weights are fixed.

#include "plugin/characters/blocks/Blocks.h"
#include "plugin/characters/blocks/OrrunBlocks.h"

#include <array>

namespace {

// Lets a script retune four of the companion's lying weights in the shared g_OrrunTuning. The
// prototype declares four percentage pins, and Values() lists the weight behind each pin in the
// same order. When triggered, the behavior passes that list to ReadTuningValues and fires its
// output; on attach, the callback passes the same list to ShowTuningValues. The pin order and the
// list must therefore change together.
constexpr CKGUID kOrrunSetCoucherSettingsGuid{0x0dc91faf, 0x14fc2b4c};

// The list follows the pins, not the array: pin 0 "Goto Debout" pairs with w[1], pin 1 "Goto
// Assis" with w[0], and pin 3 "Queue" with w[5]. The pointers lead into the global tuning, so they
// outlive the returned array.
std::array<float *, 4> Values() {
    auto &w = g_OrrunTuning.lying;
    return {&w[1], &w[0], &w[2], &w[5]};
}

} // namespace

int OrrunSetCoucherSettingsBehavior(const CKBehaviorContext &behaviorContext);
CKERROR OrrunSetCoucherSettingsCallBack(const CKBehaviorContext &behaviorContext);
CKERROR CreateOrrunSetCoucherSettingsProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorOrrunSetCoucherSettingsDecl() {
    return OrrunBlockDeclaration("OrrunSetCoucherSettings", "Sets settings for the Orrun State Machine",
                                 kOrrunSetCoucherSettingsGuid, "Morvane/Characters",
                                 CreateOrrunSetCoucherSettingsProto);
}

CKERROR CreateOrrunSetCoucherSettingsProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = OrrunBlockPrototype("OrrunSetCoucherSettings");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    // Moving or inserting a pin here shifts the pairing with Values().
    proto->DeclareInParameter("Goto Debout", CKPGUID_PERCENTAGE);
    proto->DeclareInParameter("Goto Assis", CKPGUID_PERCENTAGE);
    proto->DeclareInParameter("Baille", CKPGUID_PERCENTAGE);
    proto->DeclareInParameter("Queue", CKPGUID_PERCENTAGE);
    proto->SetFunction(OrrunSetCoucherSettingsBehavior);
    proto->SetBehaviorCallbackFct(OrrunSetCoucherSettingsCallBack, CKCB_BEHAVIORATTACH);
    *prototype = proto;
    return CK_OK;
}

int OrrunSetCoucherSettingsBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (!TakeInput(behavior))
        return kBlockDone;
    ReadTuningValues(behavior, Values());
    behavior->ActivateOutput(0);
    return kBlockDone;
}

CKERROR OrrunSetCoucherSettingsCallBack(const CKBehaviorContext &behaviorContext) {
    ShowTuningValues(behaviorContext, Values());
    return CK_OK;
}
