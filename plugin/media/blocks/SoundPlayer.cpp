// "SoundPlayer": plays a sound, on its target entity when it has one, looping
// or fire-and-forget; follows "Gain" every frame and fires "Sound finish" once
// the sound is gone.

#include "plugin/core/EngineUtilities.h"
#include "plugin/core/Globals.h"
#include "plugin/media/MorvaneSound.h"
#include "plugin/media/MorvaneSoundManager.h"
#include "plugin/media/SoundBackend.h"
#include "plugin/media/SoundRules.h"
#include "plugin/media/blocks/Blocks.h"

#include "engine/CK3dEntity.h"
#include "engine/CKAll.h"
#include "engine/CKBehavior.h"
#include "engine/CKBehaviorPrototype.h"
#include "engine/CKParameter.h"
#include "shared/DebugLog.h"

#include <memory>
#include <string>

namespace {

constexpr CKGUID kSoundPlayerGuid{0x678c5c8e, 0x646e1e93};

// The four enums are slot numbers in the order of the Declare calls in CreateSoundPlayerProto, so
// the two lists have to change together.
enum { kInStart, kInStop, kInRestart };
enum { kOutOut, kOutSoundFinish };
enum { kParamName, kParamLoop, kParamFireAndForget, kParamGain, kParamPitch, kParamPitchVariance };
enum { kLocalSound, kLocalStarted };

// The local "Sound" names the started sound by its serial, never by its
// address: once the manager has deleted it, a newer sound (another block's)
// may take its memory, and must not be taken for it.
std::uint64_t GetSoundSerial(const CKBehavior *behavior) {
    // Zero stands for no sound, both here and in SetSound.
    std::uint64_t serial = 0;
    behavior->GetLocalParameterValue(kLocalSound, &serial);
    return serial;
}

// The sound the block started, while the manager still owns it.
CMorvaneSound *GetSound(const CKBehavior *behavior) {
    return g_SoundManager.FindSound(GetSoundSerial(behavior));
}

void SetSound(CKBehavior *behavior, const CMorvaneSound *sound) {
    // A null sound is stored as serial 0, which frees the block for the next start.
    const std::uint64_t serial = sound ? sound->GetSerial() : 0;
    static_assert(sizeof serial == sizeof(void *), "the local is declared as a pointer");
    behavior->SetLocalParameterValue(kLocalSound, &serial, sizeof serial);
}

bool GetBool(const CKBehavior *behavior, int param) {
    CKBOOL value = 0;
    behavior->GetInputParameterValue(param, &value);
    return value != 0;
}

float GetFloat(const CKBehavior *behavior, int param, float fallback) {
    // The fallback is what comes back if the read leaves the variable untouched.
    float value = fallback;
    behavior->GetInputParameterValue(param, &value);
    return value;
}

bool IsStarted(const CKBehavior *behavior) {
    CKBOOL started = 0;
    behavior->GetLocalParameterValue(kLocalStarted, &started);
    return started != 0;
}

void SetStarted(CKBehavior *behavior, bool started) {
    const CKBOOL value = started ? 1 : 0;
    behavior->SetLocalParameterValue(kLocalStarted, &value, sizeof value);
}

std::string SoundName(const CKBehavior *behavior) {
    const auto *text = static_cast<const char *>(behavior->GetInputParameterReadDataPtr(kParamName));
    return text ? text : "";
}

const char *ScriptName(const CKBehavior *behavior) {
    const CKBehavior *script = behavior->GetOwnerScript();
    return script ? script->GetName() : "";
}

// The entity a sound follows: the block's target when that is a 3D entity.
CK3dEntity *TargetEntity(const CKBehavior *behavior) {
    return CKCast<CK3dEntity>(behavior->GetTarget(), CKCID_3DENTITY);
}

// Loads the named sound, hands it to the manager and records its serial. When it returns early
// without a recorded sound, or starts a fire-and-forget one, GetSound finds nothing, and
// SoundPlayerBehavior goes on to "Sound finish" in the same call.
void SoundPlayerStart(CKBehavior *behavior) {
    // A recorded serial means an earlier start has not been wound up yet, so a second Start does
    // not lay another sound over the first.
    if (GetSoundSerial(behavior) != 0) {
        if (!IsStarted(behavior)) {
            Assert("Error: Sound in script '%s' exist but is not started!", ScriptName(behavior));
        }
        return;
    }
    const bool loop = GetBool(behavior, kParamLoop);
    const bool fireAndForget = GetBool(behavior, kParamFireAndForget);
    // A looping sound has no end of its own, and a fire-and-forget one leaves no serial by which
    // Stop could reach it, so the pair is refused.
    if (loop && fireAndForget) {
        Assert("SoundPlayer in script %s: you cannot have LOOP and FIRE AND FORGET!", ScriptName(behavior));
        return;
    }
    const std::string name = SoundName(behavior);
    if (IsAmbientSoundSkipped(name, g_LowMemory)) {
        return;
    }
    CK3dEntity *entity = TargetEntity(behavior);
    // The second argument tells the manager whether the sound will be tied to an entity; the same
    // entity is passed to Init below.
    const WaveHandle wave = g_SoundManager.LoadSound(name.c_str(), entity != nullptr, false);
    if (!wave) {
        Assert("SoundPlayer in script '%s': the sound '%s' could not be played. Skipping.",
               ScriptName(behavior), name.c_str());
        SetSound(behavior, nullptr);
        SetStarted(behavior, false);
        return;
    }
    auto owned = std::make_unique<CMorvaneSound>();
    owned->Init(wave, {.loop = loop, .ownBuffer = true, .entity = entity, .pausable = true});
    // Ownership moves to the manager here. The raw pointer is used only to finish the setup; later
    // calls find the sound again through its serial.
    CMorvaneSound *sound = g_SoundManager.AddSound(std::move(owned));
    sound->SetGain(GetFloat(behavior, kParamGain, 1.0f));
    const float pitch = GetFloat(behavior, kParamPitch, 1.0f);
    const float variance = GetFloat(behavior, kParamPitchVariance, 0.0f);
    // The pitch is drawn once per start: a pitch of 1.0 with a variance of 0.2 gives a value
    // between 0.8 and 1.2. Unlike the gain, it is not updated while the sound plays.
    sound->SetPitch(RandomFloat(pitch - variance, pitch + variance));
    if (fireAndForget) {
        // The manager plays it to its end; the block is done with it.
        SetSound(behavior, nullptr);
        SetStarted(behavior, false);
    } else {
        SetSound(behavior, sound);
        SetStarted(behavior, true);
    }
    if (g_SoundDebug) {
        DebugLog("SoundPlayer: Starting sound '%s' from script '%s'. Fire&Forget=%i\n", name.c_str(),
                 ScriptName(behavior), fireAndForget ? 1 : 0);
    }
}

// The sound the block started (still owned by the manager: GetSound) is still
// the one playing for its parameter.
bool IsOwnSoundPlaying(const CKBehavior *behavior, const CMorvaneSound *sound) {
    CSoundBackend *backend = GetSoundBackend();
    // A null sound is the usual sign of the end: the manager no longer owns it, so GetSound found
    // nothing under the serial.
    if (!sound || !backend || !sound->GetWaveSound()) {
        return false;
    }
    const WaveHandle wave = sound->GetWaveSound();
    // Changing "Sound name" during playback makes this false, and SoundPlayerBehavior then removes
    // the old sound and reports it finished.
    return SoundParameterMatchesWave(SoundName(behavior), backend->GetWaveName(wave));
}

} // namespace

