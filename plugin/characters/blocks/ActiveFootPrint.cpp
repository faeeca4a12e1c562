// "ActiveFootPrint": whether a registered character leaves
// footprints.

#include "plugin/characters/blocks/Blocks.h"
#include "plugin/characters/blocks/CharacterBlocks.h"
#include "shared/DebugLog.h"

namespace {

// Switches the footprints of the targeted character on or off from a script. The declaration leads
// the engine to the creation function, and the prototype built there to the behavior function.
// That function finds the character by the target's name in the registry, and while "In" is active
// it passes the flag on to the character itself and fires "Out".
constexpr CKGUID kActiveFootPrintGuid{0x61386539, 0x7c614dc8};

} // namespace

int ActiveFootPrintBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateActiveFootPrintProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorActiveFootPrintDecl() {
    return MorvaneBlockDeclaration("ActiveFootPrint", "Active or Desactive FootPrint on a character",
                                   kActiveFootPrintGuid, "Morvane/Characters", CKCID_CHARACTER,
                                   CreateActiveFootPrintProto);
}

CKERROR CreateActiveFootPrintProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("ActiveFootPrint");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    // No default text is given here; the behavior reads the value through InputBool, which falls
    // back to false when the read fails.
    proto->DeclareInParameter("Active", CKPGUID_BOOL);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetBehaviorFlags(CKBEHAVIOR_TARGETABLE);
    proto->SetFunction(ActiveFootPrintBehavior);
    *prototype = proto;
    return CK_OK;
}

int ActiveFootPrintBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    // The character is checked, and a missing one reported, on every call.
    CKBeObject *target = behavior->GetTarget();
    if (!target) {
        Assert("ActiveFootPrint: No character!");
        return kNoCharacter;
    }
    CPerso *perso = g_PersoManager.FindPersoNamed(target->GetName());
    if (!perso) {
        Assert("ActiveFootPrint : Couldn't find CPerso named '%s'.. Does the perso have a PersoManager?",
               target->GetName());
        return kNoCharacter;
    }
    // The flag is read only on activation, so changing the parameter later has no effect until
    // "In" fires again.
    if (behavior->IsInputActive(0)) {
        perso->SetFootPrintsEnabled(InputBool(behavior, 0));
        behavior->ActivateInput(0, false);
        behavior->ActivateOutput(0);
    }
    return kBlockDone;
}
