#pragma once
// Every game sound, music track, footstep and spoken line plays through here:
// waves found or created by name, the playing sounds owned and stepped every
// frame, the music track changed by a fade-out and a fade-in, pause and resume
// with the engine, and unused waves destroyed at scene changes.

#include "plugin/media/SoundBackend.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CKContext;
class CMorvaneSound;

// What the player asks of the sound system (CallSoundSystem).
enum class SoundCommand : int {
    UpdateAll = 0,      // step every sound and drop the finished ones
    DisablePausing = 1, // before the player pauses for an in-scene cinematic
    EnablePausing = 2,  // after it
};

class CMorvaneSoundManager {
public:
    CMorvaneSoundManager();
    ~CMorvaneSoundManager();
    CMorvaneSoundManager(const CMorvaneSoundManager &) = delete;
    CMorvaneSoundManager &operator=(const CMorvaneSoundManager &) = delete;

    void SetContext(CKContext *context);
    void Init();
    void Process();
    void SoundSystemCommand(SoundCommand command);
    void OnCKReset();

    WaveHandle LoadSound(const char *name, bool is3d, bool streamed);
    // Plays the sound and keeps it until it ends or is removed; gives it back
    // for the caller's settings of this frame (null for null).
    CMorvaneSound *AddSound(std::unique_ptr<CMorvaneSound> sound);
    void RemoveSound(CMorvaneSound *sound);
    bool HasSound(const CMorvaneSound *sound) const;
    // The owned sound of that serial (CMorvaneSound::GetSerial), or null once
    // the manager deleted it.
    CMorvaneSound *FindSound(std::uint64_t serial) const;
    void PlaySound(const char *name, float pitchVariance, float gain);
    void PlayMusic(const char *name, bool loop);
    void SetMusicVolume(float volume);
    // How long the music takes to fade when the track changes.
    void SetMusicFadeTime(float milliseconds) { m_MusicFadeTime = milliseconds; }
    float GetMusicFadeTime() const { return m_MusicFadeTime; }
    void UpdateVolumes();
    void PauseAll();
    void ResumeAll();
    void RemovePositionalSounds();
    void DestroyUnusedWaveSounds();
    void AfterSceneChange();

    // The owned sounds, in the order they were added.
    std::vector<CMorvaneSound *> GetSounds() const;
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

    std::vector<std::unique_ptr<CMorvaneSound>> m_Sounds;
    CMorvaneSound *m_Music = nullptr; // one of m_Sounds; its owner slot nulls it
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

// Tests only (media's ResetGlobals): the engine context's back end dropped and
// the loading step's clock back at 0.
void ResetSoundManagerFileGlobals();
