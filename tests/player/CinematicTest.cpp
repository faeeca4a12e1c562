// Full-screen cinematics over the engine stand-in, headless: the player's
// CBinkManager opens videos of the game folder, shows them over a hidden
// scene and gives the engine back as it found it.

#include "PlayerFixture.h"

#include "engine/CK2dEntity.h"
#include "engine/CK3dEntity.h"
#include "engine/CKContext.h"
#include "engine/CKLevel.h"
#include "engine/CKRenderContext.h"
#include "engine/CKRenderManager.h"
#include "engine/CKSound.h"
#include "engine/CKSoundManager.h"
#include "os/HeadlessWindow.h"
#include "player/BinkManager.h"
#include "player/EnginePlayerEngine.h"
#include "player/GameDll.h"
#include "player/PlayerStringTable.h"
#include "shared/GameOptions.h"
#include "video/VideoFile.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace player_testing;

namespace {

// Hands each message to the default handling, so the test window has none of the player's own
// reactions.
std::intptr_t PlainWindowProcedure(os::Window *window, std::uint32_t message, std::uintptr_t wParam,
                                   std::intptr_t lParam) {
    return os::DefWindowProc(window, message, wParam, lParam);
}

// A video of grey frames, frame f (1-based) of grey level f.
std::string Video(std::uint32_t w, std::uint32_t h, std::uint32_t frames, std::uint32_t rate = 25) {
    video::VideoContent c;
    c.Width = w;
    c.Height = h;
    c.FrameRate = rate;
    // Multiplying by 0x010101 puts f into red, green and blue alike, so frame 3 is 0xFF030303 and
    // a pixel tells which frame is on screen. This holds up to frame 255; beyond that the product
    // carries into the next byte and the colour is no longer grey.
    for (std::uint32_t f = 1; f <= frames; ++f)
        c.Frames.push_back({std::vector<std::uint32_t>(std::size_t{w} * h, 0xFF000000u | f * 0x010101u)});
    const auto bytes = video::EncodeVideo(c);
    return std::string(bytes.begin(), bytes.end());
}

class CinematicTest : public PlayerFixture {
protected:
    // The order matters: the backend must be in place before the window is created, the window
    // before the contexts built on it, and the level must be current before a scene is launched in
    // it. The manager gets its DLL and engine at the end, once both exist.
    void SetUp() override {
        // Videos are found as the player finds them: in the game folder.
        std::filesystem::current_path(Game().Path());
        os::SetWindowBackend(std::make_unique<os::HeadlessWindowBackend>());
        os::RegisterWindowClass("CinematicTest", PlainWindowProcedure);
        // The 800 by 600 size is the basis of the positions and pixel coordinates expected in the
        // tests.
        m_Window = os::CreateWindow("CinematicTest", "test", os::WindowStyle::Popup, 0, 0, 800, 600, nullptr);
        ASSERT_EQ(m_Engine.StartUp(), 0);
        ASSERT_EQ(m_Engine.CreateContext(m_Window.get()), 0);
        ASSERT_TRUE(m_Engine.CreateRenderContext(m_Window.get(), 0, {0, 0, 800, 600}, false, 32, -1, -1, 0));
        context = m_Engine.Context();
        render = context->GetPlayerRenderContext();
        level = CKCast<CKLevel>(context->CreateObject(CKCID_LEVEL, "Level"), CKCID_LEVEL);
        context->SetCurrentLevel(level);
        Scene("Scene21030");
        m_Engine.Play();
        m_Dll = std::make_unique<CGameDll>("Dlls/Morvane.DLL", Game().Path());
        manager.SetDll(m_Dll.get());
        manager.SetContext(&m_Engine);
        // Full volume and subtitles on are the starting point of each test, because the options
        // are global and an earlier test may have changed them.
        g_GameOptions.SetSoundVolume(10);
        g_GameOptions.SetSubtitles(1);
        // Drops the calls made during set-up, so that a test sees its own.
        Host().calls.clear();
    }
    // Undoes SetUp in reverse. A running cinematic is stopped first, while the scene and camera it
    // has to give back still exist; the window goes last, after the contexts created on it.
    void TearDown() override {
        if (manager.IsPlaying())
            manager.StopBink();
        manager.CloseBink();
        m_Engine.Reset();
        m_Engine.ClearAll();
        m_Engine.DestroyRenderContext();
        m_Engine.CloseContext();
        m_Engine.Shutdown();
        m_Window.reset();
    }
    // Launching makes the new scene the current one, which the tests then reach through the level.
    // Each call creates another scene object, even for a name used before.
    CKScene *Scene(const char *name) {
        auto *scene = CKCast<CKScene>(context->CreateObject(CKCID_SCENE, name), CKCID_SCENE);
        level->AddScene(scene);
        level->LaunchScene(scene);
        return scene;
    }
    void WriteVideo(const std::string &name, std::uint32_t w, std::uint32_t h, std::uint32_t frames) {
        Game().Write("Video/" + name, Video(w, h, frames));
    }
    // Steps until the cinematic ends (at most limit steps), 40 ms apart.
    int PlayToEnd(int limit = 50) {
        // A return value of 1 from PlayBink means that the cinematic has ended. The result is the
        // number of steps taken, or -1 if the limit was reached first. The 40 ms match one frame
        // at 25 frames per second, so each further step is due the next frame.
        for (int step = 1; step <= limit; ++step) {
            if (manager.PlayBink() == 1)
                return step;
            clock.Advance(40);
        }
        return -1;
    }
    std::uint32_t Pixel(int x, int y) const { return render->GetBackBuffer().Pixel(x, y); }

