// "UnusedFileDetector": takes its input and does nothing else.

#include "plugin/authoring/blocks/Blocks.h"
#include "plugin/core/BlockDeclaration.h"

#include "engine/CKAll.h"

namespace {

// Registers a block that has one input and no output, and whose function touches neither files nor
// its target.
constexpr CKGUID kUnusedFileDetectorGuid{0x793e7713, 0x06af5d3c};

} // namespace

CKERROR CreateUnusedFileDetectorProto(CKBehaviorPrototype **prototype);
int UnusedFileDetectorBehavior(const CKBehaviorContext &behaviorContext);

CKObjectDeclaration *FillBehaviorUnusedFileDetectorDecl() {
    return MorvaneBlockDeclaration(
        "UnusedFileDetector", "Check for unused masks and sprites on the network (Y:)",
        kUnusedFileDetectorGuid, "Morvane/Utils", CKCID_BEOBJECT, CreateUnusedFileDetectorProto);
}

// On failure the caller's pointer is left unassigned, so the return code must be checked before it
// is used.
CKERROR CreateUnusedFileDetectorProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("UnusedFileDetector");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(UnusedFileDetectorBehavior);
    *prototype = proto;
    return CK_OK;
}

int UnusedFileDetectorBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    // Clearing the input consumes the trigger; left active, it would still read as set on a later
    // run. Returning CKBR_OK then lets the block go idle.
    if (behavior->IsInputActive(0))
        behavior->ActivateInput(0, false);
    return CKBR_OK;
}
