/*
 * Checks VxDecodeSound on WAV and MP3 bytes encoded in memory, and on bytes it has to refuse. A
 * sine from Tone goes through a support encoder and comes back decoded, so rate, channels and
 * length can be compared with what went in; WAV must also match sample for sample, while MP3 is
 * lossy.
 */
#include "engine/VxSoundData.h"

#include "support/MediaFiles.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Channel c is shifted by c radians, so the two sides differ and swapped channels would show in
// the comparison.
std::vector<std::int16_t> Tone(int frames, int channels) {
    std::vector<std::int16_t> s(static_cast<std::size_t>(frames) * channels);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            s[static_cast<std::size_t>(i) * channels + c] =
                static_cast<std::int16_t>(8000.0 * std::sin(i * 0.05 + c));
    return s;
}

TEST(SoundData, WavDecodesSamplesAndLength) {
    const auto samples = Tone(22050, 2);
    auto sound = VxDecodeSound(testing_support::EncodeWav(samples, 22050, 2));
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->sampleRate, 22050);
    EXPECT_EQ(sound->channels, 2);
    EXPECT_EQ(sound->samples, samples);
    EXPECT_EQ(sound->Frames(), 22050u);
    EXPECT_FLOAT_EQ(sound->LengthMs(), 1000.0f);
}

TEST(SoundData, Mp3DecodesWithItsLength) {
    const auto mp3 = testing_support::EncodeMp3(Tone(44100, 1), 44100, 1);
    ASSERT_FALSE(mp3.empty()) << "libsndfile cannot encode MPEG here";
    auto sound = VxDecodeSound(mp3);
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->sampleRate, 44100);
    EXPECT_EQ(sound->channels, 1);
    // The encoder pads to whole frames of 1152 samples.
    EXPECT_NEAR(sound->LengthMs(), 1000.0f, 60.0f);
}

TEST(SoundData, DamagedFilesAreRefused) {
    auto wav = testing_support::EncodeWav(Tone(100, 1), 8000, 1);
    EXPECT_FALSE(VxDecodeSound({}));
    EXPECT_FALSE(VxDecodeSound(std::vector<std::uint8_t>(64, 0x55)));
    auto header = wav;
    header.resize(20);
    EXPECT_FALSE(VxDecodeSound(header));
    // A data chunk that claims more than the file holds gives what is there.
    auto truncated = wav;
    // A 44-byte header and 50 bytes of data make 25 mono frames of 16 bits. Refusing the file
    // passes too.
    truncated.resize(44 + 50);
    auto sound = VxDecodeSound(truncated);
    if (sound) {
        EXPECT_LE(sound->Frames(), 25u);
    }
}

} // namespace
