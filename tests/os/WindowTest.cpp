/*
 * Checks windows, the message queue, key and pad state, and the input scripts that drive them
 * without a screen. A script is parsed into timed events, the headless back end plays those that
 * are due when messages are fetched, and dispatching carries them to a procedure that records them
 * for comparison. Driven clocks decide when events are due, so no test depends on real time.
 * Classes, keys, back end and queue belong to the whole process; tests that change the environment
 * reset them before creating a window.
 */
#include "os/Window.h"
#include "os/Files.h"
#include "os/HeadlessWindow.h"

#include "support/Capture.h"
#include "support/RuntimeSandbox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using testing_support::DrivenClock;
using testing_support::RuntimeSandbox;

namespace {

// A procedure in the player's manner: the creation parameter goes into the
// window's user data on the first message; every message is then recorded.
struct Recorder {
    // Messages in order of arrival, with those sent during creation first; tests that look only at
    // later ones clear it after Create.
    std::vector<os::Message> seen;
    bool refuseCreation = false;
};

std::intptr_t RecordingProcedure(os::Window *window, std::uint32_t message, std::uintptr_t wParam,
                                 std::intptr_t lParam) {
    // The last argument of CreateWindow arrives as lParam of the first message. It must be stored
    // here, because this and every later call find the recorder through the user data.
    if (message == os::msg::NcCreate)
        window->SetUserData(reinterpret_cast<void *>(lParam));
    // Null when the window was created without a parameter; there is then nothing to record into.
    auto *recorder = static_cast<Recorder *>(window->UserData());
    if (!recorder)
        return os::DefWindowProc(window, message, wParam, lParam);
    recorder->seen.push_back({window, message, wParam, lParam});
    // Answering 0 to NcCreate refuses the window, and CreateWindow returns null. The message has
    // already been recorded by then.
    if (message == os::msg::NcCreate && recorder->refuseCreation)
        return 0;
    if (message == os::msg::Close) {
        // 7 is an exit code that Pass can recognise. Returning here keeps the default handling
        // from seeing the close.
        os::PostQuitMessage(7);
        return 0;
    }
    return os::DefWindowProc(window, message, wParam, lParam);
}

std::vector<std::uint32_t> Kinds(const std::vector<os::Message> &messages) {
    std::vector<std::uint32_t> kinds;
    for (const os::Message &message : messages)
        kinds.push_back(message.message);
    return kinds;
}

class WindowTest : public testing::Test {
protected:
    // Resetting the window system forgets the classes, so a test that resets and then creates a
    // window has to register this one again.
    WindowTest() { os::RegisterWindowClass("Morvane 2MainWindowClass", RecordingProcedure); }

    std::unique_ptr<os::Window> Create(os::WindowStyle style = os::WindowStyle::Popup) {
        return os::CreateWindow("Morvane 2MainWindowClass", "Morvane 2", style, 0, 0, 800, 600, &m_Recorder);
    }

    // One pass of a player-like loop: drain the queue, dispatching each message.
    // Returns the quit code once msg::Quit arrives.
    std::optional<int> Pass() {
        // Ends with no value as soon as the queue is empty. That moment matters to the tests: a
        // release held back for the next frame, or a step of the clock, comes with the next pass.
        // Quit belongs to no window, so it is returned and not dispatched.
        os::Message message;
        while (os::PeekMessage(message)) {
            if (message.message == os::msg::Quit)
                return static_cast<int>(message.wParam);
            os::DispatchMessage(message);
        }
        return std::nullopt;
    }

    RuntimeSandbox m_Sandbox;
    // The window's user data points here. The tests hold their windows in local variables, which
    // are destroyed before the fixture's members.
    Recorder m_Recorder;
};

TEST_F(WindowTest, CreationHandsTheParameterToTheProcedureBeforeReturning) {
    std::unique_ptr<os::Window> window = Create();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->UserData(), &m_Recorder);
    // Both messages are sent from within CreateWindow, without a fetch or a dispatch.
    EXPECT_EQ(Kinds(m_Recorder.seen), (std::vector<std::uint32_t>{os::msg::NcCreate, os::msg::Create}));
    EXPECT_EQ(window->Title(), "Morvane 2");
    EXPECT_EQ(window->ClientWidth(), 800);
    EXPECT_EQ(window->ClientHeight(), 600);
    EXPECT_FALSE(window->IsVisible());
    EXPECT_EQ(os::InputWindow(), window.get());

