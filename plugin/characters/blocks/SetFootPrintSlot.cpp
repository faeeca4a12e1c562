// "SetFootPrintSlot": which part of the footprint texture a
// registered character's prints use.

#include "plugin/characters/blocks/Blocks.h"
#include "plugin/characters/blocks/CharacterBlocks.h"
#include "shared/DebugLog.h"

namespace {

// Stores a slot number in the target's CPerso, then finishes. Unlike the blocks that return
// kNoCharacter, this one fires Out before it looks for the character, so a script carries on even
// when there is none and the failure shows up only as a message.
constexpr CKGUID kSetFootPrintSlotGuid{0x38f50755, 0x11e83a48};

} // namespace

int SetFootPrintSlotBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateSetFootPrintSlotProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorSetFootPrintSlotDecl() {
    return MorvaneBlockDeclaration(
        "SetFootPrintSlot", "Sets the slot used for the footprints of this character", kSetFootPrintSlotGuid,
        "Morvane/FX", CKCID_CHARACTER, CreateSetFootPrintSlotProto);
}

CKERROR CreateSetFootPrintSlotProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("SetFootPrintSlot");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInParameter("Slot", CKPGUID_INT, "0");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetBehaviorFlags(CKBEHAVIOR_TARGETABLE);
    proto->SetFunction(SetFootPrintSlotBehavior);
    *prototype = proto;
    return CK_OK;
}

int SetFootPrintSlotBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (!behavior->IsInputActive(0))
        return kBlockDone;
    behavior->ActivateInput(0, false);
    behavior->ActivateOutput(0);
    CKBeObject *target = behavior->GetTarget();
    if (!target) {
        Assert("SetFootPrintSlot: Character is NULL");
        return kBlockDone;
    }
    // The lookup goes by the engine object itself, not by its name, so two objects with the same
    // name are not confused.
    CPerso *perso = g_PersoManager.FindPersoCharacter(target);
    if (!perso) {
        Assert("SetFootPrintSlot: Character is not registered!");
        return kBlockDone;
    }
    // The slot starts at 0, the same as the declared default, so that it has a defined value if
    // the parameter can't be read.
    int slot = 0;
    behavior->GetInputParameterValue(0, &slot);
    perso->SetFootPrintSlot(slot);
    return kBlockDone;
}
