// "GetSceneState": reads the state of a scene.

#include "plugin/framework/blocks/BlockDeclaration.h"
#include "plugin/framework/blocks/Blocks.h"
#include "plugin/tables/ArrayManager.h"

#include "engine/CKAll.h"
#include "engine/CKParameter.h"

namespace {

// Registers a block that reads a scene's state from g_ArrayManager, with the scene chosen by
// number and not by name. The number comes from the script at each trigger, so one instance can
// query different scenes in turn and need not refer to the current one.
constexpr CKGUID kGetSceneStateGuid{0x74ac04d6, 0x31490409};

} // namespace

int GetSceneStateBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateGetSceneStateProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorGetSceneStateDecl() {
    return MorvaneBlockDeclaration("GetSceneState", "Queries the state of a scene from its id",
                                   kGetSceneStateGuid, "Morvane/Array Management", CKCID_BEOBJECT,
                                   CreateGetSceneStateProto);
}

CKERROR CreateGetSceneStateProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("GetSceneState");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    // Declared as an integer to match the InputInt read in the behaviour; a change of type or
    // position here has to be made there as well, and instances already saved keep the parameters
    // they were saved with.
    proto->DeclareInParameter("Scene No", CKPGUID_INT);
    proto->DeclareOutParameter("Value", CKPGUID_INT);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(GetSceneStateBehavior);
    *prototype = proto;
    return CK_OK;
}

int GetSceneStateBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (!behavior->IsInputActive(0))
        return CKBR_OK;
    behavior->ActivateInput(0, false);
    const int scene = InputInt(behavior, 0);
    OutputInt(behavior, 0, g_ArrayManager.GetSceneStateInternal(scene));
    behavior->ActivateOutput(0);
    return CKBR_OK;
}
