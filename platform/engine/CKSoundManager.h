#pragma once
// The engine's sound manager: it advances every wave sound and every
// duplicated buffer by the frame time, pauses and resumes the waves with the
// context, and lends the game the buffer operations it drives itself. With a
// sound device (VxSoundDevice.h) the playing buffers are heard and their play
// cursors follow what the device has played; without one there is silence.

#include "engine/CKBaseManager.h"
#include "engine/VxSoundBuffer.h"
#include "engine/VxSoundDevice.h"

#include <memory>
#include <vector>

class CKWaveSound;

class CKSoundManager : public CKBaseManager {
public:
    explicit CKSoundManager(CKContext *context);
    ~CKSoundManager() override;

    // The manager's sound output as a number that fits an engine integer
    // variable: the context publishes it as "Morvane/DirectSound" when the
    // manager is made. Handles are never reused; FromOutputHandle gives null
    // for one whose manager is gone or was never made.
    int GetOutputHandle() const { return m_OutputHandle; }
    static CKSoundManager *FromOutputHandle(int handle);

    // Always true: without a device the game goes on in silence.
    bool IsInitialized() const { return true; }

    // The device that plays the buffers from now on; null for none.
    void SetDevice(std::unique_ptr<VxSoundDevice> device);
    VxSoundDevice *GetDevice() const { return m_Device.get(); }

    // A new buffer on the source's PCM, owned by the manager until released;
    // null for a null source.
    VxSoundBuffer *DuplicateSource(VxSoundBuffer *source);
    // Frees a buffer made by DuplicateSource (other pointers are ignored).
    void ReleaseSource(VxSoundBuffer *source);
    int GetDuplicateCount() const { return static_cast<int>(m_Duplicates.size()); }

    // A buffer over PCM handed over by its caller (a video's sound track),
    // owned by the manager like a duplicate until ReleaseSource; null for
    // a rate or channel count out of range.
    VxSoundBuffer *CreateStreamBuffer(int rate, int channels, std::vector<std::int16_t> samples);
    // Hands what plays to the device now: a video steps its sound while the
    // context, and so this manager's own steps, may be paused.
    void SubmitNow() { SubmitToDevice(); }

    // Buffer operations on behalf of a wave (wave may be null for a duplicate).
    void Play(CKWaveSound *wave, VxSoundBuffer *source, bool loop);
    void Stop(CKWaveSound *wave, VxSoundBuffer *source);
    // Starts the source again at ms from the start of the wave.
    void PlayAt(CKWaveSound *wave, VxSoundBuffer *source, int ms);

    // Moves every playing wave and duplicate on by ms; PostProcess calls it
    // with the time manager's last frame duration. With moveCursors false
    // only the fades move: the sound device places the cursors.
    void Advance(float ms, bool moveCursors = true);

    // While the context is paused (a cinematic played over the scene steps
    // the sounds itself), the process clock moves the sounds on instead of
    // the frame time.
    CKERROR PreProcess() override;
    CKERROR PostProcess() override;
    // The context's pause stops the playing waves, except while the atom
    // "DoNotPauseNemoSound" exists; play resumes those it stopped.
    CKERROR OnCKPause() override;
    CKERROR OnCKPlay() override;
    CKERROR OnCKReset() override;
    void OnObjectDestroyed(CKObject *object) override;

private:
    std::vector<VxSoundBuffer *> PlayingBuffers() const;
    void FollowDevice(const std::vector<VxVoiceReport> &reports);
    void SubmitToDevice();

    std::vector<std::unique_ptr<VxSoundBuffer>> m_Duplicates;
    std::unique_ptr<VxSoundDevice> m_Device;
    std::vector<CK_ID> m_PausedByContext;
    std::uint32_t m_PausedTick = 0; // process clock of the last step while paused
    bool m_Paused = false;          // between the context's pause and play
    int m_OutputHandle = 0;
};
