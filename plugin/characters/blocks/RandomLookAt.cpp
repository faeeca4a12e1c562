// "RandomLookAt": a registered character looks now and then at what is
// around it, or stops doing so.

#include "plugin/characters/blocks/Blocks.h"
#include "plugin/characters/blocks/CharacterBlocks.h"

namespace {

// Switches random looking on or off in the target's CPerso and ends in the same call. The looking
// itself is carried on by the CPerso, so the block need not stay active. Both pins are tested one
// after the other, Start first, so if both are active the character ends up with random looking
// stopped and both outputs fire.
constexpr CKGUID kRandomLookAtGuid{0x568a0dc4, 0x16b10db5};
enum Inputs { kStart, kStop };
enum Outputs { kOut, kOutStop };
enum Params { kFrequency, kFov, kLookAtHeroine };

} // namespace

int RandomLookAtBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateRandomLookAtProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorRandomLookAtDecl() {
    return MorvaneBlockDeclaration("RandomLookAt", "Activates character's random item looking behavior",
                                   kRandomLookAtGuid, "Morvane/Characters", CKCID_CHARACTER,
                                   CreateRandomLookAtProto);
}

CKERROR CreateRandomLookAtProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("RandomLookAt");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("Start");
    proto->DeclareInput("Stop");
    proto->DeclareOutput("Out");
    proto->DeclareOutput("Out Stop");
    proto->DeclareInParameter("Frequency (ms)", CKPGUID_INT, "5000");
    // The default angle is written as turns and degrees, here no full turn and 150 degrees.
    proto->DeclareInParameter("FOV", CKPGUID_ANGLE, "0:150");
    proto->DeclareInParameter("Look At Nirel too?", CKPGUID_BOOL);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetBehaviorFlags(CKBEHAVIOR_TARGETABLE);
    proto->SetFunction(RandomLookAtBehavior);
    *prototype = proto;
    return CK_OK;
}

int RandomLookAtBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    // May be null when the target has no registered character. The calls on it are then skipped,
    // but the pins are handled as usual, so the script goes on either way.
    CPerso *perso = PersoOfTarget(behavior);
    if (behavior->IsInputActive(kStart)) {
        behavior->ActivateInput(kStart, false);
        behavior->ActivateOutput(kOut);
        // The frequency is passed on in milliseconds, as the parameter is labelled; 5000 means
        // five seconds.
        if (perso)
            perso->StartRandomLook(InputInt(behavior, kFrequency), InputFloat(behavior, kFov),
                                   InputBool(behavior, kLookAtHeroine));
    }
    if (behavior->IsInputActive(kStop)) {
        if (perso)
            perso->StopRandomLook();
        behavior->ActivateInput(kStop, false);
        behavior->ActivateOutput(kOutStop);
    }
    return kBlockDone;
}
