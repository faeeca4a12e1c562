// "SetSceneState": sets the state of a scene; the scene on screen rebuilds its background.

#include "plugin/core/Globals.h"
#include "plugin/framework/blocks/BlockDeclaration.h"
#include "plugin/framework/blocks/Blocks.h"
#include "plugin/media/MultiPanEffectManager.h"
#include "plugin/tables/ArrayManager.h"

#include "engine/CKAll.h"
#include "engine/CKParameter.h"

namespace {

constexpr CKGUID kSetSceneStateGuid{0x669e72b6, 0x6f182bed};

} // namespace

int SetSceneStateBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateSetSceneStateProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorSetSceneStateDecl() {
    return MorvaneBlockDeclaration("SetSceneState", "Set the state value of a scene", kSetSceneStateGuid,
                                   "Morvane/Array Management", CKCID_BEOBJECT, CreateSetSceneStateProto);
}

// Scene number and state are read back as indices 0 and 1, so their order here must match
// SetSceneStateBehavior.
CKERROR CreateSetSceneStateProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("SetSceneState");
    // On failure the caller's pointer is left unwritten, so the error code has to be checked
    // first.
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInParameter("Scene No", CKPGUID_INT);
    proto->DeclareInParameter("State Value", CKPGUID_INT);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(SetSceneStateBehavior);
    *prototype = proto;
    return CK_OK;
}

int SetSceneStateBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (!behavior->IsInputActive(0))
        return CKBR_OK;
    behavior->ActivateInput(0, false);
    const int scene = InputInt(behavior, 0);
    const int state = InputInt(behavior, 1);
    // Comparing first avoids a needless rebuild: if the scene on screen already has state 2 and 2
    // is asked for, its background layers are left alone.
    if (g_ArrayManager.GetSceneStateInternal(scene) != state) {
        g_ArrayManager.SetSceneStateInternal(scene, state);
        // The background layers of the scene on screen depend on its state.
        if (scene == g_SceneNumber) {
            // The new state is already stored at this point, which the rebuild relies on; the old
            // layers are cleared before the scene is set up again.
            g_MultiPanEffectManager.Clear();
            g_MultiPanEffectManager.InitScene();
        }
    }
    // Fires whether or not the state changed, so a script cannot tell the two cases apart.
    behavior->ActivateOutput(0);
    return CKBR_OK;
}
