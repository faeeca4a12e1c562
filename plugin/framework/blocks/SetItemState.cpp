// "SetItemState": sets the state of an item, the inventory told unless asked not to.

#include "plugin/framework/blocks/BlockDeclaration.h"
#include "plugin/framework/blocks/Blocks.h"
#include "plugin/tables/ArrayManager.h"

#include "engine/CKAll.h"
#include "engine/CKParameter.h"

namespace {

// The engine looks a block's prototype up by this GUID, so it must be unique among blocks and must
// not change once compositions use the block.
constexpr CKGUID kSetItemStateGuid{0x722031bb, 0x08c01ed4};

} // namespace

int SetItemStateBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateSetItemStateProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorSetItemStateDecl() {
    return MorvaneBlockDeclaration("SetItemState", "Set the state of an Item (global array)",
                                   kSetItemStateGuid, "Morvane/Array Management", CKCID_BEOBJECT,
                                   CreateSetItemStateProto);
}

// The order of declaration sets the indices SetItemStateBehavior reads: name 0, state 1, fade flag
// 2. A new parameter belongs at the end, or the later indices shift.
CKERROR CreateSetItemStateProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("SetItemState");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInParameter("Item Name", CKPGUID_STRING);
    proto->DeclareInParameter("State Value", CKPGUID_INT);
    proto->DeclareInParameter("Fade Item Icon", CKPGUID_BOOL, "TRUE");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(SetItemStateBehavior);
    *prototype = proto;
    return CK_OK;
}

int SetItemStateBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (!behavior->IsInputActive(0))
        return CKBR_OK;
    // The input stays active until it is cleared; left set, it would set the state again on a
    // later call.
    behavior->ActivateInput(0, false);
    const std::string name = InputText(behavior, 0);
    const int state = InputInt(behavior, 1);
    // Instances saved before the fade flag existed always notify the inventory.
    const bool notify = behavior->GetInputParameterCount() < 3 || InputInt(behavior, 2) != 0;
    // With two input parameters the count test settles notify as true and index 2 is not read;
    // with three, a flag of 0 makes it false.
    g_ArrayManager.SetItemState(name.c_str(), state, notify);
    behavior->ActivateOutput(0);
    return CKBR_OK;
}
