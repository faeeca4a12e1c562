// "GotoScene": asks for a scene change and reports when the new scene is
// loaded, then when it is ready; a change takes several frames.

#include "plugin/framework/SceneManager.h"
#include "plugin/framework/blocks/BlockDeclaration.h"
#include "plugin/framework/blocks/Blocks.h"

#include "engine/CKAll.h"
#include "engine/CKParameter.h"

namespace {

// Registers a block that starts a change through g_SceneManager and then polls it frame by frame.
// Scene Loaded fires first and Scene Ready in a later call, after which the block stops asking to
// be run. The step reached is kept in a local parameter of the instance, so several copies can
// wait independently.
constexpr CKGUID kGotoSceneGuid{0x18e65ee8, 0x3dba798a};

bool LoadedGiven(const CKBehavior *behavior) {
    CKBOOL given = 0;
    behavior->GetLocalParameterValue(0, &given);
    return given != 0;
}

void SetLoadedGiven(CKBehavior *behavior, bool given) {
    const CKBOOL value = given ? 1 : 0;
    behavior->SetLocalParameterValue(0, &value, sizeof value);
}

} // namespace

int GotoSceneBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateGotoSceneProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorGotoSceneDecl() {
    return MorvaneBlockDeclaration("GotoScene", "Go to the scene (warning: takes more than 1 frame)",
                                   kGotoSceneGuid, "Morvane/Base", CKCID_BEOBJECT, CreateGotoSceneProto);
}

CKERROR CreateGotoSceneProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("GotoScene");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Scene Loaded");
    proto->DeclareOutput("Scene Ready");
    proto->DeclareInParameter("Scene number", CKPGUID_INT, "0");
    proto->DeclareInParameter("FadeIn/Out", CKPGUID_BOOL, "FALSE");
    proto->DeclareInParameter("Also fade music?", CKPGUID_BOOL, "FALSE");
    proto->DeclareLocalParameter("", CKPGUID_BOOL, "FALSE");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(GotoSceneBehavior);
    *prototype = proto;
    return CK_OK;
}

int GotoSceneBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    // A trigger that arrives during a change returns early, so neither output is tested until that
    // change ends.
    if (behavior->IsInputActive(0)) {
        // The request waits, input kept, for the running change to end.
        if (g_SceneManager.IsChangingScene())
            return CKBR_ACTIVATENEXTFRAME;
        // Cleared only once the request is taken: sooner, a waiting request would be lost; left
        // set, a later frame would start the change again.
        behavior->ActivateInput(0, false);
        // The previous run leaves this true, which would make the new one skip Scene Loaded.
        SetLoadedGiven(behavior, false);
        const int scene = InputInt(behavior, 0);
        const bool fade = InputInt(behavior, 1) != 0;
        // Instances saved before the music fade existed have two parameters.
        const bool fadeMusic = behavior->GetInputParameterCount() >= 3 && InputInt(behavior, 2) != 0;
        g_SceneManager.StartSceneChange(scene, {.fade = fade, .fadeMusic = fadeMusic});
    }
    if (!LoadedGiven(behavior)) {
        if (g_SceneManager.IsSceneLoaded()) {
            behavior->ActivateOutput(0);
            SetLoadedGiven(behavior, true);
        }
        return CKBR_ACTIVATENEXTFRAME;
    }
    // Reached only in a call after the one that fired Scene Loaded, since that branch returns.
    if (g_SceneManager.IsSceneReady()) {
        behavior->ActivateOutput(1);
        return CKBR_OK;
    }
    return CKBR_ACTIVATENEXTFRAME;
}
