#pragma once
// Every game sound, music track, footstep and spoken line plays through here:
// waves found or created by name, the playing sounds owned and stepped every
// frame, the music track changed by a fade-out and a fade-in, pause and resume
// with the engine, and unused waves destroyed at scene changes.

#include "plugin/media/SoundBackend.h"

#include <cstdint>
#include <string>
#include <vector>

class CKContext;
class CMorvaneSound;

class CMorvaneSoundManager {
public:
    CMorvaneSoundManager();
    ~CMorvaneSoundManager();
    CMorvaneSoundManager(const CMorvaneSoundManager &) = delete;
    CMorvaneSoundManager &operator=(const CMorvaneSoundManager &) = delete;

    void SetContext(CKContext *context);
    void Init();
    void Process();
    void SoundSystemCommand(int command);
    void OnCKReset();

    WaveHandle LoadSound(const char *name, bool is3d, bool streamed);
    void AddSound(CMorvaneSound *sound);
    void RemoveSound(CMorvaneSound *sound);
    bool HasSound(const CMorvaneSound *sound) const;
    // The owned sound of that serial (CMorvaneSound::GetSerial), or null once
    // the manager deleted it.
    CMorvaneSound *FindSound(std::uint64_t serial) const;
    void PlaySound(const char *name, float pitchVariance, float gain);
    void PlayMusic(const char *name, bool loop);
    void SetMusicVolume(float volume);
    void UpdateVolumes();
    void PauseAll();
    void ResumeAll();
    void RemovePositionalSounds();
    void DestroyUnusedWaveSounds();
    void AfterSceneChange();

    const std::vector<CMorvaneSound *> &GetSounds() const { return m_Sounds; }
    CMorvaneSound *GetMusic() const { return m_Music; }
    const std::string &GetMusicName() const { return m_MusicName; }
    float GetMusicVolume() const { return m_MusicVolume; }
    int GetMusicState() const { return m_MusicState; }
    bool IsPausingEnabled() const { return m_PausingEnabled; }

    // Music states.
    static constexpr int kMusicSteady = 0;
    static constexpr int kMusicFadingIn = 1;
    static constexpr int kMusicFadingOut = 2;

private:
    void UpdateMusic();
    void StartMusicTrack();
    void DeleteSound(std::size_t index);
    void DestroyWavesWithoutUsers();

    std::vector<CMorvaneSound *> m_Sounds;
    CMorvaneSound *m_Music = nullptr;
    std::string m_MusicName;
    bool m_MusicLoop = false;
    float m_MusicVolume = 0.0f;
    int m_MusicState = kMusicSteady;
    float m_MusicFadeTime = 1000.0f;
    bool m_PausingEnabled = false;
};

extern CMorvaneSoundManager g_SoundManager;

// While set, SoundPlayer logs every sound it starts.
extern bool g_SoundDebug;

// The engine's interface callback during loads: keeps streamed sounds fed and
// the loading picture moving, at most every 300 ms.
int SoundLoadingCallback(int reason);