    // A class is registered once; an unknown class or a refused creation gives no window.
    EXPECT_FALSE(os::RegisterWindowClass("MORVANE 2MainWindowClass", RecordingProcedure));
    EXPECT_EQ(os::CreateWindow("Nothing", "x", os::WindowStyle::Popup, 0, 0, 1, 1, nullptr), nullptr);
    // A creation refused by the procedure gives null, and the input stays with the window that had
    // it before.
    m_Recorder.refuseCreation = true;
    EXPECT_EQ(Create(), nullptr);
    EXPECT_EQ(os::InputWindow(), window.get());
}

TEST_F(WindowTest, AWindowedFrameIsSizedForAnExactClientArea) {
    std::unique_ptr<os::Window> window = os::CreateWindow(
        "Morvane 2MainWindowClass", "Morvane 2", os::WindowStyle::Captioned, 0, 0, 0, 0, &m_Recorder);
    ASSERT_TRUE(window);
    // Created with no size, the way a caller does that works out the frame afterwards.
    EXPECT_EQ(window->ClientWidth(), 0);
    os::Rect frame = os::AdjustWindowRect({0, 0, 800, 600}, os::WindowStyle::Captioned);
    // Only the computed width and height are used, so the window stays at 0, 0 whatever corner the
    // adjusted rectangle has.
    window->SetFrame({0, 0, frame.Width(), frame.Height()});
    EXPECT_EQ(window->ClientWidth(), 800);
    EXPECT_EQ(window->ClientHeight(), 600);
    EXPECT_GT(frame.Height(), 600);
    // A popup has no caption or border, so its frame is the client area itself.
    EXPECT_EQ(os::AdjustWindowRect({0, 0, 800, 600}, os::WindowStyle::Popup), (os::Rect{0, 0, 800, 600}));
}

TEST_F(WindowTest, MessagesComeInOrderAndQuitComesLast) {
    std::unique_ptr<os::Window> window = Create();
    m_Recorder.seen.clear();
    // Posted first but expected last: the quit waits until the ordinary messages are gone, so work
    // already queued is still done.
    os::PostQuitMessage(3);
    os::PostMessage(window.get(), os::msg::Paint, 0, 0);
    os::PostMessage(window.get(), os::msg::SysCommand, os::syscmd::Minimize, 0);

    os::Message message;
    ASSERT_TRUE(os::PeekMessage(message));
    EXPECT_EQ(message.message, os::msg::Paint);
    os::DispatchMessage(message);
    ASSERT_TRUE(os::PeekMessage(message));
    os::DispatchMessage(message);
    EXPECT_TRUE(window->IsMinimized()); // the default handling of a minimise request
    ASSERT_TRUE(os::PeekMessage(message));
    EXPECT_EQ(message.message, os::msg::Quit);
    EXPECT_EQ(message.wParam, 3u);
    // Dispatching the quit is harmless and gives 0; the record at the end shows that it did not
    // reach the procedure.
    EXPECT_EQ(os::DispatchMessage(message), 0);
    EXPECT_FALSE(os::PeekMessage(message));
    EXPECT_EQ(Kinds(m_Recorder.seen), (std::vector<std::uint32_t>{os::msg::Paint, os::msg::SysCommand}));
}

TEST_F(WindowTest, ADestroyedWindowLeavesNothingBehindInTheQueue) {
    std::unique_ptr<os::Window> window = Create();
    // Kept only as a value to compare with. After the reset it points to nothing, and posting to
    // it must fail.
    os::Window *gone = window.get();
    os::PostMessage(gone, os::msg::Paint, 0, 0);
    window.reset();
    os::Message message;
    // The Paint posted before the window went is dropped along with it, so no message with a
    // dangling window pointer can be fetched.
    EXPECT_FALSE(os::PeekMessage(message));
    EXPECT_FALSE(os::PostMessage(gone, os::msg::Paint, 0, 0));
    EXPECT_EQ(os::InputWindow(), nullptr);
}

TEST_F(WindowTest, RegisteredMessagesAreStableByName) {
    std::uint32_t autoplay = os::RegisterWindowMessage("QueryCancelAutoPlay");
    EXPECT_GE(autoplay, os::msg::FirstRegistered);
    // Names match without regard to case, and the same name gives the same number again.
    EXPECT_EQ(os::RegisterWindowMessage("querycancelautoplay"), autoplay);
    EXPECT_NE(os::RegisterWindowMessage("Another"), autoplay);
}

