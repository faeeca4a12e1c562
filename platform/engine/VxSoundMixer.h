#pragma once
// Mixes the playing sound buffers into a stereo output stream, for a sound
// device that pulls the stream on its own thread.
//
// The engine thread hands over the voices that play (Submit) and reads back
// where each one is (Report); the device thread mixes (Mix). The two meet only
// under a short lock around those hand-overs: the mixing itself works on the
// device thread's own copy and never touches engine objects.
//
// A voice keeps its own cursor from one hand-over to the next while it is the
// same voice (same serial and epoch, see VxSoundBuffer): the engine's copy of
// the position lags what the device has already played, so only a new epoch
// (the game moved, stopped or restarted the buffer) takes the engine's
// position.

#include "engine/VxSoundData.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

struct VxVoice {
    std::uint64_t serial = 0;
    std::uint32_t epoch = 0;
    std::shared_ptr<const VxSoundData> data;
    double frame = 0;            // position in the sound's frames
    std::uint32_t frequency = 0; // frames per second to play
    long volume = 0;             // hundredths of a decibel, -10000..0
    long pan = 0;                // hundredths of a decibel, -10000 (left only)..10000 (right only)
    bool looping = false;
};

struct VxVoiceReport {
    std::uint64_t serial = 0;
    std::uint32_t epoch = 0;
    double frame = 0;
    bool playing = false; // false once a voice that does not loop has played to its end
};

// Linear gain of a volume in hundredths of a decibel; 0 at -10000 and below.
float VxVolumeToGain(long hundredthsOfDecibel);

class VxSoundMixer {
public:
    explicit VxSoundMixer(int outputRate);

    int OutputRate() const { return m_OutputRate; }

    // ---- Engine thread ----
    void Submit(std::vector<VxVoice> voices);
    std::vector<VxVoiceReport> Report() const;

    // ---- Device thread ----
    // Writes the next frames: interleaved left and right, every frame.
    void Mix(std::span<std::int16_t> interleavedStereo);

private:
    struct Voice {
        VxVoice state;
        bool playing = true;
    };
    void Adopt(std::vector<VxVoice> &submitted);
    void MixVoice(Voice &voice, std::span<float> accumulator) const;

    const int m_OutputRate;
    mutable std::mutex m_Lock;
    // Guarded by m_Lock.
    std::vector<VxVoice> m_Submitted;
    bool m_HasSubmission = false;
    std::vector<VxVoiceReport> m_Reports;
    // The device thread's own.
    std::vector<Voice> m_Voices;
    std::vector<float> m_Accumulator;
};
