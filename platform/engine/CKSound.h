#pragma once
// Sounds: a wave sound is one sound file held in memory with one playing
// source (a VxSoundBuffer) that the sound manager advances every frame.

#include "engine/CKBeObject.h"
#include "engine/VxMath.h"
#include "engine/VxSoundBuffer.h"

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>

class CK3dEntity;

// Wave sound types.
inline constexpr int kWaveSoundBackground = 1; // 2D
inline constexpr int kWaveSoundPoint = 2;      // 3D, placed on an entity

struct CKWaveFormat {
    int sampleRate = 0;
    int bitsPerSample = 16;
    int channels = 0;
    int blockAlign = 0;
    int bytesPerSecond = 0;
};

class CKSound : public CKBeObject {
public:
    using CKBeObject::CKBeObject;
    // The file the sound was created from ("" when none).
    CKSTRING GetSoundFileName() const { return m_FileName.c_str(); }

protected:
    std::string m_FileName;
};

class CKWaveSound : public CKSound {
public:
    explicit CKWaveSound(CKContext *context);
    ~CKWaveSound() override;

    // Reads the sound file through the path manager (sound category). A file
    // that is missing or is not a sound gives an error and leaves the sound
    // empty: it plays nothing, lasts 0 ms and is never playing.
    CKERROR Create(bool streaming, std::string_view fileName);
    // Makes the sound of that type from a copy of PCM in memory (16 bits per
    // sample, whole frames of the format's channels). A format the buffers
    // cannot hold gives CKERR_INVALIDPARAMETER and leaves the sound as it was.
    CKERROR Create(int type, const CKWaveFormat &format, std::span<const std::byte> pcm);
    bool IsStreamed() const { return m_Streamed; }
    bool HasData() const { return m_Source->GetBufferBytes() != 0; }

    // Length in milliseconds at the sound's own rate.
    float GetSoundLength() const;
    void GetSoundFormat(CKWaveFormat &format) const;

    int GetType() const { return m_Type; }
    void SetType(int type);
    bool GetLoopMode() const { return m_Loop; }
    void SetLoopMode(bool loop) { m_Loop = loop; }

    // Gain 0..1 (more is kept as 1), pitch factor (frequency = own rate x
    // pitch), pan -1..1.
    float GetGain() const { return m_Gain; }
    void SetGain(float gain);
    float GetPitch() const { return m_Pitch; }
    void SetPitch(float pitch);
    float GetPan() const { return m_Pan; }
    void SetPan(float pan);

    // Plays from the current position, the gain rising from 0 to finalGain x
    // the gain over fadeIn ms. A sound that was paused goes on from there.
    void Play(float fadeIn = 0.0f, float finalGain = 1.0f);
    // Stops at once, or lets the gain fall to 0 over fadeOut ms first. The
    // position goes back to the start.
    void Stop(float fadeOut = 0.0f);
    void Pause();
    void Resume();
    void Rewind();
    bool IsPlaying() const;
    bool IsPaused() const { return m_Paused; }
    // Position in milliseconds from the start.
    int GetPlayPosition() const;
    void SetPlayPosition(int ms);

    // 3D placement: the entity the sound follows (null: none) and an offset
    // and direction relative to it.
    void PositionSound(CK3dEntity *entity, const VxVector *position = nullptr,
                       const VxVector *direction = nullptr, bool commit = false);
    CK3dEntity *GetAttachedEntity() const;
    // The offset and direction given with the entity.
    void GetSoundPosition(VxVector *position, VxVector *direction) const;
    void SetMinMaxDistance(float minimum, float maximum, bool commit = false);
    void GetMinMaxDistance(float &minimum, float &maximum) const;

    // The playing source, for the DirectSound-style calls of the game.
    VxSoundBuffer *GetSource() const { return m_Source.get(); }

    // One frame of the sound manager: fades, then the source's cursor unless
    // a sound device moves it.
    void Update(float ms, bool moveCursor = true);

    bool LoadData(const nlohmann::json &entry, CKCompositionReader &reader) override;
    void ResolveData(const nlohmann::json &entry, CKCompositionReader &reader) override;
    void SaveData(nlohmann::json &entry, CKCompositionWriter &writer) const override;

private:
    void ApplyVolume();

    std::unique_ptr<VxSoundBuffer> m_Source;
    bool m_Streamed = false;
    int m_Type = kWaveSoundBackground;
    bool m_Loop = false;
    float m_Gain = 1.0f;
    float m_Pitch = 1.0f;
    float m_Pan = 0.0f;
    bool m_Paused = false;
    // Fade state: the gain factor moves from m_FadeFrom to m_FadeTo.
    float m_Fade = 1.0f;
    float m_FadeFrom = 1.0f;
    float m_FadeTo = 1.0f;
    float m_FadeTime = 0.0f;
    float m_FadeElapsed = 0.0f;
    bool m_StopAfterFade = false;
    CK_ID m_Entity = 0;
    VxVector m_Offset{0, 0, 0};
    VxVector m_Direction{0, 0, 1};
};

// Hundredths of a decibel for a linear gain: 2000 log10(gain), clamped to
// -10000..0 and rounded to the nearest hundredth (gain 0 is -10000).
long CKGainToVolume(float gain);
