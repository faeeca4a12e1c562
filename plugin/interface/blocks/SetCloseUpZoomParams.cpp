// "SetCloseUpZoomParams": the close-up's movement and zoom speeds and the
// keyboard-driven cursor's speeds, set from a scene script.

#include "plugin/core/BlockDeclaration.h"
#include "plugin/interface/InterfaceManager.h"
#include "plugin/interface/InventoryManager.h"
#include "plugin/interface/blocks/Blocks.h"
#include "shared/DebugLog.h"

#include "engine/CKAll.h"
#include "engine/CKBehavior.h"
#include "engine/CKParameter.h"

#include <cmath>

namespace {

constexpr CKGUID kSetCloseUpZoomParamsGuid{0x296428f7, 0x02e8294f};
// The script gives the cursor's speeds in thousandths.
constexpr float kCursorScale = 0.001f;

// The values are indices of input parameters, so their order has to follow the DeclareInParameter
// calls in the prototype: kMaximumZoom is 2, the third one declared, "Maximum Zoom Factor".
// Inserting a parameter in one place only would shift every later reading.
enum Param {
    kMovement,
    kZoomSpeed,
    kMaximumZoom,
    kCursorSpeed,
    kCursorAcceleration,
    kCursorMaximum,
    kCursorDelay
};

// The result of the read is ignored because value already holds the fallback: when the engine
// writes nothing, the fallback comes back unchanged.
float InputFloat(const CKBehavior *behavior, int index, float fallback) {
    float value = fallback;
    behavior->GetInputParameterValue(index, &value);
    return value;
}

// The close-up's settings become pixel offsets and sprite sizes: a value
// outside these bounds (or not a number) would make them meaningless or
// beyond what an integer holds.
struct CloseUpLimit {
    // The name serves the refusal message only; the reading itself goes by the parameter's index.
    const char *name;
    // Both bounds are themselves accepted.
    float lowest, highest;
};
constexpr CloseUpLimit kMovementLimit{"Movement Speed", 0.0f, 1000.0f};
constexpr CloseUpLimit kZoomSpeedLimit{"Zoom Speed", 0.0f, 1000.0f};
// The lowest factor is 1 rather than 0, so a script cannot ask for a maximum zoom smaller than the
// unzoomed size.
constexpr CloseUpLimit kMaximumZoomLimit{"Maximum Zoom Factor", 1.0f, 100.0f};

// The parameter's value, or the current one, reported, when it is out of bounds.
float CheckedCloseUpFloat(const CKBehavior *behavior, int index, const CloseUpLimit &limit, float current) {
    // The current setting doubles as the fallback, so an unreadable parameter ends up setting what
    // was already there.
    const float value = InputFloat(behavior, index, current);
    if (std::isfinite(value) && value >= limit.lowest && value <= limit.highest)
        return value;
    // With a current maximum zoom of 2, a script value of 0.5 lies under the lowest of 1: it is
    // reported here and 2 is returned, so the caller's setter writes back the old value.
    Assert("SetCloseUpZoomParams: %s %g is refused (it must lie between %g and %g), %g is kept", limit.name,
           static_cast<double>(value), static_cast<double>(limit.lowest), static_cast<double>(limit.highest),
           static_cast<double>(current));
    return current;
}

} // namespace

int SetCloseUpZoomParamsBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateSetCloseUpZoomParamsProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorSetCloseUpZoomParamsDecl() {
    return MorvaneBlockDeclaration("SetCloseUpZoomParams", "Sets CloseUp Zoom Parameters",
                                   kSetCloseUpZoomParamsGuid, "Morvane/Base", CKCID_BEOBJECT,
                                   CreateSetCloseUpZoomParamsProto);
}

CKERROR CreateSetCloseUpZoomParamsProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("SetCloseUpZoomParams");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInParameter("Movement Speed", CKPGUID_FLOAT, "10.0");
    proto->DeclareInParameter("Zoom Speed", CKPGUID_FLOAT, "0.05");
    proto->DeclareInParameter("Maximum Zoom Factor", CKPGUID_FLOAT, "2.0");
    // This default and the next two are in thousandths: 4.0 reaches the interface manager as
    // 0.004, the acceleration of 0.05 as 0.00005 and the maximum of 8.0 as 0.008.
    proto->DeclareInParameter("Cursor Speed", CKPGUID_FLOAT, "4.0");
    proto->DeclareInParameter("Cursor Acceleration", CKPGUID_FLOAT, "0.05");
    proto->DeclareInParameter("Cursor Max Speed", CKPGUID_FLOAT, "8.0");
    // Unlike the three cursor values before it, the delay is handed over unscaled: 500.0 stays
    // 500.
    proto->DeclareInParameter("Cursor Acceleration delay", CKPGUID_FLOAT, "500.0");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(SetCloseUpZoomParamsBehavior);
    *prototype = proto;
    return CK_OK;
}

// The three close-up settings go to the inventory manager through the bounds check, the cursor's
// settings to the interface manager without one. Each setter receives either the script's value or
// the present one, so a bad parameter does not stop the others from being applied.
int SetCloseUpZoomParamsBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (!behavior->IsInputActive(0))
        return CKBR_OK;
    behavior->ActivateInput(0, false);
    CInventoryManager &inventory = g_InventoryManager;
    inventory.SetCloseUpMovementSpeed(
        CheckedCloseUpFloat(behavior, kMovement, kMovementLimit, inventory.GetCloseUpMovementSpeed()));
    inventory.SetCloseUpZoomSpeed(
        CheckedCloseUpFloat(behavior, kZoomSpeed, kZoomSpeedLimit, inventory.GetCloseUpZoomSpeed()));
    inventory.SetCloseUpMaximumZoom(
        CheckedCloseUpFloat(behavior, kMaximumZoom, kMaximumZoomLimit, inventory.GetCloseUpMaximumZoom()));
    // The fallbacks are divided by the scale because the result is multiplied by it again: a
    // current speed of 0.004 becomes 4, and an unreadable parameter gives 0.004 back. Without the
    // division, each failed read would shrink the speed a thousandfold.
    CInterfaceManager &ui = g_InterfaceManager;
    ui.SetVirtualCursorBaseSpeed(
        InputFloat(behavior, kCursorSpeed, ui.GetVirtualCursorBaseSpeed() / kCursorScale) * kCursorScale);
    ui.SetVirtualCursorAcceleration(
        InputFloat(behavior, kCursorAcceleration, ui.GetVirtualCursorAcceleration() / kCursorScale) *
        kCursorScale);
    ui.SetVirtualCursorMaximumSpeed(
        InputFloat(behavior, kCursorMaximum, ui.GetVirtualCursorMaximumSpeed() / kCursorScale) *
        kCursorScale);
    // The delay is the seventh input, index 6. A block holding only six inputs has nothing to read
    // there, and the current delay is left alone.
    if (behavior->GetInputParameterCount() >= 7)
        ui.SetVirtualCursorAccelerationDelay(
            InputFloat(behavior, kCursorDelay, ui.GetVirtualCursorAccelerationDelay()));
    behavior->ActivateOutput(0);
    return CKBR_OK;
}
