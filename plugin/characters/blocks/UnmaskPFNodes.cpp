// "UnmaskPFNodes": frees the path-finding nodes that
// MaskPFNodes blocked under the target, where the pan picture shows them.

#include "plugin/characters/FloorManager.h"
#include "plugin/characters/blocks/Blocks.h"
#include "plugin/characters/blocks/CharacterBlocks.h"
#include "shared/DebugLog.h"

namespace {

constexpr CKGUID kUnmaskPFNodesGuid{0x6066693a, 0x640a0e0b};

} // namespace

int UnmaskPFNodesBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateUnmaskPFNodesProto(CKBehaviorPrototype **prototype);

// CKCID_3DENTITY here is the same class the block function casts its target to, so the two have to
// change together.
CKObjectDeclaration *FillBehaviorUnmaskPFNodesDecl() {
    return MorvaneBlockDeclaration("UnmaskPFNodes", "Unmark the nodes that were marked by MaskPFNodes",
                                   kUnmaskPFNodesGuid, "Morvane/Base", CKCID_3DENTITY,
                                   CreateUnmaskPFNodesProto);
}

CKERROR CreateUnmaskPFNodesProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("UnmaskPFNodes");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    // Lets a script aim the block at an entity other than its owner, which is why the function
    // asks for GetTarget.
    proto->SetBehaviorFlags(CKBEHAVIOR_TARGETABLE);
    proto->SetFunction(UnmaskPFNodesBehavior);
    *prototype = proto;
    return CK_OK;
}

int UnmaskPFNodesBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (!behavior->IsInputActive(0))
        return kBlockDone;
    // The input stays active until the block clears it, so without this a later run would unmask
    // again unasked.
    behavior->ActivateInput(0, false);
    behavior->ActivateOutput(0);
    // The work is finished within this call. The output can therefore be raised before it, and
    // kBlockDone ends the block without another frame.
    g_FloorManager.UnmaskPFNodes(CKCast<CK3dEntity>(behavior->GetTarget(), CKCID_3DENTITY));
    return kBlockDone;
}
