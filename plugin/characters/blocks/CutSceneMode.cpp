// "CutSceneMode": enters or leaves the cut-scene mode, in which the user
// cannot act; the heroine stops as it begins and gets her own animation
// settings back as it ends.

#include "plugin/characters/Nirelia.h"
#include "plugin/characters/blocks/Blocks.h"
#include "plugin/characters/blocks/CharacterBlocks.h"
#include "plugin/core/Globals.h"
#include "plugin/core/PlayerControl.h"
#include "plugin/tables/ArrayManager.h"

namespace {

constexpr CKGUID kCutSceneModeGuid{0x0df01ac5, 0x04614289};
constexpr int kActive = 0;
constexpr int kResetAnimation = 1;

// Close-ups of value 2 show no heroine to stop or set up.
bool IsHeroineless() {
    return g_ArrayManager.HasSceneRow(g_SceneNumber) &&
           g_ArrayManager.IsSceneCloseUpInternal(g_SceneNumber) == 2;
}

} // namespace

int CutSceneModeBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateCutSceneModeProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorCutSceneModeDecl() {
    return MorvaneBlockDeclaration("CutSceneMode", "Enter or leave the 'cutscene' mode (prevent user input)",
                                   kCutSceneModeGuid, "Morvane/Cutscenes", CKCID_BEOBJECT,
                                   CreateCutSceneModeProto);
}

CKERROR CreateCutSceneModeProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("CutSceneMode");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInParameter("Active?", CKPGUID_BOOL, "FALSE");
    proto->DeclareInParameter("Reset Nirel Anim", CKPGUID_BOOL, "TRUE");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(CutSceneModeBehavior);
    *prototype = proto;
    return CK_OK;
}

int CutSceneModeBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (!behavior->IsInputActive(0))
        return kBlockDone;
    behavior->ActivateInput(0, false);
    const bool active = InputBool(behavior, kActive);
    GetPlayerControl().SetCutSceneMode(active);
    if (active) {
        // Older blocks have no second parameter: they always reset her.
        const bool reset = behavior->GetInputParameterCount() <= kResetAnimation ||
                           InputBool(behavior, kResetAnimation, true);
        if (!IsHeroineless())
            g_Nirelia.Stop(reset);
    } else {
        if (!IsHeroineless())
            g_Nirelia.ApplyAnimationSettings();
        g_Nirelia.ResetLookTarget();
    }
    behavior->ActivateOutput(0);
    return kBlockDone;
}
