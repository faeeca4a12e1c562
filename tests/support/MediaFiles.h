#pragma once
// Writers for the picture and sound files that media tests feed the engine:
// each returns the file's bytes, built here from pixels or samples.

#include <cstdint>
#include <span>
#include <vector>

namespace testing_support {

// Uncompressed 32-bit TGA, rows stored bottom-up as the format's default
// origin has it. Pixels are 0xAARRGGBB words, rows from the top.
std::vector<std::uint8_t> EncodeTga(std::span<const std::uint32_t> argb, int width, int height);
std::vector<std::uint8_t> EncodeBmp(std::span<const std::uint32_t> argb, int width, int height);
std::vector<std::uint8_t> EncodeJpg(std::span<const std::uint32_t> argb, int width, int height,
                                    int quality = 95);
std::vector<std::uint8_t> EncodePngFile(std::span<const std::uint32_t> argb, int width, int height);

// 16-bit PCM WAV of interleaved samples.
std::vector<std::uint8_t> EncodeWav(std::span<const std::int16_t> samples, int sampleRate, int channels);
// MPEG layer III through libsndfile's encoder; empty when it has none.
std::vector<std::uint8_t> EncodeMp3(std::span<const std::int16_t> samples, int sampleRate, int channels);

} // namespace testing_support
