// "SetPersoRotationLayer": turns a registered character's head by two angles
// on top of its animations.

#include "plugin/characters/blocks/Blocks.h"
#include "plugin/characters/blocks/CharacterBlocks.h"
#include "shared/DebugLog.h"

namespace {

// Defines a one-shot script block that gives a character two head angles and the speed at which to
// turn to them. The behavior clears its input, resolves the target by name through g_PersoManager,
// and passes the three values to SetRotationLayer in one call. Out fires only when that call was
// made.
constexpr CKGUID kSetPersoRotationLayerGuid{0x69a33a34, 0x6c056211};

} // namespace

int SetPersoRotationLayerBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateSetPersoRotationLayerProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorSetPersoRotationLayerDecl() {
    return MorvaneBlockDeclaration("SetPersoRotationLayer", "Add a X-Y rotation to the head of a character",
                                   kSetPersoRotationLayerGuid, "Morvane/Cutscenes", CKCID_CHARACTER,
                                   CreateSetPersoRotationLayerProto);
}

CKERROR CreateSetPersoRotationLayerProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("SetPersoRotationLayer");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInParameter("X rotation", CKPGUID_ANGLE);
    proto->DeclareInParameter("Y rotation", CKPGUID_ANGLE);
    // The range in the label is a hint for the script's author; the behavior does not clamp the
    // speed.
    proto->DeclareInParameter("Rotate Speed (1.0=slow .. 3.0=fast)", CKPGUID_FLOAT, "2.0");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetBehaviorFlags(CKBEHAVIOR_TARGETABLE);
    proto->SetFunction(SetPersoRotationLayerBehavior);
    *prototype = proto;
    return CK_OK;
}

int SetPersoRotationLayerBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (!behavior->IsInputActive(0))
        return kBlockDone;
    // Cleared before the character is looked up, so a failed run is not tried again by itself; the
    // script must activate the input once more.
    behavior->ActivateInput(0, false);
    CKBeObject *target = behavior->GetTarget();
    // Both failure paths leave without firing Out, so a script chained to this block stops here
    // when the character is missing.
    if (!target) {
        Assert("SetPersoRotationLayer: No character!");
        return kNoCharacter;
    }
    CPerso *perso = g_PersoManager.FindPersoNamed(target->GetName());
    if (!perso) {
        Assert("SetPersoRotationLayer : Couldn't find CPerso named (%s).. Does it have a PersoManager?",
               target->GetName());
        return kNoCharacter;
    }
    // The count is checked so that a block with only the two angles still works: with 2
    // parameters, 2 > 2 is false and the speed is 2.0 without reading index 2. With 3 it is read,
    // and 2.0 is again the fallback, equal to the declared default.
    const float speed = behavior->GetInputParameterCount() > 2 ? InputFloat(behavior, 2, 2.0f) : 2.0f;
    perso->SetRotationLayer(InputFloat(behavior, 0), InputFloat(behavior, 1), speed);
    behavior->ActivateOutput(0);
    return kBlockDone;
}
