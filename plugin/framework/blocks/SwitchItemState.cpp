// "SwitchItemState": moves every item of one state to another.

#include "plugin/framework/blocks/BlockDeclaration.h"
#include "plugin/framework/blocks/Blocks.h"
#include "plugin/tables/ArrayManager.h"

#include "engine/CKAll.h"
#include "engine/CKParameter.h"

namespace {

constexpr CKGUID kSwitchItemStateGuid{0x28b61d70, 0x76c672d8};

} // namespace

int SwitchItemStateBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateSwitchItemStateProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorSwitchItemStateDecl() {
    return MorvaneBlockDeclaration(
        "SwitchItemState", "Switch the state of all items in the global item array", kSwitchItemStateGuid,
        "Morvane/Array Management", CKCID_BEOBJECT, CreateSwitchItemStateProto);
}

// Index 0 is the state to look for and index 1 the state to give; swapping the two declarations
// would reverse the switch in existing scripts.
CKERROR CreateSwitchItemStateProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("SwitchItemState");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInParameter("Change state from value", CKPGUID_INT);
    // The two leading spaces are part of the parameter's name, so a lookup by name has to include
    // them.
    proto->DeclareInParameter("  To value", CKPGUID_INT);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(SwitchItemStateBehavior);
    *prototype = proto;
    return CK_OK;
}

int SwitchItemStateBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (!behavior->IsInputActive(0))
        return CKBR_OK;
    behavior->ActivateInput(0, false);
    // The whole change is left to the array manager in one call. The output fires afterwards even
    // if no item had the first state.
    g_ArrayManager.SwitchItemState(InputInt(behavior, 0), InputInt(behavior, 1));
    behavior->ActivateOutput(0);
    return CKBR_OK;
}
