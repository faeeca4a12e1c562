/*
 * Tests a single sound object over its whole life, with a fake back end in place of real audio.
 * Init binds a wave and a set of options, Play starts it, and after each stretch of back-end time
 * Update applies fades, position and level and returns false once the sound has ended. A sound
 * plays either through its own duplicate buffer or through the wave's engine source, and the tests
 * read volume and position from whichever is in use. Init raises the wave's use count and the
 * destructor lowers it, which decides whether a wave may be destroyed. The back end, the options
 * and g_NemoContext are global, so tests that unset one of them put it back.
 */
#include "SoundFixture.h"

#include "plugin/media/SoundRules.h"

#include <limits>

namespace testing_support {
namespace {

using MorvaneSoundTest = SoundTest;

// 22050 Hz mono, one second.
WaveHandle MakeWave(FakeSoundBackend &backend, const char *name, std::size_t frames = 22050,
                    std::int16_t (*sample)(std::size_t) = nullptr) {
    // The file has to exist before LoadSound looks for it. The wave comes back 2D and not
    // streamed, with a use count of 0.
    backend.AddFile(std::string(name) + ".wav", 22050, 1, frames, sample);
    return g_SoundManager.LoadSound(name, false, false);
}

// The buffer's volume is 1000 · log10(gain), so gain 1 gives 0 and gain 0.5 gives -301. An option
// of 0 gives the floor of -10000, as the logarithm of 0 has no value.
TEST_F(MorvaneSoundTest, OwnBufferVolumeFollowsGainAndOption) {
    WaveHandle wave = MakeWave(backend, "click");
    CMorvaneSound sound;
    sound.Init(wave, {.ownBuffer = true, .pausable = true});
    sound.Play();
    auto *buffer = static_cast<FakeBuffer *>(sound.GetOwnBuffer());
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->GetVolume(), 0);
    sound.SetGain(0.5f);
    EXPECT_EQ(buffer->GetVolume(), -301);
    g_GameOptions.SetSoundVolume(0);
    // Changing the option does not reach a playing buffer by itself; RefreshGain applies it.
    sound.RefreshGain();
    EXPECT_EQ(buffer->GetVolume(), -10000);
    // Music follows the music option instead.
    g_GameOptions.SetSoundVolume(10);
    g_GameOptions.SetMusicVolume(5);
    sound.SetMusic();
    sound.SetGain(1.0f);
    // The music option counts as a square, (5 / 10)² = 0.25, and 1000 · log10(0.25) is -602.
    EXPECT_EQ(buffer->GetVolume(), -602);
}

// SetPitch multiplies the buffer's current rate, not the wave's own: 22050 · 1.2 = 26460, and
// again 1.2 gives 31752. Calling it every frame with the same value would thus drive the rate up.
// Stop and Play return to 22050.
TEST_F(MorvaneSoundTest, PitchMultipliesTheBufferRateUntilTheNextPlay) {
    WaveHandle wave = MakeWave(backend, "step");
    CMorvaneSound sound;
    sound.Init(wave, {.ownBuffer = true, .pausable = true});
    sound.Play();
    sound.SetPitch(1.2f);
    EXPECT_EQ(sound.GetOwnBuffer()->GetFrequency(), 26460u);
    sound.SetPitch(1.2f);
    EXPECT_EQ(sound.GetOwnBuffer()->GetFrequency(), 31752u);
    sound.Stop();
    sound.Play();
    EXPECT_EQ(sound.GetOwnBuffer()->GetFrequency(), 22050u);
}

// A pitch from a script table may be anything; the rate never wraps round.
TEST_F(MorvaneSoundTest, ExtremePitchesGiveTheHighestRateOrNone) {
    WaveHandle wave = MakeWave(backend, "gull");
    constexpr float kInf = std::numeric_limits<float>::infinity();
    // Products beyond 32 bits are held at the highest rate, while negative ones and NaN give 0.
    // Converting such floats straight to an unsigned integer is undefined in C++, so the limits
    // must be applied before the conversion.
    const struct {
        float pitch;
        std::uint32_t frequency;
    } cases[] = {{1e30f, 0xFFFFFFFFu},
                 {kInf, 0xFFFFFFFFu},
                 {static_cast<float>(std::numeric_limits<int>::max()), 0xFFFFFFFFu},
                 {std::numeric_limits<float>::max(), 0xFFFFFFFFu},
                 {static_cast<float>(std::numeric_limits<int>::min()), 0u},
                 {-kInf, 0u},
                 {std::numeric_limits<float>::quiet_NaN(), 0u}};
    for (const auto &c : cases) {
        // A new sound for each case, as pitches multiply and the previous extreme would otherwise
        // carry over.
        CMorvaneSound sound;
        sound.Init(wave, {.ownBuffer = true, .pausable = true});
        sound.Play();
        sound.SetPitch(c.pitch);
        EXPECT_EQ(sound.GetOwnBuffer()->GetFrequency(), c.frequency) << c.pitch;
    }
}

// Three frames of 30 ms make 90 ms, still inside the 100 ms file; the fourth makes 120 ms and
// Update reports the end. The looping sound shares the wave but has its own buffer, so one ending
// does not touch the other.
TEST_F(MorvaneSoundTest, OneShotEndsAfterItsLengthAndLoopKeepsGoing) {
    WaveHandle wave = MakeWave(backend, "bell", 2205); // 100 ms
    CMorvaneSound once, looped;
    once.Init(wave, {.ownBuffer = true, .pausable = true});
    looped.Init(wave, {.loop = true, .ownBuffer = true, .pausable = true});
    once.Play();
    looped.Play();
    for (int i = 0; i < 3; ++i) {
        backend.Frame(30.0f);
        EXPECT_TRUE(once.Update()) << i;
        EXPECT_TRUE(looped.Update());
    }
    backend.Frame(30.0f);
    EXPECT_FALSE(once.Update());
    EXPECT_EQ(once.GetOwnBuffer(), nullptr); // released at the end
    for (int i = 0; i < 20; ++i) {
        backend.Frame(30.0f);
        EXPECT_TRUE(looped.Update());
    }
}

// Without an own buffer the gain is set on the wave itself. The steps run one frame behind, so
// gains[i] is i / 10: the sixth update gives 0.5 and the eleventh reaches 1, where the fade ends.
TEST_F(MorvaneSoundTest, FadeInReachesHalfGainHalfwayThenFull) {
    WaveHandle wave = MakeWave(backend, "wind", 22050 * 3);
    CMorvaneSound sound;
    sound.Init(wave, {.fadeInMs = 1000.0f, .pausable = true});
    sound.Play();
    EXPECT_TRUE(sound.IsFadingIn());
    float gains[12];
    for (float &g : gains) {
        backend.Frame(100.0f);
        sound.Update();
        g = backend.WaveGain(wave);
    }
    // The first step applies the time spent before it: 0 at the first frame.
    EXPECT_FLOAT_EQ(gains[0], 0.0f);
    EXPECT_FLOAT_EQ(gains[5], 0.5f);
    EXPECT_FLOAT_EQ(gains[10], 1.0f);
    EXPECT_FALSE(sound.IsFadingIn());
    EXPECT_FLOAT_EQ(gains[11], 1.0f);
}

// With a fade-out length, Stop only starts the fade and the sound plays on. The first update
// applies 0 ms and the second 100 of 200 ms, hence gain 0.5; the sound must be updated until it
// returns false, or it would not stop.
TEST_F(MorvaneSoundTest, FadeOutStopsTheSoundAtItsEnd) {
    WaveHandle wave = MakeWave(backend, "rain", 22050 * 3);
    CMorvaneSound sound;
    sound.Init(wave, {.fadeOutMs = 200.0f, .pausable = true});
    sound.Play();
    sound.Stop();
    EXPECT_TRUE(sound.IsFadingOut());
    EXPECT_TRUE(backend.Source(wave)->IsPlaying());
    backend.Frame(100.0f);
    EXPECT_TRUE(sound.Update());
    backend.Frame(100.0f);
    EXPECT_TRUE(sound.Update());
    EXPECT_FLOAT_EQ(backend.WaveGain(wave), 0.5f);
    backend.Frame(100.0f);
    sound.Update();
    backend.Frame(100.0f);
    EXPECT_FALSE(sound.Update());
    EXPECT_FALSE(backend.Source(wave)->IsPlaying());
}

// The sound loops, so it would not end by itself. Once the object is gone nobody updates the fade
// any more, and the destructor has to stop and release the buffer at once.
TEST_F(MorvaneSoundTest, DeletingDuringAFadeOutStopsTheBuffer) {
    WaveHandle wave = MakeWave(backend, "hum", 22050 * 3);
    auto sound = std::make_unique<CMorvaneSound>();
    sound->Init(wave, {.fadeOutMs = 500.0f, .loop = true, .ownBuffer = true, .pausable = true});
    sound->Play();
    sound->Stop(); // only starts the fade
    ASSERT_EQ(backend.LiveDuplicates().size(), 1u);
    sound.reset();
    EXPECT_TRUE(backend.LiveDuplicates().empty());
}

// The owner slot is the address of a pointer held elsewhere. The destructor sets that pointer to
// null, so the holder does not keep a dangling one; the slot itself must outlive the sound.
TEST_F(MorvaneSoundTest, DestructorClearsTheOwnerSlotAndCountsDown) {
    WaveHandle wave = MakeWave(backend, "door");
    CMorvaneSound *slot = nullptr;
    {
        auto a = std::make_unique<CMorvaneSound>();
        a->Init(wave, {.ownBuffer = true, .pausable = true});
        a->SetOwnerSlot(&slot);
        slot = a.get();
        EXPECT_EQ(GetSoundUseCount(wave), 1);
        a.reset();
    }
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(GetSoundUseCount(wave), 0);
    // A count of 0 does not destroy the wave by itself; that takes the destroy flag or a clean-up
    // by the manager.
    EXPECT_TRUE(backend.IsAlive(wave));
}

// The fallback wave is shared by name, so it is exempt from both rules: the count stays at 2, one
// from the preload and one from the sound, and the destroy flag has no effect on it.
TEST_F(MorvaneSoundTest, SilenceIsNeverCountedDownOrDestroyed) {
    backend.AddFile("silence.wav", 22050, 1, 100);
    WaveHandle silence = g_SoundManager.LoadSound("silence", false, false);
    IncrementSoundUseCount(silence); // a footstep preload keeps it
    {
        CMorvaneSound sound;
        sound.Init(silence, {.pausable = true});
        sound.SetDestroyWaveOnDelete();
        EXPECT_EQ(GetSoundUseCount(silence), 2);
    }
    EXPECT_TRUE(backend.IsAlive(silence));
    EXPECT_EQ(GetSoundUseCount(silence), 2);
}

// The flag belongs to the sound, not to the wave, and takes effect only if no other user is left.
// The count falls from 2 to 1 with the first deletion, so the wave stays and the other sound plays
// on.
TEST_F(MorvaneSoundTest, WaveToDestroyOnDeleteSurvivesWhileAnotherSoundUsesIt) {
    WaveHandle wave = MakeWave(backend, "line01");
    auto other = std::make_unique<CMorvaneSound>();
    other->Init(wave, {.ownBuffer = true, .pausable = true});
    other->Play();
    {
        CMorvaneSound line;
        line.Init(wave, {.pausable = true});
        line.SetDestroyWaveOnDelete();
    }
    ASSERT_TRUE(backend.IsAlive(wave));
    EXPECT_EQ(GetSoundUseCount(wave), 1);
    backend.Frame(10.0f);
    EXPECT_TRUE(other->Update());
    // The last user, deleted with the flag, takes the wave with it.
    other->SetDestroyWaveOnDelete();
    other.reset();
    EXPECT_FALSE(backend.IsAlive(wave));
}

// A sound without an entity needs a 2D wave and one with an entity a 3D wave. Init changes the
// wave to fit, for everyone who shares it, and logs the change because the load flags did not
// match the use.
TEST_F(MorvaneSoundTest, InitConvertsTheWaveTypeWithAWarning) {
    backend.AddFile("engine.wav", 22050, 1, 100);
    WaveHandle wave = g_SoundManager.LoadSound("engine", true, false);
    capture.Take();
    CMorvaneSound sound;
    sound.Init(wave, {.pausable = true});
    EXPECT_EQ(capture.Take(),
              "Assert: Sound: Performance warning: the sound 'engine' was 3D but is converted to 2D here!\n");
    EXPECT_EQ(backend.GetWaveType(wave), kWaveTypeBackground);
    CMorvaneSound placed;
    placed.Init(wave, {.ownBuffer = true, .entity = Entity(0), .pausable = true});
    EXPECT_NE(capture.Take().find("was 2D but is converted to 3D here!"), std::string::npos);
    EXPECT_EQ(backend.GetWaveType(wave), kWaveTypePoint);
}

TEST_F(MorvaneSoundTest, InitWithoutContextOrWaveLeavesTheSoundUnbound) {
    CMorvaneSound unbound;
    unbound.Init(WaveHandle{}, {.ownBuffer = true, .pausable = true});
    EXPECT_EQ(capture.Take(), "Assert: CMorvaneSound::Init : in_WaveSound is NULL.\n");
    // Play on an unbound sound has no effect, and Update answers false straight away, so an owner
    // that drops finished sounds gets rid of it.
    unbound.Play();
    EXPECT_FALSE(unbound.Update());

    WaveHandle wave = MakeWave(backend, "knock");
    g_NemoContext = nullptr;
    CMorvaneSound early;
    early.Init(wave, {.ownBuffer = true, .pausable = true});
    EXPECT_EQ(capture.Take(),
              "Assert: CMorvaneSound::Init : g_NemoContext is invalid. Have you forgotten MorvaneBoot?\n");
    EXPECT_EQ(GetSoundUseCount(wave), 0);
    // Restored before the scope ends, as the destructors and the fixture's teardown still run
    // after this line.
    g_NemoContext = &context;
}

// The wave handle is valid here, so a message about a null wave would mislead. The back end is put
// back before the assertions, since the use count and the sound's destructor come after it.
TEST_F(MorvaneSoundTest, InitWithoutSoundBackEndSaysSoNotThatTheWaveIsNull) {
    WaveHandle wave = MakeWave(backend, "knock");
    capture.Take();
    SetSoundBackend(nullptr);
    CMorvaneSound sound;
    sound.Init(wave, {.pausable = true});
    SetSoundBackend(&backend);
    EXPECT_EQ(capture.Take(),
              "Assert: CMorvaneSound::Init : there is no sound back end; the sound stays unbound.\n");
    EXPECT_EQ(GetSoundUseCount(wave), 0);
}

// The duplicate is made in Play and not in Init, so the failure is logged there. The sound then
// counts as finished at the first Update.
TEST_F(MorvaneSoundTest, FailedDuplicateIsLoggedAndNeverPlays) {
    WaveHandle wave = MakeWave(backend, "creak");
    backend.FailDuplicates(true);
    capture.Take();
    CMorvaneSound sound;
    sound.Init(wave, {.ownBuffer = true, .pausable = true});
    sound.Play();
    EXPECT_EQ(capture.Take(), "CMorvaneSound::Play: Warning, cannot instanciate the sound 'creak'\n");
    EXPECT_FALSE(sound.IsPlaying());
    EXPECT_FALSE(sound.Update());
}

// 100 ms are 4410 bytes. The position has to be the same after another 100 ms of back-end time and
// a Resume, which shows that neither the pause nor the update in between rewound the buffer.
TEST_F(MorvaneSoundTest, PausedOwnBufferResumesWhereItStopped) {
    WaveHandle wave = MakeWave(backend, "clock");
    CMorvaneSound sound;
    sound.Init(wave, {.ownBuffer = true, .pausable = true});
    sound.Play();
    backend.Frame(100.0f);
    sound.Update();
    sound.Pause();
    const std::uint32_t position = sound.GetOwnBuffer()->GetCurrentPosition();
    EXPECT_EQ(position, 4410u);
    EXPECT_FALSE(sound.GetOwnBuffer()->IsPlaying());
    // A frame step while paused (a cinematic pumping the sounds) must not
    // take the stopped buffer for an ending.
    backend.Frame(100.0f);
    EXPECT_TRUE(sound.Update());
    sound.Resume();
    EXPECT_TRUE(sound.GetOwnBuffer()->IsPlaying());
    EXPECT_EQ(sound.GetOwnBuffer()->GetCurrentPosition(), position);
}

// This sound has no buffer of its own, so the engine may move the source while it is paused. Pause
// therefore remembers the position, 50 ms or 2205 bytes, and Resume sets it again instead of
// trusting the source, here wiped to 0.
TEST_F(MorvaneSoundTest, EnginePlayedSoundRestartsAtItsPausedPosition) {
    WaveHandle wave = MakeWave(backend, "drone");
    CMorvaneSound sound;
    sound.Init(wave, {.pausable = true});
    sound.Play();
    backend.Frame(50.0f);
    sound.Update();
    sound.Pause();
    backend.NotifyPause();
    EXPECT_TRUE(backend.IsWavePaused(wave));
    backend.Source(wave)->SetCurrentPosition(0); // whatever the engine does meanwhile
    sound.Resume();
    EXPECT_EQ(backend.playNotifications, 1);
    EXPECT_TRUE(backend.Source(wave)->IsPlaying());
    EXPECT_EQ(backend.Source(wave)->GetCurrentPosition(), 2205u);
}

// The pausable option is left out of the initialiser and so keeps its default, which makes Pause
// do nothing.
TEST_F(MorvaneSoundTest, NotPausableSoundIgnoresPause) {
    WaveHandle wave = MakeWave(backend, "menu");
    CMorvaneSound sound;
    sound.Init(wave, {.ownBuffer = true});
    sound.Play();
    sound.Pause();
    EXPECT_TRUE(sound.GetOwnBuffer()->IsPlaying());
}

// The position is set when playback starts and again on each Update, so a moving entity is
// followed frame by frame. With no camera there is nothing to measure from, and the buffer is put
// at 9999999, far out of the way.
TEST_F(MorvaneSoundTest, PositionalBufferCarriesTheCameraRelativePosition) {
    WaveHandle wave = MakeWave(backend, "bird");
    backend.SetEntityPosition(Entity(1), {1.0f, 2.0f, 3.0f});
    CMorvaneSound sound;
    sound.Init(wave, {.loop = true, .ownBuffer = true, .entity = Entity(1), .pausable = true});
    sound.Play();
    auto *buffer = static_cast<FakeBuffer *>(sound.GetOwnBuffer());
    EXPECT_TRUE(buffer->IsHeadRelative());
    EXPECT_EQ(buffer->Get3dPosition().z, 3.0f);
    backend.SetEntityPosition(Entity(1), {4.0f, 5.0f, 6.0f});
    backend.Frame(10.0f);
    sound.Update();
    EXPECT_EQ(buffer->Get3dPosition().x, 4.0f);

    backend.SetCamera(false);
    CMorvaneSound blind;
    blind.Init(wave, {.loop = true, .ownBuffer = true, .entity = Entity(1), .pausable = true});
    blind.Play();
    EXPECT_EQ(static_cast<FakeBuffer *>(blind.GetOwnBuffer())->Get3dPosition().y, 9999999.0f);
}

// Even samples are 100 and odd ones 0, so any two neighbours starting at an even index differ by
// 100. That makes the level easy to work out by hand.
std::int16_t EvenLoud(std::size_t i) {
    return i % 2 == 0 ? 100 : 0;
}

// The raw level is 8900 / 22050, about 0.404. Smoothing takes 0.8 of the new value and 0.2 of the
// previous one: from 0 it gives about 0.323, and with the same raw value again about 0.387.
TEST_F(MorvaneSoundTest, LevelIsMeasuredAheadOfTheCursorAndSmoothed) {
    WaveHandle wave = MakeWave(backend, "speech", 22050, &EvenLoud);
    CMorvaneSound sound;
    sound.Init(wave, {.measureLevel = true, .pausable = true});
    sound.Play();
    backend.Frame(40.0f);
    sound.Update();
    // 1764 bytes played: 882 samples, 89 steps of |100 - 0|.
    const float raw = 8900.0f / 22050.0f * 40.0f / 40.0f;
    float smoothed = 0.8f * raw;
    EXPECT_FLOAT_EQ(sound.GetLevel(), smoothed);
    backend.Frame(40.0f);
    sound.Update();
    smoothed = 0.8f * raw + 0.2f * smoothed;
    EXPECT_FLOAT_EQ(sound.GetLevel(), smoothed);
    // Without measuring the level reads 0.
    CMorvaneSound quiet;
    quiet.Init(wave, {.ownBuffer = true, .pausable = true});
    quiet.Play();
    backend.Frame(40.0f);
    quiet.Update();
    EXPECT_EQ(quiet.GetLevel(), 0.0f);
}

// The buffer holds 200 ms and the test runs for 990 ms, so the cursor wraps four times. After a
// wrap the new position is below the old one, and a plain difference would be negative; the level
// has to stay between 0 and 1 all the same.
TEST_F(MorvaneSoundTest, LevelOfALoopingBufferSurvivesTheCursorWrap) {
    WaveHandle wave = MakeWave(backend, "chant", 4410, &EvenLoud); // 200 ms
    CMorvaneSound sound;
    sound.Init(wave, {.loop = true, .ownBuffer = true, .measureLevel = true, .pausable = true});
    sound.Play();
    for (int i = 0; i < 30; ++i) {
        backend.Frame(33.0f);
        EXPECT_TRUE(sound.Update());
        EXPECT_GE(sound.GetLevel(), 0.0f);
        EXPECT_LE(sound.GetLevel(), 1.0f);
    }
}

} // namespace
} // namespace testing_support
