// "OrrunSetStateChangeDelays": how long the companion idles in each posture.

#include "plugin/characters/blocks/Blocks.h"
#include "plugin/characters/blocks/OrrunBlocks.h"

#include <array>

namespace {

// Lets a script set the shortest and longest delay for the standing, seated and lying postures,
// kept as pairs in g_OrrunTuning. Values() flattens the three pairs into six pointers in the order
// of the pins. The behavior uses the list to read the pins when triggered, and the callback uses
// it to show values on attach.
constexpr CKGUID kOrrunSetStateChangeDelaysGuid{0x51bd6cd6, 0x03ab2491};

// Element 0 of each pair is the minimum and element 1 the maximum. Posture p, counted from 0, thus
// owns pins 2p and 2p + 1: for the seated posture p is 1, so pin 2 sets seatedDelay[0] and pin 3
// sets seatedDelay[1].
std::array<float *, 6> Values() {
    auto &t = g_OrrunTuning;
    return {&t.standingDelay[0], &t.standingDelay[1], &t.seatedDelay[0],
            &t.seatedDelay[1],   &t.lyingDelay[0],    &t.lyingDelay[1]};
}

} // namespace

int OrrunSetStateChangeDelaysBehavior(const CKBehaviorContext &behaviorContext);
CKERROR OrrunSetStateChangeDelaysCallBack(const CKBehaviorContext &behaviorContext);
CKERROR CreateOrrunSetStateChangeDelaysProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorOrrunSetStateChangeDelaysDecl() {
    return OrrunBlockDeclaration("OrrunSetStateChangeDelays", "Sets settings for the Orrun State Machine",
                                 kOrrunSetStateChangeDelaysGuid, "Morvane/Characters",
                                 CreateOrrunSetStateChangeDelaysProto);
}

CKERROR CreateOrrunSetStateChangeDelaysProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = OrrunBlockPrototype("OrrunSetStateChangeDelays");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    // Keep minimum before maximum in each pair, and the postures in the order of Values().
    proto->DeclareInParameter("Debout Min", CKPGUID_TIME);
    proto->DeclareInParameter("Debout Max", CKPGUID_TIME);
    proto->DeclareInParameter("Assis Min", CKPGUID_TIME);
    proto->DeclareInParameter("Assis Max", CKPGUID_TIME);
    proto->DeclareInParameter("Coucher Min", CKPGUID_TIME);
    proto->DeclareInParameter("Coucher Max", CKPGUID_TIME);
    proto->SetFunction(OrrunSetStateChangeDelaysBehavior);
    proto->SetBehaviorCallbackFct(OrrunSetStateChangeDelaysCallBack, CKCB_BEHAVIORATTACH);
    *prototype = proto;
    return CK_OK;
}

int OrrunSetStateChangeDelaysBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (!TakeInput(behavior))
        return kBlockDone;
    ReadTuningValues(behavior, Values());
    behavior->ActivateOutput(0);
    return kBlockDone;
}

CKERROR OrrunSetStateChangeDelaysCallBack(const CKBehaviorContext &behaviorContext) {
    // Uses the same list as the behavior, so a pin is shown with the field it writes.
    ShowTuningValues(behaviorContext, Values());
    return CK_OK;
}
