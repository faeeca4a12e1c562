#pragma once
// One playing instance of an engine wave sound: the caller's gain scaled by the
// volume options, linear fades, 2D or 3D placement on a followed entity, an
// optional private duplicate of the wave's buffer (so one wave can sound
// several times at once), pause and resume at the remembered position, and a
// loudness level for lip-sync.

#include "plugin/media/SoundBackend.h"

#include "engine/CKHandle.h"

#include <cstdint>
#include <memory>

class CK3dEntity;

// How a bound sound plays.
struct SoundOptions {
    float fadeInMs = 0.0f;
    float fadeOutMs = 0.0f;
    bool loop = false;
    // Plays through a private duplicate of the wave's buffer, so that one wave
    // can sound several times at once.
    bool ownBuffer = false;
    // Followed in 3D while the sound plays; null for a 2D sound.
    CK3dEntity *entity = nullptr;
    bool measureLevel = false; // for lip-sync (GetLevel)
    bool pausable = false;     // paused and resumed with the engine
};

class CMorvaneSound {
public:
    CMorvaneSound();
    ~CMorvaneSound();
    CMorvaneSound(const CMorvaneSound &) = delete;
    CMorvaneSound &operator=(const CMorvaneSound &) = delete;

    void Init(WaveHandle wave, const SoundOptions &options);
    void Play();
    // One frame; false once the sound has finished.
    bool Update();
    void Stop();
    void Pause();
    void Resume();
    void Rewind();
    void SetGain(float gain);
    void RefreshGain() { ApplyGain(); }
    void SetPitch(float factor);
    float GetLength() const;
    void SetDestroyWaveOnDelete() { m_DestroyWaveOnDelete = true; }
    void SetOwnerSlot(CMorvaneSound **slot) { m_OwnerSlot = slot; }
    void SetMusic() { m_IsMusic = true; }

    // Forgets the wave without touching it: the engine is destroying its objects.
    void DetachWave() { m_WaveSound = {}; }

    // The number that names this sound for good: whoever keeps a sound across
    // frames keeps this and asks the manager for the sound.
    std::uint64_t GetSerial() const { return m_Serial; }
    WaveHandle GetWaveSound() const { return m_WaveSound; }
    // The followed entity; null for a 2D sound and once the entity is destroyed.
    CK3dEntity *GetEntity() const;
    // Placed on an entity by Init (even when the entity is gone since).
    bool IsPositional() const { return !m_Entity.IsEmpty(); }
    bool IsPlaying() const { return m_Playing; }
    bool IsFadingIn() const { return m_FadingIn; }
    bool IsFadingOut() const { return m_FadingOut; }
    float GetGain() const { return m_Gain; }
    float GetLevel() const { return m_Level; }
    CSoundBuffer *GetOwnBuffer() const { return m_Buffer.get(); }
    // The gain applied now: the caller's times the volume option's.
    float GetEffectiveGain() const;

private:
    void ApplyGain();
    void ApplyGain(float gain);
    void CheckEnd();
    void UpdateFadeIn(float frameMs);
    void UpdateFadeOut(float frameMs);
    float MeasureLevel(float frameMs);
    void SetBuffer3dPosition();
    void StopNow();
    void ReleaseBuffer();

    std::uint64_t m_Serial;
    WaveHandle m_WaveSound;
    CMorvaneSound **m_OwnerSlot = nullptr;
    bool m_OwnBuffer = false;
    std::unique_ptr<CSoundBuffer> m_Buffer;
    SoundVector m_RelativePosition;
    CKHandle<CK3dEntity> m_Entity;
    float m_Gain = 1.0f;
    bool m_Pausable = true;
    bool m_Loop = false;
    bool m_Playing = false;
    bool m_FadingIn = false;
    bool m_FadingOut = false;
    float m_FadeInTime = 0.0f;
    float m_FadeOutTime = 0.0f;
    bool m_MeasureLevel = false;
    float m_Level = 0.0f; // of the last Update, read by the characters' lip-sync
    float m_SmoothedLevel = 0.0f;
    std::uint32_t m_PausedPosition = 0;
    std::uint32_t m_LastCursor = 0;
    float m_FadeElapsed = 0.0f;
    bool m_DestroyWaveOnDelete = false;
    bool m_IsMusic = false;
    bool m_Paused = false; // between Pause and Resume
};

// The number of sounds bound to a wave, kept in the wave's application data.
void IncrementSoundUseCount(WaveHandle wave);
// True when the count reached 0.
bool DecrementSoundUseCount(WaveHandle wave);
int GetSoundUseCount(WaveHandle wave);
