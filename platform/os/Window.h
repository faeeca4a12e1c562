#pragma once
// Windows, the message queue, the key-state table and the mouse cursor, in the
// shape the player's main loop is written for: a window class with a
// procedure, a window that receives messages, a queue drained with
// PeekMessage and dispatched to the procedure.
//
// What happens on a screen is the job of a back end. The headless back end
// (the default, see HeadlessWindow.h) keeps the window as state and takes its
// input from an optional script; a back end with a real window can replace it
// through SetWindowBackend without the game noticing.
//
// One thread, as the game: nothing here is locked.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace os {

// Message numbers, in the usual desktop numbering.
namespace msg {
inline constexpr std::uint32_t Create = 0x0001;
inline constexpr std::uint32_t Destroy = 0x0002;
inline constexpr std::uint32_t Paint = 0x000F;
inline constexpr std::uint32_t Close = 0x0010;
inline constexpr std::uint32_t Quit = 0x0012;
inline constexpr std::uint32_t ActivateApp = 0x001C; // first parameter: 1 becoming active, 0 inactive
inline constexpr std::uint32_t NcCreate = 0x0081;    // second parameter: the creation parameter
inline constexpr std::uint32_t KeyDown = 0x0100;     // first parameter: the virtual key
inline constexpr std::uint32_t KeyUp = 0x0101;
inline constexpr std::uint32_t SysCommand = 0x0112; // first parameter: the command (low 4 bits free)
inline constexpr std::uint32_t MouseMove = 0x0200;  // second parameter: x in the low, y in the high 16 bits
inline constexpr std::uint32_t LButtonDown = 0x0201;
inline constexpr std::uint32_t LButtonUp = 0x0202;
inline constexpr std::uint32_t RButtonDown = 0x0204;
inline constexpr std::uint32_t RButtonUp = 0x0205;
inline constexpr std::uint32_t MButtonDown = 0x0207;
inline constexpr std::uint32_t MButtonUp = 0x0208;
// First parameter: the wheel's turn in its high 16 bits (signed, 120 a notch);
// second parameter: the position, as for the buttons.
inline constexpr std::uint32_t MouseWheel = 0x020A;
// RegisterWindowMessage hands out numbers from here on.
inline constexpr std::uint32_t FirstRegistered = 0xC000;
} // namespace msg

// System commands carried by msg::SysCommand.
namespace syscmd {
inline constexpr std::uint32_t Size = 0xF000;
inline constexpr std::uint32_t Move = 0xF010;
inline constexpr std::uint32_t Minimize = 0xF020;
inline constexpr std::uint32_t KeyMenu = 0xF100;
inline constexpr std::uint32_t ScreenSave = 0xF140;
inline constexpr std::uint32_t MonitorPower = 0xF170;
} // namespace syscmd

// Virtual keys, in the usual desktop numbering; letters and digits are their
// upper-case ASCII codes.
namespace vk {
inline constexpr int LButton = 0x01;
inline constexpr int RButton = 0x02;
inline constexpr int MButton = 0x04;
inline constexpr int Back = 0x08;
inline constexpr int Tab = 0x09;
inline constexpr int Return = 0x0D;
// Our own number: the desktop tells the keypad's Enter from Return only by a
// flag of the message, the game's key numbers tell them apart.
inline constexpr int NumpadEnter = 0x0E;
inline constexpr int Shift = 0x10;
inline constexpr int Control = 0x11;
inline constexpr int Alt = 0x12;
inline constexpr int Pause = 0x13;
inline constexpr int Escape = 0x1B;
inline constexpr int Space = 0x20;
inline constexpr int PageUp = 0x21;
inline constexpr int PageDown = 0x22;
inline constexpr int End = 0x23;
inline constexpr int Home = 0x24;
inline constexpr int Left = 0x25;
inline constexpr int Up = 0x26;
inline constexpr int Right = 0x27;
inline constexpr int Down = 0x28;
inline constexpr int Insert = 0x2D;
inline constexpr int Delete = 0x2E;
inline constexpr int Numpad0 = 0x60; // to Numpad9 = 0x69
inline constexpr int Multiply = 0x6A;
inline constexpr int Add = 0x6B;
inline constexpr int Subtract = 0x6D;
inline constexpr int Decimal = 0x6E;
inline constexpr int Divide = 0x6F;
inline constexpr int F1 = 0x70; // to F12 = 0x7B
// The left and right modifier keys; the plain Shift, Control and Alt are down
// while either is.
inline constexpr int LShift = 0xA0;
inline constexpr int RShift = 0xA1;
inline constexpr int LControl = 0xA2;
inline constexpr int RControl = 0xA3;
inline constexpr int LAlt = 0xA4;
inline constexpr int RAlt = 0xA5;
inline constexpr int Grave = 0xC0; // the key left of 1 on a US keyboard
inline constexpr int Count = 256;
} // namespace vk

