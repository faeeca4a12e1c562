// "WaitActivationWarp": makes its target a clickable exit; fires once the
// heroine has walked to (or, keeping on walking, past) the exit frame.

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

namespace {

// Registers an exit with an optional walking plane and then waits for the heroine to reach it. The
// item lives in the block's store between runs, and activation::HasReached decides when the wait
// is over. On arrival the output fires, the reached mark is cleared, the item is removed and the
// store is emptied, in that order. Unlike WaitActivation, nothing is refreshed while waiting: the
// parameters count at registration only.
constexpr CKGUID kWaitActivationWarpGuid{0x110f0784, 0x4b405cd5};
// Used for instances that lack the cursor parameter; keep it equal to the "4" declared as that
// parameter's default.
constexpr int kDefaultCursor = 4;

// Parameter indices, in the order of the DeclareInParameter calls below.
enum Param { kExitPosition, kExitOrientation, kWalkingPlane, kKeepWalking, kCursorDirection };

// Builds the exit item, or reports and returns null inside a close-up or without a target. The
// orientation is handed on as typed, without the conversion to radians that WaitActivation makes.
CInteractItem *Register(CKBehavior *behavior) {
    if (activation::IsCloseUpScene()) {
        Assert("WaitActivationWarp: Can't init item: We are inside a closeup!");
        return nullptr;
    }
    auto *target = CKCast<CK3dEntity>(behavior->GetTarget(), CKCID_3DENTITY);
    VxVector position, degrees;
    behavior->GetInputParameterValue(kExitPosition, &position);
    behavior->GetInputParameterValue(kExitOrientation, &degrees);
    if (!target) {
        Assert("WaitActivationWarp: No target object!");
        return nullptr;
    }
    // Instances may hold fewer parameters than the prototype now declares. With 4 of them, indices
    // 0 to 3, the walking plane at index 2 is read but the cursor at index 4 falls back to the
    // default.
    const int count = behavior->GetInputParameterCount();
    auto *plane = count > kWalkingPlane
                      ? CKCast<CK3dEntity>(behavior->GetInputParameterObject(kWalkingPlane), CKCID_3DENTITY)
                      : nullptr;
    // Starts at true, matching the declared default, so a read that writes nothing leaves the
    // heroine walking on.
    CKBOOL keepWalking = 1;
    behavior->GetInputParameterValue(kKeepWalking, &keepWalking);
    const int cursor = count > kCursorDirection ? InputInt(behavior, kCursorDirection) : kDefaultCursor;
    return g_InteractManager.AddWarpItem(position, degrees, target, plane, behavior->GetParent(),
                                         keepWalking != 0, cursor);
}

} // namespace

int WaitActivationWarpBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateWaitActivationWarpProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorWaitActivationWarpDecl() {
    return MorvaneBlockDeclaration(
        "WaitActivationWarp", "Registers an object as a clickable warp zone that Nirel can walk to",
        kWaitActivationWarpGuid, "Morvane/Base", CKCID_3DENTITY, CreateWaitActivationWarpProto);
}

CKERROR CreateWaitActivationWarpProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("WaitActivationWarp");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInParameter("Exit position", CKPGUID_VECTOR);
    proto->DeclareInParameter("Exit orientation (euler)", CKPGUID_VECTOR);
    proto->DeclareInParameter("Walking detection plane", CKPGUID_3DOBJECT);
    proto->DeclareInParameter("Keep Walking", CKPGUID_BOOL, "TRUE");
    proto->DeclareInParameter("Cursor Direction", CKPGUID_INT, "4");
    proto->DeclareLocalParameter("Item", CKPGUID_POINTER);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetBehaviorFlags(CKBEHAVIOR_TARGETABLE);
    proto->SetFunction(WaitActivationWarpBehavior);
    proto->SetBehaviorCallbackFct(activation::ActivationCallBack, CKCB_BEHAVIORALL);
    *prototype = proto;
    return CK_OK;
}

int WaitActivationWarpBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    CInteractItem *item = activation::RegisteredItem(behavior);
    if (behavior->IsInputActive(0)) {
        // Cleared before the refusals below, so that a failed start is not repeated on the next
        // run.
        behavior->ActivateInput(0, false);
        if (item) {
            Assert("WaitActivationWarp: The item '%s' was already created before init, something's wrong.",
                   item->GetName().c_str());
        } else {
            item = Register(behavior);
            if (!item)
                return CKBR_PARAMETERERROR;
            // Stored at once, because the local pointer is lost when this run returns and the next
            // run must find the item again.
            activation::StoreItem(behavior, item);
        }
    }
    if (!item)
        return CKBR_OK;
    if (!activation::HasReached(*item))
        return CKBR_ACTIVATENEXTFRAME;
    behavior->ActivateOutput(0);
    // The name comes from the item, so it is logged before RemoveItem.
    DebugLog("  Activation warp named '%s'\n", item->GetName().c_str());
    g_Nirelia.ClearTargetReached();
    g_InteractManager.RemoveItem(item);
    // Emptied so that a later "In" can register the exit again.
    activation::StoreItem(behavior, nullptr);
    g_InventoryManager.BlockOpening();
    return CKBR_OK;
}
