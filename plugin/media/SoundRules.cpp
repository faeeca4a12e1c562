/*
 * Turns plain numbers and 16-bit PCM into the values a sound player needs: buffer volumes, wave
 * names, a lip-sync level and a trimmed span. The functions keep no state; the smoothing state
 * belongs to the caller. The level is a chain run once a frame: MeasureLevelWindow picks the
 * bytes, LevelSampleSum measures their movement, RawLevel scales that by rate and frame time, and
 * SmoothLevel filters it.
 */
#include "plugin/media/SoundRules.h"
#include "os/Text.h"

#include <algorithm>
#include <cmath>
#include <cstring>

int GainToBufferVolume(float gain) {
    // Written as a negated test so that NaN also ends up as silence and never reaches log10.
    if (!(gain > 0.0f)) {
        return kBufferVolumeMin;
    }
    const float hundredths = 1000.0f * std::log10(gain);
    if (hundredths < static_cast<float>(kBufferVolumeMin)) {
        return kBufferVolumeMin;
    }
    // A gain above 1 would ask for amplification, which a buffer refuses.
    if (hundredths > static_cast<float>(kBufferVolumeMax)) {
        return kBufferVolumeMax;
    }
    // The cast drops the fraction: a gain of 0.5 gives about -301.03, hence -301.
    return static_cast<int>(hundredths);
}

std::string WaveNameFromSoundName(std::string_view soundName) {
    // Without a dot, find returns npos and substr keeps the whole name.
    const std::size_t dot = soundName.find('.');
    return os::ToLower(soundName.substr(0, dot));
}

bool SoundParameterMatchesWave(std::string_view parameter, std::string_view waveName) {
    // Shorter parameters have no extension to leave out.
    const std::size_t count = parameter.size() < 4 ? parameter.size() : parameter.size() - 4;
    for (std::size_t i = 0; i < count; ++i) {
        // Only the parameter's characters are walked, so a longer wave name still matches:
        // "door.wav" compares 4 characters and accepts both "door" and "doorbell".
        if (i >= waveName.size() || os::ToLowerAscii(parameter[i]) != os::ToLowerAscii(waveName[i])) {
            return false;
        }
    }
    return true;
}

bool IsAmbientSoundSkipped(std::string_view soundName, bool lowMemory) {
    return lowMemory && (soundName.starts_with("a_") || soundName.starts_with("A_"));
}

LevelWindow MeasureLevelWindow(std::uint32_t cursor, std::uint32_t previousCursor, std::uint32_t frequency,
                               std::uint32_t bufferBytes) {
    LevelWindow window;
    // The division is an integer one: 22050 / 85 is 259, so the window starts 5180 bytes past the
    // cursor. The sum is 64-bit so that it cannot wrap before the check below, which also keeps
    // room from underflowing.
    const std::uint64_t read = std::uint64_t(cursor) + std::uint64_t(frequency / 85) * 20;
    if (read >= bufferBytes) {
        return window;
    }
    // A looping buffer's cursor comes round to the start: count the bytes
    // played around the ring instead of a negative distance.
    std::uint64_t played = cursor >= previousCursor
                               ? std::uint64_t(cursor - previousCursor)
                               : std::uint64_t(cursor) + bufferBytes - std::min(previousCursor, bufferBytes);
    const std::uint64_t room = bufferBytes - read;
    if (played > room) {
        played = room;
    }
    window.offset = static_cast<std::uint32_t>(read);
    window.length = static_cast<std::uint32_t>(played);
    return window;
}

std::uint64_t LevelSampleSum(std::span<const std::byte> pcm) {
    // An odd last byte is ignored. The samples are copied out with memcpy because the bytes need
    // not be aligned for 16-bit access.
    const std::size_t samples = pcm.size() / 2;
    std::uint64_t sum = 0;
    auto sample = [&](std::size_t k) {
        std::int16_t s;
        std::memcpy(&s, pcm.data() + k * 2, 2);
        return static_cast<int>(s);
    };
    // Every 10th sample against its neighbour: a cheap measure of how much
    // the waveform moves.
    for (std::size_t k = 0; k + 1 < samples; k += 10) {
        sum += static_cast<std::uint64_t>(std::abs(sample(k) - sample(k + 1)));
    }
    return sum;
}

float RawLevel(std::uint64_t sum, std::uint32_t frequency, float frameMs) {
    if (frequency == 0 || !(frameMs > 0.0f)) {
        return 0.0f;
    }
    // A sum of 11025 at 22050 Hz over a 20 ms frame gives 0.5 x 40 / 20 = 1.0.
    const float level = static_cast<float>(sum) / static_cast<float>(frequency) * 40.0f / frameMs;
    return level >= 2.0f ? 2.0f : level;
}

float SmoothLevel(float rawLevel, float frameMs, float &smoothed) {
    // h is the share of the old state that is kept: 0.6 for a 20 ms frame, and 0 from about 50 ms
    // on, where the raw level takes over at once. The clamp stops longer frames from making it
    // negative.
    float h = 1.0f - frameMs * 0.06666667f * 0.3f;
    h = std::clamp(h, 0.0f, 1.0f);
    smoothed = (1.0f - h) * rawLevel + h * smoothed;
    // Only the returned value is limited; the state keeps its own, which may exceed 1.
    const float result = smoothed > 1.0f ? 1.0f : smoothed;
    return result < 0.03f ? 0.0f : result;
}

HeardRange FindHeardRange(std::span<const std::int16_t> samples, int channels) {
    const std::size_t frame = channels > 0 ? static_cast<std::size_t>(channels) : 1;
    HeardRange range;
    if (samples.size() < frame) {
        return range;
    }
    auto heard = [](std::int16_t s) { return s < -kBlankThreshold || s > kBlankThreshold; };
    std::size_t first = 0;
    std::size_t last = 0;
    const auto firstIt = std::find_if(samples.begin(), samples.end(), heard);
    if (firstIt != samples.end()) {
        first = static_cast<std::size_t>(firstIt - samples.begin());
        const auto lastIt = std::find_if(samples.rbegin(), samples.rend(), heard);
        last = samples.size() - 1 - static_cast<std::size_t>(lastIt - samples.rbegin());
    }
    // Whole frames only, so that the channels of the copy stay in order.
    first = first / frame * frame;
    last = last / frame * frame + frame - 1;
    const std::size_t whole = samples.size() / frame * frame;
    if (last >= whole) {
        last = whole - 1;
    }
    range.offset = first * 2;
    range.length = (last - first + 1) * 2;
    return range;
}
