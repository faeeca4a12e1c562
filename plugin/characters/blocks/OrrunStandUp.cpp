// "OrrunStandUp": a posture change for a cutscene; outside every cutscene mode
// the companion is left as it is.

#include "plugin/characters/blocks/Blocks.h"
#include "plugin/characters/blocks/OrrunBlocks.h"
#include "plugin/core/PlayerControl.h"

namespace {

// Makes the companion stand up on a script's request, under the condition that the companion or
// the player control is in cutscene mode. The block takes no parameters and is done after one
// call.
constexpr CKGUID kOrrunStandUpGuid{0x4041649c, 0x281934c4};

} // namespace

int OrrunStandUpBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateOrrunStandUpProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorOrrunStandUpDecl() {
    return OrrunBlockDeclaration("OrrunStandUp", "Tells the Orrun to stand up", kOrrunStandUpGuid,
                                 "Morvane/Characters", CreateOrrunStandUpProto);
}

CKERROR CreateOrrunStandUpProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = OrrunBlockPrototype("OrrunStandUp");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->SetFunction(OrrunStandUpBehavior);
    *prototype = proto;
    return CK_OK;
}

int OrrunStandUpBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (!TakeInput(behavior))
        return kBlockDone;
    // Activated ahead of the checks so that a missing companion or a refused request does not
    // stall the script. The output therefore does not prove that the companion stood up.
    behavior->ActivateOutput(0);
    COrrun *orrun = CompanionOrReport("OrrunStandUp: Orrun not present!");
    if (!orrun)
        return kBlockDone;
    // With one of the two modes on, the call goes through; with both off, it is reported and
    // dropped.
    if (!orrun->IsInCutsceneMode() && !GetPlayerControl().IsCutSceneMode()) {
        Assert("OrrunStandUp: You should be in cutscene mode before calling this block");
        return kBlockDone;
    }
    orrun->StandUp();
    return kBlockDone;
}
