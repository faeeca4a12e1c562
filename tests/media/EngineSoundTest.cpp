// The game's sounds on the engine's own wave sounds and buffers, stepped by
// the engine's frame time.
#if __has_include("engine/CKSound.h")

#include "SoundFixture.h"

#include "engine/CK3dEntity.h"
#include "engine/CKAll.h"
#include "engine/CKBehavior.h"
#include "engine/CKBehaviorPrototype.h"
#include "engine/CKContext.h"
#include "engine/CKPathManager.h"
#include "engine/CKRenderContext.h"
#include "engine/CKRenderManager.h"
#include "engine/CKSound.h"
#include "engine/CKSoundManager.h"
#include "engine/CKTimeManager.h"
#include "plugin/core/Globals.h"
#include "plugin/framework/blocks/Blocks.h"
#include "plugin/media/MorvaneSound.h"
#include "plugin/media/MorvaneSoundManager.h"
#include "plugin/media/SoundBackend.h"
#include "shared/GameOptions.h"
#include "support/Capture.h"
#include "support/MediaFiles.h"
#include "support/PluginGlobals.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace testing_support {
namespace {

// Runs the global sound manager on real engine objects. SetUp writes wave files to a temporary
// folder, makes that folder the engine's sound path and hands the context to g_SoundManager. Tests
// then step time with Frame and look at the engine's waves by name or by handle.
class EngineSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Five seconds at 22050 Hz, long enough that no track ends during a test. The two names
        // differ in case from what the tests ask for, so finding them also shows that case is
        // ignored.
        WriteWav("Sounds/TrackA.wav", 22050 * 5);
        WriteWav("Sounds/trackb.WAV", 22050 * 5);
        WriteWav("Sounds/click.wav", 2205); // 100 ms
        // The wave that LoadSound falls back to when a file cannot be found.
        WriteWav("Sounds/silence.wav", 441);
        // A negative index means the path was refused, and no sound would then be found.
        ASSERT_GE(context.GetPathManager()->AddPath(CK_SOUND_PATH, (folder.Path() / "Sounds").string()), 0);
        g_NemoContext = &context;
        // At 10 the music reaches a gain of exactly 1, which the fade test relies on.
        g_GameOptions.SetSoundVolume(10);
        g_GameOptions.SetMusicVolume(10);
        g_SoundManager.SetContext(&context);
        // As the engine's reset leaves it: full music volume, pausing allowed.
        g_SoundManager.OnCKReset();
    }
    // Mono, so frames and samples are the same number. The constant 2000 gives every sample a
    // value other than zero.
    void WriteWav(const char *name, std::size_t frames) {
        std::vector<std::int16_t> samples(frames, 2000);
        const auto bytes = EncodeWav(samples, 22050, 1);
        folder.Write(name, std::string(bytes.begin(), bytes.end()));
    }
    // One engine frame: the engine advances its buffers by the frame time,
    // then the game's pump steps the sound manager.
    void Frame(float ms) {
        context.GetTimeManager()->SetLastDeltaTime(ms);
        // The buffers move before the manager looks at them, so a sound that reaches its end is
        // removed in the same frame and not one later.
        context.GetSoundManager()->Advance(ms);
        g_SoundManager.Process();
    }
    // Gives null once the wave is destroyed, which the tests use as proof that it is gone.
    CKWaveSound *Wave(const char *name) {
        return CKCast<CKWaveSound>(context.GetObjectByNameAndClass(name, CKCID_WAVESOUND), CKCID_WAVESOUND);
    }
    // The engine object behind a handle of the engine back end.
    CKWaveSound *Object(WaveHandle wave) {
        // The handle's value is an object id in the context, so any back end on the same context
        // resolves it to the same wave.
        return CKCast<CKWaveSound>(context.GetObject(wave.value), CKCID_WAVESOUND);
    }

    DebugCapture capture;
    TempFolder folder;
    CKContext context;
    PluginGlobalsGuard globals;
};

