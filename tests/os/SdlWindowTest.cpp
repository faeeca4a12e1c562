// The SDL window back end on SDL's dummy video driver: what SDL reports
// reaches the game as the headless script's messages, key states and cursor
// positions; the choice between the back ends.

#include "os/SdlWindow.h"
#include "os/Window.h"

#include "support/RuntimeSandbox.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

// The window procedure is a plain function with no way to the fixture, so it records into a
// global. The fixture empties it after its set-up and again at the end, to keep one test's
// messages out of the next.
std::vector<os::Message> g_Seen;

std::intptr_t RecordingProcedure(os::Window *window, std::uint32_t message, std::uintptr_t wParam,
                                 std::intptr_t lParam) {
    g_Seen.push_back({window, message, wParam, lParam});
    // The default handling still has to run, since the tests also look at the window's state.
    return os::DefWindowProc(window, message, wParam, lParam);
}

// Sets an environment variable for one test.
class ScopedVariable {
public:
    // The old value is copied before the variable is changed, because setenv or unsetenv may
    // invalidate the pointer getenv returned. A null value removes the variable for the scope.
    ScopedVariable(const char *name, const char *value) : m_Name(name) {
        if (const char *old = std::getenv(name))
            m_Old = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedVariable() {
        if (m_Old)
            ::setenv(m_Name, m_Old->c_str(), 1);
        else
            ::unsetenv(m_Name);
    }

private:
    // Kept as a pointer, not copied, so the name must outlive the object; the callers here pass
    // literals.
    const char *m_Name;
    // Empty when the variable was not set at all, which the destructor restores by unsetting it; a
    // variable set to an empty text is put back as such.
    std::optional<std::string> m_Old;
};

class SdlWindowTest : public testing::Test {
protected:
    // An ASSERT cannot be used in a constructor, so a back end that does not start is reported
    // with ADD_FAILURE. m_Sdl then stays null, and the tests stop at their first assertion.
    SdlWindowTest() {
        std::string failure;
        std::unique_ptr<os::WindowBackend> backend = os::MakeSdlWindowBackend({}, failure);
        if (!backend) {
            ADD_FAILURE() << "SDL's dummy video driver does not start: " << failure;
            return;
        }
        os::SetWindowBackend(std::move(backend));
        os::RegisterWindowClass("SdlTestClass", RecordingProcedure);
        m_Window =
            os::CreateWindow("SdlTestClass", "Morvane 2", os::WindowStyle::Captioned, 0, 0, 0, 0, nullptr);
        // The window is created with no size and then given a frame computed from the wanted
        // client area, so that the part drawn in is exactly 800 by 600, whatever the caption adds.
        m_Window->SetFrame(os::AdjustWindowRect({0, 0, 800, 600}, os::WindowStyle::Captioned));
        m_Window->Show();
        m_Sdl = SDL_GetWindowFromID(FindWindowId());
        // Creating, sizing and showing the window may bring messages of their own. They are
        // handled and forgotten here, so that a test sees only what it caused.
        Drain();
        g_Seen.clear();
    }
    ~SdlWindowTest() override {
        // The window goes before the list is cleared, so that anything its destruction sends to
        // the procedure does not stay behind.
        m_Window.reset();
        g_Seen.clear();
    }

    // Finds SDL's window by its title, trying ids 1 to 9999. The result 0 is no window's id, so
    // looking it up gives null; a change of the caption in the constructor must be made here too.
    static Uint32 FindWindowId() {
        for (Uint32 id = 1; id < 10000; ++id)
            if (SDL_Window *window = SDL_GetWindowFromID(id);
                window && std::string(SDL_GetWindowTitle(window)) == "Morvane 2")
                return id;
        return 0;
    }

    // Events pushed to SDL reach the key table, the cursor and the procedure while the messages
    // are being fetched, so a check on any of these needs a Drain before it.
    void Drain() {
        os::Message message;
        while (os::PeekMessage(message))
            os::DispatchMessage(message);
    }

    void Push(SDL_Event event) {
        event.window.windowID = SDL_GetWindowID(m_Sdl);
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }
    // The position is in SDL's window coordinates, which differ from frame pixels as soon as the
    // window is not 800 by 600.
    void Motion(int x, int y) {
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.windowID = SDL_GetWindowID(m_Sdl);
        event.motion.x = x;
        event.motion.y = y;
        SDL_PushEvent(&event);
    }
    void Button(Uint8 button, bool down, int x, int y) {
        SDL_Event event{};
        event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.windowID = SDL_GetWindowID(m_Sdl);
        event.button.button = button;
        event.button.x = x;
        event.button.y = y;
        SDL_PushEvent(&event);
    }
    // Only the scan code is filled in and the key symbol stays 0, so the back end has to recognise
    // the key by its scan code.
    void Key(SDL_Scancode code, bool down) {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.windowID = SDL_GetWindowID(m_Sdl);
        event.key.keysym.scancode = code;
        SDL_PushEvent(&event);
    }
    void WindowEvent(Uint8 what) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = SDL_GetWindowID(m_Sdl);
        event.window.event = what;
        SDL_PushEvent(&event);
    }

