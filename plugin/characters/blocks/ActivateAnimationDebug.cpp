// "ActivateAnimationDebug": a registered character writes every animation it
// plays to the debug log.

#include "plugin/characters/blocks/Blocks.h"
#include "plugin/characters/blocks/CharacterBlocks.h"
#include "shared/DebugLog.h"

namespace {

// Declares a building block and runs it on the character it targets. The declaration function
// hands the engine the creation function, which builds the prototype and binds the behavior
// function to it. On each call that function looks the target up by name in the character
// registry, and an active input then switches the character's animation reporting on. No parameter
// or second input is offered to switch it off.
constexpr CKGUID kActivateAnimationDebugGuid{0x3fab6620, 0x18214915};

} // namespace

int ActivateAnimationDebugBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateActivateAnimationDebugProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorActivateAnimationDebugDecl() {
    return MorvaneBlockDeclaration("ActivateAnimationDebug",
                                   "Turn On animation debug information report in debug.log",
                                   kActivateAnimationDebugGuid, "Morvane/Characters", CKCID_CHARACTER,
                                   CreateActivateAnimationDebugProto);
}

CKERROR CreateActivateAnimationDebugProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("ActivateAnimationDebug");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    // No output is declared, so a script cannot chain another block after this one.
    proto->DeclareInput("In");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetBehaviorFlags(CKBEHAVIOR_TARGETABLE);
    proto->SetFunction(ActivateAnimationDebugBehavior);
    *prototype = proto;
    return CK_OK;
}

int ActivateAnimationDebugBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    CKBeObject *target = behavior->GetTarget();
    // Target and character are checked before the input, so a call that lacks either returns an
    // owner error with "In" left as it was.
    if (!target) {
        Assert("ActivateAnimationDebug: No character!");
        return kNoCharacter;
    }
    CPerso *perso = g_PersoManager.FindPersoNamed(target->GetName());
    if (!perso) {
        Assert(
            "ActivateAnimationDebug : Couldn't find CPerso named '%s'.. Does the perso have a PersoManager?",
            target->GetName());
        return kNoCharacter;
    }
    if (behavior->IsInputActive(0)) {
        behavior->ActivateInput(0, false);
        perso->ActivateAnimationDebug();
    }
    return kBlockDone;
}
