// "WarperRemover": deletes the position track of the root body part from the
// character's warper animation, every frame while the block is active, so
// that transitions do not move the character.

#include "plugin/authoring/AuthoringFolders.h"
#include "plugin/authoring/blocks/Blocks.h"
#include "plugin/core/BlockDeclaration.h"

#include "engine/CKAll.h"
#include "engine/CKAnimation.h"
#include "engine/CKCharacter.h"

namespace {

// Keeps itself running through its return value: one trigger on "On" starts it, and it then asks
// for the next frame each time. Every pass looks up the character's root body part and warper
// afresh, finds the root's track in the warper and drops its position controller. It stops
// rescheduling itself when the authoring tools are disabled or the target is not a character.
constexpr CKGUID kWarperRemoverGuid{0x39694c49, 0x5ed24c31};

} // namespace

CKERROR CreateWarperRemoverProto(CKBehaviorPrototype **prototype);
int WarperRemoverBehavior(const CKBehaviorContext &behaviorContext);

CKObjectDeclaration *FillBehaviorWarperRemoverDecl() {
    return MorvaneBlockDeclaration("WarperRemover", "Remove the blend velocity of the root bodypart",
                                   kWarperRemoverGuid, "!ArtistTool_Morvane", CKCID_CHARACTER,
                                   CreateWarperRemoverProto);
}

CKERROR CreateWarperRemoverProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("WarperRemover");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("On");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetBehaviorFlags(CKBEHAVIOR_TARGETABLE);
    proto->SetFunction(WarperRemoverBehavior);
    *prototype = proto;
    return CK_OK;
}

int WarperRemoverBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    // The trigger is needed only once. Later frames arrive because of CKBR_ACTIVATENEXTFRAME, with
    // this input already cleared.
    if (behavior->IsInputActive(0))
        behavior->ActivateInput(0, false);
    if (AuthoringToolsDisabled())
        return CKBR_OK;
    auto *character = dynamic_cast<CKCharacter *>(behavior->GetTarget());
    if (!character)
        return CKBR_PARAMETERERROR;
    CKBodyPart *root = character->GetRootBodyPart();
    CKKeyedAnimation *warper = character->GetWarper();
    // A missing root or warper is not treated as an error: the block waits and tries again on the
    // next frame.
    if (!root || !warper)
        return CKBR_ACTIVATENEXTFRAME;
    for (int i = 0; i < warper->GetAnimationCount(); ++i) {
        CKObjectAnimation *track = warper->GetAnimation(i);
        // The track is matched by the entity it drives, not by name or index. If its position
        // controller is already gone, the loop finds nothing and changes nothing, so repeating
        // this every frame is harmless.
        if (track && track->GetEntity() == root && track->HasPositionController()) {
            // Only the position controller goes; the track stays in the warper with its other
            // controllers.
            track->DeleteController(CKANIMATION_CONTROLLER_POS);
            break;
        }
    }
    return CKBR_ACTIVATENEXTFRAME;
}