    // Declared first, so that the dummy driver is chosen before the constructor body starts SDL,
    // and the old value comes back only after the window and the sandbox are gone.
    ScopedVariable m_Video{"SDL_VIDEODRIVER", "dummy"};
    testing_support::RuntimeSandbox m_Sandbox;
    std::unique_ptr<os::Window> m_Window;
    // A borrowed pointer: the window behind it belongs to the back end and is gone once m_Window
    // is reset.
    SDL_Window *m_Sdl = nullptr;
};

TEST_F(SdlWindowTest, TheWindowHasTheGamesSizeAndCaption) {
    ASSERT_NE(m_Sdl, nullptr);
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(m_Sdl, &width, &height);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
    EXPECT_TRUE(os::CurrentWindowBackend().ShowsWindows());
    // SDL_QUERY asks for the cursor's state without changing it.
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
}

TEST_F(SdlWindowTest, MouseKeysWheelFocusAndCloseBecomeTheScriptsMessages) {
    ASSERT_NE(m_Sdl, nullptr);
    Motion(400, 300);
    // The press lies ten pixels from the last motion in both directions, and no motion comes
    // between. The cursor must therefore take over the press's own position.
    Button(SDL_BUTTON_LEFT, true, 410, 310);
    Key(SDL_SCANCODE_A, true);
    Key(SDL_SCANCODE_KP_ENTER, true);
    Key(SDL_SCANCODE_GRAVE, true);
    Key(SDL_SCANCODE_RSHIFT, true);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.windowID = SDL_GetWindowID(m_Sdl);
    // One notch backwards: SDL counts whole notches, the game 120 for each, so -1 arrives as -120.
    wheel.wheel.y = -1;
    SDL_PushEvent(&wheel);
    WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    Drain();

    EXPECT_EQ(os::CursorPosition(), (os::Point{410, 310}));
    // Losing the focus released nothing: the button and the keys pressed before it are still down.
    EXPECT_TRUE(os::IsKeyDown(os::vk::LButton));
    EXPECT_TRUE(os::IsKeyDown('A'));
    EXPECT_TRUE(os::IsKeyDown(os::vk::NumpadEnter));
    // The numeric pad's Enter has a code of its own and does not count as Return.
    EXPECT_FALSE(os::IsKeyDown(os::vk::Return));
    EXPECT_TRUE(os::IsKeyDown(os::vk::Grave));
    // The message for this key carries RShift, while the key table also holds the plain Shift
    // down.
    EXPECT_TRUE(os::IsKeyDown(os::vk::Shift));
    EXPECT_EQ(os::TakeWheelDelta(), -120);
    EXPECT_FALSE(m_Window->IsActive());
    struct Expected {
        std::uint32_t message;
        std::uintptr_t wParam;
        std::intptr_t lParam;
    };
    // The wheel event was given no position, so its message carries the cursor's, left at 410, 310
    // by the press.
    const std::vector<Expected> expected = {
        {os::msg::MouseMove, 0, os::PackPoint({400, 300})},
        {os::msg::LButtonDown, 0, os::PackPoint({410, 310})},
        {os::msg::KeyDown, 'A', 0},
        {os::msg::KeyDown, os::vk::NumpadEnter, 0},
        {os::msg::KeyDown, os::vk::Grave, 0},
        {os::msg::KeyDown, os::vk::RShift, 0},
        {os::msg::MouseWheel, os::PackWheel(-120), os::PackPoint({410, 310})},
        {os::msg::ActivateApp, 0, 0},
    };
    // Paint messages are left out of the comparison, since input does not decide when a repaint is
    // asked for.
    std::vector<os::Message> seen;
    for (const os::Message &message : g_Seen)
        if (message.message != os::msg::Paint)
            seen.push_back(message);
    // Fatal on purpose, because the loop below indexes both lists with one counter.
    ASSERT_EQ(seen.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(seen[i].message, expected[i].message) << i;
        EXPECT_EQ(seen[i].wParam, expected[i].wParam) << i;
        EXPECT_EQ(seen[i].lParam, expected[i].lParam) << i;
    }

    g_Seen.clear();
    Button(SDL_BUTTON_LEFT, false, 410, 310);
    Key(SDL_SCANCODE_A, false);
    WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    WindowEvent(SDL_WINDOWEVENT_CLOSE);
    Drain();
    EXPECT_FALSE(os::IsKeyDown(os::vk::LButton));
    EXPECT_FALSE(os::IsKeyDown('A'));
    EXPECT_TRUE(m_Window->IsActive());
    std::vector<std::uint32_t> kinds;
    for (const os::Message &message : g_Seen)
        if (message.message != os::msg::Paint)
            kinds.push_back(message.message);
    EXPECT_EQ(kinds, (std::vector<std::uint32_t>{os::msg::LButtonUp, os::msg::KeyUp, os::msg::ActivateApp,
                                                 os::msg::Close}));
}

