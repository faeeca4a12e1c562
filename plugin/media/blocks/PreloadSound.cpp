// "PreloadSound": loads a wave ahead of its first use.

#include "plugin/media/MorvaneSoundManager.h"
#include "plugin/media/blocks/Blocks.h"

#include "engine/CKAll.h"
#include "engine/CKBehavior.h"
#include "engine/CKBehaviorPrototype.h"
#include "engine/CKParameter.h"

namespace {

// Asks the sound manager to load a named wave when the block is triggered, so that a later play
// need not wait for it. The declaration hands the engine a factory, the factory builds the
// prototype with its pins and parameters, and the prototype points to the function that runs on
// activation. Nothing is kept between runs.
constexpr CKGUID kPreloadSoundGuid{0x30246bde, 0x2f912af3};

} // namespace

int PreloadSoundBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreatePreloadSoundProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorPreloadSoundDecl() {
    CKObjectDeclaration *od = CreateCKObjectDeclaration("PreloadSound");
    od->SetDescription("Preload a sound");
    od->SetType(CKDLL_BEHAVIORPROTOTYPE);
    od->SetGuid(kPreloadSoundGuid);
    od->SetAuthorGuid(kMorvaneAuthorGuid);
    od->SetAuthorName("Quarnell");
    od->SetVersion(0x10000);
    od->SetCreationFunction(CreatePreloadSoundProto);
    od->SetCompatibleClassId(CKCID_BEOBJECT);
    od->SetCategory("Morvane/Sound");
    return od;
}

// The order of the parameters here fixes the indices that PreloadSoundBehavior reads: 0 is the
// name, 1 the 3D flag.
CKERROR CreatePreloadSoundProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("PreloadSound");
    if (!proto) {
        return CKERR_OUTOFMEMORY;
    }
    proto->DeclareInput("On");
    proto->DeclareOutput("Done");
    proto->DeclareInParameter("Sound Name", CKPGUID_STRING, "");
    proto->DeclareInParameter("Is a 3D sound?", CKPGUID_BOOL, "TRUE");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetBehaviorFlags(CKBEHAVIOR_TARGETABLE);
    proto->SetFunction(PreloadSoundBehavior);
    *prototype = proto;
    return CK_OK;
}

int PreloadSoundBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (behavior->IsInputActive(0)) {
        const auto *name = static_cast<const char *>(behavior->GetInputParameterReadDataPtr(0));
        // Matches the declared default of TRUE, so a read that writes nothing still asks for a 3D
        // sound.
        CKBOOL is3d = 1;
        behavior->GetInputParameterValue(1, &is3d);
        // The result is not looked at, so Done fires once the call returns, whatever came of the
        // load.
        g_SoundManager.LoadSound(name ? name : "", is3d != 0, false);
        behavior->ActivateInput(0, false);
        behavior->ActivateOutput(0);
    }
    return CKBR_OK;
}