    // Time moves just when a test advances it, which makes the frame shown at each step
    // predictable.
    testing_support::DrivenClock clock{1000};
    CEnginePlayerEngine m_Engine;
    std::unique_ptr<os::Window> m_Window;
    std::unique_ptr<CGameDll> m_Dll;
    // These three are borrowed from the engine and are not to be used once TearDown has closed the
    // context.
    CKContext *context = nullptr;
    CKRenderContext *render = nullptr;
    CKLevel *level = nullptr;
    // Declared last and therefore destroyed first, while the engine and the DLL whose pointers it
    // was given are still there.
    CBinkManager manager;
};

TEST_F(CinematicTest, VolumeFollowsTheSoundOptionAndTheGain) {
    WriteVideo("Intro_quarnell.bik", 8, 8, 2);
    struct Case {
        int soundVolume;
        float gain;
        std::int32_t volume;
    } cases[] = {{10, 1.0f, 32768}, {5, 1.0f, 8192}, {0, 1.0f, 0}, {10, 0.5f, 16384},
                 {10, 3.0f, 32768}, {10, -1.0f, 0},  {10, NAN, 0}};
    // The option counts as a square and the gain linearly: option 5 of 10 gives 0.25 * 32768 =
    // 8192, gain 0.5 gives 16384. A gain of 3 is held at 32768, and both a negative gain and NaN
    // give 0.
    for (const Case &c : cases) {
        g_GameOptions.SetSoundVolume(c.soundVolume);
        ASSERT_TRUE(manager.LoadBink("Intro_quarnell.bik", c.gain));
        EXPECT_EQ(manager.GetBink()->Volume, c.volume) << c.soundVolume << " " << c.gain;
        manager.StopBink();
    }
}

TEST_F(CinematicTest, VideosAreCentredAndShortOnesLineDoubled) {
    struct Case {
        std::uint32_t w, h;
        int left, top;
        float shownHeight;
    } cases[] = {
        {640, 240, 80, 60, 480}, {640, 480, 80, 60, 480}, {800, 600, 0, 0, 600}, {640, 300, 80, 0, 600}};
    // In a window of 800 by 600, a width of 640 leaves (800 - 640) / 2 = 80 on the left. A height
    // of 240 is doubled to 480, leaving (600 - 480) / 2 = 60 at the top; 300 becomes 600 and
    // leaves 0. Heights of 480 and 600 stay as they are, and the width is not doubled in any case.
    for (const Case &c : cases) {
        WriteVideo("CI_Test.bik", c.w, c.h, 1);
        ASSERT_TRUE(manager.LoadBink("CI_Test.bik", 1.0f));
        EXPECT_EQ(manager.GetLeft(), c.left) << c.w << "x" << c.h;
        EXPECT_EQ(manager.GetTop(), c.top) << c.w << "x" << c.h;
        VxRect rect;
        manager.GetSprite()->GetRect(rect);
        EXPECT_EQ(rect.GetWidth(), static_cast<float>(c.w));
        EXPECT_EQ(rect.GetHeight(), c.shownHeight) << c.w << "x" << c.h;
        manager.StopBink();
    }
}

TEST_F(CinematicTest, InSceneCinematicsKeepTheGameSoundsRunning) {
    WriteVideo("CI3_Abc.bik", 8, 8, 2);
    WriteVideo("CI6_Abc.bik", 8, 8, 2);
    WriteVideo("CI_PreIntro.bik", 8, 8, 2);
    struct Case {
        const char *scene;
        const char *video;
        bool inScene;
    } cases[] = {{"Scene21030", "CI3_Abc.bik", true},
                 {"scene21030", "CI3_Abc.bik", true},
                 {"Scene21030", "CI_PreIntro.bik", false},
                 {"Scene21030", "CI6_Abc.bik", false},
                 {"Menu", "CI3_Abc.bik", false}};
    // Scene and video decide together: CI3_Abc.bik counts as in-scene in Scene21030, whatever the
    // case of the scene's name, but not in Menu. The other two videos don't count even in
    // Scene21030.
    for (const Case &c : cases) {
        Scene(c.scene);
        ASSERT_TRUE(manager.LoadBink(c.video, 1.0f));
        EXPECT_EQ(manager.IsInScene(), c.inScene) << c.scene << " " << c.video;
        // LoadBink may have made calls of its own; from here on the list holds those of the steps.
        Host().calls.clear();
        EXPECT_EQ(PlayToEnd(), 2);
        // For a play of two steps the expected calls are one with 1 at the start, two with 0 and
        // one with 2 at the end. A cinematic that isn't in-scene makes none.
        const std::vector<std::string> sounds = {"CallSoundSystem(1)", "CallSoundSystem(0)",
                                                 "CallSoundSystem(0)", "CallSoundSystem(2)"};
        EXPECT_EQ(Host().calls, c.inScene ? sounds : std::vector<std::string>{}) << c.scene << " " << c.video;
    }
}

TEST_F(CinematicTest, ACinematicLeavesTheEngineAsItFoundIt) {
    WriteVideo("CI_Snow.bik", 16, 8, 3);
    auto *visible = CKCast<CKSprite>(context->CreateObject(CKCID_SPRITE, "Background"), CKCID_SPRITE);
    auto *hidden = CKCast<CKSprite>(context->CreateObject(CKCID_SPRITE, "Hidden"), CKCID_SPRITE);
    level->GetCurrentScene()->AddObjectToScene(visible);
    level->GetCurrentScene()->AddObjectToScene(hidden);
    // Hidden before the cinematic starts, so the test can tell restoring the earlier state from
    // simply showing everything again.
    hidden->Show(CKHIDE);
    auto *saved = CKCast<CKCamera>(context->CreateObject(CKCID_CAMERA, "Main"), CKCID_CAMERA);
    // Found by name: "Camera" followed by the video's name without its extension. The snow cone
    // below is found the same way.
    auto *special = CKCast<CKCamera>(context->CreateObject(CKCID_CAMERA, "CameraCI_Snow"), CKCID_CAMERA);
    render->AttachViewpointToCamera(saved);
    // A bare object with no script and no particle system. LoadBink reports both lacks, yet still
    // succeeds and shows the object.
    auto *cone = CKCast<CK3dEntity>(context->CreateObject(CKCID_3DOBJECT, "SnowConeCI_Snow"), CKCID_3DENTITY);
    cone->Show(CKHIDE);
    // Taken after the test's own objects and before LoadBink creates the video sprite, so an equal
    // count at the end means the sprite was deleted.
    const int objects = context->GetObjectCount();

    ASSERT_TRUE(manager.LoadBink("CI_Snow.bik", 1.0f));
    EXPECT_EQ(debugger.Take(),
              "  Playing cinematic 'CI_Snow.bik'\n"
              "Assert: CBinkManager::LoadBink: Object 'SnowConeCI_Snow' MUST contain 1 script!\n"
              "Assert: CBinkManager::LoadBink: Object 'SnowConeCI_Snow' MUST have an "
              "ObjectParticleSystem in it!\n");
    EXPECT_FALSE(visible->IsVisible());
    EXPECT_EQ(render->GetAttachedCamera(), special);
    EXPECT_TRUE(cone->IsVisible());
    EXPECT_TRUE(m_Engine.IsPlaying()) << "the context runs until the first step";
    // The first step, not the load, is what halts the context.
    manager.PlayBink();
    EXPECT_FALSE(m_Engine.IsPlaying());
    EXPECT_TRUE(manager.IsPlaying());
    // The point 400, 300 is the middle of the window and so lies inside the small centred video.
    EXPECT_EQ(Pixel(400, 300), 0xFF010101u) << "frame 1 shown";

    // Three more steps, although just frames 2 and 3 remain: the clock hasn't moved since the step
    // above, so the first of them is not yet due a new frame. Frame 2 follows at 40 ms and frame 3
    // at 80 ms, where the cinematic ends.
    EXPECT_EQ(PlayToEnd(), 3);
    EXPECT_FALSE(manager.IsPlaying());
    EXPECT_EQ(manager.GetBink(), nullptr);
    EXPECT_TRUE(visible->IsVisible());
    EXPECT_FALSE(hidden->IsVisible()) << "what was hidden before stays hidden";
    EXPECT_EQ(render->GetAttachedCamera(), saved);
    EXPECT_FALSE(cone->IsVisible());
    EXPECT_TRUE(m_Engine.IsPlaying());
    EXPECT_EQ(context->GetObjectCount(), objects) << "the video sprite is gone";
    m_Engine.Render(0x2B3); // cleared: whatever is drawn now is drawn anew
    EXPECT_NE(Pixel(400, 300), 0xFF030303u) << "the callback and the sprite are gone";
}

TEST_F(CinematicTest, AToneHeardThroughTheEnginesSoundOutputUntilTheStop) {
    video::VideoContent c;
    c.Width = c.Height = 8;
    c.FrameRate = 25;
    c.Frames.assign(5, {std::vector<std::uint32_t>(64, 0xFF202020u)});
    c.SoundRate = 8000;
    c.SoundChannels = 1;
    // 1600 samples at 8000 per second last 0.2 seconds, exactly as long as the 5 frames at 25 per
    // second.
    c.Samples.assign(1600, 3000);
    const auto bytes = video::EncodeVideo(c);
    Game().Write("Video/Tone.bik", std::string(bytes.begin(), bytes.end()));
    int handle = 0;
    // The engine publishes its sound output as an integer variable. Bink has to be given it before
    // a video is opened, otherwise the video would have no stream to play through.
    ASSERT_TRUE(m_Engine.GetVariableInt("Morvane/DirectSound", handle));
    ASSERT_EQ(BinkSetSoundSystem(BinkOpenDirectSound, static_cast<std::uintptr_t>(handle)), 1);
    CKSoundManager *sounds = context->GetSoundManager();

    g_GameOptions.SetSoundVolume(5);
    ASSERT_TRUE(manager.LoadBink("Tone.bik", 1.0f));
    VxSoundBuffer *stream = manager.GetBink()->SoundStream;
    ASSERT_NE(stream, nullptr);
    // The same squared option as in the volume test, (5 / 10)² = 0.25, here converted to the scale
    // of the engine's sound buffers.
    EXPECT_EQ(stream->GetVolume(), CKGainToVolume(0.25f)) << "sound volume 5: a quarter";
    manager.PlayBink();
    EXPECT_TRUE(stream->IsPlaying());
    manager.PauseBink(true); // a task switch
    EXPECT_FALSE(stream->IsPlaying());
    manager.PauseBink(false);
    EXPECT_TRUE(stream->IsPlaying());
    manager.StopBink();
    EXPECT_EQ(sounds->GetDuplicateCount(), 0) << "gone with the video";
    // The sound system is set for the whole process, so it is cleared before TearDown shuts down
    // the engine that owns the output.
    BinkSetSoundSystem(nullptr, 0);
}

TEST_F(CinematicTest, MissingVideosAndMissingMembersEndAtOnce) {
    WriteVideo("Refused.bik", 8, 8, 1);
    // The video is on the disk, so the failure comes from the path lookup and not from a missing
    // file.
    Host().pathsFound = false;
    EXPECT_FALSE(manager.LoadBink("Refused.bik", 1.0f));
    EXPECT_EQ(debugger.Take(), "Assert: Unable to open bink (Video\\Refused.bik)\n")
        << "the locator refused it";
    Host().pathsFound = true;
    EXPECT_FALSE(manager.LoadBink("Absent.bik", 1.0f));
    EXPECT_EQ(manager.CurrentName(), "Absent.bik") << "recorded before the open";
    EXPECT_EQ(debugger.Take(), "Assert: Unable to open bink (Video\\Absent.bik)\n");
    // With nothing loaded a step returns 1, the same value as at the end of a video, so a caller
    // that waits for the end doesn't wait for ever.
    EXPECT_EQ(manager.PlayBink(), 1);
    EXPECT_EQ(debugger.Take(), "Assert: CBinkManager::PlayBink : Invalid members\n");
    // A failed load followed by a step must not leave the engine halted, as no cinematic would
    // come to an end and start it again.
    EXPECT_TRUE(m_Engine.IsPlaying());
    // Four bytes are far too short for a video. The damaged file gets the same message as an
    // absent one.
    Game().Write("Video/Damaged.bik", "MVBK");
    EXPECT_FALSE(manager.LoadBink("Damaged.bik", 1.0f));
    EXPECT_EQ(debugger.Take(), "Assert: Unable to open bink (Video\\Damaged.bik)\n");
}

TEST_F(CinematicTest, BarsAlwaysAndSubtitlesWhenSwitchedOn) {
    WriteVideo("Intro_quarnell.bik", 640, 240, 2);
    Game().Write("Data/subtitle.dat", "intro_QUARNELL.bik ID_Line 1 1\n");
    // Reads the file, so it has to come after the file is written. The video's name there differs
    // in case from the one loaded and still matches.
    manager.InitSubTitles();
    Host().gameStrings = {{"ID_Line", "Hello"}};
    for (int subtitles : {1, 0}) {
        g_GameOptions.SetSubtitles(subtitles);
        Host().subtitles.clear();
        ASSERT_TRUE(manager.LoadBink("Intro_quarnell.bik", 1.0f));
        manager.PlayBink();
        // The 240 lines are doubled to 480, which leaves 60 black lines above and 60 below; 30 and
        // 570 are the middles of the two bars.
        EXPECT_EQ(Pixel(400, 30), 0xFF000000u) << "top bar";
        EXPECT_EQ(Pixel(400, 570), 0xFF000000u) << "bottom bar";
        EXPECT_EQ(Pixel(400, 300), 0xFF010101u);
        ASSERT_EQ(Host().subtitles.size(), subtitles ? 1u : 0u);
        if (subtitles) {
            EXPECT_EQ(Host().subtitles[0].text, "Hello");
            EXPECT_EQ(Host().subtitles[0].box, 0);
            // First and last frame are both 1, so the length is 0. The progress must come out as 0
            // and not as the result of dividing 0 by 0.
            EXPECT_EQ(Host().subtitles[0].progress, 0.0f) << "a one-frame line";
            EXPECT_EQ(Host().subtitles[0].duration, 0.0f);
        }
        manager.StopBink();
    }
}

// The start-up cinematics play before the plug-in has loaded its strings:
// their lines come from the player's own table, any other cinematic's from
// the plug-in.
TEST_F(CinematicTest, StartUpCinematicsTakeTheirLinesFromThePlayersTable) {
    WriteVideo("Intro_quarnell.bik", 8, 8, 1);
    WriteVideo("CI_PreIntro.bik", 8, 8, 1);
    WriteVideo("CI1_Demo.bik", 8, 8, 1);
    Game().Write("Data/subtitle.dat", "INTRO_quarnell.bik intro_1 1 1\nCI_PreIntro.bik preintro_1 1 1\n"
                                      "CI1_Demo.bik demo_1 1 1\n");
    manager.InitSubTitles();
    CPlayerStringTable strings;
    // Identifiers and texts alternate, each closed by a zero byte. The size passed on is one less
    // than the array's, leaving out the extra zero the compiler appends. A text beginning with a
    // digit from 0 to 7 could not be written this way, since the digit would become part of the \0
    // escape.
    static constexpr char kFile[] = "intro_1\0Quarnell presents\0preintro_1\0Long ago\0demo_1\0Player's\0";
    strings.Load(std::span(reinterpret_cast<const std::uint8_t *>(kFile), sizeof kFile - 1));
    manager.SetStartUpStrings(&strings);
    // The identifier demo_1 is in both tables with different texts, so the line shown reveals
    // which table was asked.
    Host().gameStrings = {{"demo_1", "The keeper"}};
    struct Case {
        const char *video, *line;
    } cases[] = {{"Intro_quarnell.bik", "Quarnell presents"},
                 {"CI_PreIntro.bik", "Long ago"},
                 {"CI1_Demo.bik", "The keeper"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.video);
        Host().subtitles.clear();
        ASSERT_TRUE(manager.LoadBink(c.video, 1.0f));
        // One step is enough, because each of these videos has a single frame and its line covers
        // frame 1.
        manager.PlayBink();
        ASSERT_EQ(Host().subtitles.size(), 1u);
        EXPECT_EQ(Host().subtitles[0].text, c.line);
        manager.StopBink();
    }
}

TEST_F(CinematicTest, SubtitleProgressRunsOverTheLinesFrames) {
    WriteVideo("Intro_quarnell.bik", 8, 8, 101);
    Game().Write("Data/subtitle.dat", "Intro_quarnell.bik ID_Line 26 100\n");
    manager.InitSubTitles();
    Host().gameStrings = {{"ID_Line", "Hello"}};
    ASSERT_TRUE(manager.LoadBink("Intro_quarnell.bik", 1.0f));
    struct Case {
        std::uint32_t frame;
        bool shown;
        float progress;
    } cases[] = {{25, false, 0}, {26, true, 0.0f}, {63, true, 0.5f}, {100, true, 1.0f}, {101, false, 0}};
    // Progress is (frame - 26) / (100 - 26), so frame 63 gives 37 / 74 = 0.5. The duration is in
    // milliseconds: 74 frames of 40 ms are 2960. The frames are listed in rising order because the
    // loop below steps forward to them.
    for (const Case &c : cases) {
        while (manager.GetBink()->FrameNum != c.frame)
            BinkNextFrame(manager.GetBink());
        Host().subtitles.clear();
        // Called directly, so the line is checked without rendering a frame or moving the clock.
        manager.OnPostSpriteRender();
        ASSERT_EQ(Host().subtitles.size(), c.shown ? 1u : 0u) << c.frame;
        if (c.shown) {
            EXPECT_FLOAT_EQ(Host().subtitles[0].progress, c.progress) << c.frame;
            EXPECT_EQ(Host().subtitles[0].duration, 2960.0f);
        }
    }
}

// A last frame that reads as a huge unsigned one still shows the line; its
// length is taken as the signed difference, without overflow.
TEST_F(CinematicTest, ALastFrameAtTheIntegerLimitGivesANegativeLength) {
    WriteVideo("Intro_quarnell.bik", 8, 8, 30);
    Game().Write("Data/subtitle.dat", "Intro_quarnell.bik ID_Line 26 -2147483648\n");
    manager.InitSubTitles();
    Host().gameStrings = {{"ID_Line", "Hello"}};
    ASSERT_TRUE(manager.LoadBink("Intro_quarnell.bik", 1.0f));
    // Frame 27 is one past the first, so the progress has a numerator of 1 and the sign of the
    // length shows in it.
    while (manager.GetBink()->FrameNum != 27)
        BinkNextFrame(manager.GetBink());
    Host().subtitles.clear();
    manager.OnPostSpriteRender();
    ASSERT_EQ(Host().subtitles.size(), 1u);
    // The length is -2147483648 - 26 = -2147483674 frames, which no longer fits in 32 bits. At 40
    // ms each that is about -8.59e10 ms. The progress, 1 divided by that length, is a tiny
    // negative number.
    EXPECT_LT(Host().subtitles[0].duration, -8.5e10f);
    EXPECT_LE(Host().subtitles[0].progress, 0.0f);
}

// The intro chain at start-up, with the company intro and the pre-intro
// each there or not: every cinematic of the chain is tried once, and the
// intro always leads on to the pre-intro.
using IntroChainTest = PlayerFixture;

TEST_F(IntroChainTest, EachCinematicOfTheChainIsTriedOnce) {
    testing_support::DrivenClock clock(1000);
    // The two low bits select which videos exist: 0 neither, 1 the intro, 2 the pre-intro, 3 both.
    for (int present = 0; present < 4; ++present) {
        SCOPED_TRACE(present);
        const bool intro = (present & 1) != 0, preIntro = (present & 2) != 0;
        std::filesystem::remove_all(Game().Path() / "Video");
        if (intro)
            Game().Write("Video/Intro_quarnell.bik", Video(8, 8, 3));
        if (preIntro)
            Game().Write("Video/CI_PreIntro.bik", Video(8, 8, 3));
        // Each round gets a fresh context and a fresh engine record pointing to it. The
        // application is reset at the end of the round, before this context goes out of scope.
        CKContext real;
        CKRenderManager *renders = real.GetRenderManager();
        renders->SetPlayerRenderContext(renders->CreateRenderContext(800, 600));
        engine = {};
        engine.realContext = &real;
        // The log is searched for counts below, so lines of the previous round must not remain in
        // it.
        std::filesystem::remove(Game().Path() / "debug.log");
        auto application = Start();
        // Two videos of 3 frames need far fewer than 100 steps; the limit keeps a chain that
        // doesn't end from hanging the test.
        for (int frame = 0; frame < 100 && application->BinkManager().IsPlaying(); ++frame) {
            application->DoProcess();
            clock.Advance(40);
        }
        EXPECT_FALSE(application->BinkManager().IsPlaying());
        const std::string log = Log();
        auto count = [&log](const std::string &line) {
            int n = 0;
            for (std::size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
                ++n;
            return n;
        };
        // For each video exactly one of the two messages appears, once: it either played or
        // couldn't be opened. A missing intro thus still leads to an attempt at the pre-intro.
        EXPECT_EQ(count("  Playing cinematic 'Intro_quarnell.bik'\n"), intro ? 1 : 0);
        EXPECT_EQ(count("Assert: Unable to open bink (Video\\Intro_quarnell.bik)\n"), intro ? 0 : 1);
        EXPECT_EQ(count("  Playing cinematic 'CI_PreIntro.bik'\n"), preIntro ? 1 : 0);
        EXPECT_EQ(count("Assert: Unable to open bink (Video\\CI_PreIntro.bik)\n"), preIntro ? 0 : 1);
        if (intro) {
            // The first two frames of a cinematic clear the screen.
            ASSERT_GE(engine.renderFlags.size(), 3u);
            // From the third frame on the bits 0x30 are gone from the flags. The size check above
            // keeps begin() + 3 within the list.
            EXPECT_EQ(std::vector<std::uint32_t>(engine.renderFlags.begin(), engine.renderFlags.begin() + 3),
                      (std::vector<std::uint32_t>{0x2B3, 0x2B3, 0x283}));
        }
        application.reset();
    }
}

// A video of one frame shows its last frame on its first step: it ends there,
// whether it starts the chain, follows the intro or was requested by the game.
TEST_F(IntroChainTest, OneFrameCinematicsEndOnTheirFirstStep) {
    testing_support::DrivenClock clock(1000);
    struct Case {
        std::uint32_t introFrames, preIntroFrames;
    };
    // The one-frame video is in turn the first of the chain, the second, and both.
    for (Case c : {Case{1, 3}, Case{3, 1}, Case{1, 1}}) {
        SCOPED_TRACE(testing::Message() << c.introFrames << " " << c.preIntroFrames);
        std::filesystem::remove_all(Game().Path() / "Video");
        Game().Write("Video/Intro_quarnell.bik", Video(8, 8, c.introFrames));
        Game().Write("Video/CI_PreIntro.bik", Video(8, 8, c.preIntroFrames));
        Game().Write("Video/CI1_One.bik", Video(8, 8, 1));
        CKContext real;
        CKRenderManager *renders = real.GetRenderManager();
        renders->SetPlayerRenderContext(renders->CreateRenderContext(800, 600));
        engine = {};
        engine.realContext = &real;
        std::filesystem::remove(Game().Path() / "debug.log");
        auto application = Start();
        // Runs all 20 frames even if the videos end sooner, so that one started a second time
        // would show up in the log.
        for (int frame = 0; frame < 20; ++frame) {
            application->DoProcess();
            clock.Advance(40);
        }
        EXPECT_FALSE(application->BinkManager().IsPlaying());
        // The way the game asks for a cinematic: a flag, a name and a gain, picked up by
        // DoProcess. The flag must be back at 0 afterwards, or the video would be requested again.
        Host().binkRequested = 1;
        Host().binkName = "CI1_One.bik";
        Host().binkGain = 1.0f;
        for (int frame = 0; frame < 20; ++frame) {
            application->DoProcess();
            clock.Advance(40);
        }
        EXPECT_EQ(Host().binkRequested, 0);
        EXPECT_FALSE(application->BinkManager().IsPlaying());
        const std::string log = Log();
        for (const char *name : {"Intro_quarnell.bik", "CI_PreIntro.bik", "CI1_One.bik"}) {
            const std::string line = std::string("  Playing cinematic '") + name + "'\n";
            std::size_t first = log.find(line);
            EXPECT_NE(first, std::string::npos) << name;
            // Searching on from just behind the first match finds any second start of the same
            // video.
            EXPECT_EQ(log.find(line, first + 1), std::string::npos) << name << " played again";
        }
        application.reset();
    }
}

TEST(SubTitles, LinesCoverTheirFramesFirstInTheFileFirst) {
    CBinkManager manager;
    testing_support::TempFolder folder;
    // InitSubTitles opens its file by a relative path, so the temporary folder has to be the
    // current one.
    testing_support::CurrentFolder current(folder.Path());
    testing_support::DebugCapture debugger;
    folder.Write("Data/subtitle.dat", "Intro_quarnell.bik ID_A 26 100\n"
                                      "INTRO_QUARNELL.BIK ID_B 90 120\n"
                                      "Other.bik ID_C -5 10\n");
    manager.InitSubTitles();
    // The missing DLL is reported, but the lines are loaded all the same, as the cases below show.
    EXPECT_EQ(debugger.Take(), "Assert: CBinkManager::InitSubTitles : m_Dll not inited!!\n");
    struct Case {
        const char *name;
        std::uint32_t frame;
        const char *id;
    } cases[] = {{"Intro_quarnell.bik", 25, ""},      {"Intro_quarnell.bik", 26, "ID_A"},
                 {"intro_quarnell.bik", 100, "ID_A"}, {"Intro_quarnell.bik", 101, "ID_B"},
                 {"Intro_quarnell.bik", 121, ""},     {"Other.bik", 3, ""}};
    // Both lines cover frames 90 to 100; the earlier one in the file wins, so ID_B first appears
    // at 101. Other.bik has no line at frame 3 although -5 to 10 seems to include it: compared as
    // unsigned, -5 is 4294967291 and lies beyond the frame.
    for (const Case &c : cases) {
        // The value -7 occurs in no line, so finding it afterwards proves that a failed search
        // leaves both outputs alone.
        std::int32_t first = -7, last = -7;
        EXPECT_EQ(manager.GetSubTitle(c.name, c.frame, first, last), c.id) << c.name << " " << c.frame;
        if (*c.id == 0) {
            EXPECT_EQ(first, -7) << "untouched";
        }
    }
}

TEST(SubTitles, FileIsReadAsItsPatternReadsIt) {
    std::vector<int> reported;
    // The callback captures nothing and reaches the vector through this static pointer, which is
    // set anew on each run because the vector is a local.
    static std::vector<int> *sink;
    sink = &reported;
    const auto report = [](int group) { sink->push_back(group); };
    const std::string tooLong(64, 'x');
    struct Case {
        std::string text;
        std::vector<std::string> names;
        std::vector<int> reports;
    } cases[] = {
        {"", {}, {}},
        {"a.bik ID 1 2", {"a.bik"}, {}},
        {"a.bik ID 1 2\n\n   \n", {"a.bik"}, {}},                 // no entry from the trailing blanks
        {"a.bik\nID\n1\n2 b.bik ID 3 4", {"a.bik", "b.bik"}, {}}, // line breaks are blanks
        {"a.bik ID x 2", {"a.bik", "x"}, {1, 2}},                 // a failed number consumes nothing
        {tooLong + " ID 1 2\nb.bik ID 3 4", {"b.bik"}, {1}},
        {"a.bik ID 1", {"a.bik"}, {1}},
    };
    // The reported number is the entry's position, counted from 1. In "a.bik ID x 2" the first
    // entry is kept with its number missing, and the x left over becomes the name of a second
    // entry with 2 as its identifier, which lacks both numbers: hence reports 1 and 2. A name of
    // 64 characters is too long, so that entry is dropped and reading continues at the next.
    for (const Case &c : cases) {
        reported.clear();
        std::vector<std::string> names;
        for (const SubTitleEntry &entry : ParseSubTitles(c.text, report))
            names.push_back(entry.name);
        EXPECT_EQ(names, c.names) << c.text;
        EXPECT_EQ(reported, c.reports) << c.text;
    }
    // Both signs are accepted in front of a number, and +7 is read as 7.
    const auto entries = ParseSubTitles("a.bik ID -3 +7", report);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].firstFrame, -3);
    EXPECT_EQ(entries[0].lastFrame, 7);
}

} // namespace