TEST_F(SdlWindowTest, MousePositionsAreInFramePixelsWhateverTheWindowSize) {
    ASSERT_NE(m_Sdl, nullptr);
    const std::vector<std::uint32_t> frame(800 * 600, 0xFF336699);
    // Gives the window a frame of known size for the positions to be mapped onto.
    m_Window->Present(frame, 800, 600);
    struct Case {
        int windowWidth, windowHeight, x, y;
        os::Point expected;
    };
    // The frame keeps its shape and is centred. At 1600 by 1200 the scale is 2, so 800, 600
    // becomes 400, 300. At 1000 by 600 the scale is 1 with 200 spare columns, so x 500 becomes
    // 400, and x 50 would become -50 and is held at 0.
    const Case cases[] = {
        {800, 600, 799, 599, {799, 599}},
        {1600, 1200, 800, 600, {400, 300}},
        {1000, 600, 100, 0, {0, 0}}, // bars of 100 on both sides
        {1000, 600, 500, 300, {400, 300}},
        {1000, 600, 50, 300, {0, 300}}, // on a bar: held at the frame's edge
        {800, 700, 400, 50, {400, 0}},  // bars of 50 above and below
    };
    for (const Case &c : cases) {
        SDL_SetWindowSize(m_Sdl, c.windowWidth, c.windowHeight);
        Motion(c.x, c.y);
        Drain();
        EXPECT_EQ(os::CursorPosition(), c.expected)
            << c.windowWidth << "x" << c.windowHeight << " at " << c.x << "," << c.y;
    }
}

TEST_F(SdlWindowTest, PressesOnTheBarsBesideTheFrameAreIgnored) {
    ASSERT_NE(m_Sdl, nullptr);
    const std::vector<std::uint32_t> frame(800 * 600, 0xFF336699);
    m_Window->Present(frame, 800, 600);
    SDL_SetWindowSize(m_Sdl, 1000, 600); // bars of 100 on both sides
    Drain();
    // Drops what the resize brought. The lists in this test are compared without filtering out
    // Paint, so they have to start empty.
    g_Seen.clear();
    // The picture covers columns 100 to 899, so one press falls on each bar.
    for (int x : {50, 950}) {
        Button(SDL_BUTTON_LEFT, true, x, 300);
        Drain();
        EXPECT_FALSE(os::IsKeyDown(os::vk::LButton)) << x;
        Button(SDL_BUTTON_LEFT, false, x, 300);
        Drain();
    }
    // Neither the presses nor their releases left a trace, in the messages or in the list of key
    // changes.
    EXPECT_TRUE(g_Seen.empty());
    EXPECT_TRUE(os::TakeKeyChanges().empty());

    // A press on the picture is released on a bar all the same.
    Button(SDL_BUTTON_LEFT, true, 101, 300);
    Drain();
    EXPECT_TRUE(os::IsKeyDown(os::vk::LButton));
    // A release has to count wherever it happens; if it were dropped on the bar, the button would
    // stay down for the game.
    Button(SDL_BUTTON_LEFT, false, 50, 300);
    Drain();
    EXPECT_FALSE(os::IsKeyDown(os::vk::LButton));
    std::vector<std::uint32_t> kinds;
    for (const os::Message &message : g_Seen)
        kinds.push_back(message.message);
    EXPECT_EQ(kinds, (std::vector<std::uint32_t>{os::msg::LButtonDown, os::msg::LButtonUp}));
}

