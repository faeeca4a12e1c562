/*
 * Replaces the engine's sound side in tests: everything a sound manager asks of CSoundBackend is
 * answered from maps, flags and counters held in memory. A test sets the scene with the control
 * methods, lets the code under test run, then reads the public counters, lists and live buffers.
 * Waves are reached only by handle, while the sound itself is a FakeBuffer, which works over PCM
 * it can share with other buffers. The back end keeps raw pointers to its buffers in m_Buffers,
 * and each buffer keeps a reference to its owner, so neither side owns the other through these
 * links.
 */
#pragma once
// A sound back end without engine or audio device: waves over PCM held in
// memory, named by counted handles (1, 2, 3, ... never reused), buffers whose
// play cursor advances by the frame time given to Frame(), and a record of the
// engine sound manager calls.

#include "plugin/media/SoundBackend.h"

#include "engine/CKHandle.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace testing_support {

// Declared ahead because the back end's signatures and its buffer set name FakeBuffer pointers
// before the class is defined below.
class FakeBuffer;

class FakeSoundBackend : public CSoundBackend {
public:
    FakeSoundBackend();
    // Defined out of line: m_Waves holds unique_ptr to Wave, which is incomplete here, and
    // deleting one needs the full type.
    ~FakeSoundBackend() override;

    // ---- Test controls ----
    // A sound file that LoadWaveFile finds (names compared without case):
    // `frames` frames of 16-bit PCM filled by the generator.
    void AddFile(const std::string &name, int sampleRate, int channels, std::size_t frames,
                 std::int16_t (*sample)(std::size_t index) = nullptr);
    void AddFile(const std::string &name, int sampleRate, int channels, std::vector<std::int16_t> samples,
                 int bitsPerSample = 16);
    // One engine frame of ms: sets the frame time and advances every buffer.
    void Frame(float ms);
    // Changes only the time reported by GetLastFrameMs; no cursor moves, unlike Frame.
    void SetFrameMs(float ms) { m_FrameMs = ms; }
    void SetCamera(bool present) { m_HasCamera = present; }
    // Keyed by the pointer alone, so the entity is not dereferenced here; a second call for the
    // same entity replaces its position.
    void SetEntityPosition(CK3dEntity *entity, SoundVector position) { m_Positions[entity] = position; }
    void FailDuplicates(bool fail) { m_FailDuplicates = fail; }
    void MarkForDeletion(WaveHandle wave);
    // Lets an engine wave object stand for a wave of the file's content.
    WaveHandle AddExternalWave(CKWaveSound *object, const std::string &name, const std::string &file);
    bool IsAlive(WaveHandle wave) const;
    std::vector<FakeBuffer *> LiveDuplicates() const;
    FakeBuffer *Source(WaveHandle wave) const;
    float WaveGain(WaveHandle wave) const;
    std::vector<std::string> WaveNames() const;
    int pauseNotifications = 0;
    int playNotifications = 0;
    int processSteps = 0;
    // These three lists keep one entry per call in call order, repeats included, so a test can
    // check both which waves were added and how often.
    std::vector<WaveHandle> enteringScene;
    std::vector<WaveHandle> levelAndScene;
    std::vector<WaveHandle> levelOnly;

    // ---- CSoundBackend ----
    float GetLastFrameMs() const override { return m_FrameMs; }
    bool GetCameraRelativePosition(CK3dEntity *entity, SoundVector &position) const override;
    bool HasCurrentCamera() const override { return m_HasCamera; }
    WaveHandle FindWave(std::string_view name) const override;
    WaveHandle WaveOfObject(CKWaveSound *object) const override;
    WaveHandle CreateWave(std::string_view name, bool dynamic) override;
    void DestroyWave(WaveHandle wave) override;
    std::vector<WaveHandle> ListWaves() const override;
    std::string GetWaveName(WaveHandle wave) const override;
    void SetWaveName(WaveHandle wave, std::string_view name) override;
    bool IsWaveMarkedForDeletion(WaveHandle wave) const override;
    std::uintptr_t GetWaveAppData(WaveHandle wave) const override;
    void SetWaveAppData(WaveHandle wave, std::uintptr_t value) override;
    void AddWaveToLevelAndScene(WaveHandle wave) override { levelAndScene.push_back(wave); }
    void AddWaveToLevel(WaveHandle wave) override { levelOnly.push_back(wave); }
    void AddWaveToEnteringScene(WaveHandle wave) override { enteringScene.push_back(wave); }
    bool LoadWaveFile(WaveHandle wave, std::string_view fileName, bool streamed) override;
    bool CreateWaveSound(WaveHandle wave, int type, const WaveFormat &format,
                         std::span<const std::byte> pcm) override;
    bool IsWaveStreamed(WaveHandle wave) const override;
    WaveFormat GetWaveFormat(WaveHandle wave) const override;
    std::uint32_t GetWaveSize(WaveHandle wave) const override;
    std::span<const std::byte> LockWave(WaveHandle wave) override;
    // Counts unlocks over all waves together, because the handle is ignored.
    void UnlockWave(WaveHandle) override { ++unlocks; }
    void FailWaveLocks(bool fail) { m_FailLocks = fail; }
    int unlocks = 0;
    int GetWaveType(WaveHandle wave) const override;
    void SetWaveType(WaveHandle wave, int type) override;
    bool GetWaveLoopMode(WaveHandle wave) const override;
    void SetWaveLoopMode(WaveHandle wave, bool loop) override;
    // Accepts the distances and drops them, so a test cannot observe them through this class.
    void SetWaveMinMaxDistance(WaveHandle, float, float) override {}
    void RewindWave(WaveHandle wave) override;
    void PlayWave(WaveHandle wave, float fadeInMs, float finalGain) override;
    void SetWaveGain(WaveHandle wave, float gain) override;
    void SetWavePitch(WaveHandle wave, float factor) override;
    float GetWaveLengthMs(WaveHandle wave) const override;
    std::uint32_t GetWavePlayPosition(WaveHandle wave) const override;
    bool IsWavePaused(WaveHandle wave) const override;
    void PositionWave(WaveHandle, CK3dEntity *) override {}
    CSoundBuffer *GetWaveSource(WaveHandle wave) override;
    std::unique_ptr<CSoundBuffer> DuplicateSource(WaveHandle wave) override;
    // Goes straight to the buffer, so the start has the effects of Play: the loop flag is replaced
    // and an engine pause is cleared.
    void PlayBuffer(CSoundBuffer &buffer, bool loop) override { buffer.Play(loop); }
    void StopWaveSource(WaveHandle wave) override;
    void RestartWaveSourceAt(WaveHandle wave, std::uint32_t position) override;
    void NotifyPause() override;
    void NotifyPlay() override { ++playNotifications; }
    void SetListenerSettings(const float *, int, std::uint32_t) override {}
    void SetSecondSetting(int) override {}
    void ProcessStep() override { ++processSteps; }