TEST_F(EngineSoundTest, HandingOverTheContextInstallsTheLoadingCallback) {
    // A recording back end in place of the engine's shows the steps.
    DrivenClock clock(1000);
    // Counts the processing steps that loading triggers, which the engine's back end would not
    // show.
    FakeSoundBackend recorder;
    CSoundBackend *engineBackend = GetSoundBackend();
    SetSoundBackend(&recorder);
    constexpr std::string_view kProps = R"({"format": "morvane-composition", "version": 1, "objects": [
      {"id": 1, "class": "Group", "name": "Crates"}, {"id": 2, "class": "Group", "name": "Barrels"}]})";
    std::string error;

    ASSERT_EQ(context.LoadFromText(kProps, nullptr, CK_LOAD_AS_DYNAMIC_OBJECT, &error), CK_OK) << error;
    EXPECT_EQ(recorder.processSteps, 1); // one step however many objects, within 300 ms
    // One millisecond past the 300 ms interval, so the next load may step again.
    clock.Advance(301);
    ASSERT_EQ(context.LoadFromText(kProps, nullptr, CK_LOAD_AS_DYNAMIC_OBJECT, &error), CK_OK) << error;
    EXPECT_EQ(recorder.processSteps, 2);
    // Done before the recorder goes out of scope, so the manager does not keep a pointer to it.
    SetSoundBackend(engineBackend);
}

// A change of track runs in two halves of 20 steps each. The new wave is not created until the old
// one has faded out and been destroyed.
TEST_F(EngineSoundTest, MusicChangeFadesOutThenInOnTheEngineClock) {
    g_SoundManager.PlayMusic("TrackA", true);
    CKWaveSound *a = Wave("tracka");
    ASSERT_NE(a, nullptr);
    Frame(50.0f);
    EXPECT_TRUE(a->IsPlaying());
    g_SoundManager.PlayMusic("trackB", true);
    // 20 frames of 50 ms take the old track down to nothing, one step each.
    for (int i = 1; i < 20; ++i) {
        Frame(50.0f);
        // Checked first because a is a raw pointer and may be read only while the wave exists. The
        // loop stops at 19 for the same reason: step 20 destroys the wave.
        ASSERT_NE(Wave("tracka"), nullptr) << i;
        // After step 19 the gain is 1 - 0.95 = 0.05. The tolerance covers the rounding of repeated
        // float steps.
        EXPECT_NEAR(a->GetGain(), 1.0f - 0.05f * static_cast<float>(i), 1e-5f) << i;
        EXPECT_EQ(Wave("trackb"), nullptr);
    }
    Frame(50.0f);
    // The old track and its wave are gone; the new one starts silent.
    EXPECT_EQ(Wave("tracka"), nullptr);
    CKWaveSound *b = Wave("trackb");
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->IsPlaying());
    // The new track begins in the very frame that ends the old one, but its first rise comes with
    // the next frame.
    EXPECT_FLOAT_EQ(b->GetGain(), 0.0f);
    for (int i = 1; i <= 20; ++i) {
        Frame(50.0f);
        EXPECT_NEAR(b->GetGain(), 0.05f * static_cast<float>(i), 1e-5f) << i;
    }
    // The twentieth step brings the gain to 1 and ends the fade.
    EXPECT_EQ(g_SoundManager.GetMusicState(), CMorvaneSoundManager::kMusicSteady);
    EXPECT_TRUE(b->IsPlaying());
}

// Two sounds play the same wave through buffers of their own, so one can end without touching the
// other.
TEST_F(EngineSoundTest, OneShotEndsAfterItsLengthAndLoopingGoesOn) {
    WaveHandle click = g_SoundManager.LoadSound("click.wav", false, false);
    ASSERT_TRUE(click);
    CMorvaneSound *once = AddNewSound(click, {.ownBuffer = true, .pausable = true});
    CMorvaneSound *looped = AddNewSound(click, {.loop = true, .ownBuffer = true, .pausable = true});
    EXPECT_EQ(context.GetSoundManager()->GetDuplicateCount(), 2);
    // Each sound counts as one use of the wave, and the count falls when a sound is removed.
    EXPECT_EQ(GetSoundUseCount(click), 2);
    // Four frames make 80 ms, still short of the 100 ms the sound lasts.
    for (int i = 0; i < 4; ++i) {
        Frame(20.0f);
        EXPECT_TRUE(g_SoundManager.HasSound(once)) << i;
    }
    Frame(20.0f); // 100 ms: the end of the sound
    // The manager has dropped the sound by now, so the pointer serves for the lookup alone and
    // must not be followed.
    EXPECT_FALSE(g_SoundManager.HasSound(once));
    EXPECT_EQ(GetSoundUseCount(click), 1);
    // One second is ten times the length of the click, so the looped sound has wrapped many times.
    for (int i = 0; i < 50; ++i) {
        Frame(20.0f);
    }
    EXPECT_TRUE(g_SoundManager.HasSound(looped));
    EXPECT_EQ(context.GetSoundManager()->GetDuplicateCount(), 1);
}

