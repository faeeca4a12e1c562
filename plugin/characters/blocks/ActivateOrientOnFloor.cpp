// "ActivateOrientOnFloor": whether a registered character leans with the
// slope of the floor it stands on.

#include "plugin/characters/FloorManager.h"
#include "plugin/characters/blocks/Blocks.h"
#include "plugin/characters/blocks/CharacterBlocks.h"
#include "shared/DebugLog.h"

namespace {

// Passes a script's on/off flag for leaning with the ground to the floor manager, on behalf of the
// targeted character. The engine gets the creation function from the declaration, builds the
// prototype with it, and from then on calls the behavior function bound there. That function does
// its work once per activation of "In" and reports success through "Out".
constexpr CKGUID kActivateOrientOnFloorGuid{0x480f39de, 0x03561a8d};

} // namespace

int ActivateOrientOnFloorBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateActivateOrientOnFloorProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorActivateOrientOnFloorDecl() {
    return MorvaneBlockDeclaration(
        "ActivateOrientOnFloor", "Activate or deactivate the orient on floor for this character",
        kActivateOrientOnFloorGuid, "Morvane/Cutscenes", CKCID_CHARACTER, CreateActivateOrientOnFloorProto);
}

CKERROR CreateActivateOrientOnFloorProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("ActivateOrientOnFloor");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInParameter("Active?", CKPGUID_BOOL, "FALSE");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetBehaviorFlags(CKBEHAVIOR_TARGETABLE);
    proto->SetFunction(ActivateOrientOnFloorBehavior);
    *prototype = proto;
    return CK_OK;
}

int ActivateOrientOnFloorBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    // Without an active input the call ends here, before the target is looked at, so an idle block
    // with no target reports nothing.
    if (!behavior->IsInputActive(0))
        return kBlockDone;
    behavior->ActivateInput(0, false);
    CKBeObject *target = behavior->GetTarget();
    if (!target) {
        Assert("ActivateOrientOnFloor: no target character set!");
        return kBadParameter;
    }
    CPerso *perso = g_PersoManager.FindPersoCharacter(target);
    if (!perso)
        return kBadParameter;
    // InputBool gives false when the parameter cannot be read, so a failed read turns the leaning
    // off.
    g_FloorManager.SetOrientOnFloor(perso, InputBool(behavior, 0));
    behavior->ActivateOutput(0);
    return kBlockDone;
}
