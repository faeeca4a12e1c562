// "WaitActivation": makes its target clickable in an ordinary scene and fires
// once the heroine, sent there by a click, has reached it.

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

// The block is a small state machine whose memory is the registered item, kept between runs by
// activation::StoreItem and fetched by activation::RegisteredItem. A run with "In" active builds
// the item through Register; later runs refresh its activation distance and poll
// activation::HasReached. Once that holds, Arrive fires the output, removes the item and empties
// the store, so the block can be started again. A run without an item ends the block at once.
constexpr CKGUID kWaitActivationGuid{0x02a92e01, 0x758c1e18};
constexpr float kDegreesToRadians = 0.017453292f;

// The values are parameter indices and must keep the order of the DeclareInParameter calls below.
// New ones belong at the end, since instances saved earlier hold a shorter list.
enum Param {
    kLookRange,
    kLookAngle,
    kObjectDirection,
    kAxisToIgnore,
    kDebugName,
    kPosition,
    kOrientation,
    kClickObject,
    kActionType,
    kNoAlignment,
    kActivationRange,
    kReferential,
    kOrientToward,
};

float InputFloat(const CKBehavior *behavior, int index) {
    float value = 0.0f;
    behavior->GetInputParameterValue(index, &value);
    return value;
}

VxVector InputVector(const CKBehavior *behavior, int index) {
    VxVector value;
    behavior->GetInputParameterValue(index, &value);
    return value;
}

// A parameter that instances saved before it existed lack: read only when the
// instance has it.
bool OptionalBool(const CKBehavior *behavior, int index) {
    // Read into a CKBOOL, the engine's own type for this parameter, because a C++ bool may be
    // smaller than what the engine writes.
    CKBOOL value = 0;
    // An instance with 9 parameters has indices 0 to 8, so kNoAlignment, index 9, is skipped and
    // reads as false.
    if (behavior->GetInputParameterCount() > index)
        behavior->GetInputParameterValue(index, &value);
    return value != 0;
}

// Fills in where the heroine must stand and face. A referential entity, when given, wins over the
// typed position and orientation, and both of its values are used together.
void SetWalkGoal(const CKBehavior *behavior, CInteractItem &item) {
    const auto *referential =
        behavior->GetInputParameterCount() > kReferential
            ? CKCast<CK3dEntity>(behavior->GetInputParameterObject(kReferential), CKCID_3DENTITY)
            : nullptr;
    VxVector position, angles;
    if (referential) {
        referential->GetPosition(&position);
        // The angles taken from the matrix are already in radians, so only the typed ones below
        // need converting.
        Vx3DMatrixToEulerAngles(referential->GetWorldMatrix(), &angles.x, &angles.y, &angles.z);
    } else {
        position = InputVector(behavior, kPosition);
        const VxVector degrees = InputVector(behavior, kOrientation);
        // The item takes radians: a typed 90 degrees becomes about 1.5708.
        angles = VxVector(degrees.x * kDegreesToRadians, degrees.y * kDegreesToRadians,
                          degrees.z * kDegreesToRadians);
    }
    item.SetWalkPosition(position);
    item.SetWalkOrientation(angles);
}

// The item registered, or null (reported) when the block may not register one.
// Kept out of the frame's code, like Arrive: the block waits every frame and
// registers or arrives once; their strings would weigh on every wait.
[[gnu::noinline]] CInteractItem *Register(CKBehavior *behavior) {
    const std::string name = InputText(behavior, kDebugName);
    // Checked before anything is added, so a refusal leaves no item behind; WaitActivationCloseUp
    // makes the opposite test.
    if (activation::IsCloseUpScene()) {
        Assert("WaitActivation: Can't init '%s': We ARE inside a closeup!", name.c_str());
        return nullptr;
    }
    const float lookRange = InputFloat(behavior, kLookRange);
    const float lookAngle = InputFloat(behavior, kLookAngle);
    const int objectDirection = InputInt(behavior, kObjectDirection);
    const int axisToIgnore = InputInt(behavior, kAxisToIgnore);
    auto *target = CKCast<CK3dEntity>(behavior->GetTarget(), CKCID_3DENTITY);
    if (!target) {
        Assert("WaitActivation: No target object!");
        return nullptr;
    }
    // May be null when no separate click object is set; it is handed on as it is, and only a
    // missing target refuses the start.
    auto *clickObject = CKCast<CK3dEntity>(behavior->GetInputParameterObject(kClickObject), CKCID_3DENTITY);
    const int actionType = InputInt(behavior, kActionType);
    bool noAlignment = OptionalBool(behavior, kNoAlignment);
    float activationRange = 0.0f;
    if (behavior->GetInputParameterCount() > kActivationRange)
        activationRange = InputFloat(behavior, kActivationRange);
    // A range other than 0 overrides the "No Alignment" parameter: a range of 5 with the parameter
    // at FALSE still registers the item without alignment.
    if (activationRange != 0.0f)
        noAlignment = true;
    const bool orientToward = OptionalBool(behavior, kOrientToward);
    CInteractItem *item = g_InteractManager.AddItem(
        target, lookRange, lookAngle, objectDirection, axisToIgnore, name.c_str(), clickObject,
        behavior->GetParent(), actionType, noAlignment, activationRange, orientToward);
    // The walk goal is not among AddItem's arguments, so it is set here, before the caller stores
    // the item and starts to poll it.
    if (item)
        SetWalkGoal(behavior, *item);
    return item;
}