// A scene change removes the positional sounds and then the waves nobody uses. The order matters,
// since a wave counts as used while a sound still holds it.
TEST_F(EngineSoundTest, SharedWaveSurvivesTheSceneChangeWhileUsed) {
    WaveHandle click = g_SoundManager.LoadSound("click", false, false);
    WaveHandle unused = g_SoundManager.LoadSound("trackb", false, false);
    CMorvaneSound *user = AddNewSound(click, {.loop = true, .ownBuffer = true, .pausable = true});
    g_SoundManager.RemovePositionalSounds();
    g_SoundManager.DestroyUnusedWaveSounds();
    // The looped sound is not positional, so it outlives the first step and keeps its wave through
    // the second.
    EXPECT_EQ(Wave("click"), Object(click));
    EXPECT_EQ(Wave("trackb"), nullptr);
    (void)unused;
    g_SoundManager.RemoveSound(user);
    // With its last user removed, the same call now destroys the wave.
    g_SoundManager.DestroyUnusedWaveSounds();
    EXPECT_EQ(Wave("click"), nullptr);
}

TEST_F(EngineSoundTest, PauseAndResumeWithTheEngine) {
    WaveHandle click = g_SoundManager.LoadSound("trackb", false, false);
    CMorvaneSound *sound = AddNewSound(click, {.loop = true, .ownBuffer = true, .pausable = true});
    context.Play();
    Frame(100.0f);
    const std::uint32_t position = sound->GetOwnBuffer()->GetCurrentPosition();
    // Positions are in bytes: 100 ms at 22050 Hz is 2205 samples of two bytes, or 4410.
    EXPECT_EQ(position, 4410u);
    context.Pause();
    g_SoundManager.PauseAll();
    EXPECT_FALSE(sound->GetOwnBuffer()->IsPlaying());
    // Cinematic frames step the game's sounds while the engine is paused.
    for (int i = 0; i < 3; ++i) {
        Frame(100.0f);
    }
    // A paused buffer does not play either, and the manager must not take that for the end of the
    // sound.
    ASSERT_TRUE(g_SoundManager.HasSound(sound));
    context.Play();
    g_SoundManager.ResumeAll();
    EXPECT_TRUE(sound->GetOwnBuffer()->IsPlaying());
    // The 300 ms stepped during the pause left the cursor where it was.
    EXPECT_EQ(sound->GetOwnBuffer()->GetCurrentPosition(), position);
}

TEST_F(EngineSoundTest, MissingSoundFallsBackToSilence) {
    WaveHandle wave = g_SoundManager.LoadSound("Nowhere.wav", false, false);
    ASSERT_TRUE(wave);
    EXPECT_STREQ(Object(wave)->GetName(), "silence");
    // With the second argument true there is no fallback, and the handle comes back empty.
    EXPECT_FALSE(g_SoundManager.LoadSound("nowhere", true, false));
}

