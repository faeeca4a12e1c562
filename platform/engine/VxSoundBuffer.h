#pragma once
// Sound buffers in the manner of DirectSound, which the game's sound code
// drives directly: status, play cursor in bytes, frequency, volume in
// hundredths of a decibel, play and stop, locking the PCM bytes for reading,
// duplicates sharing one PCM block, and a 3D interface with head-relative
// mode and a cone. Without a sound device the sound manager advances every
// playing buffer by the engine's frame time, so a buffer played for its length
// stops exactly then; with one, the buffers follow what the device has played
// (VxSoundDevice.h).

#include "engine/VxSoundData.h"

#include <cstdint>
#include <memory>

class CKSoundManager;

// Status bits.
inline constexpr std::uint32_t kSoundBufferPlaying = 0x1;
inline constexpr std::uint32_t kSoundBufferLooping = 0x4;
// Play flag.
inline constexpr std::uint32_t kSoundPlayLooping = 0x1;
// Volume range, hundredths of a decibel.
inline constexpr long kSoundVolumeMin = -10000;
inline constexpr long kSoundVolumeMax = 0;
// Lock flags.
inline constexpr std::uint32_t kSoundLockFromWriteCursor = 0x1;
inline constexpr std::uint32_t kSoundLockEntireBuffer = 0x2;

// 3D placement of one buffer.
class VxSound3DBuffer {
public:
    static constexpr int kModeNormal = 0;
    static constexpr int kModeHeadRelative = 1;
    static constexpr int kModeDisable = 2;

    int GetMode() const { return m_Mode; }
    void SetMode(int mode) { m_Mode = mode; }
    void GetPosition(float &x, float &y, float &z) const;
    void SetPosition(float x, float y, float z);
    void GetConeOrientation(float &x, float &y, float &z) const;
    void SetConeOrientation(float x, float y, float z);
    void GetConeAngles(std::uint32_t &inside, std::uint32_t &outside) const;
    void SetConeAngles(std::uint32_t inside, std::uint32_t outside);
    long GetConeOutsideVolume() const { return m_ConeOutsideVolume; }
    void SetConeOutsideVolume(long volume);
    void GetMinMaxDistance(float &minimum, float &maximum) const;
    void SetMinMaxDistance(float minimum, float maximum);

private:
    int m_Mode = kModeNormal;
    float m_Position[3] = {0, 0, 0};
    float m_Cone[3] = {0, 0, 1};
    std::uint32_t m_ConeInside = 360;
    std::uint32_t m_ConeOutside = 360;
    long m_ConeOutsideVolume = 0;
    float m_MinDistance = 1.0f;
    float m_MaxDistance = 1.0e9f;
};

struct VxSoundBufferCaps {
    std::uint32_t bufferBytes = 0;
};

class VxSoundBuffer {
public:
    // An empty buffer (a sound without data): it stops as soon as it plays.
    VxSoundBuffer();
    explicit VxSoundBuffer(std::shared_ptr<const VxSoundData> data);
    VxSoundBuffer(const VxSoundBuffer &) = delete;
    VxSoundBuffer &operator=(const VxSoundBuffer &) = delete;

    std::uint32_t GetStatus() const;
    bool IsPlaying() const { return m_Playing; }
    // Play cursor and write cursor in bytes (the write cursor is the play
    // cursor: nothing is mixed ahead).
    void GetCurrentPosition(std::uint32_t *play, std::uint32_t *write) const;
    // False beyond the end of the buffer.
    bool SetCurrentPosition(std::uint32_t bytes);
    std::uint32_t GetFrequency() const { return m_Frequency; }
    // Samples per second; 0 restores the sound's own rate. Clamped to 100..200000.
    void SetFrequency(std::uint32_t frequency);
    long GetVolume() const { return m_Volume; }
    // Clamped to kSoundVolumeMin..kSoundVolumeMax.
    void SetVolume(long hundredthsOfDecibel);
    long GetPan() const { return m_Pan; }
    void SetPan(long pan);
    // Starts (or keeps) playing from the current position.
    void Play(std::uint32_t flags = 0);
    void Stop();
    // Bytes of the PCM from offset, for reading: the part up to the end of the
    // buffer in the first pointer, a wrapped part in the second. False (all
    // outputs null or zero) for an offset or length outside the buffer.
    bool Lock(std::uint32_t offset, std::uint32_t bytes, const void **first, std::uint32_t *firstBytes,
              const void **second, std::uint32_t *secondBytes, std::uint32_t flags = 0) const;
    bool Unlock(const void *first, std::uint32_t firstBytes, const void *second,
                std::uint32_t secondBytes) const;
    VxSoundBufferCaps GetCaps() const;
    std::uint32_t GetBufferBytes() const;
    VxSound3DBuffer *Get3DBuffer() { return &m_3D; }

    const VxSoundData *GetData() const { return m_Data.get(); }
    std::shared_ptr<const VxSoundData> ShareData() const { return m_Data; }
    // A new buffer on the same PCM, stopped at position 0, with this one's
    // frequency, volume, pan and 3D settings.
    std::unique_ptr<VxSoundBuffer> Duplicate() const;

    // Moves the play cursor on by ms of playing time (nothing while stopped).
    void Advance(float ms);

    // ---- For a sound device ----
    // Unique to this buffer for the life of the process.
    std::uint64_t Serial() const { return m_Serial; }
    // Changes whenever the game moves, starts or stops the cursor itself, so
    // that a device tells its own cursor from a new one.
    std::uint32_t Epoch() const { return m_Epoch; }
    double FramePosition() const { return m_Frame; }
    // Takes the device's cursor: where it has got to, or stopped at its end.
    void FollowDevice(double frame, bool playing);

private:
    std::shared_ptr<const VxSoundData> m_Data;
    double m_Frame = 0; // play position in sample frames
    std::uint32_t m_Frequency = 0;
    long m_Volume = 0;
    long m_Pan = 0;
    bool m_Playing = false;
    bool m_Looping = false;
    VxSound3DBuffer m_3D;
    std::uint64_t m_Serial;
    std::uint32_t m_Epoch = 0;
};
