// "OrrunStopPathFinding": ends the companion's walk.

#include "plugin/characters/blocks/Blocks.h"
#include "plugin/characters/blocks/OrrunBlocks.h"

namespace {

// Ends the companion's current pathfinding when a script triggers the block, then fires the
// output. It needs no parameters and, unlike the sit and stand blocks, no cutscene mode.
constexpr CKGUID kOrrunStopPathFindingGuid{0x4a4d7f0b, 0x15595084};

} // namespace

int OrrunStopPathFindingBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateOrrunStopPathFindingProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorOrrunStopPathFindingDecl() {
    return OrrunBlockDeclaration("OrrunStopPathFinding", "Tells if the Orrun to stop pathfinding",
                                 kOrrunStopPathFindingGuid, "Morvane/Characters",
                                 CreateOrrunStopPathFindingProto);
}

CKERROR CreateOrrunStopPathFindingProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = OrrunBlockPrototype("OrrunStopPathFinding");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->SetFunction(OrrunStopPathFindingBehavior);
    *prototype = proto;
    return CK_OK;
}

int OrrunStopPathFindingBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (!TakeInput(behavior))
        return kBlockDone;
    // A missing companion is reported and skipped, and the output below still fires, so the script
    // continues either way. With a companion, the stop request comes first, so following blocks
    // run after it.
    if (COrrun *orrun = CompanionOrReport("OrrunStopPathFinding: Orrun not present!"))
        orrun->StopPathFinding();
    behavior->ActivateOutput(0);
    return kBlockDone;
}
