// "SetLookAtCustomPos": a registered character looks at a point, or keeps
// looking at a moving entity while the block runs.

#include "plugin/characters/blocks/Blocks.h"
#include "plugin/characters/blocks/CharacterBlocks.h"

namespace {

// Defines a script block that aims a character's gaze at a position and can keep running to follow
// an entity. Each run works out the point afresh, then handles Start, then Stop, and then the
// follow-up for a look already under way. The block passes itself along with the point and later
// compares itself with the look's owner, which tells it whether the look is still its own. It asks
// to be run again only while it follows a referential.
constexpr CKGUID kSetLookAtCustomPosGuid{0x032e6f22, 0x553f3212};
// The three enums are pin and parameter indices and must keep the order of the Declare calls in
// the prototype creator.
enum Inputs { kStart, kStop };
enum Outputs { kOut, kOutStop };
enum Params { kReferential, kPos };

} // namespace

int SetLookAtCustomPosBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateSetLookAtCustomPosProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorSetLookAtCustomPosDecl() {
    return MorvaneBlockDeclaration(
        "SetLookAtCustomPos",
        "Sets the character's position to look at (for Nirel, this will only work in cutscene mode)",
        kSetLookAtCustomPosGuid, "Morvane/Cutscenes", CKCID_CHARACTER, CreateSetLookAtCustomPosProto);
}

CKERROR CreateSetLookAtCustomPosProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("SetLookAtCustomPos");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("Start");
    proto->DeclareInput("Stop");
    proto->DeclareOutput("Out");
    proto->DeclareOutput("Out Stop");
    proto->DeclareInParameter("LookAtEntity (Referential)", CKPGUID_3DENTITY);
    proto->DeclareInParameter("Pos", CKPGUID_VECTOR);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetBehaviorFlags(CKBEHAVIOR_TARGETABLE);
    proto->SetFunction(SetLookAtCustomPosBehavior);
    *prototype = proto;
    return CK_OK;
}

int SetLookAtCustomPosBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    CPerso *perso = PersoOfTarget(behavior);
    auto *referential = CKCast<CK3dEntity>(behavior->GetInputParameterObject(kReferential), CKCID_3DENTITY);
    VxVector point = InputVector(behavior, kPos);
    if (referential) {
        // Transform writes its result into point, so the input is copied first to keep source and
        // destination apart. With an unrotated, unscaled referential at (10, 0, 0), a Pos of (0,
        // 1, 0) becomes (10, 1, 0). With no referential, Pos is used as it stands.
        const VxVector local = point;
        referential->Transform(&point, &local);
    }
    if (behavior->IsInputActive(kStart)) {
        behavior->ActivateInput(kStart, false);
        behavior->ActivateOutput(kOut);
        // With no character both outputs fire, so a script waiting for the end of the look is not
        // left hanging.
        if (!perso) {
            behavior->ActivateOutput(kOutStop);
            return kBlockDone;
        }
        perso->StartLookAtCustomPos();
        perso->SetLookAtCustomPos(point, behavior);
    }
    // Start does not return on success, so with both inputs active in one run the look is started
    // and then ended here, and both outputs fire.
    if (behavior->IsInputActive(kStop)) {
        if (perso)
            perso->StopLookAtCustomPos();
        behavior->ActivateInput(kStop, false);
        behavior->ActivateOutput(kOutStop);
        return kBlockDone;
    }
    if (!perso) {
        behavior->ActivateOutput(kOutStop);
        return kBlockDone;
    }
    // The look has ended or belongs to another block. This one leaves quietly, without Out Stop
    // and without calling StopLookAtCustomPos, which would cut off the new owner's look.
    if (!perso->IsLookingAtCustomPos() || perso->GetLookAtOwner() != behavior)
        return kBlockDone;
    // With no entity there is nothing to follow, so the block ends the look and reports it instead
    // of asking for another run.
    if (!referential) {
        perso->StopLookAtCustomPos();
        behavior->ActivateOutput(kOutStop);
        return kBlockDone;
    }
    // The gaze follows the entity as it moves.
    perso->SetLookAtCustomPos(point, behavior);
    // Asks the engine to run the block again next frame, when the referential may have moved;
    // kBlockDone would freeze the gaze at this point.
    return kBlockAgain;
}
