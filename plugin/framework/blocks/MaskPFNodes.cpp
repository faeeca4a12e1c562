// "MaskPFNodes": blocks the path-finding nodes under its object, once the
// scene's grid exists.

#include "plugin/characters/FloorManager.h"
#include "plugin/framework/SceneManager.h"
#include "plugin/framework/blocks/BlockDeclaration.h"
#include "plugin/framework/blocks/Blocks.h"

#include "engine/CK3dEntity.h"
#include "engine/CKAll.h"

namespace {

// Registers a one-shot block and runs it. The declaration gives the engine the creation function,
// which in turn names MaskPFNodesBehavior as the code to execute. On a trigger, the block hands
// its target entity to g_FloorManager, which does the masking; until g_SceneManager reports the
// scene ready, it only reschedules itself.
constexpr CKGUID kMaskPFNodesGuid{0x3c37744c, 0x19b628c0};

} // namespace

int MaskPFNodesBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateMaskPFNodesProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorMaskPFNodesDecl() {
    return MorvaneBlockDeclaration(
        "MaskPFNodes", "Mark the nodes behind this object (from the camera view) as non-crossable",
        kMaskPFNodesGuid, "Morvane/Base", CKCID_3DENTITY, CreateMaskPFNodesProto);
}

CKERROR CreateMaskPFNodesProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("MaskPFNodes");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    // Makes the entity selectable by a target parameter, which is why the behavior asks for
    // GetTarget() and not its owner.
    proto->SetBehaviorFlags(CKBEHAVIOR_TARGETABLE);
    proto->SetFunction(MaskPFNodesBehavior);
    *prototype = proto;
    return CK_OK;
}

int MaskPFNodesBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    // During a scene change the input waits for the new scene's grid.
    if (!g_SceneManager.IsSceneReady())
        return CKBR_ACTIVATENEXTFRAME;
    // The input is cleared only past the readiness test, so a trigger that arrives early is still
    // active on the retry and is not lost.
    if (behavior->IsInputActive(0)) {
        behavior->ActivateInput(0, false);
        behavior->ActivateOutput(0);
        g_FloorManager.MaskPFNodes(CKCast<CK3dEntity>(behavior->GetTarget(), CKCID_3DENTITY));
    }
    return CKBR_OK;
}
