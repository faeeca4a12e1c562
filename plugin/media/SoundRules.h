#pragma once
// The arithmetic of the game's sound system, kept apart from the engine so
// that the loudness law, the lip-sync level and the wave trimming can be
// checked on plain numbers and PCM buffers.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Quietest buffer volume, in hundredths of a decibel (silence).
inline constexpr int kBufferVolumeMin = -10000;
// Loudest: a buffer cannot amplify.
inline constexpr int kBufferVolumeMax = 0;

// Buffer volume for a linear gain: 1000 x log10(gain) truncated toward zero,
// kept within [kBufferVolumeMin, kBufferVolumeMax]; a gain of 0 or less is
// silence. Computed in single precision, so 0.1 gives exactly -1000.
int GainToBufferVolume(float gain);

// Name of the wave sound that a sound name designates: lower-cased and cut at
// its first ".", so "Door.WAV" and "door" share one wave.
std::string WaveNameFromSoundName(std::string_view soundName);

// Longest sound name accepted (the engine's name work buffer holds 255
// characters and a terminator).
inline constexpr std::size_t kSoundNameMax = 255;

// A script's "Sound name" parameter against the name of the wave that plays:
// compared without case over the parameter's length less its 4-character
// extension. A parameter of fewer than 4 characters is compared whole; one of
// exactly 4 matches any wave.
bool SoundParameterMatchesWave(std::string_view parameter, std::string_view waveName);

// Ambient sounds ("a_" or "A_") are left out on machines short of memory.
bool IsAmbientSoundSkipped(std::string_view soundName, bool lowMemory);

// ---- Loudness level for lip-sync -------------------------------------------

// The byte window of a sound buffer that the level is measured on, one frame
// ahead of what was heard.
struct LevelWindow {
    std::uint32_t offset = 0;
    std::uint32_t length = 0; // 0: nothing to measure this frame
};

// Where to read: offset = cursor + (frequency / 85) x 20 bytes, length = the
// bytes played since the previous cursor (measured around the ring when the
// cursor wrapped), cut at the end of the buffer. Never extends past
// bufferBytes.
LevelWindow MeasureLevelWindow(std::uint32_t cursor, std::uint32_t previousCursor, std::uint32_t frequency,
                               std::uint32_t bufferBytes);

// Sum of |s(k) - s(k+1)| over every 10th 16-bit sample of the bytes.
std::uint64_t LevelSampleSum(std::span<const std::byte> pcm);

// Raw level of a frame: sum / frequency x 40 / frameMs, at most 2.0. A frame
// of no time or a buffer without a rate measures 0.
float RawLevel(std::uint64_t sum, std::uint32_t frequency, float frameMs);

// Low-pass step: returns the level to show (at most 1.0, below 0.03 reads 0)
// and updates the smoothing state.
float SmoothLevel(float rawLevel, float frameMs, float &smoothed);

// ---- Silence trimming ------------------------------------------------------

// Samples louder than this (either sign) are heard.
inline constexpr int kBlankThreshold = 356;

// The heard span of 16-bit PCM, in bytes, whole frames of `channels` samples.
struct HeardRange {
    std::size_t offset = 0;
    std::size_t length = 0;
};

// From the first frame holding a sample beyond the threshold to the end of
// the last one; a wave that is quiet throughout keeps its first frame.
HeardRange FindHeardRange(std::span<const std::int16_t> samples, int channels);