// The player's frames: it only sets the time manager's frame time and runs
// the context; the engine moves the sounds on by itself.
TEST_F(EngineSoundTest, EngineFramesEndSoundsWithoutTheHostAdvancingThem) {
    WaveHandle click = g_SoundManager.LoadSound("click.wav", false, false);
    ASSERT_TRUE(click);
    CMorvaneSound *once = AddNewSound(click, {.ownBuffer = true, .pausable = true});
    context.Play();
    int frames = 0;
    // The bound of 50 frames ends the test with a failure instead of hanging if the sound never
    // stops.
    while (g_SoundManager.HasSound(once) && frames < 50) {
        context.GetTimeManager()->SetLastDeltaTime(20.0f);
        // Advances the engine's buffers, so Frame and its own call to Advance are not used here.
        context.Process();
        g_SoundManager.Process();
        ++frames;
    }
    // Five frames of 20 ms are exactly the 100 ms of the click.
    EXPECT_EQ(frames, 5);
}

TEST_F(EngineSoundTest, AWaveDestroyedAndReplacedKeepsItsHandleDead) {
    // The new wave has the same class and size, so it may take the old one's
    // memory; its handle is new and the old handle reaches nothing.
    std::unique_ptr<CSoundBackend> backend = MakeEngineSoundBackend(&context);
    ASSERT_NE(backend, nullptr);
    const WaveHandle first = backend->CreateWave("first", true);
    ASSERT_TRUE(backend->LoadWaveFile(first, "click.wav", false));
    ASSERT_NE(backend->GetWaveSource(first), nullptr);
    backend->DestroyWave(first);
    const WaveHandle second = backend->CreateWave("second", true);
    ASSERT_TRUE(backend->LoadWaveFile(second, "click.wav", false));
    EXPECT_NE(first, second);
    // A dead handle reads as an empty name, no source and zero length, and counts as marked for
    // deletion, so callers need no separate check.
    EXPECT_EQ(backend->GetWaveName(first), "");
    EXPECT_TRUE(backend->IsWaveMarkedForDeletion(first));
    EXPECT_EQ(backend->GetWaveSource(first), nullptr);
    EXPECT_EQ(backend->GetWaveLengthMs(first), 0.0f);
    backend->SetWaveName(first, "renamed"); // reaches nothing
    // Shows that the rename through the old handle did not reach the wave that may now sit in the
    // same memory.
    EXPECT_EQ(backend->GetWaveName(second), "second");
    EXPECT_NE(backend->GetWaveSource(second), nullptr);
}

TEST_F(EngineSoundTest, SoundsArePlacedRelativeToTheRenderContextsCamera) {
    std::unique_ptr<CSoundBackend> backend = MakeEngineSoundBackend(&context);
    ASSERT_NE(backend, nullptr);
    auto *entity = CKCast<CK3dEntity>(context.CreateObject(CKCID_3DENTITY, "door"), CKCID_3DENTITY);
    SoundVector relative{};
    EXPECT_FALSE(backend->HasCurrentCamera()); // no render context yet
    CKRenderContext *renderContext = context.GetRenderManager()->CreateRenderContext(64, 48);
    ASSERT_NE(renderContext, nullptr);
    // A render context alone is not enough; a camera has to be attached to its viewpoint.
    EXPECT_FALSE(backend->HasCurrentCamera());
    EXPECT_FALSE(backend->GetCameraRelativePosition(entity, relative));

    auto *camera = CKCast<CKCamera>(context.CreateObject(CKCID_CAMERA, "view"), CKCID_CAMERA);
    const VxVector eye(0, 0, -10);
    camera->SetPosition(&eye);
    renderContext->AttachViewpointToCamera(camera);
    EXPECT_TRUE(backend->HasCurrentCamera());
    const VxVector at(3, 1, 0);
    entity->SetPosition(&at);
    ASSERT_TRUE(backend->GetCameraRelativePosition(entity, relative));
    // The camera is not turned, so the result is a plain difference: (3, 1, 0) - (0, 0, -10) = (3,
    // 1, 10).
    EXPECT_FLOAT_EQ(relative.x, 3.0f);
    EXPECT_FLOAT_EQ(relative.y, 1.0f);
    EXPECT_FLOAT_EQ(relative.z, 10.0f);

    // A positioned sound follows its entity on the engine wave too.
    WaveHandle wave = g_SoundManager.LoadSound("click", true, false);
    ASSERT_TRUE(wave);
    backend->PositionWave(wave, entity);
    EXPECT_EQ(Object(wave)->GetAttachedEntity(), entity);
}

