// "SetDefaultFloorType": the floor a registered character's footsteps sound
// on where the floor has no type of its own.

#include "plugin/characters/blocks/Blocks.h"
#include "plugin/characters/blocks/CharacterBlocks.h"
#include "shared/DebugLog.h"

namespace {

// Passes one whole number from the script to the target's CPerso as its default floor sound type
// and finishes in the same call. The character is resolved by name before the input pin is tested,
// so a missing target or CPerso is reported on any call and the block leaves with the pin
// untouched and Out silent.
constexpr CKGUID kSetDefaultFloorTypeGuid{0x237277e9, 0x1afa20f7};

} // namespace

int SetDefaultFloorTypeBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateSetDefaultFloorTypeProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorSetDefaultFloorTypeDecl() {
    return MorvaneBlockDeclaration("SetDefaultFloorType", "Sets the default floor type on a character",
                                   kSetDefaultFloorTypeGuid, "Morvane/Sound", CKCID_CHARACTER,
                                   CreateSetDefaultFloorTypeProto);
}

CKERROR CreateSetDefaultFloorTypeProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("SetDefaultFloorType");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    // The list of floor values is spread over the labels of two parameters, so that a script's
    // author can read all nine. The behaviour takes its number from this first one, index 0, which
    // must therefore stay first.
    proto->DeclareInParameter("FloorType (0=bois 1=eau 2=foret 3=glace", CKPGUID_INT, "0");
    proto->DeclareInParameter("4=marbre 5=metal 6=neige 7=tapis 8=terre)", CKPGUID_BOOL);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetBehaviorFlags(CKBEHAVIOR_TARGETABLE);
    proto->SetFunction(SetDefaultFloorTypeBehavior);
    *prototype = proto;
    return CK_OK;
}

int SetDefaultFloorTypeBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    CKBeObject *target = behavior->GetTarget();
    if (!target) {
        Assert("SetDefaultFloorType: No character!");
        return kNoCharacter;
    }
    CPerso *perso = g_PersoManager.FindPersoNamed(target->GetName());
    if (!perso) {
        Assert("SetDefaultFloorType : Couldn't find CPerso named (%s).. Does the perso have a PersoManager?",
               target->GetName());
        return kNoCharacter;
    }
    if (!behavior->IsInputActive(0))
        return kBlockDone;
    behavior->ActivateInput(0, false);
    // The number is handed on just as entered; 3, for instance, selects the type labelled "glace".
    // It is set before Out fires.
    perso->SetDefaultFloorSoundType(InputInt(behavior, 0));
    behavior->ActivateOutput(0);
    return kBlockDone;
}
