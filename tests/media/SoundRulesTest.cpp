#include "plugin/media/SoundRules.h"
#include "shared/GameOptions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

struct GainCase {
    float gain;
    int volume;
    int expected;
};

TEST(SoundRules, GainLawInHundredthsOfDecibel) {
    const GainCase cases[] = {
        {1.0f, 10, 0},         {0.5f, 10, -301},     {0.1f, 10, -1000}, {0.01f, 10, -2000},
        {0.0f, 10, -10000},    {1.0f, 0, -10000},    {1.0f, 5, -602},   {-0.5f, 10, -10000},
        {0.00001f, 10, -5000}, {1e-12f, 10, -10000}, {2.5f, 10, 0}, // a buffer cannot amplify
    };
    CGameOptions options;
    for (const GainCase &c : cases) {
        options.SetSoundVolume(c.volume);
        EXPECT_EQ(GainToBufferVolume(c.gain * options.GetSoundGain()), c.expected)
            << "gain " << c.gain << " volume " << c.volume;
    }
}

TEST(SoundRules, WaveNamesAreLowerCaseAndCutAtTheFirstDot) {
    EXPECT_EQ(WaveNameFromSoundName("Door.WAV"), "door");
    EXPECT_EQ(WaveNameFromSoundName("door"), "door");
    EXPECT_EQ(WaveNameFromSoundName("Sounds.Door.mp3"), "sounds");
    EXPECT_EQ(WaveNameFromSoundName(""), "");
}

TEST(SoundRules, SoundParameterComparedWithoutItsExtension) {
    EXPECT_TRUE(SoundParameterMatchesWave("door.wav", "door"));
    EXPECT_TRUE(SoundParameterMatchesWave("DOOR.WAV", "door"));
    EXPECT_FALSE(SoundParameterMatchesWave("dorr.wav", "door"));
    // Exactly four characters: nothing left to compare.
    EXPECT_TRUE(SoundParameterMatchesWave("abcd", "silence"));
    // Fewer than four: compared whole.
    EXPECT_TRUE(SoundParameterMatchesWave("ab", "abc"));
    EXPECT_FALSE(SoundParameterMatchesWave("ax", "abc"));
    // A wave name shorter than the compared part does not match.
    EXPECT_FALSE(SoundParameterMatchesWave("doorbell.wav", "door"));
}

TEST(SoundRules, AmbientSoundsSkippedOnlyShortOfMemory) {
    EXPECT_TRUE(IsAmbientSoundSkipped("a_wind", true));
    EXPECT_TRUE(IsAmbientSoundSkipped("A_wind", true));
    EXPECT_FALSE(IsAmbientSoundSkipped("a_wind", false));
    EXPECT_FALSE(IsAmbientSoundSkipped("wind_a_", true));
    EXPECT_FALSE(IsAmbientSoundSkipped("a", true));
}

TEST(SoundRules, LevelWindowReadsAheadAndStaysInsideTheBuffer) {
    // 22050 Hz: 259 x 20 = 5180 bytes ahead.
    LevelWindow w = MeasureLevelWindow(1000, 0, 22050, 100000);
    EXPECT_EQ(w.offset, 6180u);
    EXPECT_EQ(w.length, 1000u);
    // Near the end: cut to what remains.
    w = MeasureLevelWindow(90000, 80000, 22050, 100000);
    EXPECT_EQ(w.offset, 95180u);
    EXPECT_EQ(w.length, 4820u);
    // Read position past the end: nothing.
    w = MeasureLevelWindow(96000, 90000, 22050, 100000);
    EXPECT_EQ(w.length, 0u);
    // The cursor came round the ring: the bytes played across the wrap, never
    // a length of four billion.
    w = MeasureLevelWindow(500, 99000, 22050, 100000);
    EXPECT_EQ(w.offset, 5680u);
    EXPECT_EQ(w.length, 1500u);
}

std::vector<std::byte> Pcm(const std::vector<std::int16_t> &samples) {
    std::vector<std::byte> bytes(samples.size() * 2);
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    return bytes;
}

TEST(SoundRules, LevelSumTakesEveryTenthSampleAgainstItsNeighbour) {
    std::vector<std::int16_t> s(25, 0);
    s[0] = 100;   // |100 - 0|
    s[11] = -50;  // |0 - (-50)|
    s[20] = -300; // |-300 - 7|
    s[21] = 7;
    s[5] = 30000; // not on a step
    EXPECT_EQ(LevelSampleSum(Pcm(s)), 100u + 50u + 307u);
    // An odd trailing byte and a last sample without neighbour are not read.
    std::vector<std::byte> odd = Pcm({0, 1000, 0, 0, 0, 0, 0, 0, 0, 0, 5000});
    odd.push_back(std::byte{0x7f});
    EXPECT_EQ(LevelSampleSum(odd), 1000u);
}

TEST(SoundRules, RawLevelAndSmoothing) {
    // 2205 / 22050 x 40 / 40 = 0.1
    EXPECT_FLOAT_EQ(RawLevel(2205, 22050, 40.0f), 0.1f);
    EXPECT_EQ(RawLevel(100000000, 22050, 40.0f), 2.0f);
    EXPECT_EQ(RawLevel(1000, 0, 40.0f), 0.0f);
    EXPECT_EQ(RawLevel(1000, 22050, 0.0f), 0.0f);

    // h = 1 - 0.02 t: at 25 ms half of the new level comes through.
    float smoothed = 0.0f;
    EXPECT_FLOAT_EQ(SmoothLevel(0.8f, 25.0f, smoothed), 0.4f);
    EXPECT_FLOAT_EQ(smoothed, 0.4f);
    // A loud frame never shows above 1, though the state keeps the excess.
    smoothed = 0.0f;
    EXPECT_EQ(SmoothLevel(2.0f, 66.0f, smoothed), 1.0f);
    EXPECT_FLOAT_EQ(smoothed, 2.0f);
    // Under 0.03 reads as silence.
    smoothed = 0.0f;
    EXPECT_EQ(SmoothLevel(0.05f, 25.0f, smoothed), 0.0f);
    EXPECT_FLOAT_EQ(smoothed, 0.025f);
}

TEST(SoundRules, HeardRangeOfMonoWave) {
    std::vector<std::int16_t> s = {0, 10, -356, 356, 357, 0, -400, 3, 0, 0};
    HeardRange r = FindHeardRange(s, 1);
    EXPECT_EQ(r.offset, 8u);
    EXPECT_EQ(r.length, 6u); // samples 4..6
    // Quiet throughout: one sample.
    std::vector<std::int16_t> quiet(50, 300);
    r = FindHeardRange(quiet, 1);
    EXPECT_EQ(r.offset, 0u);
    EXPECT_EQ(r.length, 2u);
}

TEST(SoundRules, HeardRangeKeepsWholeStereoFrames) {
    // Frames (L,R): (0,0) (0,900) (0,0) (800,0) (0,0)
    std::vector<std::int16_t> s = {0, 0, 0, 900, 0, 0, 800, 0, 0, 0};
    HeardRange r = FindHeardRange(s, 2);
    EXPECT_EQ(r.offset, 4u);  // frame 1 starts at sample 2
    EXPECT_EQ(r.length, 12u); // frames 1..3
    EXPECT_EQ(r.offset % 4, 0u);
    std::vector<std::int16_t> quiet(8, 0);
    r = FindHeardRange(quiet, 2);
    EXPECT_EQ(r.length, 4u);
    EXPECT_EQ(FindHeardRange({}, 1).length, 0u);
}

} // namespace