// Tests the block that cuts the quiet start and end off a wave. BlockOn builds a script owned by
// the wave with the block inside it, ready for one Execute, and Pcm reads back the samples of a
// wave.
class EngineRemoveMP3BlankTest : public EngineSoundTest {
protected:
    // The block on a wave loaded from a file of these samples.
    CKBehavior *BlockOn(const char *name, const std::vector<std::int16_t> &samples, int channels) {
        const auto bytes = EncodeWav(samples, 22050, channels);
        folder.Write(std::string("Sounds/") + name + ".wav", std::string(bytes.begin(), bytes.end()));
        target = CKCast<CKWaveSound>(context.CreateObject(CKCID_WAVESOUND, name), CKCID_WAVESOUND);
        EXPECT_EQ(target->Create(false, std::string(name) + ".wav"), CK_OK);
        // Set so that a test can see the mode carried over to the copy.
        target->SetLoopMode(true);
        // Held in a member because the prototype belongs to the declaration and is still needed
        // after this function returns.
        m_Declaration.reset(FillBehaviorRemoveMP3BlankDecl());
        CKBehaviorPrototype *proto = m_Declaration->GetProto();
        auto *script = static_cast<CKBehavior *>(context.CreateObject(CKCID_BEHAVIOR, "Script"));
        script->SetFlags(script->GetFlags() | CKBEHAVIOR_SCRIPT);
        auto *block = static_cast<CKBehavior *>(context.CreateObject(CKCID_BEHAVIOR, proto->GetName()));
        block->InitFromPrototype(proto);
        script->AddSubBehavior(block);
        // The block is given its wave through the script's owner; nothing else passes it the
        // target.
        script->SetOwner(target);
        block->ActivateInput(0);
        return block;
    }
    static std::vector<std::int16_t> Pcm(CKWaveSound *wave) {
        const void *first = nullptr;
        std::uint32_t bytes = 0;
        // The flag asks for the whole buffer, so offset and length stay 0 and no second part is
        // needed. A failed lock gives an empty list.
        if (!wave->GetSource()->Lock(0, 0, &first, &bytes, nullptr, nullptr, kSoundLockEntireBuffer))
            return {};
        std::vector<std::int16_t> samples(bytes / 2);
        std::memcpy(samples.data(), first, bytes);
        return samples;
    }

    CKWaveSound *target = nullptr;
    std::unique_ptr<CKObjectDeclaration> m_Declaration;
};

TEST_F(EngineRemoveMP3BlankTest, CopiesTheHeardPartIntoANewEngineWave) {
    const std::vector<std::int16_t> source = {0, 5, -300, 1000, 20, -2000, 356, 0};
    CKBehavior *block = BlockOn("voice", source, 1);
    EXPECT_EQ(block->Execute(0), CKBR_OK);
    EXPECT_TRUE(block->IsOutputActive(0));
    CKWaveSound *copy = Wave("voice_New");
    ASSERT_NE(copy, nullptr);
    // The heard part runs from the first loud sample to the last. The 356 at the end is still
    // quiet and goes, while the 20 stays because it lies between loud samples.
    EXPECT_EQ(Pcm(copy), (std::vector<std::int16_t>{1000, 20, -2000}));
    EXPECT_EQ(Pcm(target), source);
    EXPECT_TRUE(copy->GetLoopMode());
    CKWaveFormat format;
    copy->GetSoundFormat(format);
    EXPECT_EQ(format.sampleRate, 22050);
    EXPECT_EQ(format.channels, 1);
}

TEST_F(EngineRemoveMP3BlankTest, QuietWaveGivesOneSample) {
    CKBehavior *block = BlockOn("hush", {3, -3, 0, 356, -356, 1}, 1);
    EXPECT_EQ(block->Execute(0), CKBR_OK);
    CKWaveSound *copy = Wave("hush_New");
    ASSERT_NE(copy, nullptr);
    // Nothing here is loud, in either sign, yet the copy keeps one sample and is not empty.
    EXPECT_EQ(Pcm(copy).size(), 1u);
}

} // namespace
} // namespace testing_support

#endif
