// "GetGameState": reads a game state.

#include "plugin/framework/blocks/BlockDeclaration.h"
#include "plugin/framework/blocks/Blocks.h"
#include "plugin/tables/ArrayManager.h"

#include "engine/CKAll.h"
#include "engine/CKParameter.h"

namespace {

// Registers a block that copies one named game state from g_ArrayManager into an integer output
// parameter. The prototype and the behaviour are tied together by position alone: the names given
// to the inputs, outputs and parameters are labels, and the behaviour addresses them by index.
constexpr CKGUID kGetGameStateGuid{0x640010a6, 0x1ba95c20};

} // namespace

int GetGameStateBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateGetGameStateProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorGetGameStateDecl() {
    return MorvaneBlockDeclaration("GetGameState", "Get the value of a gamestate (global array)",
                                   kGetGameStateGuid, "Morvane/Array Management", CKCID_BEOBJECT,
                                   CreateGetGameStateProto);
}

CKERROR CreateGetGameStateProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("GetGameState");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInParameter("GameState Name", CKPGUID_STRING);
    proto->DeclareOutParameter("Value", CKPGUID_INT);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(GetGameStateBehavior);
    *prototype = proto;
    return CK_OK;
}

int GetGameStateBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (!behavior->IsInputActive(0))
        return CKBR_OK;
    // An input stays active until the block clears it, so without this the same trigger would
    // still be seen the next time the block runs.
    behavior->ActivateInput(0, false);
    const std::string name = InputText(behavior, 0);
    // Value is filled in before Out fires, so a block linked to Out reads the result of this run.
    OutputInt(behavior, 0, g_ArrayManager.GetGameState(name.c_str()));
    behavior->ActivateOutput(0);
    return CKBR_OK;
}