TEST_F(WindowTest, KeyTableCursorAndCursorCount) {
    EXPECT_FALSE(os::IsKeyDown(os::vk::Space));
    os::SetKeyDown(os::vk::Space, true);
    EXPECT_TRUE(os::IsKeyDown(os::vk::Space));
    // Codes below 0 or beyond the table read as not down, and setting one changes nothing.
    EXPECT_FALSE(os::IsKeyDown(-1));
    EXPECT_FALSE(os::IsKeyDown(4096));
    os::SetKeyDown(4096, true); // ignored
    // Showing is a count and not a switch: it starts at 0, hiding takes it to -1, and showing
    // brings it back to 0. Every hide therefore needs its own show.
    EXPECT_EQ(os::ShowCursor(false), -1);
    EXPECT_EQ(os::ShowCursor(true), 0);
    os::SetCursorPosition({12, 34});
    EXPECT_EQ(os::CursorPosition(), (os::Point{12, 34}));
}

TEST(InputScript, ReadsEveryEvent) {
    std::string error;
    std::optional<os::InputScript> script = os::ParseInputScript("# a comment\n"
                                                                 "\n"
                                                                 "0 move 400 300   # centre\n"
                                                                 "10 click right\n"
                                                                 "20 KEY Escape\n"
                                                                 "30 keydown f12\n"
                                                                 "40 keyup q\n"
                                                                 "50 press middle\r\n"
                                                                 "60 release middle\n"
                                                                 "70 deactivate\n"
                                                                 "80 activate\n"
                                                                 "90 close",
                                                                 error);
    ASSERT_TRUE(script) << error;
    using Kind = os::InputEvent::Kind;
    // Ten lines give twelve events, because click and key each become a press and a release at the
    // same time. The text also has mixed case, a comment after an event, a line ending with a
    // carriage return and a last line without an end.
    std::vector<std::pair<std::uint32_t, Kind>> expected = {
        {0, Kind::Move},     {10, Kind::Press},      {10, Kind::Release},  {20, Kind::KeyDown},
        {20, Kind::KeyUp},   {30, Kind::KeyDown},    {40, Kind::KeyUp},    {50, Kind::Press},
        {60, Kind::Release}, {70, Kind::Deactivate}, {80, Kind::Activate}, {90, Kind::Close},
    };
    ASSERT_EQ(script->events.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(script->events[i].timeMs, expected[i].first) << i;
        EXPECT_EQ(script->events[i].kind, expected[i].second) << i;
    }
    EXPECT_EQ(script->events[0].position, (os::Point{400, 300}));
    EXPECT_EQ(script->events[1].key, os::vk::RButton);
    EXPECT_EQ(script->events[3].key, os::vk::Escape);
    // Function keys follow one another, so F12 is F1 plus 11.
    EXPECT_EQ(script->events[5].key, os::vk::F1 + 11);
    EXPECT_EQ(script->events[6].key, 'Q');
}

TEST(InputScript, RelativeTimesCountFromTheLineBefore) {
    std::string error;
    std::optional<os::InputScript> script = os::ParseInputScript("100 move 1 2\n"
                                                                 "+50 wheel up\n"
                                                                 "+0 wheel down\n"
                                                                 "# a comment does not count\n"
                                                                 "+25 key numpad0\n"
                                                                 "200 key grave\n",
                                                                 error);
    ASSERT_TRUE(script) << error;
    // 100 is absolute, +50 gives 150, +0 stays at 150, and +25 counts from there to 175, as the
    // comment between does not move the time. Each key line takes two places in the list.
    const std::vector<std::uint32_t> times = {100, 150, 150, 175, 175, 200, 200};
    ASSERT_EQ(script->events.size(), times.size());
    for (std::size_t i = 0; i < times.size(); ++i)
        EXPECT_EQ(script->events[i].timeMs, times[i]) << i;
    // A wheel event keeps its notches in the key field, 1 for up and -1 for down.
    EXPECT_EQ(script->events[1].key, 1);
    EXPECT_EQ(script->events[2].key, -1);
    EXPECT_EQ(script->events[3].key, os::vk::Numpad0);
    EXPECT_EQ(script->events[5].key, os::vk::Grave);
}

