// "WaitActivationCloseUp": makes its target clickable inside a close-up and
// fires on the run after the click (in a close-up the heroine does not walk).

#include "plugin/characters/InteractManager.h"
#include "plugin/characters/Nirelia.h"
#include "plugin/core/BlockDeclaration.h"
#include "plugin/interface/ActivationItem.h"
#include "plugin/interface/InventoryManager.h"
#include "plugin/interface/blocks/Blocks.h"
#include "shared/DebugLog.h"

#include "engine/CK3dEntity.h"
#include "engine/CKAll.h"
#include "engine/CKBehavior.h"
#include "engine/CKParameter.h"

#include <string>

namespace {

// Works like WaitActivation, with the item stored between runs, but registers only inside a
// close-up and reads the click from g_Nirelia directly. After registration each run asks in turn
// whether she has a walk target, whether it is this block's item, whether the close-up still
// stands and whether the target counts as reached. The first two and the last make the block wait
// when they fail; a lost close-up stops it.
constexpr CKGUID kWaitActivationCloseUpGuid{0x650504ea, 0x09493e50};

// Parameter indices, in the order of the DeclareInParameter calls below.
enum Param { kDebugName, kActionType };

// Returns null after reporting a wrong scene or a missing target, and also hands back whatever
// null AddCloseUpItem gives. The caller turns each of these into CKBR_PARAMETERERROR and stores
// nothing.
CInteractItem *Register(CKBehavior *behavior) {
    const std::string name = InputText(behavior, kDebugName);
    if (!activation::IsCloseUpScene()) {
        Assert("WaitActivationCloseUp: Can't init '%s': We are not inside a closeup!", name.c_str());
        return nullptr;
    }
    auto *target = CKCast<CK3dEntity>(behavior->GetTarget(), CKCID_3DENTITY);
    if (!target) {
        Assert("WaitActivationCloseUp: No target object!");
        return nullptr;
    }
    return g_InteractManager.AddCloseUpItem(target, name.c_str(), behavior->GetParent(),
                                            InputInt(behavior, kActionType));
}

} // namespace

int WaitActivationCloseUpBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateWaitActivationCloseUpProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorWaitActivationCloseUpDecl() {
    return MorvaneBlockDeclaration(
        "WaitActivationCloseUp", "Same as WaitActivation but used inside closeup only",
        kWaitActivationCloseUpGuid, "Morvane/Gameplay", CKCID_3DOBJECT, CreateWaitActivationCloseUpProto);
}

CKERROR CreateWaitActivationCloseUpProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("WaitActivationCloseUp");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInParameter("Debug Object Name", CKPGUID_STRING);
    proto->DeclareInParameter("0:Action 1:Dia 3:Take 4:Warp 6:Zoom 7:ActionNO", CKPGUID_INT, "0");
    proto->DeclareLocalParameter("Item", CKPGUID_POINTER);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetBehaviorFlags(CKBEHAVIOR_TARGETABLE);
    proto->SetFunction(WaitActivationCloseUpBehavior);
    proto->SetBehaviorCallbackFct(activation::ActivationCallBack, CKCB_BEHAVIORALL);
    *prototype = proto;
    return CK_OK;
}

int WaitActivationCloseUpBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    CInteractItem *item = activation::RegisteredItem(behavior);
    if (behavior->IsInputActive(0)) {
        behavior->ActivateInput(0, false);
        // The first item is kept and waited on; registering again would overwrite the stored
        // pointer and leave the old item registered with no block to remove it.
        if (item) {
            Assert("WaitActivationCloseUp: The item '%s' was already created before init, something's wrong.",
                   item->GetName().c_str());
        } else {
            item = Register(behavior);
            if (!item)
                return CKBR_PARAMETERERROR;
            activation::StoreItem(behavior, item);
        }
    }
    if (!item)
        return CKBR_OK;
    // Several blocks may wait in the same close-up; the test against the item lets only the block
    // whose object was clicked go on.
    if (!g_Nirelia.IsWalkingToTarget() || !g_Nirelia.IsWalkTarget(item))
        return CKBR_ACTIVATENEXTFRAME;
    if (!activation::IsCloseUpScene()) {
        // Reported once: the block stops here and keeps its item until the scene goes.
        Assert("WaitActivationCloseUp: Can't activate now: we are not inside a closeup anymore!");
        return CKBR_PARAMETERERROR;
    }
    if (!g_Nirelia.IsTargetReached())
        return CKBR_ACTIVATENEXTFRAME;
    behavior->ActivateOutput(0);
    // Logged before RemoveItem, because the name is read from the item itself.
    DebugLog("  Activation closeup item named '%s'\n", item->GetName().c_str());
    g_Nirelia.ClearTargetReached();
    g_InteractManager.RemoveItem(item);
    activation::StoreItem(behavior, nullptr);
    // IsWalkingToTarget was true to get this far; unlike the other two activation blocks, this one
    // calls WalkingDone itself, after its item has been let go.
    g_Nirelia.WalkingDone();
    g_InventoryManager.BlockOpening();
    return CKBR_OK;
}