    // The set holds plain pointers, so a buffer has to be unregistered before its memory goes, or
    // the set would keep a dangling entry. Registering twice leaves one entry, and erasing an
    // unknown buffer does nothing.
    void Register(FakeBuffer *buffer) { m_Buffers.insert(buffer); }
    void Unregister(FakeBuffer *buffer) { m_Buffers.erase(buffer); }

private:
    struct File {
        WaveFormat format;
        std::vector<std::int16_t> samples;
    };
    struct Wave;
    Wave *Get(WaveHandle wave) const;

    std::map<std::string, File> m_Files; // lower-case names
    std::vector<std::unique_ptr<Wave>> m_Waves;
    // Starts at 0 so that counting up before use gives 1 as the first handle.
    std::uint32_t m_LastHandle = 0;
    std::set<FakeBuffer *> m_Buffers;
    std::map<CK3dEntity *, SoundVector> m_Positions;
    // Reported as 0 ms until a test sets a frame time.
    float m_FrameMs = 0.0f;
    bool m_HasCamera = true;
    bool m_FailDuplicates = false;
    bool m_FailLocks = false;
};

// A buffer over shared PCM; the cursor moves only in Advance.
class FakeBuffer : public CSoundBuffer {
public:
    // The PCM is shared, not copied: buffers given the same pointer see the same bytes, which live
    // until the last holder lets go.
    FakeBuffer(FakeSoundBackend &owner, std::shared_ptr<std::vector<std::byte>> pcm, WaveFormat format,
               bool duplicate);
    ~FakeBuffer() override;

    void Advance(float ms);
    bool IsDuplicate() const { return m_Duplicate; }
    int GetVolume() const { return m_Volume; }
    bool IsLooping() const { return m_Loop; }
    SoundVector Get3dPosition() const { return m_Position; }
    bool IsHeadRelative() const { return m_HeadRelative; }
    // Kept apart from m_Playing: Stop leaves this flag as it is, while Play clears it.
    bool paused = false; // paused by the engine (wave sources only)

    bool IsPlaying() const override { return m_Playing; }
    // Cuts off the fraction of the cursor, so 44.1 bytes is reported as 44 while the 0.1 stays in
    // m_Cursor.
    std::uint32_t GetCurrentPosition() const override { return static_cast<std::uint32_t>(m_Cursor); }
    // Stores the offset as given, with no check against GetSize.
    void SetCurrentPosition(std::uint32_t bytes) override { m_Cursor = bytes; }
    std::uint32_t GetFrequency() const override { return m_Frequency; }
    void SetFrequency(std::uint32_t hz) override { m_Frequency = hz; }
    void SetVolume(int volume) override { m_Volume = volume; }
    // Does not touch the cursor, and neither does Stop, so playing resumes where the buffer was
    // left. To start from the beginning, the position must be set to 0 as well.
    void Play(bool loop) override {
        m_Playing = true;
        m_Loop = loop;
        paused = false;
    }
    void Stop() override { m_Playing = false; }
    std::uint32_t GetSize() const override { return static_cast<std::uint32_t>(m_Pcm->size()); }
    std::span<const std::byte> Lock(std::uint32_t offset, std::uint32_t length) override;
    bool Unlock() override;
    bool Has3d() const override { return true; }
    void Set3dHeadRelative() override { m_HeadRelative = true; }
    void Set3dPosition(const SoundVector &position) override { m_Position = position; }
    void Set3dConeOrientation(const SoundVector &) override {}

private:
    FakeSoundBackend &m_Owner;
    std::shared_ptr<std::vector<std::byte>> m_Pcm;
    WaveFormat m_Format;
    bool m_Duplicate;
    // A double, so parts of a byte can add up over frames: 1 ms of 22050 Hz 16-bit mono is 44.1
    // bytes.
    double m_Cursor = 0.0;
    // Has no initialiser here, unlike the fields around it, so the constructor must set it.
    std::uint32_t m_Frequency;
    int m_Volume = 0;
    bool m_Playing = false;
    bool m_Loop = false;
    bool m_Locked = false;
    bool m_HeadRelative = false;
    SoundVector m_Position;
};

} // namespace testing_support