TEST(InputScript, MistakesAreReportedWithTheirLine) {
    // The reader stops with one message, which names the line counted from 1, blank lines
    // included: the third line is the first with text in the "jump" case. In the clock case,
    // 4294967000 plus 1000 is more than the 4294967295 a 32-bit time can hold.
    const std::pair<const char *, const char *> cases[] = {
        {"x close", "line 1: the time is not a number of milliseconds"},
        {"10 close\n5 close", "line 2: the time goes backwards"},
        {"-5 close", "line 1: the time is not a number of milliseconds"},
        {"10", "line 1: no event"},
        {"10 move 1", "line 1: move needs X and Y"},
        {"10 click up", "line 1: a mouse button is left, right or middle"},
        {"10 key f13", "line 1: unknown key"},
        {"10 close now", "line 1: this event takes nothing after it"},
        {"\n\n10 jump", "line 3: unknown event"},
        {"10 wheel 0", "line 1: wheel needs up, down or a number of notches from -100 to 100, not 0"},
        {"10 wheel sideways", "line 1: wheel needs up, down or a number of notches from -100 to 100, not 0"},
        {"+-5 close", "line 1: the time is not a number of milliseconds"},
        {"4294967000 close\n+1000 close", "line 2: the time goes beyond the end of the clock"},
        {"10 shot ../escape",
         "line 1: shot needs a plain file name (letters, digits, -, _ and inner points)"},
        {"10 shot .hidden", "line 1: shot needs a plain file name (letters, digits, -, _ and inner points)"},
    };
    for (const auto &[text, message] : cases) {
        std::string error;
        EXPECT_FALSE(os::ParseInputScript(text, error)) << text;
        EXPECT_EQ(error, message) << text;
    }
}

TEST_F(WindowTest, TheHeadlessBackEndPlaysTheScriptOnTheProcessClock) {
    // Starts at 5000 to show that script times count from when playing begins: measured against
    // the clock itself, every event would be due in the first pass.
    DrivenClock clock(5000);
    std::string error;
    std::optional<os::InputScript> script = os::ParseInputScript("100 move 10 20\n"
                                                                 "100 press left\n"
                                                                 "100 release left\n"
                                                                 "200 key space\n"
                                                                 "300 deactivate\n"
                                                                 "400 close\n",
                                                                 error);
    ASSERT_TRUE(script) << error;
    os::SetWindowBackend(std::make_unique<os::HeadlessWindowBackend>(*script));
    std::unique_ptr<os::Window> window = Create();
    // Forgets the two creation messages.
    m_Recorder.seen.clear();

    EXPECT_EQ(Pass(), std::nullopt);
    EXPECT_TRUE(m_Recorder.seen.empty());

    clock.Advance(100);
    EXPECT_EQ(Pass(), std::nullopt);
    // A button released at the time it was pressed is still down for this frame.
    EXPECT_TRUE(os::IsKeyDown(os::vk::LButton));
    EXPECT_EQ(os::CursorPosition(), (os::Point{10, 20}));
    // The release is due at the same time but is held back, so the procedure sees only the move
    // and the press in this pass. A game that reads the key table once a frame would otherwise
    // miss the click.
    EXPECT_EQ(Kinds(m_Recorder.seen), (std::vector<std::uint32_t>{os::msg::MouseMove, os::msg::LButtonDown}));
    EXPECT_EQ(m_Recorder.seen[1].lParam, os::PackPoint({10, 20}));
    // The next pass delivers the release although the clock has not moved.
    EXPECT_EQ(Pass(), std::nullopt);
    EXPECT_FALSE(os::IsKeyDown(os::vk::LButton));

    clock.Advance(100);
    EXPECT_EQ(Pass(), std::nullopt);
    EXPECT_TRUE(os::IsKeyDown(os::vk::Space));
    // Keys follow the same rule as buttons: down for one pass, up in the next.
    EXPECT_EQ(Pass(), std::nullopt);
    EXPECT_FALSE(os::IsKeyDown(os::vk::Space));

    clock.Advance(100);
    m_Recorder.seen.clear();
    EXPECT_EQ(Pass(), std::nullopt);
    EXPECT_FALSE(window->IsActive());
    ASSERT_EQ(Kinds(m_Recorder.seen), std::vector<std::uint32_t>{os::msg::ActivateApp});
    // ActivateApp says with wParam whether the program gains or loses the focus; 0 is the loss.
    EXPECT_EQ(m_Recorder.seen[0].wParam, 0u);

    clock.Advance(100);
    EXPECT_EQ(Pass(), 7); // the procedure answers the close with a quit
}

