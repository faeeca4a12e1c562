// "SetSceneRandom": declared for the compositions that hold it; it does
// nothing.

#include "plugin/core/BlockDeclaration.h"
#include "plugin/media/blocks/Blocks.h"

#include "engine/CKAll.h"

namespace {

// Registers a block with one input, one output and a behaviour function that reports success at
// once, touching neither its pins nor a scene. The identifier is what ties a saved composition to
// this declaration, so changing it would leave such a block without its prototype.
constexpr CKGUID kSetSceneRandomGuid{0x6c757111, 0x3916571f};

} // namespace

int SetSceneRandomBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateSetSceneRandomProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorSetSceneRandomDecl() {
    return MorvaneBlockDeclaration("SetSceneRandom", "Set a random scene", kSetSceneRandomGuid,
                                   "Morvane/Utils", CKCID_BEOBJECT, CreateSetSceneRandomProto);
}

CKERROR CreateSetSceneRandomProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("SetSceneRandom");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(SetSceneRandomBehavior);
    *prototype = proto;
    return CK_OK;
}

// The context goes unnamed because nothing is read from it.
int SetSceneRandomBehavior(const CKBehaviorContext &) {
    return CKBR_OK;
}
