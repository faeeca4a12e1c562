// "SetDetectFOV": how wide the heroine notices items, and how far her head
// turns and tilts when she glances around.

#include "plugin/characters/InteractManager.h"
#include "plugin/characters/Nirelia.h"
#include "plugin/characters/blocks/Blocks.h"
#include "plugin/characters/blocks/CharacterBlocks.h"

namespace {

// Copies three angles from the script into two global objects: the detection angle goes to
// g_InteractManager, the two head limits to g_Nirelia. It needs no target, since both objects are
// fixed, and so the prototype isn't marked targetable and the block can sit on any CKBeObject. It
// ends in the call that applies the values.
constexpr CKGUID kSetDetectFOVGuid{0x5dde5dfa, 0x1cec7f4b};

} // namespace

int SetDetectFOVBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateSetDetectFOVProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorSetDetectFOVDecl() {
    return MorvaneBlockDeclaration("SetDetectFOV", "Sets FOV values for Nirel object detection",
                                   kSetDetectFOVGuid, "Morvane/Nirel", CKCID_BEOBJECT,
                                   CreateSetDetectFOVProto);
}

CKERROR CreateSetDetectFOVProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("SetDetectFOV");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    // The order of these three matters: the behaviour reads them by the bare indices 0, 1 and 2,
    // as detection, horizontal and vertical angle.
    proto->DeclareInParameter("Max detection FOV", CKPGUID_ANGLE, "110");
    proto->DeclareInParameter("Max horizontal head angle", CKPGUID_ANGLE, "155");
    proto->DeclareInParameter("Max vertical head angle", CKPGUID_ANGLE, "40");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(SetDetectFOVBehavior);
    *prototype = proto;
    return CK_OK;
}

int SetDetectFOVBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (!behavior->IsInputActive(0))
        return kBlockDone;
    behavior->ActivateInput(0, false);
    g_InteractManager.SetHeroineFov(InputFloat(behavior, 0));
    g_Nirelia.SetRandomLookLimits(InputFloat(behavior, 1), InputFloat(behavior, 2));
    behavior->ActivateOutput(0);
    return kBlockDone;
}