// A frame late for a quick double press still sees the key go up between the
// two presses (the pause key pressed twice must toggle twice).
TEST_F(WindowTest, ALateFrameSeesEveryPressAndReleaseOfAKey) {
    DrivenClock clock(5000);
    std::string error;
    std::optional<os::InputScript> script = os::ParseInputScript("100 key space\n"
                                                                 "150 key space\n",
                                                                 error);
    ASSERT_TRUE(script) << error;
    os::SetWindowBackend(std::make_unique<os::HeadlessWindowBackend>(*script));
    std::unique_ptr<os::Window> window = Create();
    EXPECT_EQ(Pass(), std::nullopt);

    // The presses at 100 and 150 are both overdue, but the passes still take them one change at a
    // time: down, up, down, up, and then nothing more.
    clock.Advance(500); // every event is due at once
    std::vector<bool> down;
    for (int pass = 0; pass < 5; ++pass) {
        EXPECT_EQ(Pass(), std::nullopt);
        down.push_back(os::IsKeyDown(os::vk::Space));
    }
    EXPECT_EQ(down, (std::vector<bool>{true, false, true, false, false}));
}

TEST_F(WindowTest, ASteppedClockMovesOncePerPassAndAtEveryWait) {
    DrivenClock released; // back to real time whatever happens
    // From here the clock stands still except for 16 ms at each pass and the length of each wait,
    // which makes a run repeatable.
    os::StepClock(16);
    EXPECT_EQ(os::ClockStepMs(), 16u);
    std::unique_ptr<os::Window> window = Create();
    const std::uint32_t start = os::GetTickCount();
    EXPECT_EQ(Pass(), std::nullopt);
    EXPECT_EQ(os::GetTickCount(), start + 16);
    EXPECT_EQ(Pass(), std::nullopt);
    EXPECT_EQ(os::GetTickCount(), start + 32);
    // A wait moves the clock by its own 5 ms, not by a whole step: 32 becomes 37.
    os::Sleep(5);
    EXPECT_EQ(os::GetTickCount(), start + 37);
    // A step of 0 gives the clock back to real time.
    os::StepClock(0);
    EXPECT_FALSE(os::IsClockDriven());
    EXPECT_EQ(os::ClockStepMs(), 0u);

    // A step is a whole number up to 1000. A larger one, a sign, a unit after the number, an empty
    // text or null gives 0, which means no stepping.
    const std::pair<const char *, std::uint32_t> texts[] = {{"16", 16},  {"1000", 1000}, {"0", 0},
                                                            {"", 0},     {"x", 0},       {"1001", 0},
                                                            {"16ms", 0}, {"-1", 0},      {nullptr, 0}};
    for (const auto &[text, step] : texts)
        EXPECT_EQ(os::ParseClockStep(text), step) << (text ? text : "null");
}

TEST_F(WindowTest, TheWheelTurnsInNotchesOf120AndIsTakenOnce) {
    DrivenClock clock(0);
    std::string error;
    std::optional<os::InputScript> script =
        os::ParseInputScript("0 move 5 6\n0 wheel 2\n0 wheel -3\n", error);
    ASSERT_TRUE(script) << error;
    os::SetWindowBackend(std::make_unique<os::HeadlessWindowBackend>(*script));
    std::unique_ptr<os::Window> window = Create();
    m_Recorder.seen.clear();
    EXPECT_EQ(Pass(), std::nullopt);
    ASSERT_EQ(Kinds(m_Recorder.seen),
              (std::vector<std::uint32_t>{os::msg::MouseMove, os::msg::MouseWheel, os::msg::MouseWheel}));
    // Two notches up are 2 times 120, three down are -3 times 120, each in a message of its own.
    // The total taken below is 240 - 360 = -120, and taking it sets it back to 0.
    EXPECT_EQ(os::WheelDelta(m_Recorder.seen[1].wParam), 240);
    EXPECT_EQ(os::WheelDelta(m_Recorder.seen[2].wParam), -360);
    EXPECT_EQ(m_Recorder.seen[2].lParam, os::PackPoint({5, 6}));
    EXPECT_EQ(os::TakeWheelDelta(), -120);
    EXPECT_EQ(os::TakeWheelDelta(), 0);
}

