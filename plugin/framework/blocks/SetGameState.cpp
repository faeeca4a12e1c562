// "SetGameState": sets a game state.

#include "plugin/framework/blocks/BlockDeclaration.h"
#include "plugin/framework/blocks/Blocks.h"
#include "plugin/tables/ArrayManager.h"

#include "engine/CKAll.h"
#include "engine/CKParameter.h"

namespace {

// Writes a named game state into the global tables on behalf of a script. The name and value are
// read when "In" fires, handed to g_ArrayManager, and "Out" follows in the same call, so a script
// can rely on the write having been attempted before it continues.
constexpr CKGUID kSetGameStateGuid{0x59243b3b, 0x3eb6402c};

} // namespace

int SetGameStateBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateSetGameStateProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorSetGameStateDecl() {
    return MorvaneBlockDeclaration("SetGameState", "Set the value of a gamestate (global array)",
                                   kSetGameStateGuid, "Morvane/Array Management", CKCID_BEOBJECT,
                                   CreateSetGameStateProto);
}

CKERROR CreateSetGameStateProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("SetGameState");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    // Parameter 0 is the name and 1 the value; SetGameStateBehavior depends on this order.
    proto->DeclareInParameter("GameState Name", CKPGUID_STRING);
    proto->DeclareInParameter("Value", CKPGUID_INT);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(SetGameStateBehavior);
    *prototype = proto;
    return CK_OK;
}

int SetGameStateBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (!behavior->IsInputActive(0))
        return CKBR_OK;
    behavior->ActivateInput(0, false);
    // Both parameters are read at trigger time, so changing them later has no effect until the
    // next "In".
    const std::string name = InputText(behavior, 0);
    const int value = InputInt(behavior, 1);
    g_ArrayManager.SetGameState(name.c_str(), value);
    behavior->ActivateOutput(0);
    return CKBR_OK;
}
