// "SetNirelState": stops the heroine where she stands, plain idle at once.
// Its state parameter was never read: any value stops her.

#include "plugin/characters/Nirelia.h"
#include "plugin/characters/blocks/Blocks.h"
#include "plugin/characters/blocks/CharacterBlocks.h"

namespace {

// Defines a script block whose one action is to stop the heroine through g_Nirelia. The prototype
// creator declares the pins and a text parameter, and the behavior clears the input, stops her and
// fires Out, in that order.
constexpr CKGUID kSetNirelStateGuid{0x4d3e32f6, 0x1bc84090};

} // namespace

int SetNirelStateBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateSetNirelStateProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorSetNirelStateDecl() {
    return MorvaneBlockDeclaration("SetNirelState", "Set the current state of Nirelia", kSetNirelStateGuid,
                                   "Morvane/Nirel", CKCID_BEOBJECT, CreateSetNirelStateProto);
}

CKERROR CreateSetNirelStateProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("SetNireliaState");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInParameter("Set State (NULL for idle)", CKPGUID_STRING, "");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(SetNirelStateBehavior);
    *prototype = proto;
    return CK_OK;
}

int SetNirelStateBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    // The input is cleared without being tested first, so each run of the behavior stops her.
    behavior->ActivateInput(0, false);
    g_Nirelia.Stop(true);
    // Fired after Stop, so the blocks that follow find her already stopped.
    behavior->ActivateOutput(0);
    return kBlockDone;
}
