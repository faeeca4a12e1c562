/*
 * Keeps the windows, their message queue and the input state in one shared WindowSystem, and moves
 * messages from the back end to window procedures. CreateWindow lists a window and the destructor
 * takes it off again; sending and posting check that list first, so messages for a destroyed
 * window are dropped. PeekMessage lets the back end pump once per pass, then hands out the queue,
 * which the main loop passes on through DispatchMessage. Key, wheel and pad setters fill tables
 * that the game reads on its own, outside the queue.
 */
#include "os/Window.h"

#include "os/Clock.h"
#include "os/HeadlessWindow.h"
#include "os/Paths.h"

#include "os/Shots.h"
#include "os/Text.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <deque>
#include <map>
#include <utility>
#include <vector>

namespace os {

namespace {

// A frame and caption of fixed size around a windowed client area.
constexpr int kBorder = 3;
constexpr int kCaption = 23;

// Window pointers here do not own: the unique_ptr from CreateWindow does, and the destructor
// removes the pointer.
struct WindowSystem {
    std::map<std::string, WindowProcedure> classes; // by lower-case name
    std::vector<Window *> windows;                  // oldest first
    std::deque<Message> queue;
    // Kept apart from the queue so that messages posted after the quit request still come before
    // it.
    bool quitPosted = false;
    int quitCode = 0;
    // Set by the first PeekMessage of a pass and cleared when one returns false.
    bool pumpedThisPass = false;
    std::map<std::string, std::uint32_t> registered; // by lower-case name
    std::bitset<vk::Count> keys;
    std::bitset<vk::Count> pressed; // went down since its reader last looked
    std::deque<KeyChange> keyChanges;
    Point cursor;
    int cursorCount = 0;
    int wheel = 0;
    std::array<JoystickState, kJoystickCount> joysticks{};
    std::unique_ptr<WindowBackend> backend;
};

WindowSystem &System() {
    static WindowSystem system;
    return system;
}

// Compares the pointer with the list and does not follow it.
bool IsAlive(const Window *window) {
    const std::vector<Window *> &windows = System().windows;
    return window && std::find(windows.begin(), windows.end(), window) != windows.end();
}

} // namespace

namespace {
// Incremented before use, so the first window gets 1 and 0 stays free for "no window".
// ResetWindowSystem leaves it alone, so numbers are not handed out again.
std::uint32_t g_LastWindowId = 0;
} // namespace

Window::Window(std::string_view title, WindowStyle style, WindowProcedure procedure)
    : m_Id(++g_LastWindowId), m_Title(title), m_Style(style), m_Procedure(procedure) {}

// Also undoes a creation that the procedure refused. Detach comes while the window's members can
// still be read.
Window::~Window() {
    WindowSystem &system = System();
    std::erase_if(system.queue, [this](const Message &message) { return message.window == this; });
    std::erase(system.windows, this);
    CurrentWindowBackend().Detach(*this);
}

int Window::ClientWidth() const {
    int frame = m_Style == WindowStyle::Captioned ? 2 * kBorder : 0;
    return std::max(0, m_Frame.Width() - frame);
}

// For a captioned window the frame takes 3 + 23 + 3 = 29 rows, so a frame 509 high has a client
// area of 480. A frame smaller than its border gives 0, not a negative size.
int Window::ClientHeight() const {
    int frame = m_Style == WindowStyle::Captioned ? kBorder + kCaption + kBorder : 0;
    return std::max(0, m_Frame.Height() - frame);
}

void Window::SetFrame(const Rect &frame) {
    m_Frame = frame;
}

void Window::Show() {
    m_Visible = true;
    m_Minimized = false;
    CurrentWindowBackend().Show(*this);
    // Queued, not sent: the procedure sees the paint when the loop dispatches it, not inside Show.
    PostMessage(this, msg::Paint, 0, 0);
}

void Window::Minimize() {
    m_Minimized = true;
    CurrentWindowBackend().Minimize(*this);
}

void Window::Update() {}

// The same pixels go on to SaveShotsOfFrame whichever back end is set, so shots do not depend on a
// screen.
void Window::Present(std::span<const std::uint32_t> pixels, int width, int height, bool vsync) {
    CurrentWindowBackend().Present(*this, pixels, width, height, vsync);
    SaveShotsOfFrame(pixels, width, height);
}

Window *WindowFromId(std::uint32_t id) {
    const std::vector<Window *> &windows = System().windows;
    const auto found = std::find_if(windows.begin(), windows.end(),
                                    [id](const Window *window) { return window->Id() == id; });
    return id != 0 && found != windows.end() ? *found : nullptr;
}

bool RegisterWindowClass(std::string_view className, WindowProcedure procedure) {
    if (className.empty() || !procedure)
        return false;
    // The emplace keeps an existing entry, so a second registration of a name fails and the first
    // procedure stays.
    return System().classes.emplace(ToLower(className), procedure).second;
}

std::unique_ptr<Window> CreateWindow(std::string_view className, std::string_view title, WindowStyle style,
                                     int x, int y, int width, int height, void *creationParameter) {
    WindowSystem &system = System();
    auto found = system.classes.find(ToLower(className));
    if (found == system.classes.end())
        return nullptr;
    StartInputRecord();
    // Built with new because the constructor is private to Window and this friend, out of reach of
    // make_unique.
    std::unique_ptr<Window> window(new Window(title, style, found->second));
    window->SetFrame({x, y, x + std::max(0, width), y + std::max(0, height)});
    // Must come before the first SendMessage, which ignores windows that are not in the list;
    // NcCreate would then return 0 and refuse the window.
    system.windows.push_back(window.get());
    CurrentWindowBackend().Attach(*window);
    if (SendMessage(window.get(), msg::NcCreate, 0, reinterpret_cast<std::intptr_t>(creationParameter)) == 0)
        return nullptr;
    SendMessage(window.get(), msg::Create, 0, reinterpret_cast<std::intptr_t>(creationParameter));
    return window;
}

// The inverse of ClientWidth and ClientHeight: a captioned client of 0, 0, 640, 480 gives -3, -26,
// 643, 483, which is 646 by 509 outside.
Rect AdjustWindowRect(const Rect &client, WindowStyle style) {
    if (style == WindowStyle::Popup)
        return client;
    return {client.left - kBorder, client.top - kCaption - kBorder, client.right + kBorder,
            client.bottom + kBorder};
}

// A pass runs from one false result to the next. Messages that procedures post while the loop
// drains the queue are still delivered in the same pass, but the back end is not pumped again
// until the queue was found empty.
bool PeekMessage(Message &message) {
    WindowSystem &system = System();
    if (!system.pumpedThisPass) {
        // Set before the pump, so a PeekMessage called from within it does not pump again.
        system.pumpedThisPass = true;
        // With a clock step set, time moves by that step once a pass, before the back end is given
        // the tick count.
        if (const std::uint32_t step = ClockStepMs())
            AdvanceClock(step);
        CurrentWindowBackend().Pump(GetTickCount());
    }
    if (!system.queue.empty()) {
        message = system.queue.front();
        system.queue.pop_front();
        return true;
    }
    if (system.quitPosted) {
        // Cleared so that one request gives one msg::Quit; the next call goes on to end the pass.
        system.quitPosted = false;
        message = {nullptr, msg::Quit, static_cast<std::uintptr_t>(system.quitCode), 0};
        return true;
    }
    system.pumpedThisPass = false;
    return false;
}

std::intptr_t DispatchMessage(const Message &message) {
    // The window may have been destroyed after PeekMessage handed the message out, when the
    // destructor could no longer remove it from the queue.
    if (message.message == msg::Quit || !IsAlive(message.window))
        return 0;
    return SendMessage(message.window, message.message, message.wParam, message.lParam);
}

std::intptr_t SendMessage(Window *window, std::uint32_t message, std::uintptr_t wParam,
                          std::intptr_t lParam) {
    if (!IsAlive(window))
        return 0;
    return window->Procedure()(window, message, wParam, lParam);
}

bool PostMessage(Window *window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    if (!IsAlive(window))
        return false;
    System().queue.push_back({window, message, wParam, lParam});
    // Recorded as it was queued. Messages that go straight through SendMessage do not pass here.
    RecordInputMessage(System().queue.back());
    return true;
}

// A second call before the message is taken replaces the code and does not add another quit.
void PostQuitMessage(int exitCode) {
    WindowSystem &system = System();
    system.quitPosted = true;
    system.quitCode = exitCode;
}

std::intptr_t DefWindowProc(Window *window, std::uint32_t message, std::uintptr_t wParam,
                            std::intptr_t lParam) {
    (void)lParam;
    if (!IsAlive(window))
        return 0;
    switch (message) {
    case msg::NcCreate:
        // A procedure that passes NcCreate on to here accepts the window; 0 would make
        // CreateWindow refuse it.
        return 1;
    case msg::SysCommand:
        // The low four bits are masked off before comparing, so 0xF023 still counts as Minimize
        // (0xF020).
        if ((wParam & 0xFFF0) == syscmd::Minimize)
            window->Minimize();
        return 0;
    default:
        return 0;
    }
}

std::uint32_t RegisterWindowMessage(std::string_view name) {
    if (name.empty())
        return 0;
    WindowSystem &system = System();
    // The size is read before the insertion: the first name gets 0xC000, the second 0xC001. A
    // known name keeps its entry and the new number is discarded.
    auto [entry, added] = system.registered.emplace(
        ToLower(name), msg::FirstRegistered + static_cast<std::uint32_t>(system.registered.size()));
    return entry->second;
}

bool IsKeyDown(int virtualKey) {
    return virtualKey >= 0 && virtualKey < vk::Count &&
           System().keys.test(static_cast<std::size_t>(virtualKey));
}

void SetKeyDown(int virtualKey, bool down) {
    if (virtualKey < 0 || virtualKey >= vk::Count)
        return;
    WindowSystem &system = System();
    std::bitset<vk::Count> &keys = system.keys;
    // Only a real change is noted, so repeated downs of a held key add neither a KeyChange nor a
    // new press.
    if (keys.test(static_cast<std::size_t>(virtualKey)) != down) {
        if (system.keyChanges.size() >= kMaxKeyChanges)
            system.keyChanges.pop_front();
        system.keyChanges.push_back({virtualKey, down});
        if (down)
            system.pressed.set(static_cast<std::size_t>(virtualKey));
    }
    // Written after the comparison with the old state and before the modifiers below, which read
    // the new one. With both Shift keys down, releasing the left leaves Shift down until the right
    // goes up too.
    keys.set(static_cast<std::size_t>(virtualKey), down);
    // The plain modifier is down while either side is.
    auto both = [&keys](int plain, int left, int right) {
        keys.set(static_cast<std::size_t>(plain),
                 keys.test(static_cast<std::size_t>(left)) || keys.test(static_cast<std::size_t>(right)));
    };
    switch (virtualKey) {
    case vk::LShift:
    case vk::RShift:
        both(vk::Shift, vk::LShift, vk::RShift);
        break;
    case vk::LControl:
    case vk::RControl:
        both(vk::Control, vk::LControl, vk::RControl);
        break;
    case vk::LAlt:
    case vk::RAlt:
        both(vk::Alt, vk::LAlt, vk::RAlt);
        break;
    default:
        break;
    }
}

// Reading clears the mark, so a held key answers true once and a second reader would miss the
// press.
bool TakeKeyPress(int virtualKey) {
    if (virtualKey < 0 || virtualKey >= vk::Count)
        return false;
    std::bitset<vk::Count> &pressed = System().pressed;
    const bool was = pressed.test(static_cast<std::size_t>(virtualKey));
    pressed.reset(static_cast<std::size_t>(virtualKey));
    return was;
}

std::vector<KeyChange> TakeKeyChanges() {
    std::deque<KeyChange> &changes = System().keyChanges;
    std::vector<KeyChange> taken(changes.begin(), changes.end());
    changes.clear();
    return taken;
}

Point CursorPosition() {
    return System().cursor;
}

void SetCursorPosition(Point position) {
    System().cursor = position;
}

// The count starts at 0, so one hide gives -1 and each further hide needs its own show.
int ShowCursor(bool show) {
    return show ? ++System().cursorCount : --System().cursorCount;
}

int TakeWheelDelta() {
    return std::exchange(System().wheel, 0);
}

// Turns add up until read: 120 followed by -120 leaves 0.
void AddWheelDelta(int delta) {
    System().wheel += delta;
}

JoystickState Joystick(int index) {
    if (index < 0 || index >= kJoystickCount)
        return {};
    return System().joysticks[static_cast<std::size_t>(index)];
}

void SetJoystick(int index, const JoystickState &state) {
    if (index >= 0 && index < kJoystickCount)
        System().joysticks[static_cast<std::size_t>(index)] = state;
}

// Windows that already exist are not attached to the new back end, so set it before creating them.
// Null makes the next CurrentWindowBackend build the default.
void SetWindowBackend(std::unique_ptr<WindowBackend> backend) {
    System().backend = std::move(backend);
}

WindowBackend &CurrentWindowBackend() {
    WindowSystem &system = System();
    if (!system.backend)
        system.backend = MakeDefaultWindowBackend();
    return *system.backend;
}

// Relies on the list being oldest first; hidden and minimised windows count too.
Window *InputWindow() {
    const std::vector<Window *> &windows = System().windows;
    return windows.empty() ? nullptr : windows.back();
}

// The window list is not cleared, since living windows belong to their holders and leave it on
// destruction. Destroying one afterwards builds a default back end again, because the destructor
// calls Detach.
void ResetWindowSystem() {
    WindowSystem &system = System();
    system.classes.clear();
    system.queue.clear();
    system.quitPosted = false;
    system.quitCode = 0;
    system.pumpedThisPass = false;
    system.registered.clear();
    system.keys.reset();
    system.pressed.reset();
    system.keyChanges.clear();
    system.cursor = {};
    system.cursorCount = 0;
    system.wheel = 0;
    system.joysticks = {};
    system.backend.reset();
    ResetShots();
    ResetInputRecord();
}

} // namespace os
