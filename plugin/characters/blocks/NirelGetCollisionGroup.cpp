// "NirelGetCollisionGroup": hands a script the heroine's collision group, or
// none when the level has none.

#include "plugin/characters/Nirelia.h"
#include "plugin/characters/blocks/Blocks.h"
#include "plugin/characters/blocks/CharacterBlocks.h"

namespace {

// Passes the collision group held by the shared g_Nirelia to a script as an object parameter. The
// declaration leads to the creator, whose prototype has one input, one output and one group
// parameter; the behavior function fills that parameter and finishes in the same run.
constexpr CKGUID kNirelGetCollisionGroupGuid{0x6bf70dcf, 0x2ecf0381};

} // namespace

int NirelGetCollisionGroupBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateNirelGetCollisionGroupProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorNirelGetCollisionGroupDecl() {
    return MorvaneBlockDeclaration("NirelGetCollisionGroup", "Gets Nirel's Collision Group",
                                   kNirelGetCollisionGroupGuid, "Morvane/Nirel", CKCID_BEOBJECT,
                                   CreateNirelGetCollisionGroupProto);
}

CKERROR CreateNirelGetCollisionGroupProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("NirelGetCollisionGroup");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareOutParameter("Collision Group", CKPGUID_GROUP);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(NirelGetCollisionGroupBehavior);
    *prototype = proto;
    return CK_OK;
}

int NirelGetCollisionGroupBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (!behavior->IsInputActive(0))
        return kBlockDone;
    // Clearing "In" makes this a single query: the script gets the group as it is now and must
    // activate the block again to learn of a later change.
    behavior->ActivateInput(0, false);
    behavior->ActivateOutput(0);
    // The result is passed on without a test, so a script has to be ready for an empty group.
    behavior->SetOutputParameterObject(0, g_Nirelia.GetCollisionGroup());
    return kBlockDone;
}
