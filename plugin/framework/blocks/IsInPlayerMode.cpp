// "IsInPlayerMode": whether the game runs in the player rather than the editor.

#include "plugin/core/Globals.h"
#include "plugin/framework/blocks/BlockDeclaration.h"
#include "plugin/framework/blocks/Blocks.h"

#include "engine/CKAll.h"
#include "engine/CKParameter.h"

namespace {

constexpr CKGUID kIsInPlayerModeGuid{0x0c3545e8, 0x1a763cc1};

} // namespace

int IsInPlayerModeBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateIsInPlayerModeProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorIsInPlayerModeDecl() {
    return MorvaneBlockDeclaration("IsInPlayerMode", "Check if we're in player mode", kIsInPlayerModeGuid,
                                   "Morvane/Game system", CKCID_BEOBJECT, CreateIsInPlayerModeProto);
}

// The block has no parameters, so its answer exists only as the choice between output 0, "True",
// and output 1, "False". IsInPlayerModeBehavior depends on that order.
CKERROR CreateIsInPlayerModeProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("IsInPlayerMode");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("True");
    proto->DeclareOutput("False");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(IsInPlayerModeBehavior);
    *prototype = proto;
    return CK_OK;
}

int IsInPlayerModeBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    // Only a triggered block answers, so a call without an active input fires neither output.
    if (!behavior->IsInputActive(0))
        return CKBR_OK;
    // Clearing the input first makes the block wait for a new trigger before it answers again.
    behavior->ActivateInput(0, false);
    // The mode is read from the shared global at the moment of the call and not cached, so each
    // trigger reflects its current value.
    behavior->ActivateOutput(g_IsInPlayerMode ? 0 : 1);
    return CKBR_OK;
}