TEST_F(SdlWindowTest, AGamePadGivesItsButtonsAndStick) {
    ASSERT_NE(m_Sdl, nullptr);
    // A virtual pad with 3 axes, 12 buttons and no hats.
    const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 3, 12, 0);
    ASSERT_GE(device, 0) << SDL_GetError();
    // The pad is noticed and opened while messages are fetched. SDL_JoystickFromInstanceID finds
    // opened pads only, so without this Drain it would give null.
    Drain();
    ASSERT_TRUE(os::Joystick(0).attached);
    SDL_Joystick *pad = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(device));
    ASSERT_NE(pad, nullptr);
    SDL_JoystickSetVirtualButton(pad, 8, SDL_PRESSED); // the ninth button: the pause
    // The raw range is lopsided, 32767 one way and -32768 the other, yet both ends must come out
    // as exactly 1 and -1.
    SDL_JoystickSetVirtualAxis(pad, 0, 32767);
    SDL_JoystickSetVirtualAxis(pad, 1, -32768);
    // Values set on a virtual pad become current at the next update.
    SDL_JoystickUpdate();
    Drain();
    os::JoystickState state = os::Joystick(0);
    // Button 8, counted from 0, is bit 8, which is 0x100.
    EXPECT_EQ(state.buttons, 0x100u);
    EXPECT_FLOAT_EQ(state.x, 1.0f);
    EXPECT_FLOAT_EQ(state.y, -1.0f);
    SDL_JoystickDetachVirtual(device);
    Drain();
    EXPECT_FALSE(os::Joystick(0).attached);
}

TEST(SdlFullScreen, APopupWindowCoversTheScreenWithTheFrameScaledToIt) {
    ScopedVariable video("SDL_VIDEODRIVER", "dummy");
    testing_support::RuntimeSandbox sandbox;
    std::string failure;
    std::unique_ptr<os::WindowBackend> backend = os::MakeSdlWindowBackend({}, failure);
    ASSERT_TRUE(backend) << failure;
    os::SetWindowBackend(std::move(backend));
    os::RegisterWindowClass("SdlTestClass", RecordingProcedure);
    std::unique_ptr<os::Window> window =
        os::CreateWindow("SdlTestClass", "Full", os::WindowStyle::Popup, 0, 0, 800, 600, nullptr);
    window->Show();
    SDL_Window *sdl = nullptr;
    for (Uint32 id = 1; id < 10000 && !sdl; ++id)
        if (SDL_Window *candidate = SDL_GetWindowFromID(id);
            candidate && std::string(SDL_GetWindowTitle(candidate)) == "Full")
            sdl = candidate;
    ASSERT_NE(sdl, nullptr);
    EXPECT_NE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(sdl, &width, &height);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = SDL_GetWindowID(sdl);
    // The middle of the window is the middle of the frame at any screen size, because the bars are
    // equal on both sides. The test can therefore expect 400, 300 without knowing the dummy
    // screen's size.
    motion.motion.x = width / 2;
    motion.motion.y = height / 2;
    SDL_PushEvent(&motion);
    os::Message message;
    while (os::PeekMessage(message))
        os::DispatchMessage(message);
    EXPECT_EQ(os::CursorPosition(), (os::Point{400, 300})) << width << "x" << height;
    // Asked away from the full-screen game, the window goes down.
    window->Minimize();
    EXPECT_TRUE(window->IsMinimized());
    window.reset();
    g_Seen.clear();
}

TEST(WindowBackendChoice, HeadlessWhenAskedOrWithoutADisplay) {
    testing_support::RuntimeSandbox sandbox;
    std::string note;
    {
        ScopedVariable window("MORVANE_WINDOW", "headless");
        // A display is named here, so that the headless choice can come only from MORVANE_WINDOW.
        ScopedVariable display("DISPLAY", ":0");
        EXPECT_FALSE(os::MakeWindowBackendForScreen(note)->ShowsWindows());
        EXPECT_EQ(note, "");
    }
    {
        ScopedVariable window("MORVANE_WINDOW", nullptr);
        ScopedVariable display("DISPLAY", nullptr);
        // Both display variables are removed, as either one would count as a screen to show
        // windows on.
        ScopedVariable wayland("WAYLAND_DISPLAY", nullptr);
        EXPECT_FALSE(os::MakeWindowBackendForScreen(note)->ShowsWindows());
        EXPECT_EQ(note, "");
    }
    {
        ScopedVariable window("MORVANE_WINDOW", "sdl");
        ScopedVariable video("SDL_VIDEODRIVER", "dummy");
        EXPECT_TRUE(os::MakeWindowBackendForScreen(note)->ShowsWindows());
        EXPECT_EQ(note, "");
    }
}

TEST(WindowBackendChoice, SdlThatCannotStartFallsBackToHeadlessWithOneNote) {
    testing_support::RuntimeSandbox sandbox;
    ScopedVariable window("MORVANE_WINDOW", "sdl");
    ScopedVariable video("SDL_VIDEODRIVER", "no-such-driver");
    // SDL keeps its video started once it runs; this needs it stopped.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    std::string note;
    EXPECT_FALSE(os::MakeWindowBackendForScreen(note)->ShowsWindows());
    // Only the beginning and the end of the note are compared; SDL's own reason stands between
    // them.
    EXPECT_EQ(note.rfind("SDL cannot start (", 0), 0u) << note;
    EXPECT_NE(note.find("): running headless"), std::string::npos) << note;
}

} // namespace
