#pragma once
// What the game's sounds need of the engine's sound side: wave sounds by name,
// their playback, the DirectSound-style buffers they play through, the engine
// sound manager's few operations, the frame time and the camera. The sound
// classes reach the engine only through this seam, so that their timing rules
// can be driven frame by frame without an audio device.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CK3dEntity;
class CKWaveSound;

// A wave sound as the back end names it: a number the back end hands out once
// and never again, so the handle of a destroyed wave cannot name a newer wave
// that took its memory. The empty handle names no wave; a handle whose wave is
// gone gets the neutral result of every call.
struct WaveHandle {
    std::uint32_t value = 0;

    explicit operator bool() const { return value != 0; }
    friend bool operator==(WaveHandle, WaveHandle) = default;
};

struct SoundVector {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// Wave types.
inline constexpr int kWaveTypeBackground = 1; // 2D
inline constexpr int kWaveTypePoint = 2;      // 3D

// A DirectSound-style sound buffer: a wave's own source, or a duplicate that
// shares its PCM.
class CSoundBuffer {
public:
    virtual ~CSoundBuffer() = default;

    virtual bool IsPlaying() const = 0;
    virtual std::uint32_t GetCurrentPosition() const = 0; // play cursor, bytes
    virtual void SetCurrentPosition(std::uint32_t bytes) = 0;
    virtual std::uint32_t GetFrequency() const = 0; // samples per second
    virtual void SetFrequency(std::uint32_t hz) = 0;
    virtual void SetVolume(int hundredthsOfDecibel) = 0;
    virtual void Play(bool loop) = 0;
    virtual void Stop() = 0;
    // Size of the buffer in bytes from its capabilities; 0 when they cannot be read.
    virtual std::uint32_t GetSize() const = 0;
    // Read access to bytes [offset, offset + length); empty when refused (a
    // range beyond the buffer is always refused). One lock at a time.
    virtual std::span<const std::byte> Lock(std::uint32_t offset, std::uint32_t length) = 0;
    virtual bool Unlock() = 0;
    // The 3D side; false when the buffer has none.
    virtual bool Has3d() const = 0;
    virtual void Set3dHeadRelative() = 0;
    virtual void Set3dPosition(const SoundVector &position) = 0;
    virtual void Set3dConeOrientation(const SoundVector &orientation) = 0;
};

// PCM layout of a wave.
struct WaveFormat {
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0;
};

class CSoundBackend {
public:
    virtual ~CSoundBackend() = default;

    // ---- Engine services ----
    // Duration of the last frame in ms (the time manager's).
    virtual float GetLastFrameMs() const = 0;
    // The entity's position in the frame of the current camera; false when
    // the render context has no camera.
    virtual bool GetCameraRelativePosition(CK3dEntity *entity, SoundVector &position) const = 0;
    virtual bool HasCurrentCamera() const = 0;

    // ---- Wave sounds as engine objects ----
    // The first wave sound of that exact name, or the empty handle.
    virtual WaveHandle FindWave(std::string_view name) const = 0;
    // A new, empty wave sound of that name (added to nothing yet); the empty
    // handle on failure.
    virtual WaveHandle CreateWave(std::string_view name, bool dynamic) = 0;
    virtual void DestroyWave(WaveHandle wave) = 0;
    // The handle of a wave that the caller holds as an engine object (a block's
    // target); the empty handle for one the back end does not know.
    virtual WaveHandle WaveOfObject(CKWaveSound *wave) const = 0;
    // Every wave sound, in creation order.
    virtual std::vector<WaveHandle> ListWaves() const = 0;
    virtual std::string GetWaveName(WaveHandle wave) const = 0;
    virtual void SetWaveName(WaveHandle wave, std::string_view name) = 0;
    virtual bool IsWaveMarkedForDeletion(WaveHandle wave) const = 0;
    // The wave's application data: a pointer-sized user value.
    virtual std::uintptr_t GetWaveAppData(WaveHandle wave) const = 0;
    virtual void SetWaveAppData(WaveHandle wave, std::uintptr_t value) = 0;
    virtual void AddWaveToLevelAndScene(WaveHandle wave) = 0;
    // Adds the wave to the current level only, in no scene.
    virtual void AddWaveToLevel(WaveHandle wave) = 0;
    // Adds the wave to the scene being entered by a scene change.
    virtual void AddWaveToEnteringScene(WaveHandle wave) = 0;

