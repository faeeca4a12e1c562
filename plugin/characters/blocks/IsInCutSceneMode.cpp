// "IsInCutSceneMode": whether the game is in cut-scene mode, asked again on
// every frame while its input stays active.

#include "plugin/characters/blocks/Blocks.h"
#include "plugin/characters/blocks/CharacterBlocks.h"
#include "plugin/core/PlayerControl.h"

namespace {

// Lets a script branch on whether cut-scene mode is on. The declaration hands the engine a creator
// function, the creator builds a prototype with one input and two outputs, and the behavior
// function fires one of the two from the player control's answer. Nothing is stored between runs.
constexpr CKGUID kIsInCutSceneModeGuid{0x6939504c, 0x03b9257f};

} // namespace

int IsInCutSceneModeBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateIsInCutSceneModeProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorIsInCutSceneModeDecl() {
    return MorvaneBlockDeclaration("IsInCutSceneMode", "Check if we're in cutscene mode",
                                   kIsInCutSceneModeGuid, "Morvane/Cutscenes", CKCID_BEOBJECT,
                                   CreateIsInCutSceneModeProto);
}

CKERROR CreateIsInCutSceneModeProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("IsInCutSceneMode");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("True");
    proto->DeclareOutput("False");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(IsInCutSceneModeBehavior);
    *prototype = proto;
    return CK_OK;
}

int IsInCutSceneModeBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    // The input is left active here, unlike in IsNirelBusy, which is what allows the repeated
    // asking. Output 0 is "True" and 1 is "False", by the order of the DeclareOutput calls.
    if (behavior->IsInputActive(0))
        behavior->ActivateOutput(GetPlayerControl().IsCutSceneMode() ? 0 : 1);
    return kBlockDone;
}
