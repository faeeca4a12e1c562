/*
 * Resamples the submitted voices to the output rate and sums them into 16-bit stereo. A submission
 * waits until the next Mix, which adopts it, adds each playing voice into a float accumulator,
 * clips the sum and publishes the new cursors for Report. Without a new submission, Mix carries on
 * with the voices it has.
 */
#include "engine/VxSoundMixer.h"

#include <algorithm>
#include <cmath>

float VxVolumeToGain(long hundredthsOfDecibel) {
    if (hundredthsOfDecibel <= -10000)
        return 0.0f;
    if (hundredthsOfDecibel >= 0)
        return 1.0f;
    // 2000 is 20 dB per factor of ten in amplitude, times 100: -2000 gives 0.1 and -600 about 0.5.
    return std::pow(10.0f, static_cast<float>(hundredthsOfDecibel) / 2000.0f);
}

VxSoundMixer::VxSoundMixer(int outputRate) : m_OutputRate(std::max(1, outputRate)) {}

void VxSoundMixer::Submit(std::vector<VxVoice> voices) {
    std::lock_guard lock(m_Lock);
    // Replaces a list not yet adopted; only the latest submission counts. The old one leaves in
    // the parameter and is freed after the lock is released.
    m_Submitted.swap(voices);
    m_HasSubmission = true;
}

std::vector<VxVoiceReport> VxSoundMixer::Report() const {
    std::lock_guard lock(m_Lock);
    return m_Reports;
}

// Called with m_Lock held. The list is the complete set: a voice missing from it is dropped, so an
// empty list silences everything.
void VxSoundMixer::Adopt(std::vector<VxVoice> &submitted) {
    std::vector<Voice> next;
    next.reserve(submitted.size());
    for (VxVoice &voice : submitted) {
        // MixVoice dereferences data unchecked and relies on this skip.
        if (!voice.data)
            continue;
        auto same = std::find_if(m_Voices.begin(), m_Voices.end(), [&voice](const Voice &playing) {
            return playing.state.serial == voice.serial && playing.state.epoch == voice.epoch;
        });
        if (same == m_Voices.end()) {
            next.push_back({std::move(voice), true});
            continue;
        }
        // The device's cursor is ahead of the engine's copy: keep it.
        Voice kept = *same;
        kept.state.frequency = voice.frequency;
        kept.state.volume = voice.volume;
        kept.state.pan = voice.pan;
        kept.state.looping = voice.looping;
        next.push_back(std::move(kept));
    }
    m_Voices.swap(next);
}

void VxSoundMixer::Mix(std::span<std::int16_t> interleavedStereo) {
    {
        std::vector<VxVoice> submitted;
        {
            std::lock_guard lock(m_Lock);
            if (m_HasSubmission)
                submitted.swap(m_Submitted);
            else
                submitted.clear();
            if (m_HasSubmission) {
                m_HasSubmission = false;
                Adopt(submitted);
            }
        }
    }
    const std::size_t frames = interleavedStereo.size() / 2;
    // Grows but never shrinks, so steady request sizes allocate only once.
    if (m_Accumulator.size() < frames * 2)
        m_Accumulator.resize(frames * 2);
    std::span<float> accumulator(m_Accumulator.data(), frames * 2);
    std::fill(accumulator.begin(), accumulator.end(), 0.0f);
    for (Voice &voice : m_Voices)
        if (voice.playing)
            MixVoice(voice, accumulator);
    // Clipping follows the full sum: two voices at 20000 make 40000, written as 32767.
    for (std::size_t i = 0; i < frames * 2; ++i)
        interleavedStereo[i] =
            static_cast<std::int16_t>(std::clamp(std::lrint(accumulator[i]), -32768L, 32767L));
    if (interleavedStereo.size() > frames * 2)
        interleavedStereo.back() = 0;

    // Ended voices are reported too, with playing false, until a later submission drops them.
    std::lock_guard lock(m_Lock);
    m_Reports.clear();
    for (const Voice &voice : m_Voices)
        m_Reports.push_back({voice.state.serial, voice.state.epoch, voice.state.frame, voice.playing});
}

void VxSoundMixer::MixVoice(Voice &voice, std::span<float> accumulator) const {
    const VxSoundData &data = *voice.state.data;
    const std::size_t count = data.Frames();
    const std::size_t channels = static_cast<std::size_t>(std::max(0, data.channels));
    if (count == 0 || channels == 0 || voice.state.frequency == 0) {
        voice.playing = false;
        voice.state.frame = 0;
        return;
    }
    const float gain = VxVolumeToGain(voice.state.volume);
    // Pan only attenuates the opposite side: 2000 gives left 0.1 and right 1, before the volume
    // gain.
    const float left = gain * (voice.state.pan > 0 ? VxVolumeToGain(-voice.state.pan) : 1.0f);
    const float right = gain * (voice.state.pan < 0 ? VxVolumeToGain(voice.state.pan) : 1.0f);
    // Source frames per output frame: 22050 played at 44100 steps by 0.5.
    const double step = static_cast<double>(voice.state.frequency) / m_OutputRate;
    const double end = static_cast<double>(count);
    const std::int16_t *samples = data.samples.data();
    const bool looping = voice.state.looping;
    double position = voice.state.frame;
    const std::size_t frames = accumulator.size() / 2;
    for (std::size_t i = 0; i < frames; ++i) {
        // Tested before reading, so a voice reaching its end on the last output frame is still
        // reported as playing until the next Mix.
        if (position >= end) {
            if (!looping) {
                // Played to its end: stopped, ready to play from the start.
                voice.playing = false;
                position = 0;
                break;
            }
            // The remainder keeps the fraction and copes with steps longer than the sound: 25.5 in
            // 10 frames becomes 5.5.
            position = std::fmod(position, end);
        }
        const std::size_t at = static_cast<std::size_t>(position);
        // The last frame blends into the first when looping, otherwise into itself, so no read
        // passes the end.
        const std::size_t next = at + 1 < count ? at + 1 : (looping ? 0 : at);
        const float t = static_cast<float>(position - static_cast<double>(at));
        const std::int16_t *a = samples + at * channels;
        const std::int16_t *b = samples + next * channels;
        const float l = a[0] + (b[0] - a[0]) * t;
        // Mono feeds both sides; channels beyond the second are not heard.
        const float r = channels > 1 ? a[1] + (b[1] - a[1]) * t : l;
        accumulator[2 * i] += l * left;
        accumulator[2 * i + 1] += r * right;
        position += step;
    }
    voice.state.frame = position;
}
