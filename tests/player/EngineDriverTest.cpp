// The player's engine binding over the real engine: the render driver's
// capability flags and display modes come from the engine's driver
// description (so a test can describe a card the player must refuse or run at
// 16 bits); the level and scene steps of the composition load and shut-down.

#include "player/EnginePlayerEngine.h"

#include "engine/CKContext.h"
#include "engine/CKInputManager.h"
#include "engine/CKLevel.h"
#include "engine/CKRenderContext.h"
#include "engine/CKRenderManager.h"
#include "os/Clock.h"
#include "os/HeadlessWindow.h"
#include "os/Window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

class EngineDriverTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(m_Engine.StartUp(), 0);
        ASSERT_EQ(m_Engine.CreateContext(nullptr), 0);
        m_RenderManager = m_Engine.Context()->GetRenderManager();
        ASSERT_NE(m_RenderManager, nullptr);
    }
    void TearDown() override {
        m_Engine.CloseContext();
        m_Engine.Shutdown();
    }

    CEnginePlayerEngine m_Engine;
    CKRenderManager *m_RenderManager = nullptr;
};

TEST_F(EngineDriverTest, TheStandInDriverIsAcceleratedAndOffers800x600At32Bits) {
    const PlayerDriverDescription *driver = m_Engine.GetDriverDescription(0);
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(driver->description, m_RenderManager->GetRenderDriverDescription(0)->name);
    EXPECT_NE(driver->capsFlags & 0x60u, 0u);
    bool has32 = false;
    for (const PlayerDisplayMode &mode : driver->modes)
        has32 = has32 || (mode.width == 800 && mode.height == 600 && mode.bpp == 32);
    EXPECT_TRUE(has32);
    EXPECT_EQ(m_Engine.GetDriverDescription(1), nullptr);
}

TEST_F(EngineDriverTest, ConfiguredCapabilitiesAndModesReachThePlayer) {
    VxDriverDesc weak = *m_RenderManager->GetRenderDriverDescription(0);
    weak.name = "Old card";
    weak.capsFlags = 0;
    weak.displayModes = {{800, 600, 16, 60}, {1024, 768, 32, 75}};
    ASSERT_TRUE(m_RenderManager->SetRenderDriverDescription(0, weak));

    const PlayerDriverDescription *driver = m_Engine.GetDriverDescription(0);
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(driver->description, "Old card");
    EXPECT_EQ(driver->capsFlags, 0u);
    ASSERT_EQ(driver->modes.size(), 2u);
    EXPECT_EQ(driver->modes[0].width, 800);
    EXPECT_EQ(driver->modes[0].bpp, 16);
    EXPECT_EQ(driver->modes[1].height, 768);
    EXPECT_EQ(driver->modes[1].bpp, 32);

    weak.capsFlags = CK_DRIVER_CAPS_HARDWARE_TL;
    weak.displayModes.clear();
    ASSERT_TRUE(m_RenderManager->SetRenderDriverDescription(0, weak));
    driver = m_Engine.GetDriverDescription(0);
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(driver->capsFlags, 0x40u);
    EXPECT_TRUE(driver->modes.empty());
}

std::intptr_t PlainWindowProcedure(os::Window *window, std::uint32_t message, std::uintptr_t wParam,
                                   std::intptr_t lParam) {
    return os::DefWindowProc(window, message, wParam, lParam);
}

TEST_F(EngineDriverTest, LevelTakesThePlayersRenderContextAndTheSceneClearsToBlack) {
    os::SetWindowBackend(std::make_unique<os::HeadlessWindowBackend>());
    os::RegisterWindowClass("EngineDriverTest", PlainWindowProcedure);
    std::unique_ptr<os::Window> window =
        os::CreateWindow("EngineDriverTest", "test", os::WindowStyle::Popup, 0, 0, 64, 48, nullptr);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(m_Engine.CreateRenderContext(window.get(), 0, {0, 0, 64, 48}, false, 0, -1, -1, 0));

    CKContext *context = m_Engine.Context();
    auto *level = CKCast<CKLevel>(context->CreateObject(CKCID_LEVEL, "Level"), CKCID_LEVEL);
    auto *scene = CKCast<CKScene>(context->CreateObject(CKCID_SCENE, "Room"), CKCID_SCENE);
    context->SetCurrentLevel(level);
    level->AddScene(scene);
    CKRenderContext *other = m_RenderManager->CreateRenderContext(32, 32);
    level->AddRenderContext(other);
    scene->SetBackgroundColor(0xFF808080u);

    m_Engine.AttachRenderContextToLevel();
    CKRenderContext *player = m_RenderManager->GetPlayerRenderContext();
    ASSERT_EQ(level->GetRenderContextCount(), 1);
    EXPECT_EQ(level->GetRenderContext(0), player);
    EXPECT_NE(player, other);

    player->SetClearColor(0xFFFFFFFFu);
    m_Engine.LaunchDefaultScene();
    level->LaunchScene(scene);
    ASSERT_TRUE(m_Engine.HasCurrentScene());
    m_Engine.PrepareSceneBackground();
    EXPECT_EQ(scene->GetBackgroundColor(), 0u);
    EXPECT_EQ(player->GetClearColor(), 0u);

    // The shut-down order: clearing the context takes the render context with
    // it; destroying it afterwards is a no-op.
    m_Engine.Reset();
    m_Engine.ClearAll();
    EXPECT_FALSE(m_Engine.HasRenderContext());
    m_Engine.DestroyRenderContext();
}

