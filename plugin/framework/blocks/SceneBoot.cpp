// "SceneBoot": placed in every scene composition. Brings the composition's
// attributes up to date when started, publishes the characters' engine
// objects and the scene numbers to its script every frame, and cleans the
// composition before the editor saves it.

#include "plugin/authoring/CompositionCleanUp.h"
#include "plugin/characters/Nirelia.h"
#include "plugin/characters/Orrun.h"
#include "plugin/core/EngineUtilities.h"
#include "plugin/core/Globals.h"
#include "plugin/framework/blocks/BlockDeclaration.h"
#include "plugin/framework/blocks/Blocks.h"

#include "engine/CKAll.h"
#include "engine/CKAttributeManager.h"
#include "engine/CKCharacter.h"
#include "engine/CKParameter.h"

#include <string_view>
#include <utility>

namespace {

// Serves a scene's script with live references to the main characters and the scene numbers.
// "Start" updates the attributes once; from then on the block reschedules itself and rewrites its
// output parameters every frame from g_Nirelia, g_Orrun and the scene globals. Separately, the
// callback removes run-time leftovers before a save. The boot block looks for this block by name
// at the same moment, to decide whether the global arrays are kept.
constexpr CKGUID kSceneBootGuid{0x0ed04617, 0x15295888};
constexpr CKDWORD kMorvaneAttributeFlags = 0x20;

// These values are output parameter indices, so their order must match the DeclareOutParameter
// calls in CreateSceneBootProto: kNirel is 0, kSceneNumber is 6 and kOrrun is 8. Inserting an
// entry in one place only would shift every later output.
enum Output {
    kNirel,
    kNirelHead,
    kNirelRightHand,
    kNirelLeftHand,
    kNirelRightFoot,
    kNirelLeftFoot,
    kSceneNumber,
    kLastSceneNumber,
    kOrrun,
};

void UpdateAttributes(CKContext *context) {
    CKAttributeManager *attributes = context->GetAttributeManager();
    if (!attributes)
        return;
    // Set again so that their callbacks see the objects of this composition.
    const CKAttributeType fog = attributes->GetAttributeTypeByName("ExcludeFromFog2");
    // A negative type means the attribute is not registered. It is then skipped and not created
    // here, as the boot block registers it.
    if (fog >= 0)
        ReapplyAttribute(fog);
    // Registration comes first because MigrateAttribute needs the new type to move objects from
    // the old "Shadow Caster Receiver" name.
    const CKAttributeType shadow = attributes->RegisterNewAttributeType(
        "Shadow Caster Receiver V2", CKPGUID_NONE, CKCID_BEOBJECT, kMorvaneAttributeFlags);
    attributes->AddCategory("Morvane");
    attributes->SetAttributeCategory(shadow, "Morvane");
    MigrateAttribute("Shadow Caster Receiver", shadow);
}

// Run every frame so that scripts see a character or body part that has been replaced, or is gone,
// since the last one.
void PublishCharacters(CKBehavior *behavior) {
    behavior->SetOutputParameterObject(kNirel, g_Nirelia.GetCharacter());
    // Her body parts by the bone names her set-up binds them by.
    static constexpr std::pair<Output, std::string_view> kParts[] = {{kNirelHead, "Bip01 Head"},
                                                                     {kNirelRightHand, "Bip01 R Hand"},
                                                                     {kNirelLeftHand, "Bip01 L Hand"},
                                                                     {kNirelRightFoot, "Bip01 R Foot"},
                                                                     {kNirelLeftFoot, "Bip01 L Foot"}};
    // Each pair ties an output index to a bone name, so the table order is free; a wrong pairing
    // would publish one limb under another's output.
    for (const auto &[output, bone] : kParts)
        behavior->SetOutputParameterObject(output, g_Nirelia.FindBodyPart(bone));
    OutputInt(behavior, kSceneNumber, g_SceneNumber);
    OutputInt(behavior, kLastSceneNumber, g_LastSceneNumber);
    // Orrun may be absent, in which case the output is set to null and does not keep a reference
    // from an earlier frame.
    behavior->SetOutputParameterObject(kOrrun, g_Orrun ? g_Orrun->GetCharacter() : nullptr);
}

} // namespace

int SceneBootBehavior(const CKBehaviorContext &behaviorContext);
CKERROR SceneBootCallBack(const CKBehaviorContext &behaviorContext);
CKERROR CreateSceneBootProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorSceneBootDecl() {
    return MorvaneBlockDeclaration("SceneBoot", "SceneBoot Block", kSceneBootGuid, "Morvane/Game system",
                                   CKCID_BEOBJECT, CreateSceneBootProto);
}

CKERROR CreateSceneBootProto(CKBehaviorPrototype **prototype) {
    // The boot block's pre-save step searches for behaviors named "SceneBoot", so the two strings
    // have to agree.
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("SceneBoot");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("Start");
    proto->DeclareOutput("Ok");
    proto->DeclareOutParameter("Nirel", CKPGUID_CHARACTER);
    proto->DeclareOutParameter("Nirel Head", CKPGUID_3DENTITY);
    proto->DeclareOutParameter("Nirel Right Hand", CKPGUID_3DENTITY);
    proto->DeclareOutParameter("Nirel Left Hand", CKPGUID_3DENTITY);
    proto->DeclareOutParameter("Nirel Right Foot", CKPGUID_3DENTITY);
    proto->DeclareOutParameter("Nirel Left Foot", CKPGUID_3DENTITY);
    proto->DeclareOutParameter("g_SceneNumber", CKPGUID_INT);
    proto->DeclareOutParameter("g_LastSceneNumber", CKPGUID_INT);
    proto->DeclareOutParameter("Orrun", CKPGUID_CHARACTER);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(SceneBootBehavior);
    proto->SetBehaviorCallbackFct(SceneBootCallBack, CKCB_BEHAVIORALL);
    *prototype = proto;
    return CK_OK;
}

int SceneBootBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (behavior->IsInputActive(0)) {
        behavior->ActivateInput(0, false);
        behavior->ActivateOutput(0);
        UpdateAttributes(behaviorContext.Context);
    }
    // Outside the input test on purpose: the outputs are already filled in the frame of "Start"
    // and refreshed in every later one.
    PublishCharacters(behavior);
    return CKBR_ACTIVATENEXTFRAME;
}

CKERROR SceneBootCallBack(const CKBehaviorContext &behaviorContext) {
    // The animations the game loaded into characters are not part of the
    // composition. (The boot block keeps the tables when it sees this block.)
    if (behaviorContext.CallbackMessage == CKM_BEHAVIORPRESAVE) {
        // Loaded animations are removed before the other two clean-up steps, so those work on the
        // composition without them.
        DestroyLoadedAnimations(behaviorContext.Context);
        FixParticleSystems(behaviorContext);
        DestroyUselessObjectAnimations(behaviorContext);
    }
    return CK_OK;
}
