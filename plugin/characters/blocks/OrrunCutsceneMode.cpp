// "OrrunCutsceneMode": the companion's own cutscene mode, on or off.

#include "plugin/characters/blocks/Blocks.h"
#include "plugin/characters/blocks/OrrunBlocks.h"

namespace {

// Switches the cutscene mode of the one companion from a script, apart from the player control's
// own mode. The shared helpers supply the declaration and the basic prototype; the behavior
// function reads "Active?", applies it to the companion and finishes in the same run.
constexpr CKGUID kOrrunCutsceneModeGuid{0x6e301e0c, 0x4f214889};

} // namespace

int OrrunCutsceneModeBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateOrrunCutsceneModeProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorOrrunCutsceneModeDecl() {
    return OrrunBlockDeclaration("OrrunCutsceneMode", "Enter or leave 'cutscene mode' for the Orrun only",
                                 kOrrunCutsceneModeGuid, "Morvane/Cutscenes", CreateOrrunCutsceneModeProto);
}

CKERROR CreateOrrunCutsceneModeProto(CKBehaviorPrototype **prototype) {
    // CKBEHAVIOR_NONE replaces the helper's default, which would mark the block as targetable.
    CKBehaviorPrototype *proto = OrrunBlockPrototype("OrrunCutsceneMode", CKBEHAVIOR_NONE);
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInParameter("Active?", CKPGUID_BOOL, "FALSE");
    proto->SetFunction(OrrunCutsceneModeBehavior);
    *prototype = proto;
    return CK_OK;
}

int OrrunCutsceneModeBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (!behavior->IsInputActive(0))
        return kBlockDone;
    // A missing companion is reported and the setting skipped, yet "Out" still fires below, so the
    // script is not held up.
    if (COrrun *orrun = CompanionOrReport("OrrunSetCutsceneMode: Orrun not present!"))
        orrun->SetCutsceneMode(InputBool(behavior, 0));
    behavior->ActivateInput(0, false);
    behavior->ActivateOutput(0);
    return kBlockDone;
}
