// "IsKeyboardControl": whether the player steers with the keyboard.

#include "plugin/framework/UserInputManager.h"
#include "plugin/framework/blocks/BlockDeclaration.h"
#include "plugin/framework/blocks/Blocks.h"

#include "engine/CKAll.h"
#include "engine/CKParameter.h"

namespace {

constexpr CKGUID kIsKeyboardControlGuid{0x00316b8a, 0x0cc05c18};

} // namespace

int IsKeyboardControlBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateIsKeyboardControlProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorIsKeyboardControlDecl() {
    return MorvaneBlockDeclaration(
        "IsKeyboardControl", "Returns if the user is in Keyboard control or Mouse Control",
        kIsKeyboardControlGuid, "Morvane/Game system", CKCID_BEOBJECT, CreateIsKeyboardControlProto);
}

// The answer is given twice, through the two outputs and through the "Value" parameter, where 1
// means keyboard. IsKeyboardControlBehavior addresses both by index, so their order here is
// binding.
CKERROR CreateIsKeyboardControlProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("IsKeyboardControl");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("True (Keyboard)");
    proto->DeclareOutput("False (Mouse)");
    proto->DeclareOutParameter("Value", CKPGUID_BOOL);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(IsKeyboardControlBehavior);
    *prototype = proto;
    return CK_OK;
}

int IsKeyboardControlBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    // Without a trigger, "Value" keeps what the last triggered call wrote and may lag behind the
    // current control mode.
    if (!behavior->IsInputActive(0))
        return CKBR_OK;
    behavior->ActivateInput(0, false);
    // The input manager is asked about the mouse, so the answer is inverted: whatever is not mouse
    // control counts as keyboard.
    const bool keyboard = !g_UserInputManager.IsMouseControl();
    // Written before the output fires, and from the same flag, so the parameter agrees with the
    // path taken: keyboard gives 1 and output 0, mouse gives 0 and output 1.
    OutputInt(behavior, 0, keyboard ? 1 : 0);
    behavior->ActivateOutput(keyboard ? 0 : 1);
    return CKBR_OK;
}