int SoundPlayerBehavior(const CKBehaviorContext &behaviorContext);
int SoundPlayerCallBack(const CKBehaviorContext &behaviorContext);
CKERROR CreateSoundPlayerProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorSoundPlayerDecl() {
    CKObjectDeclaration *od = CreateCKObjectDeclaration("SoundPlayer");
    od->SetDescription("Plays a Sound");
    od->SetType(CKDLL_BEHAVIORPROTOTYPE);
    od->SetGuid(kSoundPlayerGuid);
    od->SetAuthorGuid(kMorvaneAuthorGuid);
    od->SetAuthorName("Quarnell");
    od->SetVersion(0x10000);
    od->SetCreationFunction(CreateSoundPlayerProto);
    od->SetCompatibleClassId(CKCID_3DENTITY);
    od->SetCategory("Morvane/Sound");
    return od;
}

CKERROR CreateSoundPlayerProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("SoundPlayer");
    if (!proto) {
        return CKERR_OUTOFMEMORY;
    }
    proto->DeclareInput("Start");
    proto->DeclareInput("Stop");
    proto->DeclareInput("Restart");
    proto->DeclareOutput("Out");
    proto->DeclareOutput("Sound finish");
    proto->DeclareInParameter("Sound name", CKPGUID_STRING);
    proto->DeclareInParameter("Loop?", CKPGUID_BOOL, "FALSE");
    proto->DeclareInParameter("Fire and Forget?", CKPGUID_BOOL, "FALSE");
    proto->DeclareInParameter("Gain", CKPGUID_FLOAT, "1.0");
    proto->DeclareInParameter("Pitch", CKPGUID_FLOAT, "1.0");
    proto->DeclareInParameter("Pitch Variance (random)", CKPGUID_FLOAT, "0");
    // Declared as a pointer but holds the 64-bit serial; the static_assert in SetSound ties the
    // two sizes together.
    proto->DeclareLocalParameter("Sound", CKPGUID_POINTER, "NULL");
    proto->DeclareLocalParameter("Started?", CKPGUID_BOOL, "FALSE");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetBehaviorFlags(CKBEHAVIOR_TARGETABLE);
    proto->SetFunction(SoundPlayerBehavior);
    proto->SetBehaviorCallbackFct(SoundPlayerCallBack, CKCB_BEHAVIORALL, nullptr);
    *prototype = proto;
    return CK_OK;
}

