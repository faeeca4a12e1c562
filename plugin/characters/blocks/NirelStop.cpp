// "NirelStop": ends the heroine's walk and waits until she stands idle (a
// gesture under way, a climb for one, plays to its end first).

#include "plugin/characters/Nirelia.h"
#include "plugin/characters/blocks/Blocks.h"
#include "plugin/characters/blocks/CharacterBlocks.h"

namespace {

// Asks the shared g_Nirelia to end her walk, then watches her state number until it falls in the
// accepted range. The request is made once, when "In" arrives; the state is tested on that run and
// on each later one until "Out" fires.
constexpr CKGUID kNirelStopGuid{0x29b43514, 0x6bfb385d};

} // namespace

int NirelStopBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateNirelStopProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorNirelStopDecl() {
    return MorvaneBlockDeclaration("NirelStop", "Stop Nirel pathfinding", kNirelStopGuid, "Morvane/Nirel",
                                   CKCID_BEOBJECT, CreateNirelStopProto);
}

CKERROR CreateNirelStopProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("NirelStop");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(NirelStopBehavior);
    *prototype = proto;
    return CK_OK;
}

int NirelStopBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (behavior->IsInputActive(0)) {
        behavior->ActivateInput(0, false);
        g_Nirelia.WalkingDone();
    }
    const int state = g_Nirelia.GetState();
    // States 0 to 3 end the wait, both ends included; 4 or -1 keeps the block running. Renumbering
    // the states would change what this block waits for.
    if (state < 0 || state > 3)
        return kBlockAgain;
    behavior->ActivateOutput(0);
    return kBlockDone;
}
