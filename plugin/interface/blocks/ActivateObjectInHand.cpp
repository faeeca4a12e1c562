// "ActivateObjectInHand": puts the named item in the heroine's hand.

#include "plugin/core/BlockDeclaration.h"
#include "plugin/interface/InventoryManager.h"
#include "plugin/interface/blocks/Blocks.h"

#include "engine/CKAll.h"
#include "engine/CKBehavior.h"
#include "engine/CKParameter.h"

namespace {

// Passes the text of its one parameter to the inventory manager as the current item and fires its
// output, all in one run. MorvaneBlockDeclaration ties the GUID to the prototype function, which
// in turn names the run function. The block keeps nothing for a later run.
constexpr CKGUID kActivateObjectInHandGuid{0x75265ff9, 0x12621113};

} // namespace

int ActivateObjectInHandBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateActivateObjectInHandProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorActivateObjectInHandDecl() {
    return MorvaneBlockDeclaration("ActivateObjectInHand", "Force the selection of this item",
                                   kActivateObjectInHandGuid, "Morvane/Gameplay", CKCID_BEOBJECT,
                                   CreateActivateObjectInHandProto);
}

CKERROR CreateActivateObjectInHandProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("ActivateObjectInHand");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    // The run function reads this back as index 0, so a parameter declared ahead of it would shift
    // the reading.
    proto->DeclareInParameter("Item Name", CKPGUID_STRING);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(ActivateObjectInHandBehavior);
    *prototype = proto;
    return CK_OK;
}

// The input is not tested: a run counts as an activation, and "Out" fires whatever SetCurrentItem
// made of the name.
int ActivateObjectInHandBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    behavior->ActivateInput(0, false);
    g_InventoryManager.SetCurrentItem(InputText(behavior, 0));
    behavior->ActivateOutput(0);
    return CKBR_OK;
}
