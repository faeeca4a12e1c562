// "SetSceneVisited": marks a scene as visited.

#include "plugin/framework/blocks/BlockDeclaration.h"
#include "plugin/framework/blocks/Blocks.h"
#include "plugin/tables/ArrayManager.h"

#include "engine/CKAll.h"
#include "engine/CKParameter.h"

namespace {

constexpr CKGUID kSetSceneVisitedGuid{0x49b52775, 0x58d01fc7};

} // namespace

int SetSceneVisitedBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateSetSceneVisitedProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorSetSceneVisitedDecl() {
    return MorvaneBlockDeclaration("SetSceneVisited", "Sets a scene as having been visited",
                                   kSetSceneVisitedGuid, "Morvane/Array Management", CKCID_BEOBJECT,
                                   CreateSetSceneVisitedProto);
}

// One input parameter, read back as index 0. The prototype is handed over only once it is fully
// described.
CKERROR CreateSetSceneVisitedProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("SetSceneVisited");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInParameter("Scene No", CKPGUID_INT);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(SetSceneVisitedBehavior);
    *prototype = proto;
    return CK_OK;
}

// Finishes within a single call: the input is consumed, the scene marked and the output raised,
// and CKBR_OK asks for no further call on the next frame.
int SetSceneVisitedBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (!behavior->IsInputActive(0))
        return CKBR_OK;
    behavior->ActivateInput(0, false);
    const int scene = InputInt(behavior, 0);
    // No check is made here on the scene number or on an earlier visit; the number goes to the
    // array manager as it was read.
    g_ArrayManager.SetSceneVisitedInternal(scene);
    behavior->ActivateOutput(0);
    return CKBR_OK;
}
