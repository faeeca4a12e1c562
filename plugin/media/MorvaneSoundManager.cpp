/*
 * Keeps the playing sounds in one owning list and advances them frame by frame: Process moves the
 * music fade on, then updates each sound and deletes those that report their end. Waves are found
 * or created by name through the current back end, bound to a sound by its Init, and handed over
 * with AddSound, which starts playback. The music track sits in the same list, and m_Music merely
 * points at it until the sound's destructor nulls that pointer. Waves whose use count is 0 are
 * destroyed in a separate sweep, whose moment depends on g_LowMemory.
 */
#include "plugin/media/MorvaneSoundManager.h"

#include "engine/CKContext.h"
#include "os/Clock.h"
#include "plugin/core/EngineUtilities.h"
#include "plugin/core/Globals.h"
#include "plugin/core/SceneLink.h"
#include "plugin/media/MorvaneSound.h"
#include "plugin/media/SoundBackend.h"
#include "plugin/media/SoundRules.h"
#include "shared/DebugLog.h"

#include <algorithm>
#include <memory>

CMorvaneSoundManager g_SoundManager;
bool g_SoundDebug = false;

namespace {

// A wave takes this name just before it is destroyed, so that a later search for its real name
// doesn't pick up the dying wave.
constexpr std::string_view kDeletedWaveName = "-del-";
constexpr const char *kSilence = "silence";

// The back end made for the engine context; the process keeps one.
std::unique_ptr<CSoundBackend> g_EngineBackend;

// Time of the last loading step (ms of the process clock).
std::uint32_t g_LastLoadingStep = 0;

} // namespace

void ResetSoundManagerFileGlobals() {
    g_EngineBackend.reset();
    g_LastLoadingStep = 0;
}

CMorvaneSoundManager::CMorvaneSoundManager() = default;

// The sounds belong to the engine's lifetime: its reset deletes them. Any
// still held when the library goes are left alone, undeleted, since their
// buffers and owner slots may belong to what is already gone.
CMorvaneSoundManager::~CMorvaneSoundManager() {
    for (auto &sound : m_Sounds) {
        static_cast<void>(sound.release());
    }
}

// The back end stays owned here, and SetSoundBackend receives only a raw pointer. Init must come
// after this, because it skips the listener settings while no back end is set.
void CMorvaneSoundManager::SetContext(CKContext *context) {
    g_EngineBackend = MakeEngineSoundBackend(context);
    SetSoundBackend(g_EngineBackend.get());
    if (context)
        context->SetLoadingCallback(SoundLoadingCallback);
}

void CMorvaneSoundManager::Init() {
    m_Sounds.reserve(32);
    if (CSoundBackend *backend = GetSoundBackend()) {
        const float listener[5] = {1.0f, 0.0f, 1.0f, 1.0f, 1.0f};
        backend->SetListenerSettings(listener, 16, 0x200000);
        backend->SetSecondSetting(6000);
    }
}

// Erasing closes the gap and keeps the order, so the next sound moves into this index. A loop that
// deletes must therefore look at the same index again instead of advancing.
void CMorvaneSoundManager::DeleteSound(std::size_t index) {
    // Out of the list first: the destructor writes the owner slot (m_Music).
    std::unique_ptr<CMorvaneSound> sound = std::move(m_Sounds[index]);
    m_Sounds.erase(m_Sounds.begin() + static_cast<std::ptrdiff_t>(index));
}

std::vector<CMorvaneSound *> CMorvaneSoundManager::GetSounds() const {
    std::vector<CMorvaneSound *> sounds;
    sounds.reserve(m_Sounds.size());
    for (const auto &sound : m_Sounds) {
        sounds.push_back(sound.get());
    }
    return sounds;
}

void CMorvaneSoundManager::Process() {
    // The fade goes first, so a track removed or started by it is already settled in the list
    // before the loop below walks it.
    UpdateMusic();
    for (std::size_t i = 0; i < m_Sounds.size();) {
        if (m_Sounds[i]->Update()) {
            ++i;
        } else {
            DeleteSound(i);
        }
    }
}

