#pragma once
// Decoded sound files: 16-bit signed PCM, interleaved by channel, as the sound
// buffers hold it. ".wav" and ".mp3" are read through libsndfile (which reads
// MPEG audio since its version 1.1).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

struct VxSoundData {
    int sampleRate = 0;
    int channels = 0;
    std::vector<std::int16_t> samples; // frames * channels

    std::size_t Frames() const {
        return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0;
    }
    std::size_t Bytes() const { return samples.size() * sizeof(std::int16_t); }
    int BlockAlign() const { return channels * 2; }
    // Length in milliseconds: frames * 1000 / rate, as a float.
    float LengthMs() const;
};

// Longest sound accepted (in frames), so that a hostile header cannot ask for
// more memory than any game sound needs: one hour at 48 kHz.
inline constexpr std::int64_t kVxMaxSoundFrames = 48000LL * 3600;

// Decodes a WAV or MP3 file (the content decides). nullopt for anything that
// is not a readable sound.
std::optional<VxSoundData> VxDecodeSound(std::span<const std::uint8_t> bytes);
std::optional<VxSoundData> VxLoadSoundFile(const std::filesystem::path &path);
