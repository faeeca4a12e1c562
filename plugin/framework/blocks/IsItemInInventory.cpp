// "IsItemInInventory": whether an item is in the inventory.

#include "plugin/framework/blocks/BlockDeclaration.h"
#include "plugin/framework/blocks/Blocks.h"
#include "plugin/tables/ArrayManager.h"

#include "engine/CKAll.h"
#include "engine/CKParameter.h"

namespace {

constexpr CKGUID kIsItemInInventoryGuid{0x2f6d20e4, 0x5f55252b};

} // namespace

int IsItemInInventoryBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateIsItemInInventoryProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorIsItemInInventoryDecl() {
    return MorvaneBlockDeclaration(
        "IsItemInInventory", "Queries the state of an object from the global item array",
        kIsItemInInventoryGuid, "Morvane/Array Management", CKCID_BEOBJECT, CreateIsItemInInventoryProto);
}

// No output parameter is declared, so a composition learns only held or not held and never the
// item state itself. Output 0 has to remain "True" and output 1 "False" for
// IsItemInInventoryBehavior.
CKERROR CreateIsItemInInventoryProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("IsItemInInventory");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("True");
    proto->DeclareOutput("False");
    proto->DeclareInParameter("Item Name", CKPGUID_STRING);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(IsItemInInventoryBehavior);
    *prototype = proto;
    return CK_OK;
}

// Any nonzero item state counts as in the inventory: states 1 and 2 both fire output 0, and only
// state 0 fires output 1.
int IsItemInInventoryBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    // Leaves without touching the outputs when the block was not triggered.
    if (!behavior->IsInputActive(0))
        return CKBR_OK;
    behavior->ActivateInput(0, false);
    // Copied into a string that lives to the end of the function, so the pointer passed to the
    // lookup below stays valid during the call.
    const std::string name = InputText(behavior, 0);
    // An unknown item (-1) counts as held, as it always has.
    behavior->ActivateOutput(g_ArrayManager.GetItemState(name.c_str()) != 0 ? 0 : 1);
    return CKBR_OK;
}
