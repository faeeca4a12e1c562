// "ActivateKeepOnFloor": whether a registered character is kept on the
// scene's floors.

#include "plugin/characters/FloorManager.h"
#include "plugin/characters/blocks/Blocks.h"
#include "plugin/characters/blocks/CharacterBlocks.h"
#include "shared/DebugLog.h"

namespace {

// Lets a script switch floor keeping on or off for the character it targets. The creation function
// sets up one input, one output and a flag, and binds the behavior function that the engine then
// calls. When the input fires, the target's registered character is found by object, the floor
// manager takes the flag for it, and the output fires.
constexpr CKGUID kActivateKeepOnFloorGuid{0x0c5d1987, 0x34b97047};

} // namespace

int ActivateKeepOnFloorBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateActivateKeepOnFloorProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorActivateKeepOnFloorDecl() {
    return MorvaneBlockDeclaration(
        "ActivateKeepOnFloor", "Activate or deactivate the keep on floor for this character",
        kActivateKeepOnFloorGuid, "Morvane/Cutscenes", CKCID_CHARACTER, CreateActivateKeepOnFloorProto);
}

CKERROR CreateActivateKeepOnFloorProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("ActivateKeepOnFloor");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    // Left at this default, the block switches the floor keeping off.
    proto->DeclareInParameter("Active?", CKPGUID_BOOL, "FALSE");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetBehaviorFlags(CKBEHAVIOR_TARGETABLE);
    proto->SetFunction(ActivateKeepOnFloorBehavior);
    *prototype = proto;
    return CK_OK;
}

int ActivateKeepOnFloorBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (!behavior->IsInputActive(0))
        return kBlockDone;
    // The input is consumed before the checks, so a failed call does not leave it active; it
    // returns a parameter error and "Out" stays silent.
    behavior->ActivateInput(0, false);
    CKBeObject *target = behavior->GetTarget();
    if (!target) {
        Assert("ActivateKeepOnFloor: no target character set!");
        return kBadParameter;
    }
    CPerso *perso = g_PersoManager.FindPersoCharacter(target);
    if (!perso)
        return kBadParameter;
    g_FloorManager.SetKeepOnFloor(perso, InputBool(behavior, 0));
    behavior->ActivateOutput(0);
    return kBlockDone;
}
