// "OrrunSetPathfindingSettings": when the companion runs to the heroine and
// when it steps aside. The last input is read by nothing.

#include "plugin/characters/blocks/Blocks.h"
#include "plugin/characters/blocks/OrrunBlocks.h"

#include <array>

namespace {

// Lets a script set the refresh rate, two distances and stop ratio that g_OrrunTuning holds for
// the companion's pathfinding. Values() ties the first four pins to those fields in pin order. A
// trigger sends the list through ReadTuningValues and then fires the output, while attaching the
// block sends it to ShowTuningValues.
constexpr CKGUID kOrrunSetPathfindingSettingsGuid{0x133056c0, 0x2f696bd8};

// The far distance comes before the near one because the "Max" pin is declared before the "Min"
// pin. Swapping either pair alone would exchange the two limits.
std::array<float *, 4> Values() {
    auto &t = g_OrrunTuning;
    return {&t.refreshRate, &t.farDistance, &t.nearDistance, &t.stopRatio};
}

} // namespace

int OrrunSetPathfindingSettingsBehavior(const CKBehaviorContext &behaviorContext);
CKERROR OrrunSetPathfindingSettingsCallBack(const CKBehaviorContext &behaviorContext);
CKERROR CreateOrrunSetPathfindingSettingsProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorOrrunSetPathfindingSettingsDecl() {
    return OrrunBlockDeclaration("OrrunSetPathfindingSettings", "Sets settings for the Orrun Pathfinding",
                                 kOrrunSetPathfindingSettingsGuid, "Morvane/Characters",
                                 CreateOrrunSetPathfindingSettingsProto);
}

CKERROR CreateOrrunSetPathfindingSettingsProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = OrrunBlockPrototype("OrrunSetPathfindingSettings");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    // The first four pins line up with the four entries of Values(). The fifth has no entry, and
    // being last it does not shift the others; a new tuned pin would have to go before it, with
    // its pointer in the same place.
    proto->DeclareInParameter("Pathfinding Refresh Rate", CKPGUID_TIME);
    proto->DeclareInParameter("Distance Max from Nirel", CKPGUID_FLOAT);
    proto->DeclareInParameter("Distance Min from Nirel", CKPGUID_FLOAT);
    proto->DeclareInParameter("Ratio Min-Max to Stop PF", CKPGUID_PERCENTAGE);
    proto->DeclareInParameter("Radius from Nirel to PF to", CKPGUID_FLOAT);
    proto->SetFunction(OrrunSetPathfindingSettingsBehavior);
    proto->SetBehaviorCallbackFct(OrrunSetPathfindingSettingsCallBack, CKCB_BEHAVIORATTACH);
    *prototype = proto;
    return CK_OK;
}

int OrrunSetPathfindingSettingsBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (!TakeInput(behavior))
        return kBlockDone;
    // The values are taken over before the output is activated below, so blocks that follow in the
    // script find the new tuning.
    ReadTuningValues(behavior, Values());
    behavior->ActivateOutput(0);
    return kBlockDone;
}

CKERROR OrrunSetPathfindingSettingsCallBack(const CKBehaviorContext &behaviorContext) {
    ShowTuningValues(behaviorContext, Values());
    return CK_OK;
}
