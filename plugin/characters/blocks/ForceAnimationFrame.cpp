// "ForceAnimationFrame": puts a character's animation on a frame and poses
// the character there at once.

#include "plugin/characters/blocks/Blocks.h"
#include "plugin/characters/blocks/CharacterBlocks.h"

namespace {

constexpr CKGUID kForceAnimationFrameGuid{0x1f984fc3, 0x7d182849};

} // namespace

int ForceAnimationFrameBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateForceAnimationFrameProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorForceAnimationFrameDecl() {
    return MorvaneBlockDeclaration("ForceAnimationFrame", "Force a character to process an animation now",
                                   kForceAnimationFrameGuid, "Morvane/Characters", CKCID_CHARACTER,
                                   CreateForceAnimationFrameProto);
}

CKERROR CreateForceAnimationFrameProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("ForceAnimationFrame");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    // The run function reads these two by literal index, 0 for the frame and 1 for the animation.
    proto->DeclareInParameter("Frame", CKPGUID_FLOAT);
    proto->DeclareInParameter("Animation", CKPGUID_ANIMATION);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetBehaviorFlags(CKBEHAVIOR_TARGETABLE);
    proto->SetFunction(ForceAnimationFrameBehavior);
    *prototype = proto;
    return CK_OK;
}

// Does all its work in the one run in which its input is active. Out fires even if the character
// or the animation is missing, so a script cannot tell from it that a pose was applied.
int ForceAnimationFrameBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (!behavior->IsInputActive(0))
        return kBlockDone;
    behavior->ActivateInput(0, false);
    auto *character = CKCast<CKCharacter>(behavior->GetTarget(), CKCID_CHARACTER);
    auto *animation = CKCast<CKKeyedAnimation>(behavior->GetInputParameterObject(1), CKCID_KEYEDANIMATION);
    if (character && animation) {
        // The frame must be set before the animation is processed, since the pose is taken from
        // it. The step of 0.0f adds no time, so the animation stays on the frame asked for.
        animation->SetFrame(InputFloat(behavior, 0));
        character->ProcessAnimation(0.0f);
        // The first argument holds the flags to add and the second those to remove: this marks the
        // character for a new pose and clears nothing.
        character->ModifyMoveableFlags(VX_MOVEABLE_REPOSE, 0);
        // The head is handled apart from the body, and only for characters the manager knows;
        // others keep the result of the engine calls above. The animation is bound first so that
        // ApplyHeadPose works from it and not from one bound earlier.
        if (g_PersoManager.HasPersoCharacter(character)) {
            CPerso *perso = g_PersoManager.FindPersoCharacter(character);
            perso->BindHeadAnimation(animation);
            perso->ApplyHeadPose();
        }
    }
    behavior->ActivateOutput(0);
    return kBlockDone;
}
