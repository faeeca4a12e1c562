// make_sound's descriptions: voices mixed over each other, seamless loops,
// levels brought to a peak, and the demo's sounds at balanced levels.

#include "tools/sound/SoundSource.h"

#include "os/Files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

sound::Sound Render(const std::string &source) {
    sound::Sound sound;
    sound::SourceError error;
    EXPECT_TRUE(sound::RenderSoundSource(source, sound, error)) << error.line << ": " << error.message;
    return sound;
}

double Peak(const sound::Sound &sound) {
    int loudest = 0;
    for (std::int16_t s : sound.samples)
        loudest = std::max(loudest, std::abs(static_cast<int>(s)));
    return loudest / 32767.0;
}

double RmsDbfs(const sound::Sound &sound) {
    double sum = 0.0;
    for (std::int16_t s : sound.samples)
        sum += (s / 32767.0) * (s / 32767.0);
    return 10.0 * std::log10(std::max(1e-12, sum / std::max<std::size_t>(1, sound.samples.size())));
}

int Step(std::int16_t a, std::int16_t b) {
    return std::abs(static_cast<int>(a) - static_cast<int>(b));
}

// The largest step between neighbouring samples inside the sound, and the
// step from its last sample back to its first, which a loop plays.
std::pair<int, int> StepsAndSeam(const sound::Sound &sound) {
    int largest = 0;
    for (std::size_t i = 1; i < sound.samples.size(); ++i)
        largest = std::max(largest, Step(sound.samples[i - 1], sound.samples[i]));
    return {largest, Step(sound.samples.back(), sound.samples.front())};
}

TEST(SoundSource, MixedVoicesSoundTogether) {
    const sound::Sound one = Render("rate 8000\nnote 500 100 0.2\n");
    const sound::Sound two = Render("rate 8000\nnote 500 100 0.2\nmix\nnote 500 100 0.2\nmix\nrest 150\n");
    ASSERT_EQ(one.samples.size(), 800u);
    // The rest of the third voice makes the sound longer, silent at its end.
    ASSERT_EQ(two.samples.size(), 1200u);
    for (std::size_t i = 0; i < one.samples.size(); ++i)
        EXPECT_NEAR(two.samples[i], 2 * one.samples[i], 1) << i;
    EXPECT_EQ(two.samples.back(), 0);
}

TEST(SoundSource, ALoopJoinsItsEndToItsStart) {
    const sound::Sound open = Render("noise 3000 0.5 300 1000\n");
    const sound::Sound looped = Render("noise 3000 0.5 300 1000\nloop 500\n");
    EXPECT_EQ(looped.samples.size(), open.samples.size() - 22050u / 2);
    const auto [largest, seam] = StepsAndSeam(looped);
    EXPECT_LE(seam, largest);
    EXPECT_GT(Peak(looped), 0.05);
}

TEST(SoundSource, PeakBringsTheLoudestSampleToTheLevel) {
    for (const double level : {0.1, 0.35, 1.0}) {
        const sound::Sound sound =
            Render("note 440 200 0.9\nmix\nnoise 300 0.5 1000\npeak " + std::to_string(level) + "\n");
        EXPECT_NEAR(Peak(sound), level, 0.001) << level;
    }
}

TEST(SoundSource, MistakesNameTheirLine) {
    const std::pair<const char *, int> cases[] = {
        {"note 440 100", 1},
        {"note 440 100 1.5", 1},
        {"\nnoise 100 0.5 10", 2},
        {"pluck 440 70000 0.5", 1},
        {"note 440 100 0.5\nrate 8000", 2},
        {"note 440 100 0.5\nloop 80", 2},
        {"peak 0", 1},
        {"hum 50 100 0.5", 1},
        {"note 440 1O0 0.5", 1},
    };
    for (const auto &[source, line] : cases) {
        sound::Sound sound;
        sound::SourceError error;
        EXPECT_FALSE(sound::RenderSoundSource(source, sound, error)) << source;
        EXPECT_EQ(error.line, line) << source;
    }
}

// No sound of the demo drowns the others: clicks, steps and ambiences stay
// under a common peak; the title music and every ambience are loud enough to
// be heard; the looped ones join without a click.
TEST(SoundSource, TheDemoSoundsAreBalanced) {
    int ambiences = 0;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(DEMO_SOUNDS_DIR)) {
        if (entry.path().extension() != ".txt")
            continue;
        const std::string name = entry.path().stem().string();
        const std::optional<std::string> source = os::ReadTextFile(entry.path());
        ASSERT_TRUE(source) << name;
        const sound::Sound sound = Render(*source);
        ASSERT_FALSE(sound.samples.empty()) << name;
        // The title music and the opening chime play as music, through the
        // music volume (a quarter of full scale by default): they may be
        // louder in their files.
        const bool music = name.starts_with("m_") || name == "DemoChime";
        EXPECT_LE(Peak(sound), music ? 0.6 : 0.36) << name;
        const bool looped = source->find("\nloop ") != std::string::npos;
        if (looped) {
            const auto [largest, seam] = StepsAndSeam(sound);
            EXPECT_LE(seam, largest) << name;
        }
        if (name.starts_with("a_")) {
            ++ambiences;
            EXPECT_TRUE(looped) << name;
            EXPECT_GT(RmsDbfs(sound), -36.0) << name;
        }
        if (name.starts_with("m_")) {
            EXPECT_GT(RmsDbfs(sound), -26.0) << name;
        }
    }
    EXPECT_GE(ambiences, 3);
}

} // namespace
