// "OrrunSetDeboutSettings": the weights of the standing companion's idle
// choices. The inputs come in another order than the draw walks them.

#include "plugin/characters/blocks/Blocks.h"
#include "plugin/characters/blocks/OrrunBlocks.h"

#include <array>

namespace {

// Lets a script retune the eleven standing weights in g_OrrunTuning. Pins and weights are numbered
// differently, so Values() builds its pointer list through the kDrawEntry table. The behavior
// gives that list to ReadTuningValues when triggered, and the callback gives it to
// ShowTuningValues on attach, so both use one mapping. A new pin needs a change in the prototype,
// the table and the array size alike.
constexpr CKGUID kOrrunSetDeboutSettingsGuid{0x1a08777a, 0x3d6f7ab0};

// The draw's entry of each input, in input order.
constexpr std::size_t kDrawEntry[] = {0, 1, 2, 3, 5, 6, 7, 10, 8, 9, 4};

// Entry i points at the weight of pin i. The first four match directly; after that pin 4 "Etire"
// goes to standing[5], pin 7 "Queue" to standing[10] and pin 10 "Sent Marche" to standing[4]. The
// table holds each index from 0 to 10 once, so no two pins share a weight.
std::array<float *, 11> Values() {
    std::array<float *, 11> values{};
    // The loop runs to the size of the array, not of the table, so kDrawEntry must have at least
    // as many entries.
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = &g_OrrunTuning.standing[kDrawEntry[i]];
    return values;
}

} // namespace

int OrrunSetDeboutSettingsBehavior(const CKBehaviorContext &behaviorContext);
CKERROR OrrunSetDeboutSettingsCallBack(const CKBehaviorContext &behaviorContext);
CKERROR CreateOrrunSetDeboutSettingsProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorOrrunSetDeboutSettingsDecl() {
    return OrrunBlockDeclaration("OrrunSetDeboutSettings", "Sets settings for the Orrun State Machine",
                                 kOrrunSetDeboutSettingsGuid, "Morvane/Characters",
                                 CreateOrrunSetDeboutSettingsProto);
}

CKERROR CreateOrrunSetDeboutSettingsProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = OrrunBlockPrototype("OrrunSetDeboutSettings");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    // These declarations fix the pin numbers that index kDrawEntry.
    proto->DeclareInParameter("Pathfind", CKPGUID_PERCENTAGE);
    proto->DeclareInParameter("Goto Assis", CKPGUID_PERCENTAGE);
    proto->DeclareInParameter("Goto Coucher", CKPGUID_PERCENTAGE);
    proto->DeclareInParameter("Snif", CKPGUID_PERCENTAGE);
    proto->DeclareInParameter("Etire", CKPGUID_PERCENTAGE);
    proto->DeclareInParameter("Gratte", CKPGUID_PERCENTAGE);
    proto->DeclareInParameter("Jappe", CKPGUID_PERCENTAGE);
    proto->DeclareInParameter("Queue", CKPGUID_PERCENTAGE);
    proto->DeclareInParameter("Sent2", CKPGUID_PERCENTAGE);
    proto->DeclareInParameter("Sent3", CKPGUID_PERCENTAGE);
    proto->DeclareInParameter("Sent Marche", CKPGUID_PERCENTAGE);
    proto->SetFunction(OrrunSetDeboutSettingsBehavior);
    proto->SetBehaviorCallbackFct(OrrunSetDeboutSettingsCallBack, CKCB_BEHAVIORATTACH);
    *prototype = proto;
    return CK_OK;
}

int OrrunSetDeboutSettingsBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (!TakeInput(behavior))
        return kBlockDone;
    ReadTuningValues(behavior, Values());
    behavior->ActivateOutput(0);
    return kBlockDone;
}

CKERROR OrrunSetDeboutSettingsCallBack(const CKBehaviorContext &behaviorContext) {
    ShowTuningValues(behaviorContext, Values());
    return CK_OK;
}
