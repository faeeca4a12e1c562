// "DeselectCurrentItem": empties the heroine's hand.

#include "plugin/framework/blocks/BlockDeclaration.h"
#include "plugin/framework/blocks/Blocks.h"
#include "plugin/interface/InventoryManager.h"

#include "engine/CKAll.h"
#include "engine/CKParameter.h"

namespace {

// Registers a one-shot block that passes the request on to g_InventoryManager, which owns the
// selection; the block keeps no state of its own. The GUID is what saved scripts use to find the
// block, so changing it would cut them off from this code.
constexpr CKGUID kDeselectCurrentItemGuid{0x38b8410e, 0x4c7a791b};

} // namespace

int DeselectCurrentItemBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateDeselectCurrentItemProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorDeselectCurrentItemDecl() {
    return MorvaneBlockDeclaration("DeselectCurrentItem", "Deselect the item presently held by the player",
                                   kDeselectCurrentItemGuid, "Morvane/Gameplay", CKCID_BEOBJECT,
                                   CreateDeselectCurrentItemProto);
}

CKERROR CreateDeselectCurrentItemProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("DeselectCurrentItem");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(DeselectCurrentItemBehavior);
    *prototype = proto;
    return CK_OK;
}

int DeselectCurrentItemBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (!behavior->IsInputActive(0))
        return CKBR_OK;
    behavior->ActivateInput(0, false);
    // Activating an output only marks it; the engine follows its links after this function
    // returns. Blocks linked to Out therefore run once the deselection below has been made,
    // although the call comes second.
    behavior->ActivateOutput(0);
    g_InventoryManager.DeselectCurrentItem();
    return CKBR_OK;
}