void CMorvaneSoundManager::SoundSystemCommand(SoundCommand command) {
    switch (command) {
    case SoundCommand::UpdateAll:
        Process();
        break;
    case SoundCommand::DisablePausing:
        m_PausingEnabled = false;
        break;
    case SoundCommand::EnablePausing:
        m_PausingEnabled = true;
        break;
    default: // an unknown command from the player does nothing
        break;
    }
}

// The waves are detached before the list is cleared, because clearing runs the sound destructors.
// Pausing is on after a reset, although a new manager starts with it off.
void CMorvaneSoundManager::OnCKReset() {
    for (const auto &sound : m_Sounds) {
        // The engine is destroying its objects: the sound must not touch its wave.
        sound->DetachWave();
    }
    m_Sounds.clear();
    m_Music = nullptr;
    m_MusicName.clear();
    m_MusicVolume = 1.0f;
    m_MusicState = kMusicSteady;
    m_PausingEnabled = true;
}

// An existing wave is returned as it is, so is3d and streamed matter only when the wave is created
// here. A missing 3D sound gives an empty handle, while a missing 2D sound falls back to the
// silence wave.
WaveHandle CMorvaneSoundManager::LoadSound(const char *name, bool is3d, bool streamed) {
    CSoundBackend *backend = GetSoundBackend();
    if (!backend || !name) {
        return {};
    }
    const std::string_view given(name);
    if (given.size() > kSoundNameMax) {
        Assert("CMorvaneSoundManager::LoadSound: sound name longer than %d characters refused",
               int(kSoundNameMax));
        return {};
    }
    const std::string waveName = WaveNameFromSoundName(given);

    WaveHandle wave = backend->FindWave(waveName);
    if (wave && !backend->IsWaveMarkedForDeletion(wave)) {
        return wave;
    }
    wave = backend->CreateWave(waveName, true);
    if (!wave) {
        Assert("Nemo WAVESOUND creation failed. Sound engine will crash.");
        return {};
    }
    backend->SetWaveType(wave, is3d ? kWaveTypePoint : kWaveTypeBackground);
    // The .wav file is tried only when the .mp3 fails to load.
    if (!backend->LoadWaveFile(wave, waveName + ".mp3", streamed) &&
        !backend->LoadWaveFile(wave, waveName + ".wav", streamed)) {
        backend->SetWaveName(wave, kDeletedWaveName);
        backend->DestroyWave(wave);
        if (is3d) {
            Assert("CMorvaneSoundManager: could not find sound '%s' on disk.\n", waveName.c_str());
            return {};
        }
        DebugLog("CMorvaneSoundManager: Warning: sound '%s' could not be found, used 'silence.wav' instead\n",
                 waveName.c_str());
        // Silence is the last resort: this test keeps a missing silence file from calling
        // LoadSound for itself again and again.
        if (waveName != kSilence) {
            return LoadSound(kSilence, false, false);
        }
        Assert("CMorvaneSoundManageR::LoadSound: silence.wav not present on disk, can't load default sound");
        return {};
    }
    // The use count starts at 0, so until a sound is bound to it this wave counts as unused and a
    // sweep would destroy it.
    backend->SetWaveAppData(wave, 0);
    backend->SetWaveMinMaxDistance(wave, 5.0f, 50.0f);
    backend->AddWaveToLevelAndScene(wave);
    if (is3d) {
        if (CSoundBuffer *source = backend->GetWaveSource(wave); source && source->Has3d()) {
            source->Set3dHeadRelative();
            source->Set3dConeOrientation({0.0f, 1.0f, 0.0f});
        }
    }
    return wave;
}

CMorvaneSound *CMorvaneSoundManager::AddSound(std::unique_ptr<CMorvaneSound> sound) {
    if (!sound) {
        return nullptr;
    }
    sound->Play();
    m_Sounds.push_back(std::move(sound));
    return m_Sounds.back().get();
}

