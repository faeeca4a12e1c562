// "OrrunSit": a posture change for a cutscene; outside every cutscene mode
// the companion is left as it is.

#include "plugin/characters/blocks/Blocks.h"
#include "plugin/characters/blocks/OrrunBlocks.h"
#include "plugin/core/PlayerControl.h"

namespace {

// Makes the companion sit on a script's request, but only while the companion or the player
// control is in cutscene mode. The block has no parameters and finishes in the call that triggers
// it.
constexpr CKGUID kOrrunSitGuid{0x05b565eb, 0x4fa17889};

} // namespace

int OrrunSitBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateOrrunSitProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorOrrunSitDecl() {
    return OrrunBlockDeclaration("OrrunSit", "Tells the Orrun to sit down", kOrrunSitGuid,
                                 "Morvane/Characters", CreateOrrunSitProto);
}

CKERROR CreateOrrunSitProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = OrrunBlockPrototype("OrrunSit");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->SetFunction(OrrunSitBehavior);
    *prototype = proto;
    return CK_OK;
}

int OrrunSitBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (!TakeInput(behavior))
        return kBlockDone;
    // The output fires before the checks, so the script goes on even when the companion is absent
    // or the request is refused.
    behavior->ActivateOutput(0);
    COrrun *orrun = CompanionOrReport("OrrunSit: Orrun not present!");
    if (!orrun)
        return kBlockDone;
    // Either cutscene mode is enough. The request is refused only when both are off, and then the
    // posture stays unchanged.
    if (!orrun->IsInCutsceneMode() && !GetPlayerControl().IsCutSceneMode()) {
        Assert("OrrunSit: You should be in cutscene mode before calling this block");
        return kBlockDone;
    }
    orrun->Sit();
    return kBlockDone;
}
