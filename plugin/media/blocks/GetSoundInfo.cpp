// "GetSoundInfo": loads a wave ahead of its first use and gives its length.

#include "plugin/media/MorvaneSoundManager.h"
#include "plugin/media/SoundBackend.h"
#include "plugin/media/blocks/Blocks.h"

#include "engine/CKAll.h"
#include "engine/CKBehavior.h"
#include "engine/CKBehaviorPrototype.h"
#include "engine/CKParameter.h"
#include "shared/DebugLog.h"

namespace {

// Loads a named sound through the sound manager and reports its length in milliseconds. The work
// happens once per activation of "In": the name is read, the wave is loaded, the backend is asked
// for the length, and the result is written before the flow moves on. Failure does not stop the
// flow; it gives a length of 0 and a debug message.
constexpr CKGUID kGetSoundInfoGuid{0x07211037, 0x41b60c41};

} // namespace

int GetSoundInfoBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateGetSoundInfoProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorGetSoundInfoDecl() {
    CKObjectDeclaration *od = CreateCKObjectDeclaration("GetSoundInfo");
    od->SetDescription("Preload and get information about a sound");
    od->SetType(CKDLL_BEHAVIORPROTOTYPE);
    od->SetGuid(kGetSoundInfoGuid);
    od->SetAuthorGuid(kMorvaneAuthorGuid);
    od->SetAuthorName("Quarnell");
    od->SetVersion(0x10000);
    od->SetCreationFunction(CreateGetSoundInfoProto);
    od->SetCompatibleClassId(CKCID_3DENTITY);
    od->SetCategory("Morvane/Sound");
    return od;
}

CKERROR CreateGetSoundInfoProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("GetSoundInfo");
    if (!proto) {
        return CKERR_OUTOFMEMORY;
    }
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInParameter("Sound name", CKPGUID_STRING);
    proto->DeclareOutParameter("Sound Length", CKPGUID_TIME);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetBehaviorFlags(CKBEHAVIOR_TARGETABLE);
    proto->SetFunction(GetSoundInfoBehavior);
    *prototype = proto;
    return CK_OK;
}

int GetSoundInfoBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (!behavior->IsInputActive(0)) {
        return CKBR_OK;
    }
    behavior->ActivateInput(0, false);
    // The pointer can be null when the parameter holds no data, hence the replacement by an empty
    // string at both uses below.
    const auto *name = static_cast<const char *>(behavior->GetInputParameterReadDataPtr(0));
    CKBeObject *target = behavior->GetTarget();
    // The target's class alone decides whether the wave is loaded as a 3D sound; without a target
    // it is loaded as a 2D one.
    const bool is3d = target && target->IsInstanceOf(CKCID_3DENTITY);
    const WaveHandle wave = g_SoundManager.LoadSound(name ? name : "", is3d, false);
    // A sound that cannot be had lasts no time.
    float length = 0.0f;
    // Both the wave and the backend are needed to measure the length. The backend is fetched after
    // the load and tested last, so either one missing leads to the zero length.
    if (CSoundBackend *backend = GetSoundBackend(); wave && backend) {
        length = backend->GetWaveLengthMs(wave);
    } else {
        Assert("GetSoundInfo: no sound '%s', its length is 0", name ? name : "");
    }
    // Written before "Out" fires, and on failure too, so a following block never reads the length
    // of an earlier sound.
    behavior->SetOutputParameterValue(0, &length, sizeof length);
    behavior->ActivateOutput(0);
    return CKBR_OK;
}