// The pointer is only compared until it is found in the list, so one that is not owned is ignored
// without being read.
void CMorvaneSoundManager::RemoveSound(CMorvaneSound *sound) {
    if (!sound) {
        return;
    }
    const auto it = std::find_if(m_Sounds.begin(), m_Sounds.end(),
                                 [sound](const auto &owned) { return owned.get() == sound; });
    if (it == m_Sounds.end()) {
        return;
    }
    sound->Stop();
    DeleteSound(static_cast<std::size_t>(it - m_Sounds.begin()));
}

bool CMorvaneSoundManager::HasSound(const CMorvaneSound *sound) const {
    return sound && std::any_of(m_Sounds.begin(), m_Sounds.end(),
                                [sound](const auto &owned) { return owned.get() == sound; });
}

// Serial 0 stands for no sound. Unlike an address, which a later sound may get again after a
// deletion, a serial keeps naming the same sound.
CMorvaneSound *CMorvaneSoundManager::FindSound(std::uint64_t serial) const {
    if (serial == 0) {
        return nullptr;
    }
    const auto it = std::find_if(m_Sounds.begin(), m_Sounds.end(),
                                 [serial](const auto &sound) { return sound->GetSerial() == serial; });
    return it == m_Sounds.end() ? nullptr : it->get();
}

void CMorvaneSoundManager::PlaySound(const char *name, float pitchVariance, float gain) {
    WaveHandle wave = LoadSound(name, false, false);
    if (!wave) {
        return;
    }
    auto owned = std::make_unique<CMorvaneSound>();
    owned->Init(wave, {.ownBuffer = true});
    CMorvaneSound *sound = AddSound(std::move(owned));
    // Gain and pitch are set once the sound is already playing, since AddSound starts it. A
    // variance of 0.1 draws the pitch factor between 0.9 and 1.1.
    sound->SetGain(gain);
    sound->SetPitch(RandomFloat(1.0f - pitchVariance, 1.0f + pitchVariance));
}

void CMorvaneSoundManager::StartMusicTrack() {
    WaveHandle wave = LoadSound(m_MusicName.c_str(), false, true);
    auto sound = std::make_unique<CMorvaneSound>();
    sound->Init(wave, {.loop = m_MusicLoop});
    sound->SetDestroyWaveOnDelete();
    // The slot lets the sound's destructor null m_Music. A previous track has to be gone before
    // this runs, or its late destructor would wipe the pointer to the new one.
    sound->SetOwnerSlot(&m_Music);
    sound->SetMusic();
    m_Music = AddSound(std::move(sound));
}

// A null or empty name asks for the music to fade out with nothing after it. A name equal to the
// current or waiting one changes nothing, the loop flag included. During a fade-out a new name
// just replaces the waiting one, and the fade goes on from where it is.
void CMorvaneSoundManager::PlayMusic(const char *name, bool loop) {
    if (name && name[0] != '\0') {
        if (m_MusicName == name) {
            return;
        }
        m_MusicName = name;
        m_MusicLoop = loop;
        if (!m_Music) {
            m_MusicVolume = 1.0f;
            StartMusicTrack();
            m_MusicState = kMusicSteady;
        } else {
            // The new track waits for the old one to fade out.
            m_MusicState = kMusicFadingOut;
        }
        return;
    }
    if (!m_Music) {
        return;
    }
    m_MusicName.clear();
    m_MusicState = kMusicFadingOut;
}