TEST_F(WindowTest, ASideModifierHoldsThePlainOneUntilBothSidesAreUp) {
    os::SetKeyDown(os::vk::LShift, true);
    os::SetKeyDown(os::vk::RShift, true);
    // The right Shift is still held, so the plain Shift must not go up with the left one.
    os::SetKeyDown(os::vk::LShift, false);
    EXPECT_TRUE(os::IsKeyDown(os::vk::Shift));
    os::SetKeyDown(os::vk::RShift, false);
    EXPECT_FALSE(os::IsKeyDown(os::vk::Shift));
    os::SetKeyDown(os::vk::RControl, true);
    EXPECT_TRUE(os::IsKeyDown(os::vk::Control));
    EXPECT_FALSE(os::IsKeyDown(os::vk::Alt));
}

TEST_F(WindowTest, EveryChangeOfTheKeyTableIsKeptInOrderUntilTaken) {
    using Change = os::KeyChange;
    os::SetKeyDown(os::vk::LButton, true);
    os::SetKeyDown(os::vk::LButton, false);
    os::SetKeyDown(os::vk::LButton, false); // no change
    os::SetKeyDown(os::vk::LShift, true);   // not the plain Shift that follows it
    os::SetKeyDown(os::vk::Escape, true);
    os::SetKeyDown(os::vk::Escape, false);
    EXPECT_FALSE(os::IsKeyDown(os::vk::LButton));
    // The list keeps the short click that the key table no longer shows. The second release
    // changed nothing and is missing, and pressing the left Shift gives one entry although the
    // plain Shift went down as well.
    EXPECT_EQ(os::TakeKeyChanges(), (std::vector<Change>{{os::vk::LButton, true},
                                                         {os::vk::LButton, false},
                                                         {os::vk::LShift, true},
                                                         {os::vk::Escape, true},
                                                         {os::vk::Escape, false}}));
    EXPECT_TRUE(os::TakeKeyChanges().empty());
    // A reader that never looks gets the newest changes only.
    for (std::size_t i = 0; i < os::kMaxKeyChanges + 10; ++i)
        os::SetKeyDown(os::vk::Space, i % 2 == 0);
    // Each turn of the loop is a real change, ten more than the list can hold. The oldest are
    // dropped, so the last entry is the release made in the final turn.
    const std::vector<Change> kept = os::TakeKeyChanges();
    ASSERT_EQ(kept.size(), os::kMaxKeyChanges);
    EXPECT_EQ(kept.back(), (Change{os::vk::Space, false}));
}

TEST_F(WindowTest, APressIsSeenOnceByItsKeysReaderEvenWhenTheKeyIsUpAgain) {
    os::SetKeyDown(os::vk::Space, true);
    os::SetKeyDown(os::vk::Space, false);
    EXPECT_FALSE(os::IsKeyDown(os::vk::Space));
    // The press is remembered apart from the key's state, so a reader that comes after the release
    // still gets it, once.
    EXPECT_TRUE(os::TakeKeyPress(os::vk::Space));
    EXPECT_FALSE(os::TakeKeyPress(os::vk::Space)) << "taken";
    // A held key was pressed once; its release is no press.
    os::SetKeyDown(os::vk::Escape, true);
    // Setting a key that is already down is no new press, so a held key does not fire again and
    // again.
    os::SetKeyDown(os::vk::Escape, true);
    EXPECT_TRUE(os::TakeKeyPress(os::vk::Escape));
    os::SetKeyDown(os::vk::Escape, false);
    EXPECT_FALSE(os::TakeKeyPress(os::vk::Escape));
    EXPECT_FALSE(os::TakeKeyPress(-1));
    // Count is one past the last key code.
    EXPECT_FALSE(os::TakeKeyPress(os::vk::Count));
    os::SetKeyDown(os::vk::Space, true);
    // A reset also forgets presses nobody has taken, so one run's input does not leak into the
    // next.
    os::ResetWindowSystem();
    EXPECT_FALSE(os::TakeKeyPress(os::vk::Space));
}

TEST_F(WindowTest, PadsOutsideTheTwoTheGameReadsAreDetached) {
    os::SetJoystick(1, {true, 0x100, 0.5f, -1.0f, 0.0f});
    // Only pads 0 and 1 exist; a state set for another number is ignored, and reading it gives a
    // detached pad.
    os::SetJoystick(2, {true, 1, 0, 0, 0});
    EXPECT_EQ(os::Joystick(1), (os::JoystickState{true, 0x100, 0.5f, -1.0f, 0.0f}));
    EXPECT_FALSE(os::Joystick(2).attached);
    EXPECT_FALSE(os::Joystick(-1).attached);
    os::ResetWindowSystem();
    EXPECT_FALSE(os::Joystick(1).attached);
}