TEST_F(EngineDriverTest, EveryInputOfTheWindowReachesTheEnginesInputManager) {
    os::ResetWindowSystem();
    os::SetKeyDown(os::vk::Grave, true);
    os::SetKeyDown(os::vk::NumpadEnter, true);
    os::SetKeyDown(os::vk::Numpad0, true);
    os::SetKeyDown(os::vk::RShift, true);
    os::SetKeyDown(os::vk::Control, true); // a script's "control": the left key
    os::AddWheelDelta(240);
    os::SetJoystick(0, {true, 0x100, 0.25f, -0.5f, 0.0f});
    m_Engine.Play();
    m_Engine.Process();

    CKInputManager *input = m_Engine.Context()->GetInputManager();
    for (int key : {0x29, 0x9C, 0x52, 0x36, 0x1D})
        EXPECT_TRUE(input->IsKeyDown(key)) << key;
    for (int key : {0x1C, 0x2A, 0x9D, 0x38})
        EXPECT_FALSE(input->IsKeyDown(key)) << key;
    EXPECT_EQ(input->GetMouseWheel(), 240);
    EXPECT_TRUE(input->IsJoystickAttached(0));
    EXPECT_EQ(input->GetJoystickButtonsState(0), 0x100u);
    float x = 0, y = 0, z = 0;
    input->GetJoystickPosition(0, x, y, z);
    EXPECT_EQ(x, 0.25f);
    EXPECT_EQ(y, -0.5f);
    EXPECT_FALSE(input->IsJoystickAttached(1));
    // The wheel's turn is handed over once.
    m_Engine.Process();
    EXPECT_EQ(input->GetMouseWheel(), 0);
    os::ResetWindowSystem();
}

// What SDL hands over in one batch: a tap and a double click of the left
// button and a tap of Escape, all between two frames of the game.
TEST_F(EngineDriverTest, TapsBetweenTwoFramesReachTheGameOneFrameEach) {
    os::ResetWindowSystem();
    m_Engine.Play();
    m_Engine.Process();
    const auto tapTwiceAndEscape = [] {
        for (int click = 0; click < 2; ++click) {
            os::SetKeyDown(os::vk::LButton, true);
            os::SetKeyDown(os::vk::LButton, false);
        }
        os::SetKeyDown(os::vk::Escape, true);
        os::SetKeyDown(os::vk::Escape, false);
    };
    CKInputManager *input = m_Engine.Context()->GetInputManager();
    const auto read = [input](std::string &clicks, std::string &escapes) {
        clicks += input->IsMouseClicked(0) ? 'C' : input->IsMouseButtonDown(0) ? 'd' : '-';
        escapes += input->IsKeyToggled(0x01) ? 'C' : input->IsKeyDown(0x01) ? 'd' : '-';
    };

    // Frames that run no behaviours (a cinematic, a pause) take the input as
    // well, so nothing of it is kept for later.
    tapTwiceAndEscape();
    std::string clicks;
    std::string escapes;
    for (int frame = 0; frame < 5; ++frame) {
        m_Engine.InputPreProcess();
        read(clicks, escapes);
        m_Engine.InputPostProcess();
    }
    EXPECT_EQ(clicks, "C-C--");
    EXPECT_EQ(escapes, "C----");

    // Frames of behaviours: what is down at a frame's end.
    tapTwiceAndEscape();
    clicks.clear();
    escapes.clear();
    for (int frame = 0; frame < 5; ++frame) {
        m_Engine.Process();
        read(clicks, escapes);
    }
    EXPECT_EQ(clicks, "d-d--");
    EXPECT_EQ(escapes, "d----");
    os::ResetWindowSystem();
}

TEST(FrameChrono, FramesKeepToTheirScheduleUnlessAWholeFrameLate) {
    struct Case {
        std::uint64_t chrono, now, expected;
    };
    for (const Case &c : {Case{1000, 17667, 17667},       // on time
                          Case{1000, 18000, 17667},       // a wake-up late by less than a frame
                          Case{1000, 40000, 40000},       // more than a whole frame late
                          Case{0, 5'000'000, 5'000'000}}) // the first frame
        EXPECT_EQ(NextFrameChrono(c.chrono, c.now, 16667), c.expected) << c.now;
}

