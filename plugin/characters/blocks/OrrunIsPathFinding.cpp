// "OrrunIsPathFinding": whether the companion walks.

#include "plugin/characters/blocks/Blocks.h"
#include "plugin/characters/blocks/OrrunBlocks.h"

namespace {

// Reports to a script, as a boolean output parameter, whether the companion is finding its path at
// this moment. The shared helpers supply the declaration, the basic prototype and the handling of
// "In"; each activation gives one answer in the same run.
constexpr CKGUID kOrrunIsPathFindingGuid{0x64f510a1, 0x09f305f4};

} // namespace

int OrrunIsPathFindingBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateOrrunIsPathFindingProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorOrrunIsPathFindingDecl() {
    return OrrunBlockDeclaration("OrrunIsPathFinding", "Tells if the Orrun is currently pathfinding or not",
                                 kOrrunIsPathFindingGuid, "Morvane/Characters",
                                 CreateOrrunIsPathFindingProto);
}

CKERROR CreateOrrunIsPathFindingProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = OrrunBlockPrototype("OrrunIsPathFinding");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareOutParameter("Is Pathfinding", CKPGUID_BOOL);
    proto->SetFunction(OrrunIsPathFindingBehavior);
    *prototype = proto;
    return CK_OK;
}

int OrrunIsPathFindingBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (!TakeInput(behavior))
        return kBlockDone;
    // Without a companion the output parameter is not written and keeps whatever it held before,
    // while "Out" fires all the same. A script cannot tell that case from a real answer by the
    // outputs alone.
    if (COrrun *orrun = CompanionOrReport("OrrunIsPathFinding: Orrun not present!"))
        OutputInt(behavior, 0, orrun->IsPathFinding() ? 1 : 0);
    behavior->ActivateOutput(0);
    return kBlockDone;
}