// The heroine has reached the item: the block fires and lets its item go.
[[gnu::noinline]] void Arrive(CKBehavior *behavior, CInteractItem *item) {
    behavior->ActivateOutput(0);
    const CKBeObject *owner = behavior->GetOwner();
    // Copied while the item is still registered, because the item is not to be used after
    // RemoveItem. An item without a name is logged under its owner's name.
    const std::string name = item->GetName().empty() && owner ? owner->Name() : item->GetName();
    DebugLog("  Activation item named '%s'\n", name.c_str());
    g_Nirelia.ClearTargetReached();
    g_InteractManager.RemoveItem(item);
    // With the store emptied, the next "In" registers a fresh item instead of reporting that one
    // already exists.
    activation::StoreItem(behavior, nullptr);
    g_InventoryManager.BlockOpening();
}

} // namespace

int WaitActivationBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateWaitActivationProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorWaitActivationDecl() {
    return MorvaneBlockDeclaration(
        "WaitActivation",
        "Registers an object in the global world activation module and manages its "
        "activation",
        kWaitActivationGuid, "Morvane/Gameplay", CKCID_3DENTITY, CreateWaitActivationProto);
}

// Describes the block to the engine: one input, one output, the parameters in the order of Param,
// and a local "Item" parameter. The result is written to *prototype only on success.
CKERROR CreateWaitActivationProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("WaitActivation");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInParameter("Look Range", CKPGUID_FLOAT);
    proto->DeclareInParameter("Object Look Angle", CKPGUID_ANGLE);
    proto->DeclareInParameter("Object Direction", CKPGUID_DIRECTION, "Y");
    proto->DeclareInParameter("World Axis to ignore", CKPGUID_DIRECTION, "Y");
    proto->DeclareInParameter("Debug Object Name", CKPGUID_STRING);
    proto->DeclareInParameter("Activation Position", CKPGUID_VECTOR);
    proto->DeclareInParameter("Activation Orientation (in degree)", CKPGUID_VECTOR);
    proto->DeclareInParameter("Mouse-click object", CKPGUID_3DOBJECT);
    proto->DeclareInParameter("0:Action 1:Dia 3:Take 4:Warp 6:Zoom 7:ActionNO", CKPGUID_INT, "0");
    proto->DeclareInParameter("No Alignment", CKPGUID_BOOL, "FALSE");
    proto->DeclareInParameter("Activation Range", CKPGUID_FLOAT, "0");
    proto->DeclareInParameter("Activation Referential (overrides pos/orient)", CKPGUID_3DENTITY);
    proto->DeclareInParameter("Orient toward position", CKPGUID_BOOL, "FALSE");
    proto->DeclareLocalParameter("Item", CKPGUID_POINTER);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetBehaviorFlags(CKBEHAVIOR_TARGETABLE);
    proto->SetFunction(WaitActivationBehavior);
    // The same callback serves the close-up and warp blocks, which declare the same local "Item"
    // parameter.
    proto->SetBehaviorCallbackFct(activation::ActivationCallBack, CKCB_BEHAVIORALL);
    *prototype = proto;
    return CK_OK;
}

int WaitActivationBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    // Null before the first start and again after Arrive; otherwise the item that this block is
    // waiting on.
    CInteractItem *item = activation::RegisteredItem(behavior);
    if (behavior->IsInputActive(0)) {
        // Refusals clear "In" first: a refused start is reported once, not every frame.
        behavior->ActivateInput(0, false);
        if (item) {
            // The block keeps waiting on its first item.
            Assert("WaitActivation: The item '%s' was already created before init, something's wrong.",
                   item->GetName().c_str());
        } else {
            item = Register(behavior);
            // Nothing is stored on a refusal, so a later "In" can try again.
            if (!item)
                return CKBR_PARAMETERERROR;
            activation::StoreItem(behavior, item);
        }
    }
    if (!item)
        return CKBR_OK;
    // Look range and angle are read on each run, so changes to them act while the block waits. The
    // other parameters are read once, in Register.
    item->SetActivationDistance(InputFloat(behavior, kLookRange), InputFloat(behavior, kLookAngle));
    if (!activation::HasReached(*item))
        return CKBR_ACTIVATENEXTFRAME;
    Arrive(behavior, item);
    return CKBR_OK;
}