    // ---- Wave content ----
    // Reads the named file (found through the path manager); false when it is
    // missing or not a sound.
    virtual bool LoadWaveFile(WaveHandle wave, std::string_view fileName, bool streamed) = 0;
    // Gives the wave a sound of that type and format holding a copy of the PCM.
    virtual bool CreateWaveSound(WaveHandle wave, int type, const WaveFormat &format,
                                 std::span<const std::byte> pcm) = 0;
    virtual bool IsWaveStreamed(WaveHandle wave) const = 0;
    virtual WaveFormat GetWaveFormat(WaveHandle wave) const = 0;
    virtual std::uint32_t GetWaveSize(WaveHandle wave) const = 0;
    // Whole PCM of the wave for reading; empty when refused.
    virtual std::span<const std::byte> LockWave(WaveHandle wave) = 0;
    virtual void UnlockWave(WaveHandle wave) = 0;

    // ---- Wave playback ----
    virtual int GetWaveType(WaveHandle wave) const = 0;
    virtual void SetWaveType(WaveHandle wave, int type) = 0;
    virtual bool GetWaveLoopMode(WaveHandle wave) const = 0;
    virtual void SetWaveLoopMode(WaveHandle wave, bool loop) = 0;
    virtual void SetWaveMinMaxDistance(WaveHandle wave, float minimum, float maximum) = 0;
    virtual void RewindWave(WaveHandle wave) = 0;
    virtual void PlayWave(WaveHandle wave, float fadeInMs, float finalGain) = 0;
    virtual void SetWaveGain(WaveHandle wave, float gain) = 0;
    virtual void SetWavePitch(WaveHandle wave, float factor) = 0;
    virtual float GetWaveLengthMs(WaveHandle wave) const = 0;
    // Where the wave is, in the back end's own unit; only ever given back to
    // RestartWaveSourceAt.
    virtual std::uint32_t GetWavePlayPosition(WaveHandle wave) const = 0;
    virtual bool IsWavePaused(WaveHandle wave) const = 0;
    virtual void PositionWave(WaveHandle wave, CK3dEntity *entity) = 0;
    // The wave's own buffer; null when it has none.
    virtual CSoundBuffer *GetWaveSource(WaveHandle wave) = 0;

    // ---- The engine sound manager ----
    // A new buffer sharing the wave's PCM; null when it cannot be made.
    virtual std::unique_ptr<CSoundBuffer> DuplicateSource(WaveHandle wave) = 0;
    virtual void PlayBuffer(CSoundBuffer &buffer, bool loop) = 0;
    virtual void StopWaveSource(WaveHandle wave) = 0;
    virtual void RestartWaveSourceAt(WaveHandle wave, std::uint32_t position) = 0;
    virtual void NotifyPause() = 0;
    virtual void NotifyPlay() = 0;
    virtual void SetListenerSettings(const float values[5], int count, std::uint32_t mask) = 0;
    virtual void SetSecondSetting(int value) = 0;
    virtual void ProcessStep() = 0;
};

// The back end the game's sounds use; null until the engine sound manager was
// found (then sounds neither play nor stop).
CSoundBackend *GetSoundBackend();
void SetSoundBackend(CSoundBackend *backend);

class CKContext;
// The back end over the engine context's sound manager; null when the context
// has none.
std::unique_ptr<CSoundBackend> MakeEngineSoundBackend(CKContext *context);
