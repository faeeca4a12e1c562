#pragma once
// One playing instance of an engine wave sound: the caller's gain scaled by the
// volume options, linear fades, 2D or 3D placement on a followed entity, an
// optional private duplicate of the wave's buffer (so one wave can sound
// several times at once), pause and resume at the remembered position, and a
// loudness level for lip-sync.

#include "plugin/media/SoundBackend.h"

#include <cstdint>
#include <memory>

class CKWaveSound;
class CK3dEntity;

class CMorvaneSound {
public:
    CMorvaneSound() = default;
    ~CMorvaneSound();
    CMorvaneSound(const CMorvaneSound &) = delete;
    CMorvaneSound &operator=(const CMorvaneSound &) = delete;

    void Init(CKWaveSound *wave, float fadeInMs, float fadeOutMs, bool loop, bool ownBuffer,
              CK3dEntity *entity, bool measureLevel, bool pausable);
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
    void DetachWave() { m_WaveSound = nullptr; }

    CKWaveSound *GetWaveSound() const { return m_WaveSound; }
    CK3dEntity *GetEntity() const { return m_Entity; }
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

    CKWaveSound *m_WaveSound = nullptr;
    CMorvaneSound **m_OwnerSlot = nullptr;
    bool m_OwnBuffer = false;
    std::unique_ptr<CSoundBuffer> m_Buffer;
    SoundVector m_RelativePosition;
    CK3dEntity *m_Entity = nullptr;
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
void IncrementSoundUseCount(CKWaveSound *wave);
// True when the count reached 0.
bool DecrementSoundUseCount(CKWaveSound *wave);
int GetSoundUseCount(CKWaveSound *wave);
