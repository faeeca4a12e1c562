// "PreloadAnimation": loads an animation of a registered character, and the
// sounds of its frames, before it is played.

#include "plugin/characters/blocks/Blocks.h"
#include "plugin/characters/blocks/CharacterBlocks.h"
#include "shared/DebugLog.h"

namespace {

// On its input pin, the block registers the named animation with the target's CPerso and asks that
// slot to preload; it does not make it current. The target and its CPerso are looked up on each
// call, before the pin is tested, so a missing character is reported even when nothing was asked.
constexpr CKGUID kPreloadAnimationGuid{0x15e00922, 0x4f8c41f2};

} // namespace

int PreloadAnimationBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreatePreloadAnimationProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorPreloadAnimationDecl() {
    return MorvaneBlockDeclaration("PreloadAnimation", "Preload an animation on a character",
                                   kPreloadAnimationGuid, "Morvane/Characters", CKCID_CHARACTER,
                                   CreatePreloadAnimationProto);
}

CKERROR CreatePreloadAnimationProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("PreloadAnimation");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    // There is one pin each way and one parameter, which the behaviour addresses as index 0
    // without an enum.
    proto->DeclareInput("On");
    proto->DeclareOutput("Done");
    proto->DeclareInParameter("Animation Name", CKPGUID_STRING, "");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetBehaviorFlags(CKBEHAVIOR_TARGETABLE);
    proto->SetFunction(PreloadAnimationBehavior);
    *prototype = proto;
    return CK_OK;
}

int PreloadAnimationBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    CKBeObject *target = behavior->GetTarget();
    if (!target) {
        Assert("PreloadAnimation: No character!");
        return kNoCharacter;
    }
    CPerso *perso = g_PersoManager.FindPersoNamed(target->GetName());
    if (!perso) {
        Assert("PlayAnimation : Couldn't find CPerso named (%s).. Does it have a PersoManager?",
               target->GetName());
        return kNoCharacter;
    }
    if (behavior->IsInputActive(0)) {
        const std::string name = InputText(behavior, 0);
        // The settings are fixed: 15 frames per second, orientation on, a warp length of 5 and
        // stoppable. They differ from the defaults of PlayAnimation, which registers the animation
        // again with its own values when it starts.
        const int slot = perso->RegisterAnimation(name.c_str(), 15.0f, true, 5.0f, true);
        if (slot >= 0)
            perso->PreloadAnimation(slot);
        // Done fires even when registration gave a negative slot and nothing was loaded, so a
        // script can't take it as proof that the animation is ready.
        behavior->ActivateInput(0, false);
        behavior->ActivateOutput(0);
    }
    return kBlockDone;
}