class Window;

using WindowProcedure = std::intptr_t (*)(Window *window, std::uint32_t message, std::uintptr_t wParam,
                                          std::intptr_t lParam);

struct Message {
    Window *window = nullptr; // null for msg::Quit
    std::uint32_t message = 0;
    std::uintptr_t wParam = 0;
    std::intptr_t lParam = 0;
};

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const Rect &) const = default;
};

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point &) const = default;
};

enum class WindowStyle {
    Popup,    // full screen: no frame
    Captioned // windowed: frame and caption around the client area
};

class Window {
public:
    // Destroying a window drops the messages still queued for it.
    ~Window();
    Window(const Window &) = delete;
    Window &operator=(const Window &) = delete;

    const std::string &Title() const { return m_Title; }
    // A number no other window of the process gets: what a holder that may
    // outlive the window keeps (see WindowFromId).
    std::uint32_t Id() const { return m_Id; }
    WindowStyle Style() const { return m_Style; }
    // The outer rectangle on the screen, frame included.
    const Rect &Frame() const { return m_Frame; }
    // The client area's size: the frame without its border and caption.
    int ClientWidth() const;
    int ClientHeight() const;
    void SetFrame(const Rect &frame);

    // Shows the window (asking for a paint) and restores it when minimised.
    void Show();
    void Minimize();
    bool IsVisible() const { return m_Visible; }
    bool IsMinimized() const { return m_Minimized; }
    // Brings the screen up to date with what was drawn (a back end matter).
    void Update();
    // Hands a finished 32-bit frame to the back end to show, waiting for the
    // screen's vertical blank when vsync is set.
    void Present(std::span<const std::uint32_t> pixels, int width, int height, bool vsync = false);

    // Whether the window's application is the active one (msg::ActivateApp).
    bool IsActive() const { return m_Active; }
    void SetActive(bool active) { m_Active = active; }

    void SetUserData(void *data) { m_UserData = data; }
    void *UserData() const { return m_UserData; }
    WindowProcedure Procedure() const { return m_Procedure; }

private:
    friend std::unique_ptr<Window> CreateWindow(std::string_view, std::string_view, WindowStyle, int, int,
                                                int, int, void *);
    Window(std::string_view title, WindowStyle style, WindowProcedure procedure);

    std::uint32_t m_Id;
    std::string m_Title;
    WindowStyle m_Style;
    WindowProcedure m_Procedure;
    Rect m_Frame;
    bool m_Visible = false;
    bool m_Minimized = false;
    bool m_Active = true;
    void *m_UserData = nullptr;
};

// The living window of that number; null once it is destroyed, and for 0.
Window *WindowFromId(std::uint32_t id);

// Registers a window class; false when the name is empty or taken already.
bool RegisterWindowClass(std::string_view className, WindowProcedure procedure);

// Creates a window of a registered class. Its procedure receives msg::NcCreate
// (the creation parameter as second parameter; a result of 0 refuses the
// window) and then msg::Create before this returns. Null when the class is
// unknown or the window was refused.
std::unique_ptr<Window> CreateWindow(std::string_view className, std::string_view title, WindowStyle style,
                                     int x, int y, int width, int height, void *creationParameter);

// The outer rectangle that gives a window of that style this client rectangle.
Rect AdjustWindowRect(const Rect &client, WindowStyle style);

