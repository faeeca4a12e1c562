/*
 * Drives the global sound manager against a fake back end whose files, buffers and clock the tests
 * control. A test adds files, loads them by name into wave handles, starts sounds or music on
 * them, and moves time forward in frames before comparing the manager's list and state with what
 * the back end holds. Files must be added before they are loaded, and sounds end or fade only as
 * frames pass. The manager, the options and the back end are shared state, so what a test sees
 * depends on the order of its calls. Log texts are compared after Take, which is why some tests
 * call it first to empty the capture.
 */
#include "SoundFixture.h"

#include <cmath>

namespace testing_support {
namespace {

using SoundManagerTest = SoundTest;

// The name is lower-cased and cut at its first dot, not its last: "Sounds.Door.mp3" becomes
// "sounds". The extension asked for does not bind either, as that request is met by sounds.wav.
TEST_F(SoundManagerTest, LoadSoundNamesTheWaveAfterTheLowerCasedStem) {
    backend.AddFile("door.wav", 22050, 1, 100);
    backend.AddFile("sounds.wav", 22050, 1, 100);
    WaveHandle door = g_SoundManager.LoadSound("Door.WAV", false, false);
    ASSERT_NE(door, WaveHandle{});
    EXPECT_EQ(backend.GetWaveName(door), "door");
    // A second request in another spelling finds the existing wave by its stem, so no copy is
    // made.
    EXPECT_EQ(g_SoundManager.LoadSound("door", false, false), door);
    WaveHandle sounds = g_SoundManager.LoadSound("Sounds.Door.mp3", false, false);
    EXPECT_EQ(backend.GetWaveName(sounds), "sounds");
    // Loading does not count as use. The count rises when a sound is bound to the wave, so a wave
    // that was merely loaded can be cleaned up as unused.
    EXPECT_EQ(GetSoundUseCount(door), 0);
}

// The two files differ in sample rate, so the rate tells which one was opened: 44100 means the mp3
// won. The flags are 3D first, then streamed, and they matter only when the wave is created.
TEST_F(SoundManagerTest, LoadSoundPrefersMp3AndKeepsAnExistingWaveAsItIs) {
    backend.AddFile("theme.mp3", 44100, 2, 10);
    backend.AddFile("theme.wav", 22050, 1, 10);
    WaveHandle wave = g_SoundManager.LoadSound("theme", true, true);
    EXPECT_EQ(backend.GetWaveFormat(wave).sampleRate, 44100);
    EXPECT_EQ(backend.GetWaveType(wave), kWaveTypePoint);
    EXPECT_TRUE(backend.IsWaveStreamed(wave));
    // Asked again as 2D and not streamed: the same wave, unchanged.
    EXPECT_EQ(g_SoundManager.LoadSound("theme", false, false), wave);
    EXPECT_EQ(backend.GetWaveType(wave), kWaveTypePoint);
    EXPECT_TRUE(backend.IsWaveStreamed(wave));
    // One marked for deletion is replaced by a new one.
    backend.MarkForDeletion(wave);
    WaveHandle fresh = g_SoundManager.LoadSound("theme", false, false);
    // The marked wave still carries the name "theme". Handing it out again would give the caller a
    // wave about to vanish; the new one also takes the new flags, as its 2D type shows.
    EXPECT_NE(fresh, wave);
    EXPECT_EQ(backend.GetWaveType(fresh), kWaveTypeBackground);
}

TEST_F(SoundManagerTest, MissingSoundsFallBackToSilenceIn2dOnly) {
    backend.AddFile("silence.wav", 22050, 1, 100);
    capture.Take();
    EXPECT_EQ(g_SoundManager.LoadSound("ghost", true, false), WaveHandle{});
    EXPECT_EQ(capture.Take(), "Assert: CMorvaneSoundManager: could not find sound 'ghost' on disk.\n\n");

    // The 2D request does get silence. The log shows the stem "ghost" and not the spelling that
    // was passed in.
    WaveHandle fallback = g_SoundManager.LoadSound("Ghost.wav", false, false);
    ASSERT_NE(fallback, WaveHandle{});
    EXPECT_EQ(backend.GetWaveName(fallback), "silence");
    EXPECT_EQ(
        capture.Take(),
        "CMorvaneSoundManager: Warning: sound 'ghost' could not be found, used 'silence.wav' instead\n");
    // The failed waves were destroyed: only silence is left.
    EXPECT_EQ(backend.WaveNames(), std::vector<std::string>{"silence"});
}

// No file exists at all, so the fallback fails as well. The caller gets null and no half-made wave
// stays in the back end; callers must therefore cope with a null handle even for 2D sounds.
TEST_F(SoundManagerTest, MissingSilenceGivesNull) {
    EXPECT_EQ(g_SoundManager.LoadSound("ghost", false, false), WaveHandle{});
    const std::string log = capture.Take();
    EXPECT_NE(log.find("Assert: CMorvaneSoundManageR::LoadSound: silence.wav not present on disk, can't load "
                       "default sound\n"),
              std::string::npos);
    EXPECT_TRUE(backend.WaveNames().empty());
}

// Both names have a matching file, so length alone decides: 256 characters are refused and 255
// still load.
TEST_F(SoundManagerTest, OverlongSoundNameIsRefused) {
    const std::string name(256, 'x');
    backend.AddFile(name + ".wav", 22050, 1, 10);
    EXPECT_EQ(g_SoundManager.LoadSound(name.c_str(), false, false), WaveHandle{});
    EXPECT_NE(capture.Take().find("refused"), std::string::npos);
    const std::string longest(255, 'y');
    backend.AddFile(longest + ".wav", 22050, 1, 10);
    EXPECT_NE(g_SoundManager.LoadSound(longest.c_str(), false, false), WaveHandle{});
}

// The music wave that plays, or null.
WaveHandle MusicWave() {
    return g_SoundManager.GetMusic() ? g_SoundManager.GetMusic()->GetWaveSound() : WaveHandle{};
}

// Follows a track change through its states: steady, fading out, fading in, steady. Only one track
// exists at a time; the new one starts after the old one has been removed.
TEST_F(SoundManagerTest, MusicChangeFadesOutThenInOverTheFrameTime) {
    backend.AddFile("trackA.wav", 22050, 1, 22050 * 10);
    backend.AddFile("trackB.wav", 22050, 1, 22050 * 10);
    g_SoundManager.PlayMusic("trackA", true);
    WaveHandle a = MusicWave();
    ASSERT_NE(a, WaveHandle{});
    EXPECT_EQ(backend.GetWaveName(a), "tracka");
    EXPECT_FLOAT_EQ(g_SoundManager.GetMusicVolume(), 1.0f);
    Frames(3, 66.0f);
    EXPECT_TRUE(backend.Source(a)->IsPlaying());

    g_SoundManager.PlayMusic("trackB", true);
    EXPECT_EQ(g_SoundManager.GetMusicState(), CMorvaneSoundManager::kMusicFadingOut);
    // Each 66 ms frame lowers the volume by 0.066 until it reaches 0.
    float expected = 1.0f;
    int frames = 0;
    while (g_SoundManager.GetMusicState() == CMorvaneSoundManager::kMusicFadingOut) {
        expected -= 66.0f / 1000.0f;
        Frames(1, 66.0f);
        ++frames;
        // The state is read again after the frame, because the last frame of the fade removes
        // track A. Its wave must not be queried then, and the volume already belongs to the
        // fade-in.
        if (g_SoundManager.GetMusicState() == CMorvaneSoundManager::kMusicFadingOut) {
            EXPECT_FLOAT_EQ(g_SoundManager.GetMusicVolume(), expected);
            EXPECT_FLOAT_EQ(backend.WaveGain(a), expected);
        }
        // Ends the test if the state gets stuck; otherwise the loop would not finish.
        ASSERT_LT(frames, 100);
    }
    // After 15 frames the volume is 1 - 0.99 = 0.01, so a sixteenth is needed to reach 0.
    EXPECT_EQ(frames, 16); // 1000 ms of 66 ms frames
    // Track A is gone with its wave; B has started at gain 0 and rises.
    EXPECT_FALSE(backend.IsAlive(a));
    WaveHandle b = MusicWave();
    ASSERT_NE(b, WaveHandle{});
    EXPECT_EQ(backend.GetWaveName(b), "trackb");
    EXPECT_EQ(g_SoundManager.GetMusicState(), CMorvaneSoundManager::kMusicFadingIn);
    EXPECT_EQ(g_SoundManager.GetSounds().size(), 1u);
    expected = 0.0f;
    frames = 0;
    while (g_SoundManager.GetMusicState() == CMorvaneSoundManager::kMusicFadingIn) {
        // The fifteenth frame gives 0.99 and the sixteenth would give 1.056, hence the cap at 1.
        expected = std::min(1.0f, expected + 66.0f / 1000.0f);
        Frames(1, 66.0f);
        ++frames;
        EXPECT_FLOAT_EQ(g_SoundManager.GetMusicVolume(), expected);
        EXPECT_FLOAT_EQ(backend.WaveGain(b), expected);
        ASSERT_LT(frames, 100);
    }
    EXPECT_EQ(frames, 16);
    EXPECT_EQ(g_SoundManager.GetMusicState(), CMorvaneSoundManager::kMusicSteady);
    EXPECT_TRUE(backend.Source(b)->IsPlaying());
    EXPECT_TRUE(backend.Source(b)->IsLooping());
}

// The option runs from 0 to 10 and acts as a square: 5 gives (5 / 10)² = 0.25, and 10 gives 1. A
// changed option reaches the playing track through UpdateVolumes.
TEST_F(SoundManagerTest, MusicGainFollowsTheMusicOption) {
    backend.AddFile("calm.wav", 22050, 1, 22050);
    g_GameOptions.SetMusicVolume(5);
    g_SoundManager.PlayMusic("calm", false);
    EXPECT_FLOAT_EQ(backend.WaveGain(MusicWave()), 0.25f);
    g_GameOptions.SetMusicVolume(10);
    g_SoundManager.UpdateVolumes();
    EXPECT_FLOAT_EQ(backend.WaveGain(MusicWave()), 1.0f);
}

TEST_F(SoundManagerTest, SameTrackAgainChangesNothingEvenWhileFadingIn) {
    backend.AddFile("a.wav", 22050, 1, 22050 * 10);
    backend.AddFile("b.wav", 22050, 1, 22050 * 10);
    g_SoundManager.PlayMusic("a", false);
    CMorvaneSound *music = g_SoundManager.GetMusic();
    // The names match, so the call is ignored as a whole, including the different loop flag. The
    // unchanged pointer shows that the track was not restarted.
    g_SoundManager.PlayMusic("a", true);
    EXPECT_EQ(g_SoundManager.GetMusic(), music);
    EXPECT_EQ(g_SoundManager.GetMusicState(), CMorvaneSoundManager::kMusicSteady);

    g_SoundManager.PlayMusic("b", false);
    // 16 frames finish the fade-out and 4 more bring the fade-in to about 0.264, so a restarted
    // fade would show up as a lower volume.
    Frames(20, 66.0f);
    ASSERT_EQ(g_SoundManager.GetMusicState(), CMorvaneSoundManager::kMusicFadingIn);
    const float volume = g_SoundManager.GetMusicVolume();
    g_SoundManager.PlayMusic("b", false);
    EXPECT_EQ(g_SoundManager.GetMusicState(), CMorvaneSoundManager::kMusicFadingIn);
    EXPECT_EQ(g_SoundManager.GetMusicVolume(), volume);
}

// Going back to the old track does not reverse the fade. The request only replaces the track
// waiting to start, and the fade runs on from where it was: 3 frames before the call and 13 after
// make the usual 16.
TEST_F(SoundManagerTest, AskingForTheOldTrackDuringItsFadeOutRestartsIt) {
    backend.AddFile("a.wav", 22050, 1, 22050 * 10);
    backend.AddFile("b.wav", 22050, 1, 22050 * 10);
    g_SoundManager.PlayMusic("a", false);
    Frames(10, 66.0f); // 660 ms into the track
    g_SoundManager.PlayMusic("b", false);
    Frames(3, 66.0f);
    g_SoundManager.PlayMusic("a", false);
    EXPECT_EQ(g_SoundManager.GetMusicState(), CMorvaneSoundManager::kMusicFadingOut);
    Frames(13, 66.0f);
    ASSERT_EQ(g_SoundManager.GetMusicState(), CMorvaneSoundManager::kMusicFadingIn);
    WaveHandle again = MusicWave();
    EXPECT_EQ(backend.GetWaveName(again), "a");
    // From its beginning: one frame of play at most.
    EXPECT_LE(backend.Source(again)->GetCurrentPosition(), 66u * 44u + 2u);
}

TEST_F(SoundManagerTest, EmptyTrackNameFadesOutAndStops) {
    // With no music playing, an empty or null name has nothing to fade and leaves the state
    // steady.
    g_SoundManager.PlayMusic("", false);
    g_SoundManager.PlayMusic(nullptr, false);
    EXPECT_EQ(g_SoundManager.GetMusicState(), CMorvaneSoundManager::kMusicSteady);
    EXPECT_TRUE(g_SoundManager.GetSounds().empty());

    backend.AddFile("a.wav", 22050, 1, 22050 * 10);
    g_SoundManager.PlayMusic("a", false);
    // With music playing, the empty name starts a normal fade-out with no successor. The track
    // lives on for its 16 frames and only then leaves the list.
    g_SoundManager.PlayMusic("", false);
    EXPECT_EQ(g_SoundManager.GetMusicState(), CMorvaneSoundManager::kMusicFadingOut);
    Frames(16, 66.0f);
    EXPECT_EQ(g_SoundManager.GetMusic(), nullptr);
    EXPECT_TRUE(g_SoundManager.GetSounds().empty());
    EXPECT_TRUE(g_SoundManager.GetMusicName().empty());
}

// The frames add up to 150 ms, past the 100 ms sounds but well short of the 1000 ms ones. Entries
// 1 and 3 of the local vector dangle afterwards, so only the pointers of the survivors are
// compared.
TEST_F(SoundManagerTest, FinishedSoundsAreDeletedAndTheListKeepsItsOrder) {
    backend.AddFile("short.wav", 22050, 1, 2205); // 100 ms
    backend.AddFile("long.wav", 22050, 1, 22050);
    std::vector<CMorvaneSound *> sounds;
    for (const char *name : {"long", "short", "long", "short", "long"}) {
        CMorvaneSound *s =
            AddNewSound(g_SoundManager.LoadSound(name, false, false), {.ownBuffer = true, .pausable = true});
        sounds.push_back(s);
    }
    Frames(3, 50.0f);
    const std::vector<CMorvaneSound *> expected = {sounds[0], sounds[2], sounds[4]};
    EXPECT_EQ(g_SoundManager.GetSounds(), expected);
}

// The stranger lives on the stack and was not added to the manager. Deleting it would be fatal, so
// RemoveSound has to look a pointer up in its own list first; null is accepted too.
TEST_F(SoundManagerTest, RemoveSoundDeletesOnlyItsOwnSounds) {
    backend.AddFile("tick.wav", 22050, 1, 22050);
    WaveHandle wave = g_SoundManager.LoadSound("tick", false, false);
    CMorvaneSound stranger;
    stranger.Init(wave, {.ownBuffer = true, .pausable = true});
    g_SoundManager.RemoveSound(&stranger);
    g_SoundManager.RemoveSound(nullptr);
    EXPECT_EQ(GetSoundUseCount(wave), 1); // not deleted
    CMorvaneSound *owned = AddNewSound(wave, {.ownBuffer = true, .pausable = true});
    EXPECT_TRUE(g_SoundManager.HasSound(owned));
    g_SoundManager.RemoveSound(owned);
    EXPECT_FALSE(g_SoundManager.HasSound(owned));
    // The wave was used twice, by the stranger and by the owned sound. Removing the latter takes
    // the count from 2 back to 1.
    EXPECT_EQ(GetSoundUseCount(wave), 1);
}

TEST_F(SoundManagerTest, PlaySoundIsAnUnpausableOneShotWithRandomPitch) {
    backend.AddFile("button.wav", 22050, 1, 2205);
    // The arguments are the pitch spread and the gain. A spread of 0.1 keeps the rate within 22050
    // · 0.9 = 19845 and 22050 · 1.1 = 24255, and a gain of 0.5 becomes 1000 · log10(0.5) = -301 in
    // the buffer's units.
    g_SoundManager.PlaySound("button", 0.1f, 0.5f);
    g_SoundManager.PlaySound("button", 0.1f, 0.5f);
    ASSERT_EQ(g_SoundManager.GetSounds().size(), 2u);
    const auto buffers = backend.LiveDuplicates();
    ASSERT_EQ(buffers.size(), 2u);
    for (FakeBuffer *b : buffers) {
        EXPECT_EQ(b->GetVolume(), -301);
        EXPECT_GE(b->GetFrequency(), 19845u);
        EXPECT_LE(b->GetFrequency(), 24255u);
    }
    EXPECT_NE(buffers[0]->GetFrequency(), buffers[1]->GetFrequency());
    g_SoundManager.PauseAll();
    EXPECT_TRUE(buffers[0]->IsPlaying());
    // 150 ms outlast the 100 ms file, so both one-shots end and are removed without any call from
    // their starter.
    Frames(3, 50.0f);
    EXPECT_TRUE(g_SoundManager.GetSounds().empty());
}

// While pausing is off, PauseAll does nothing, not even the notice to the back end. The switch
// affects new pauses only: a sound paused earlier stays paused, and ResumeAll still works.
TEST_F(SoundManagerTest, PausingCanBeSwitchedOffAroundCinematics) {
    backend.AddFile("amb.wav", 22050, 1, 22050 * 5);
    CMorvaneSound *s = AddNewSound(g_SoundManager.LoadSound("amb", false, false),
                                   {.loop = true, .ownBuffer = true, .pausable = true});
    FakeBuffer *buffer = backend.LiveDuplicates().at(0);

    g_SoundManager.SoundSystemCommand(SoundCommand::DisablePausing);
    g_SoundManager.PauseAll();
    EXPECT_TRUE(buffer->IsPlaying());
    EXPECT_EQ(backend.pauseNotifications, 0);
    // Command 0 steps the sounds like the frame pump.
    backend.Frame(100.0f);
    g_SoundManager.SoundSystemCommand(SoundCommand::UpdateAll);
    // 100 ms at 22050 Hz with 2 bytes a sample is 4410 bytes.
    EXPECT_EQ(buffer->GetCurrentPosition(), 4410u);
    g_SoundManager.SoundSystemCommand(SoundCommand::EnablePausing);
    g_SoundManager.PauseAll();
    EXPECT_FALSE(buffer->IsPlaying());
    EXPECT_EQ(backend.pauseNotifications, 1);
    // A paused sound survives the sound steps of a cinematic.
    g_SoundManager.SoundSystemCommand(SoundCommand::DisablePausing);
    // 500 ms pass over the stopped buffer. An update that took "not playing" for "finished" would
    // delete the sound here.
    Frames(5, 100.0f);
    ASSERT_TRUE(g_SoundManager.HasSound(s));
    g_SoundManager.ResumeAll();
    EXPECT_TRUE(buffer->IsPlaying());
    EXPECT_EQ(buffer->GetCurrentPosition(), 4410u);
}

// The list, the track name, the volume and the fade state all return to their starting values.
// Pausing is switched off beforehand so that the last check shows that a reset turns it on again.
TEST_F(SoundManagerTest, ResetEmptiesEverythingWithoutTouchingWaves) {
    backend.AddFile("a.wav", 22050, 1, 22050);
    g_SoundManager.PlayMusic("a", true);
    g_SoundManager.SoundSystemCommand(SoundCommand::DisablePausing);
    WaveHandle wave = MusicWave();
    g_SoundManager.OnCKReset();
    EXPECT_TRUE(g_SoundManager.GetSounds().empty());
    EXPECT_EQ(g_SoundManager.GetMusic(), nullptr);
    EXPECT_TRUE(g_SoundManager.GetMusicName().empty());
    EXPECT_FLOAT_EQ(g_SoundManager.GetMusicVolume(), 1.0f);
    EXPECT_EQ(g_SoundManager.GetMusicState(), CMorvaneSoundManager::kMusicSteady);
    EXPECT_TRUE(g_SoundManager.IsPausingEnabled());
    // The engine owns the waves through a reset: left alone, count untouched.
    EXPECT_TRUE(backend.IsAlive(wave));
    EXPECT_EQ(GetSoundUseCount(wave), 1);
}

// Steps through a scene change in its working order: positional sounds go first, which lowers the
// counts of their waves, and then the waves nobody uses are destroyed. The other way round, waves
// held only by positional sounds would stay loaded.
TEST_F(SoundManagerTest, SceneChangeRemovesPositionalSoundsAndUnusedWaves) {
    backend.AddFile("river.wav", 22050, 1, 22050 * 5);
    backend.AddFile("step.wav", 22050, 1, 22050 * 5);
    backend.AddFile("unused.wav", 22050, 1, 100);
    backend.AddFile("music.wav", 22050, 1, 22050 * 5);
    WaveHandle river = g_SoundManager.LoadSound("river", true, false);
    WaveHandle step = g_SoundManager.LoadSound("step", false, false);
    WaveHandle unused = g_SoundManager.LoadSound("unused", false, false);
    IncrementSoundUseCount(step); // the heroine's footstep preload
    // Both sounds play the river wave, so its count is 2. Removing the placed one leaves 1, enough
    // to keep the wave for the flat one.
    CMorvaneSound *placed =
        AddNewSound(river, {.loop = true, .ownBuffer = true, .entity = Entity(2), .pausable = true});
    CMorvaneSound *flat = AddNewSound(river, {.loop = true, .ownBuffer = true, .pausable = true});
    g_SoundManager.PlayMusic("music", true);

    g_SoundManager.RemovePositionalSounds();
    EXPECT_FALSE(g_SoundManager.HasSound(placed));
    EXPECT_TRUE(g_SoundManager.HasSound(flat));
    g_SoundManager.DestroyUnusedWaveSounds();
    EXPECT_FALSE(backend.IsAlive(unused));
    EXPECT_TRUE(backend.IsAlive(river)); // still used by the 2D sound
    EXPECT_TRUE(backend.IsAlive(step));  // held by the preload count
    g_SoundManager.AfterSceneChange();
    // Only the streamed music is carried into the new scene.
    EXPECT_EQ(backend.enteringScene, std::vector<WaveHandle>{MusicWave()});
}

// With the low-memory flag set, the first clean-up call does nothing and the work moves to
// AfterSceneChange. Code that relies on waves being gone right after DestroyUnusedWaveSounds would
// be wrong in this mode.
TEST_F(SoundManagerTest, LowMemoryDestroysUnusedWavesOnlyAfterTheSceneChange) {
    g_LowMemory = true;
    backend.AddFile("unused.wav", 22050, 1, 100);
    WaveHandle unused = g_SoundManager.LoadSound("unused", false, false);
    g_SoundManager.DestroyUnusedWaveSounds();
    EXPECT_TRUE(backend.IsAlive(unused));
    g_SoundManager.AfterSceneChange();
    EXPECT_FALSE(backend.IsAlive(unused));
}

// The first call steps at once, and a later one steps only when more than 300 ms have passed since
// the last step: exactly 300 is too early, 301 is enough. With argument 2 nothing is stepped
// however long the wait, and the return value is 0 either way.
TEST_F(SoundManagerTest, LoadingCallbackStepsAtMostEvery300Ms) {
    DrivenClock clock(100000);
    EXPECT_EQ(SoundLoadingCallback(1), 0);
    const int first = backend.processSteps;
    EXPECT_EQ(first, 1);
    clock.Advance(300);
    SoundLoadingCallback(1);
    EXPECT_EQ(backend.processSteps, 1);
    clock.Advance(1);
    SoundLoadingCallback(1);
    EXPECT_EQ(backend.processSteps, 2);
    clock.Advance(1000);
    EXPECT_EQ(SoundLoadingCallback(2), 0);
    EXPECT_EQ(backend.processSteps, 2);
}

} // namespace
} // namespace testing_support
