// "SetIdleAnimation": the animation a registered character goes back to.

#include "plugin/characters/blocks/Blocks.h"
#include "plugin/characters/blocks/CharacterBlocks.h"
#include "plugin/dialogue/Dialog.h"
#include "plugin/dialogue/DialogReactor.h"
#include "plugin/tables/ArrayManager.h"
#include "shared/DebugLog.h"

#include "os/Text.h"

namespace {

// Defines a script block that registers an animation on the targeted character and makes it the
// idle, unless a running dialogue holds that character. The behavior resolves the target and its
// CPerso first, then looks at its input, then asks IsHeldByDialogue before it changes anything.
// Being held is no error: the request is dropped and Out still fires.
constexpr CKGUID kSetIdleAnimationGuid{0x538813de, 0x5fd44a84};
// These values are parameter indices, so their order must match the DeclareInParameter calls in
// the prototype creator.
enum Params { kName, kWarp, kFps };

// A running conversation keeps the idle of the heroine and of the one she
// talks to.
bool IsHeldByDialogue(const CKBeObject *target) {
    const DialogBase *dialog = g_DialogReactor.GetCurrentDialog();
    // A paused conversation holds nobody, so idles can be changed until it resumes.
    if (!dialog || g_DialogReactor.IsPaused())
        return false;
    // This match is exact, case included, while the speaker's name below is compared without
    // regard to case.
    if (std::string_view(target->GetName()) == "Nirel")
        return true;
    // The dialogue knows its character by index, so the index is turned into a name first. No name
    // for it means that the target is not held.
    const char *speaker = g_ArrayManager.GetCharacterIdFromIndex(dialog->GetCharacterIndex());
    return speaker && os::EqualsNoCase(speaker, target->GetName());
}

} // namespace

int SetIdleAnimationBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateSetIdleAnimationProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorSetIdleAnimationDecl() {
    return MorvaneBlockDeclaration("SetIdleAnimation", "Sets the idle animation on a character",
                                   kSetIdleAnimationGuid, "Morvane/Characters", CKCID_CHARACTER,
                                   CreateSetIdleAnimationProto);
}

CKERROR CreateSetIdleAnimationProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("SetIdleAnimation");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInParameter("Animation Name", CKPGUID_STRING, "");
    proto->DeclareInParameter("Warp Length", CKPGUID_FLOAT, "5.0");
    proto->DeclareInParameter("FPS", CKPGUID_FLOAT, "15.0");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetBehaviorFlags(CKBEHAVIOR_TARGETABLE);
    proto->SetFunction(SetIdleAnimationBehavior);
    *prototype = proto;
    return CK_OK;
}

int SetIdleAnimationBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    CKBeObject *target = behavior->GetTarget();
    // The target and its CPerso are checked before the input, so a missing character gives
    // kNoCharacter even in a run with no active input. On these paths the input is not cleared and
    // Out does not fire.
    if (!target) {
        Assert("SetIdleAnimation: No character!");
        return kNoCharacter;
    }
    CPerso *perso = g_PersoManager.FindPersoNamed(target->GetName());
    if (!perso) {
        Assert("SetIdleAnimation : Couldn't find CPerso named '%s'.. Does the perso have a PersoManager?",
               target->GetName());
        return kNoCharacter;
    }
    if (!behavior->IsInputActive(0))
        return kBlockDone;
    behavior->ActivateInput(0, false);
    // A request made during the conversation is not stored for later; the script has to send it
    // again once the dialogue is over.
    if (!IsHeldByDialogue(target)) {
        const std::string name = InputText(behavior, kName);
        const int slot = perso->RegisterAnimation(name.c_str(), InputFloat(behavior, kFps, 15.0f), false,
                                                  InputFloat(behavior, kWarp, 5.0f), true);
        // A refused registration leaves the idle as it was.
        if (slot >= 0)
            perso->SetIdleAnimation(slot);
    }
    // Reached after a success, a refused registration and a held character alike, so Out does not
    // prove that the idle changed.
    behavior->ActivateOutput(0);
    return kBlockDone;
}
