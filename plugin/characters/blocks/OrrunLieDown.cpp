// "OrrunLieDown": a posture change for a cutscene; outside every cutscene mode
// the companion is left as it is.

#include "plugin/characters/blocks/Blocks.h"
#include "plugin/characters/blocks/OrrunBlocks.h"
#include "plugin/core/PlayerControl.h"

namespace {

// Passes a lie-down order to the companion, provided a cutscene mode is on. The behavior function
// takes "In", fires "Out", then checks for the companion and the mode before giving the order; it
// does not wait for the posture to be reached.
constexpr CKGUID kOrrunLieDownGuid{0x7865090c, 0x2afb107d};

} // namespace

int OrrunLieDownBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateOrrunLieDownProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorOrrunLieDownDecl() {
    return OrrunBlockDeclaration("OrrunLieDown", "Tells the Orrun to lie down", kOrrunLieDownGuid,
                                 "Morvane/Characters", CreateOrrunLieDownProto);
}

CKERROR CreateOrrunLieDownProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = OrrunBlockPrototype("OrrunLieDown");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->SetFunction(OrrunLieDownBehavior);
    *prototype = proto;
    return CK_OK;
}

int OrrunLieDownBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (!TakeInput(behavior))
        return kBlockDone;
    // Fired ahead of the checks, so the script goes on even when the order is refused.
    behavior->ActivateOutput(0);
    COrrun *orrun = CompanionOrReport("OrrunLieDown: Orrun not present!");
    if (!orrun)
        return kBlockDone;
    // Either mode is enough: the companion's own or the player control's. The order is refused
    // only when both are off.
    if (!orrun->IsInCutsceneMode() && !GetPlayerControl().IsCutSceneMode()) {
        Assert("OrrunLieDown: You should be in cutscene mode before calling this block");
        return kBlockDone;
    }
    orrun->LieDown();
    return kBlockDone;
}