// Takes the next message off the queue. The back end turns what happened since
// the last pass into messages once per pass over the queue: the first call
// after the queue was found empty. msg::Quit comes after every other message.
bool PeekMessage(Message &message);
// Calls the procedure of the message's window; 0 for msg::Quit or no window.
std::intptr_t DispatchMessage(const Message &message);
// Calls the window's procedure at once.
std::intptr_t SendMessage(Window *window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
// Queues a message for the window; false for no window.
bool PostMessage(Window *window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
// Asks the loop to end: PeekMessage gives msg::Quit with the code as first parameter.
void PostQuitMessage(int exitCode);
// What a window does with a message it does not handle itself.
std::intptr_t DefWindowProc(Window *window, std::uint32_t message, std::uintptr_t wParam,
                            std::intptr_t lParam);

// The same number for the same name (letter case aside) for the life of the process.
std::uint32_t RegisterWindowMessage(std::string_view name);

// The key-state table: whether a key or mouse button is down at this moment.
bool IsKeyDown(int virtualKey);
void SetKeyDown(int virtualKey, bool down);

// Whether the key went down since the last call for that key, up again or
// not: a tap between two looks at the table counts (the low bit of the
// desktop's asynchronous key state). Taken by its one reader.
bool TakeKeyPress(int virtualKey);

// A change of the key-state table: the key (or mouse button) that SetKeyDown
// was given, never the plain modifier that follows its left or right key.
struct KeyChange {
    int key = 0;
    bool down = false;
    bool operator==(const KeyChange &) const = default;
};
// The changes since the last call, oldest first: a press and release between
// two looks at the table are there although the table shows neither. Only the
// newest kMaxKeyChanges are kept for a reader that looks seldom.
inline constexpr std::size_t kMaxKeyChanges = 256;
std::vector<KeyChange> TakeKeyChanges();

// The mouse position in the client area of the window under it.
Point CursorPosition();
void SetCursorPosition(Point position);

// Shows or hides the mouse cursor; returns the display count (shown at 0 and above).
int ShowCursor(bool show);

// The wheel's turn since the last call (120 a notch, positive away from the
// user), taken once by the reader.
int TakeWheelDelta();
void AddWheelDelta(int delta);

// A game pad as the game reads it: button n in bit n, the stick's axes from
// -1 to 1 (y negative when pushed away from the user).
struct JoystickState {
    bool attached = false;
    std::uint32_t buttons = 0;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    bool operator==(const JoystickState &) const = default;
};
inline constexpr int kJoystickCount = 2;
// A detached pad for an index outside 0..kJoystickCount-1.
JoystickState Joystick(int index);
void SetJoystick(int index, const JoystickState &state);

// Packs a client position as mouse messages carry it.
inline std::intptr_t PackPoint(Point point) {
    return static_cast<std::intptr_t>((static_cast<std::uint32_t>(point.y) & 0xFFFF) << 16 |
                                      (static_cast<std::uint32_t>(point.x) & 0xFFFF));
}

// One notch of the wheel, and the first parameter of msg::MouseWheel for a turn.
inline constexpr int kWheelNotch = 120;
inline std::uintptr_t PackWheel(int delta) {
    return static_cast<std::uintptr_t>((static_cast<std::uint32_t>(delta) & 0xFFFF) << 16);
}
inline int WheelDelta(std::uintptr_t wParam) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(wParam >> 16));
}

// Where windows meet a screen and input devices.
class WindowBackend {
public:
    virtual ~WindowBackend() = default;
    virtual void Attach(Window &window) { (void)window; }
    virtual void Detach(Window &window) { (void)window; }
    virtual void Show(Window &window) { (void)window; }
    virtual void Minimize(Window &window) { (void)window; }
    // Turns what happened since the last call into key states, cursor moves
    // and queued messages.
    virtual void Pump(std::uint32_t nowMs) = 0;
    // vsync: wait for the screen's vertical blank, so that no frame tears.
    virtual void Present(Window &window, std::span<const std::uint32_t> pixels, int width, int height,
                         bool vsync) {
        (void)window;
        (void)pixels;
        (void)width;
        (void)height;
        (void)vsync;
    }
    // Whether a person can see the windows (a screen is attached).
    virtual bool ShowsWindows() const { return false; }
};

// Replaces the back end; by default a headless one fed by the input script
// that MORVANE_INPUT_SCRIPT names, if any.
void SetWindowBackend(std::unique_ptr<WindowBackend> backend);
WindowBackend &CurrentWindowBackend();

// The window that takes keyboard and mouse input: the newest that still exists.
Window *InputWindow();

// Empties the queue, the classes, the registered messages, the key table, the
// cursor and the back end, as at process start (tests).
void ResetWindowSystem();

} // namespace os
