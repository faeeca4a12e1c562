// "PersoManager": makes the target a game character, registered for as long
// as the target stays in the game.

#include "plugin/characters/Orrun.h"
#include "plugin/characters/blocks/Blocks.h"
#include "plugin/characters/blocks/CharacterBlocks.h"
#include "plugin/dialogue/DialogReactor.h"
#include "shared/DebugLog.h"

#include "engine/CKContext.h"
#include "engine/CKLevel.h"
#include "os/Text.h"

#include <memory>

namespace {

// Registers the target character with g_PersoManager and takes it out again when the block or the
// scene goes away. A trigger on the behavior creates a CPerso or the companion, attaches the
// character and hands the object to the manager. The callback does the removal: at once on delete,
// detach and reset, and by the rules of RemovedByNewScene on a scene change. The other character
// blocks here find their character through this registration.
constexpr CKGUID kPersoManagerGuid{0x771557c1, 0x7134679b};
// Pin number of "Keep Alive?".
constexpr int kKeepAlive = 0;

// Decides whether a scene change unregisters the target. A block without the "Keep Alive?" pin
// counts as not kept, and testing the count first avoids reading a pin that is not there. A
// running conversation overrides that only if the block's own script is active in the current
// scene. The name goes through a string_view so that the text is compared and not the pointers.
bool RemovedByNewScene(const CKBehaviorContext &behaviorContext, CKBeObject *target) {
    CKBehavior *behavior = behaviorContext.Behavior;
    bool remove = behavior->GetInputParameterCount() <= kKeepAlive || !InputBool(behavior, kKeepAlive);
    // A conversation running in this scene keeps the characters its
    // scripts need.
    if (g_DialogReactor.GetCurrentDialog()) {
        const CKBehavior *script = behavior->GetOwnerScript();
        if (script && behaviorContext.CurrentScene && script->IsActiveInScene(behaviorContext.CurrentScene))
            remove = false;
    }
    // The companion goes with every scene change.
    return remove || std::string_view(target->GetName()) == "Orrun";
}

// The companion for "Orrun" (in any case), a plain character for the others.
// There is one companion: a second one would take the first one's place.
std::unique_ptr<CPerso> MakeCharacter(const CKCharacter &character) {
    if (!os::EqualsNoCase(character.GetName(), "Orrun"))
        return std::make_unique<CPerso>();
    if (g_Orrun) {
        Assert("PersoManager: '%s' is a second companion beside '%s'; it stays a plain character",
               character.GetName(), g_Orrun->GetName().c_str());
        return std::make_unique<CPerso>();
    }
    return std::make_unique<COrrun>();
}

} // namespace

int PersoManagerBehavior(const CKBehaviorContext &behaviorContext);
CKERROR PersoManagerCallBack(const CKBehaviorContext &behaviorContext);
CKERROR CreatePersoManagerProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorPersoManagerDecl() {
    return MorvaneBlockDeclaration(
        "PersoManager", "Handle character default behavior (blinking, looking, etc)", kPersoManagerGuid,
        "Morvane/Characters", CKCID_CHARACTER, CreatePersoManagerProto);
}

CKERROR CreatePersoManagerProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("PersoManager");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInParameter("Keep Alive?", CKPGUID_BOOL, "FALSE");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetBehaviorFlags(CKBEHAVIOR_TARGETABLE);
    proto->SetFunction(PersoManagerBehavior);
    proto->SetBehaviorCallbackFct(PersoManagerCallBack, CKCB_BEHAVIORALL);
    *prototype = proto;
    return CK_OK;
}

int PersoManagerBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    // Asking to be called again keeps the block running while it waits for its input.
    if (!behavior->IsInputActive(0))
        return kBlockAgain;
    behavior->ActivateInput(0, false);
    auto *character = CKCast<CKCharacter>(behavior->GetTarget(), CKCID_CHARACTER);
    if (!character) {
        behaviorContext.Context->OutputToConsoleEx("PersoManager: No Character!");
        Assert("PersoManager: No Character!");
        return kBadParameter;
    }
    CKScene *scene = behaviorContext.CurrentScene;
    if (!scene) {
        Assert("PersoManager: The current scene is NULL!");
        return kNoCharacter;
    }
    // A character not active in the scene is not registered, and the block ends without firing its
    // output.
    if (!scene->IsObjectActive(character))
        return kBlockDone;
    // A second trigger for a registered character creates nothing new but still fires the output.
    if (!g_PersoManager.HasPersoCharacter(character)) {
        std::unique_ptr<CPerso> perso = MakeCharacter(*character);
        // The character is attached first, so the manager never receives an empty CPerso from
        // here. The release() gives up ownership, which keeps the object alive after perso goes
        // out of scope.
        perso->AttachCharacter(character);
        g_PersoManager.AddPerso(perso.release());
    }
    behavior->ActivateOutput(0);
    return kBlockAgain;
}

CKERROR PersoManagerCallBack(const CKBehaviorContext &behaviorContext) {
    CKBeObject *target = behaviorContext.Behavior->GetTarget();
    // Removal goes by the target, so without one there is nothing to look up.
    if (!target)
        return CK_OK;
    switch (behaviorContext.CallbackMessage) {
    // These three messages unregister the character whatever "Keep Alive?" says; that pin counts
    // only for a scene change.
    case CKM_BEHAVIORDELETE:
    case CKM_BEHAVIORDETACH:
    case CKM_BEHAVIORRESET:
        g_PersoManager.RemovePersoCharacter(target);
        break;
    case CKM_BEHAVIORNEWSCENE: {
        CKLevel *level = behaviorContext.CurrentLevel;
        // When the current scene is the level's own scene, nobody is removed, the companion
        // included. The keep rules are asked only for other scenes.
        if (level && level->GetLevelScene() != behaviorContext.CurrentScene &&
            RemovedByNewScene(behaviorContext, target))
            g_PersoManager.RemovePersoCharacter(target);
        break;
    }
    default:
        break;
    }
    return CK_OK;
}