TEST_F(WindowTest, TheInputRecordWritesWhatReachedTheWindowAsAScript) {
    DrivenClock clock(1000);
    const std::filesystem::path record = m_Sandbox.Folder().Path() / "record.input";
    ::setenv("MORVANE_INPUT_RECORD", record.c_str(), 1);
    // The reset comes after the variable is set, so that recording starts with the new window
    // system. It also clears the classes, hence the registration that follows.
    os::ResetWindowSystem();
    os::RegisterWindowClass("Morvane 2MainWindowClass", RecordingProcedure);
    const char *script = "0 move 12 34\n"
                         "0 click right\n"
                         "50 key grave\n"
                         "60 keydown numpadenter\n"
                         "60 keydown numpad7\n"
                         "70 wheel -2\n"
                         "80 deactivate\n"
                         "90 activate\n"
                         "100 close\n";
    std::string error;
    std::optional<os::InputScript> parsed = os::ParseInputScript(script, error);
    ASSERT_TRUE(parsed) << error;
    os::SetWindowBackend(std::make_unique<os::HeadlessWindowBackend>(*parsed));
    std::unique_ptr<os::Window> window = Create();
    // Twelve passes 10 ms apart cover the times 0 to 110, enough for the script's last event at
    // 100.
    for (int pass = 0; pass < 12; ++pass) {
        Pass();
        clock.Advance(10);
    }
    // Window and window system are taken down before the file is read, so that the record is
    // finished by then.
    window.reset();
    os::ResetWindowSystem();
    ::unsetenv("MORVANE_INPUT_RECORD");
    // Times count from the start although the clock began at 1000. The record shows when things
    // arrived, not how the script put them: the click at 0 becomes a press at 0 and a release one
    // pass later at 10, and the grave key comes up at 60. The result is itself a valid script.
    EXPECT_EQ(os::ReadTextFile(record).value_or(""), "0 move 12 34\n"
                                                     "0 press right\n"
                                                     "10 release right\n"
                                                     "50 keydown grave\n"
                                                     "60 keyup grave\n"
                                                     "60 keydown numpadenter\n"
                                                     "60 keydown numpad7\n"
                                                     "70 wheel -2\n"
                                                     "80 deactivate\n"
                                                     "90 activate\n"
                                                     "100 close\n");
}

TEST(InputScript, EveryKeyNameReadsBackAsItsKey) {
    // Codes without a name are skipped. For the others, reading the name back must give the same
    // code, so no two keys may share a name; a recorded script would otherwise play back another
    // key.
    for (int key = 1; key < os::vk::Count; ++key) {
        if (std::string name = os::KeyName(key); !name.empty()) {
            EXPECT_EQ(os::KeyFromName(name), key) << name;
        }
    }
    // Mouse buttons have no key name, as scripts reach them through press, release and click.
    EXPECT_EQ(os::KeyName(os::vk::LButton), "");
}

TEST_F(WindowTest, TheDefaultBackEndTakesTheScriptFromTheEnvironment) {
    DrivenClock clock(0);
    std::string file = m_Sandbox.Folder().Write("input.txt", "0 close\n").string();
    ::setenv("MORVANE_INPUT_SCRIPT", file.c_str(), 1);
    // The default back end takes the variable when it is made, so the earlier one has to be
    // dropped first.
    os::ResetWindowSystem();
    os::RegisterWindowClass("Morvane 2MainWindowClass", RecordingProcedure);
    std::unique_ptr<os::Window> window = Create();
    EXPECT_EQ(Pass(), 7);

    // A script that cannot be read is reported and left out.
    testing_support::DebugCapture debugger;
    file = m_Sandbox.Folder().Write("bad.txt", "0 fly\n").string();
    ::setenv("MORVANE_INPUT_SCRIPT", file.c_str(), 1);
    // The window goes before the reset takes away the system it belongs to.
    window.reset();
    os::ResetWindowSystem();
    // Asking for the back end is enough to make it, and that is when the script is read and the
    // mistake reported. No window is needed.
    os::CurrentWindowBackend();
    ::unsetenv("MORVANE_INPUT_SCRIPT");
    EXPECT_EQ(debugger.Take(),
              "Input script '" + file + "' has an error, line 1: unknown event: running without it\n");
}

} // namespace