// Each frame moves the volume by its share of the fade time: with 1000 ms, a 20 ms frame moves it
// by 0.02. A change requested during a fade-in at 0.4 fades out from 0.4, in about 400 ms.
void CMorvaneSoundManager::UpdateMusic() {
    if (!m_Music) {
        // A track that ended by itself leaves its name behind. Clearing it lets PlayMusic start
        // the same track again.
        m_MusicName.clear();
        return;
    }
    CSoundBackend *backend = GetSoundBackend();
    const float frameMs = backend ? backend->GetLastFrameMs() : 0.0f;
    if (m_MusicState == kMusicFadingOut) {
        m_MusicVolume -= frameMs / m_MusicFadeTime;
        if (m_MusicVolume > 0.0f) {
            m_Music->SetGain(m_MusicVolume);
            return;
        }
        m_MusicVolume = 0.0f;
        RemoveSound(m_Music); // nulls m_Music through its owner slot
        if (m_MusicName.empty()) {
            return;
        }
        StartMusicTrack();
        // The new track is already playing at this point, so it is silenced in the same call and
        // brought up from 0 by the following frames.
        m_Music->SetGain(0.0f);
        m_MusicState = kMusicFadingIn;
    } else if (m_MusicState == kMusicFadingIn) {
        m_MusicVolume += frameMs / m_MusicFadeTime;
        if (m_MusicVolume >= 1.0f) {
            m_MusicVolume = 1.0f;
            m_MusicState = kMusicSteady;
        }
        m_Music->SetGain(m_MusicVolume);
    }
}

// Changes only the gain of the playing track. m_MusicVolume is left alone, so a running fade sets
// its own value again at its next step.
void CMorvaneSoundManager::SetMusicVolume(float volume) {
    if (m_Music) {
        m_Music->SetGain(volume);
    }
}

void CMorvaneSoundManager::UpdateVolumes() {
    for (const auto &sound : m_Sounds) {
        sound->RefreshGain();
    }
}

void CMorvaneSoundManager::PauseAll() {
    if (!m_PausingEnabled) {
        return;
    }
    if (CSoundBackend *backend = GetSoundBackend()) {
        backend->NotifyPause();
    }
    for (const auto &sound : m_Sounds) {
        sound->Pause();
    }
}

// Not tied to m_PausingEnabled, so sounds paused before pausing was disabled can still be resumed.
void CMorvaneSoundManager::ResumeAll() {
    for (const auto &sound : m_Sounds) {
        sound->Resume();
    }
}

void CMorvaneSoundManager::RemovePositionalSounds() {
    for (std::size_t i = 0; i < m_Sounds.size();) {
        if (m_Sounds[i]->IsPositional()) {
            m_Sounds[i]->Stop();
            DeleteSound(i);
        } else {
            ++i;
        }
    }
}

void CMorvaneSoundManager::DestroyWavesWithoutUsers() {
    CSoundBackend *backend = GetSoundBackend();
    if (!backend) {
        return;
    }
    // The handles are collected first, and the loop walks that list from its end, so destroying a
    // wave doesn't disturb the iteration.
    std::vector<WaveHandle> waves = backend->ListWaves();
    for (auto it = waves.rbegin(); it != waves.rend(); ++it) {
        if (backend->GetWaveAppData(*it) == 0) {
            backend->SetWaveName(*it, kDeletedWaveName);
            backend->DestroyWave(*it);
        }
    }
}

// With g_LowMemory set, the sweep is left to AfterSceneChange; otherwise it happens here and
// AfterSceneChange skips it.
void CMorvaneSoundManager::DestroyUnusedWaveSounds() {
    if (g_LowMemory) {
        return;
    }
    DestroyWavesWithoutUsers();
}

void CMorvaneSoundManager::AfterSceneChange() {
    if (CSoundBackend *backend = GetSoundBackend()) {
        for (const auto &sound : m_Sounds) {
            // Streamed waves of sounds still in the list are added to the scene being entered, so
            // that music can carry on across the change.
            if (WaveHandle wave = sound->GetWaveSound(); wave && backend->IsWaveStreamed(wave)) {
                backend->AddWaveToEnteringScene(wave);
            }
        }
    }
    if (g_LowMemory) {
        DestroyWavesWithoutUsers();
    }
}

int SoundLoadingCallback(int reason) {
    if (reason != 1) {
        return 0;
    }
    const std::uint32_t now = os::GetTickCount();
    // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x200 it
    // gives 528, which is over 300.
    if (now - g_LastLoadingStep > 300) {
        g_LastLoadingStep = now;
        if (CSoundBackend *backend = GetSoundBackend()) {
            backend->ProcessStep();
        }
        GetSceneLink().UpdateLoadingScreen();
    }
    return 0;
}