// The main loop's pacing on a clock that moves a millisecond a pass, as a
// coarse system clock would: sixty frames a second, not one every 17 ms.
TEST_F(EngineDriverTest, FramesComeSixtyASecondOnAMillisecondClock) {
    m_Engine.ChangeLimitOptions(0x10, 0x01);
    m_Engine.SetMinimumDeltaTime(1.0f);
    m_Engine.SetMaximumDeltaTime(66.0f);
    os::DriveClock(0);
    int renders = 0;
    int steps = 0;
    for (int pass = 0; pass < 10000; ++pass) {
        float render = 0.0f;
        float behaviour = 0.0f;
        m_Engine.GetTimeToWaitForLimits(render, behaviour);
        m_Engine.ResetChronos(render <= 0.0f, behaviour <= 0.0f);
        renders += render <= 0.0f ? 1 : 0;
        steps += behaviour <= 0.0f ? 1 : 0;
        os::AdvanceClock(1);
    }
    os::ReleaseClock();
    // A frame each 16.667 ms: 599 or 600 in ten seconds (one each 17 ms gives 588).
    EXPECT_GE(renders, 599);
    EXPECT_LE(renders, 600);
    EXPECT_EQ(steps, renders);
}

// A back end that keeps what it was asked to show.
class PresentRecorder : public os::WindowBackend {
public:
    explicit PresentRecorder(std::vector<bool> &vsyncs) : m_Vsyncs(vsyncs) {}
    void Pump(std::uint32_t) override {}
    void Present(os::Window &, std::span<const std::uint32_t> pixels, int width, int height,
                 bool vsync) override {
        EXPECT_EQ(pixels.size(), static_cast<std::size_t>(width) * height);
        m_Vsyncs.push_back(vsync);
    }

private:
    std::vector<bool> &m_Vsyncs;
};

TEST(EnginePresent, FramesWaitForTheVerticalBlankWhenTheRenderOptionsAsk) {
    os::ResetWindowSystem();
    std::vector<bool> vsyncs;
    os::SetWindowBackend(std::make_unique<PresentRecorder>(vsyncs));
    os::RegisterWindowClass("EnginePresent", PlainWindowProcedure);
    std::unique_ptr<os::Window> window =
        os::CreateWindow("EnginePresent", "test", os::WindowStyle::Popup, 0, 0, 64, 48, nullptr);
    CEnginePlayerEngine engine;
    ASSERT_EQ(engine.StartUp(), 0);
    ASSERT_EQ(engine.CreateContext(window.get()), 0);
    ASSERT_TRUE(engine.CreateRenderContext(window.get(), 0, {0, 0, 64, 48}, false, 0, -1, -1, 0));
    for (std::uint32_t options : {0x293u, 0x400u, 0x213u}) {
        engine.SetCurrentRenderOptions(options);
        engine.Render(0);
    }
    EXPECT_EQ(vsyncs, (std::vector<bool>{true, false, true}));
    engine.Reset();
    engine.ClearAll();
    engine.CloseContext();
    engine.Shutdown();
    window.reset();
    os::ResetWindowSystem();
}

// A load blocks the main loop; what the game draws meanwhile (the loading
// picture) is presented by the engine itself.
CKRenderContext *g_LoadingRenderContext = nullptr;

int PresentLoadingFrame(int reason) {
    if (reason == CKContext::CK_LOADING_PROGRESS && g_LoadingRenderContext != nullptr) {
        g_LoadingRenderContext->Clear(CK_RENDER_CLEARBACK);
        g_LoadingRenderContext->BackToFront();
    }
    return 0;
}

TEST(EnginePresent, AFrameDrawnDuringALoadReachesTheWindow) {
    os::ResetWindowSystem();
    std::vector<bool> vsyncs;
    os::SetWindowBackend(std::make_unique<PresentRecorder>(vsyncs));
    os::RegisterWindowClass("EnginePresent", PlainWindowProcedure);
    std::unique_ptr<os::Window> window =
        os::CreateWindow("EnginePresent", "test", os::WindowStyle::Popup, 0, 0, 64, 48, nullptr);
    CEnginePlayerEngine engine;
    ASSERT_EQ(engine.StartUp(), 0);
    ASSERT_EQ(engine.CreateContext(window.get()), 0);
    ASSERT_TRUE(engine.CreateRenderContext(window.get(), 0, {0, 0, 64, 48}, false, 0, -1, -1, 0));
    engine.SetCurrentRenderOptions(0x293);
    g_LoadingRenderContext = engine.Context()->GetRenderManager()->GetPlayerRenderContext();
    engine.Context()->SetLoadingCallback(PresentLoadingFrame);
    EXPECT_EQ(engine.Context()->LoadFromText(R"({"format": "morvane-composition", "version": 1, "objects": [
      {"id": 1, "class": "Group", "name": "First"}, {"id": 2, "class": "Group", "name": "Second"}]})"),
              CK_OK);
    EXPECT_EQ(vsyncs, (std::vector<bool>{true, true}));

    // A window gone before its render context is no longer shown to.
    engine.Context()->SetLoadingCallback(nullptr);
    g_LoadingRenderContext = nullptr;
    window.reset();
    engine.BackToFront(0);
    EXPECT_EQ(vsyncs.size(), 2u);
    engine.Reset();
    engine.ClearAll();
    engine.CloseContext();
    engine.Shutdown();
    os::ResetWindowSystem();
}

} // namespace
