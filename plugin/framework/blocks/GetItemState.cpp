// "GetItemState": reads the state of an item.

#include "plugin/framework/blocks/BlockDeclaration.h"
#include "plugin/framework/blocks/Blocks.h"
#include "plugin/tables/ArrayManager.h"

#include "engine/CKAll.h"
#include "engine/CKParameter.h"

namespace {

// Registers a block that reads an item's state by name from g_ArrayManager and returns it as an
// integer. It only reads, and it does its work in the call in which In is triggered, so it never
// asks the engine for another frame.
constexpr CKGUID kGetItemStateGuid{0x47d028ee, 0x2e99094e};

} // namespace

int GetItemStateBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateGetItemStateProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorGetItemStateDecl() {
    return MorvaneBlockDeclaration(
        "GetItemState", "Queries the state of an object from the global item array", kGetItemStateGuid,
        "Morvane/Array Management", CKCID_BEOBJECT, CreateGetItemStateProto);
}

CKERROR CreateGetItemStateProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("GetItemState");
    // On failure the caller's pointer is left unwritten and the error code alone tells the engine
    // that there is no prototype; it is set only after the prototype has been completely
    // described.
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInParameter("Item Name", CKPGUID_STRING);
    proto->DeclareOutParameter("Value", CKPGUID_INT);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(GetItemStateBehavior);
    *prototype = proto;
    return CK_OK;
}

int GetItemStateBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (!behavior->IsInputActive(0))
        return CKBR_OK;
    behavior->ActivateInput(0, false);
    const std::string name = InputText(behavior, 0);
    OutputInt(behavior, 0, g_ArrayManager.GetItemState(name.c_str()));
    behavior->ActivateOutput(0);
    return CKBR_OK;
}
