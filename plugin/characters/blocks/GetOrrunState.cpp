// "GetOrrunState": the companion's posture (0 standing, 1 seated, 2 lying);
// without a companion the output keeps its value.

#include "plugin/characters/blocks/Blocks.h"
#include "plugin/characters/blocks/OrrunBlocks.h"

namespace {

constexpr CKGUID kGetOrrunStateGuid{0x15784e7c, 0x743d0b7b};

} // namespace

int GetOrrunStateBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateGetOrrunStateProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorGetOrrunStateDecl() {
    return OrrunBlockDeclaration("GetOrrunState", "Returns the state of the Orrun", kGetOrrunStateGuid,
                                 "Morvane/Characters", CreateGetOrrunStateProto);
}

CKERROR CreateGetOrrunStateProto(CKBehaviorPrototype **prototype) {
    // The shared helper supplies the prototype, and only the output parameter and the function are
    // added here. The run function activates output 0, so the helper's prototype has to provide
    // it.
    CKBehaviorPrototype *proto = OrrunBlockPrototype("GetOrrunState");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareOutParameter("Internal State", CKPGUID_INT);
    proto->SetFunction(GetOrrunStateBehavior);
    *prototype = proto;
    return CK_OK;
}

int GetOrrunStateBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    // Without an input taken, neither the parameter nor Out is touched.
    if (!TakeInput(behavior))
        return kBlockDone;
    // g_Orrun may be null. Out fires all the same, so a script that must tell a fresh posture from
    // an old value has to know by other means whether the companion exists.
    if (g_Orrun)
        OutputInt(behavior, 0, g_Orrun->GetPosture());
    behavior->ActivateOutput(0);
    return kBlockDone;
}
