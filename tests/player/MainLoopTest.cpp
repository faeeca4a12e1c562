#include "PlayerFixture.h"

#include "os/Window.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

using namespace player_testing;

namespace {

class MainLoopTest : public PlayerFixture {
protected:
    void SetUp() override {
        application = Start();
        // Starting up already makes calls on both sides; clearing them lets the counts in a test
        // cover just its own steps.
        engine.calls.clear();
        Host().calls.clear();
    }
    // The application goes first, while the engine state, the game folder and the plug-in handle
    // of the base fixture still exist.
    void TearDown() override { application.reset(); }

    // Goes straight to the window's handler and gives back its answer, with no message loop
    // needed.
    std::intptr_t Send(std::uint32_t message, std::uintptr_t wParam = 0) {
        return os::SendMessage(application->MainWindow(), message, wParam, 0);
    }

    std::unique_ptr<CCKApplication> application;
};

TEST_F(MainLoopTest, SpaceTogglesThePauseOncePerPressAndOnlyInAScene) {
    struct Case {
        int scene;
        bool pauses;
    };
    for (Case c : {Case{-3, false}, Case{-1, false}, Case{21030, true}}) {
        SCOPED_TRACE(c.scene);
        Host().sceneNumber = c.scene;
        os::SetKeyDown(os::vk::Space, true);
        // The key stays down for four frames. A toggle per frame would switch four times and end
        // unpaused, so the scene case would fail.
        for (int frame = 0; frame < 4; ++frame)
            EXPECT_EQ(application->DoProcess(), kProcessGoOn);
        EXPECT_EQ(application->IsUserPaused(), c.pauses);
        EXPECT_EQ(engine.playing, !c.pauses);
        EXPECT_EQ(application->IsNotPlaying(), c.pauses);
        // Frames still render while paused, with the input steps run by the player.
        if (c.pauses) {
            EXPECT_GE(engine.Count("InputOnPause"), 1);
        }
        // The frame after the release lets the application see the key up; without it the next
        // press would look like the same one still held.
        os::SetKeyDown(os::vk::Space, false);
        application->DoProcess();
        os::SetKeyDown(os::vk::Space, true);
        application->DoProcess();
        os::SetKeyDown(os::vk::Space, false);
        application->DoProcess();
        EXPECT_FALSE(application->IsUserPaused());
        EXPECT_TRUE(engine.playing);
    }
}

// Hands a key's press and its release over in one pass, as a window whose
// queue holds both events by the time the program looks.
class TappingBackend final : public os::WindowBackend {
public:
    void Pump(std::uint32_t) override {
        // The exchange empties the list before the keys are played, so a tap is delivered once
        // even if the message loop pumps several times in a frame.
        for (int key : std::exchange(taps, {})) {
            os::SetKeyDown(key, true);
            os::SetKeyDown(key, false);
        }
    }
    std::vector<int> taps;
};

TEST_F(MainLoopTest, AKeyTappedWithinOneFrameStillPausesAndSkips) {
    auto backend = std::make_unique<TappingBackend>();
    // Ownership moves to the os layer in the next step, so this reference is how the test still
    // reaches the backend to queue taps.
    TappingBackend &window = *backend;
    os::SetWindowBackend(std::move(backend));
    // One pass over the window's messages, then the frame, as the entry point runs them.
    auto frame = [this] {
        os::Message message;
        while (os::PeekMessage(message))
            os::DispatchMessage(message);
        // By now the key is up again. The frame can react only if the press was remembered, not by
        // asking whether the key is down.
        application->DoProcess();
    };
    Host().sceneNumber = 21030;
    window.taps = {os::vk::Space};
    frame();
    EXPECT_TRUE(application->IsUserPaused());
    EXPECT_FALSE(engine.playing);
    frame();
    EXPECT_TRUE(application->IsUserPaused()) << "one tap, one toggle";
    window.taps = {os::vk::Space};
    frame();
    EXPECT_FALSE(application->IsUserPaused());

    Host().binkRequested = 2;
    Host().binkName = "CI1_Abc.bik";
    window.taps = {os::vk::Escape};
    frame();
    EXPECT_EQ(Host().binkRequested, 0);
    // An attempt to play the absent video would have logged its name, so silence shows that Escape
    // dropped the request first.
    EXPECT_EQ(Log().find("CI1_Abc.bik"), std::string::npos);
}

TEST_F(MainLoopTest, NinthJoystickButtonIsThePauseKey) {
    Host().sceneNumber = 21030;
    // 0x100 is bit 8, the ninth button when counting from one.
    engine.joystickButtons = 0x100;
    application->DoProcess();
    EXPECT_FALSE(application->IsUserPaused()); // no joystick attached
    engine.joystickAttached = true;
    // The button is held over two frames and must toggle once; a second toggle would undo the
    // pause.
    application->DoProcess();
    application->DoProcess();
    EXPECT_TRUE(application->IsUserPaused());
}

TEST_F(MainLoopTest, QuitRequestIsOnlyHeardWhileTheContextPlays) {
    // The pause request stops the context, so the quit request is ignored in the frame that stops
    // it and in the next one, which starts out stopped. Once the pause is lifted, the same request
    // is answered.
    Host().pauseRequested = true;
    Host().quitRequested = 1;
    EXPECT_EQ(application->DoProcess(), kProcessGoOn);
    EXPECT_FALSE(engine.playing);
    EXPECT_EQ(application->DoProcess(), kProcessGoOn);
    Host().pauseRequested = false;
    EXPECT_EQ(application->DoProcess(), kProcessQuit);
    Host().quitRequested = 2;
    EXPECT_EQ(application->DoProcess(), kProcessQuitToWebPage);
}

TEST_F(MainLoopTest, FramesFollowTheTimeManager) {
    struct Case {
        float renderWait, behaviourWait;
        int processed, rendered;
    };
    // A wait above zero holds back its own half of the frame: a render wait of 5 still processes
    // once but renders nothing, and 3 for both does neither.
    for (Case c : {Case{0, 0, 1, 1}, Case{5, 0, 1, 0}, Case{0, 5, 0, 1}, Case{3, 3, 0, 0}}) {
        engine.processed = engine.rendered = 0;
        engine.renderWait = c.renderWait;
        engine.behaviourWait = c.behaviourWait;
        application->DoProcess();
        EXPECT_EQ(engine.processed, c.processed);
        EXPECT_EQ(engine.rendered, c.rendered);
    }
    // No frame is rendered while a video request waits; the request itself
    // is played (and, with no video, cleared).
    engine.processed = engine.rendered = 0;
    engine.renderWait = engine.behaviourWait = 0;
    Host().binkRequested = 1;
    Host().binkName = "CI3_Abc.bik";
    application->DoProcess();
    EXPECT_EQ(Host().binkRequested, 0);
    EXPECT_EQ(engine.processed, 1);
    // The game folder holds no video, so the request ends in this report, with the Video folder
    // put before the name.
    EXPECT_NE(Log().find("Assert: Unable to open bink (Video\\CI3_Abc.bik)\n"), std::string::npos);
}

TEST_F(MainLoopTest, LoadedCompositionSetsTheFrameRateLimitsAgain) {
    // A frame without a loaded composition comes first, to show that the limits are not set on
    // each frame.
    application->DoProcess();
    EXPECT_EQ(engine.Count("ChangeLimitOptions"), 0);
    Host().cmoLoaded = true;
    application->DoProcess();
    EXPECT_EQ(engine.Count("ChangeLimitOptions"), 1);
}

TEST_F(MainLoopTest, InactiveWindowSleepsAndTaskSwitchesPauseAndRestore) {
    // The wParam tells the direction: 0 for leaving the application, 1 for coming back.
    EXPECT_EQ(Send(os::msg::ActivateApp, 0), 0);
    EXPECT_FALSE(application->IsActive());
    EXPECT_TRUE(application->MainWindow()->IsMinimized());
    EXPECT_FALSE(engine.playing);
    EXPECT_EQ(Host().calls.back(), "SetHasFocus(0)");
    application->DoProcess();
    EXPECT_EQ(engine.processed, 0);
    EXPECT_FALSE(engine.playing);

    Send(os::msg::ActivateApp, 1);
    EXPECT_TRUE(application->IsActive());
    EXPECT_EQ(engine.Count("StopFullScreen"), 1);
    // The 32 is the bit depth from the default options.
    EXPECT_EQ(engine.Count("GoFullScreen(32)"), 1);
    EXPECT_EQ(Host().calls.back(), "ForceBinkUpdate");
    // The context starts again on the next frame.
    EXPECT_FALSE(engine.playing);
    application->DoProcess();
    EXPECT_TRUE(engine.playing);
    EXPECT_TRUE(
        InOrder(Log(), {"User has task switched: deactivating.\n", "User has task switched: activating.\n"}));
    // The same state twice changes nothing.
    Send(os::msg::ActivateApp, 1);
    EXPECT_EQ(engine.Count("GoFullScreen(32)"), 1);
}

TEST_F(MainLoopTest, FullScreenRefusesSystemCommandsAndAnswersAutoPlay) {
    // Windows uses the low four bits of a system command for itself, so the handler has to mask
    // them; adding 3 makes a plain comparison fail.
    for (std::uint32_t command : {os::syscmd::KeyMenu, os::syscmd::Size, os::syscmd::Move,
                                  os::syscmd::Minimize, os::syscmd::ScreenSave, os::syscmd::MonitorPower})
        EXPECT_EQ(Send(os::msg::SysCommand, command | 0x3), 1) << command;
    EXPECT_FALSE(application->MainWindow()->IsMinimized());
    // Answering 1 to this message cancels AutoPlay. Its number is not fixed but registered by
    // name, and the same name gives the same number.
    EXPECT_EQ(Send(application->AutoPlayMessage()), 1);
    EXPECT_EQ(application->AutoPlayMessage(), os::RegisterWindowMessage("QueryCancelAutoPlay"));
    EXPECT_EQ(Send(os::msg::Paint), 0);
}

TEST_F(MainLoopTest, RightButtonAndEscapeClearTheVideoRequest) {
    Host().binkRequested = 2;
    // The click is handled as a message and clears the request without a frame, while Escape below
    // is noticed during DoProcess.
    Send(os::msg::RButtonDown);
    EXPECT_EQ(Host().binkRequested, 0);

    Host().binkRequested = 2;
    Host().binkName = "CI1_Abc.bik";
    os::SetKeyDown(os::vk::Escape, true);
    application->DoProcess();
    EXPECT_EQ(Host().binkRequested, 0);
    // The request was dropped before it could be played.
    EXPECT_EQ(Log().find("CI1_Abc.bik"), std::string::npos);
    os::SetKeyDown(os::vk::Escape, false);
}

TEST_F(MainLoopTest, CloseOfTheMainWindowPostsTheQuit) {
    EXPECT_EQ(Send(os::msg::Close), 0);
    os::Message message;
    bool quit = false;
    // The quit is posted, not sent, so it shows up in the queue. The loop runs until the queue is
    // empty, and the flag keeps a hit from being overwritten.
    while (os::PeekMessage(message))
        quit = quit || message.message == os::msg::Quit;
    EXPECT_TRUE(quit);
}

// Separate from MainLoopTest because that fixture starts the application in SetUp, too early for a
// test that must write player.ini first.
class WindowedLoopTest : public PlayerFixture {};

TEST_F(WindowedLoopTest, WindowedGameLetsSystemCommandsThrough) {
    // The leading 0 chooses a window instead of full screen.
    Game().Write("player.ini", "0 BaseCMO.cmo");
    auto application = Start();
    os::Window *window = application->MainWindow();
    EXPECT_EQ(os::SendMessage(window, os::msg::SysCommand, os::syscmd::Minimize, 0), 0);
    EXPECT_TRUE(window->IsMinimized());
    // Switching away from a window leaves it as it is.
    window->Show();
    os::SendMessage(window, os::msg::ActivateApp, 0, 0);
    EXPECT_FALSE(window->IsMinimized());
    // The context still stops, as in full screen; only the minimising is left out.
    EXPECT_FALSE(engine.playing);
}

} // namespace