// Runs each frame while a sound plays: inputs are taken in the order Start, Stop, Restart, then
// the gain is refreshed and the next frame requested. Once there is no matching sound left, it
// clears the locals, fires "Sound finish" and stops asking for frames.
int SoundPlayerBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    CMorvaneSound *sound = GetSound(behavior);
    if (behavior->IsInputActive(kInStart)) {
        // Placing a sound needs a camera: the start waits for the first one.
        CSoundBackend *backend = GetSoundBackend();
        if (backend && !backend->HasCurrentCamera()) {
            // The Start input is left active, so the next frame comes through here again. Stop and
            // Restart wait as well, since they are handled after this return.
            return CKBR_ACTIVATENEXTFRAME;
        }
        behavior->ActivateInput(kInStart, false);
        behavior->ActivateOutput(kOutOut);
        SoundPlayerStart(behavior);
        // Looked up again because the start may have created a sound; for fire-and-forget this
        // stays null.
        sound = GetSound(behavior);
    }
    if (behavior->IsInputActive(kInStop)) {
        behavior->ActivateInput(kInStop, false);
        behavior->ActivateOutput(kOutOut);
        g_SoundManager.RemoveSound(sound);
        // With the pointer cleared, the playing branch is skipped, so a Stop activates "Out" and
        // then "Sound finish" in the same call.
        sound = nullptr;
    }
    if (IsOwnSoundPlaying(behavior, sound)) {
        if (behavior->IsInputActive(kInRestart)) {
            behavior->ActivateInput(kInRestart, false);
            behavior->ActivateOutput(kOutOut);
            sound->Rewind();
        }
        // Read every frame, so a script can fade the sound by animating the parameter.
        sound->SetGain(GetFloat(behavior, kParamGain, 1.0f));
        return CKBR_ACTIVATENEXTFRAME;
    }
    // A sound still owned but no longer matching the parameter would play on
    // with nobody left to stop it.
    g_SoundManager.RemoveSound(sound);
    SetSound(behavior, nullptr);
    SetStarted(behavior, false);
    behavior->ActivateOutput(kOutSoundFinish);
    return CKBR_OK;
}

int SoundPlayerCallBack(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    switch (behaviorContext.CallbackMessage) {
    case CKM_BEHAVIORDELETE:
    case CKM_BEHAVIORDETACH:
    case CKM_BEHAVIORDEACTIVATESCRIPT:
        // The block will not get another frame in which to stop its sound, so the sound goes now.
        // The lookup by serial keeps this from touching another block's sound.
        g_SoundManager.RemoveSound(GetSound(behavior));
        SetSound(behavior, nullptr);
        SetStarted(behavior, false);
        break;
    case CKM_BEHAVIORRESET:
        // The manager's own reset deletes the sounds.
        SetSound(behavior, nullptr);
        SetStarted(behavior, false);
        break;
    case CKM_BEHAVIORNEWSCENE: {
        const CKBehavior *script = behavior->GetOwnerScript();
        // A script that is still active keeps its sound across the scene change; only an inactive
        // one, whose block no longer runs, has it removed.
        if (GetSoundBackend() && script && !script->IsActive()) {
            g_SoundManager.RemoveSound(GetSound(behavior));
            SetSound(behavior, nullptr);
        }
        break;
    }
    default:
        break;
    }
    return CKBR_OK;
}
