/*
 * Puts the game's windows on screen through SDL and turns SDL's events into input state and posted
 * window messages, with a headless backend as the fallback. Attach registers a window, the first
 * Show opens its SDL window and renderer, Present scales frames into it, and Detach closes it
 * before the Window goes. Pump hands SDL's events to Handle, which finds the window by SDL's
 * number for it, and then lets the input script play. Drawing and mouse positions share Letterbox
 * and the last frame size, so a click lands on the pixel seen under the pointer.
 */
#include "os/SdlWindow.h"

#include "os/Debugger.h"
#include "os/Window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace os {

namespace {

// Stands in when a window has no client size at opening; the first presented frame then sets the
// real frame size.
constexpr int kDefaultClientWidth = 800;
constexpr int kDefaultClientHeight = 600;

// Keys by their place on the keyboard, as the game's key numbers are.
int VirtualKeyOf(SDL_Scancode code) {
    // SDL numbers each of these runs without gaps, so an offset is enough: scancode 3 is '1' + 2,
    // which is '3'. In both digit runs zero comes after nine, so the two zeros are handled in the
    // switch.
    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z)
        return 'A' + (code - SDL_SCANCODE_A);
    if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9)
        return '1' + (code - SDL_SCANCODE_1);
    if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12)
        return vk::F1 + (code - SDL_SCANCODE_F1);
    if (code >= SDL_SCANCODE_KP_1 && code <= SDL_SCANCODE_KP_9)
        return vk::Numpad0 + 1 + (code - SDL_SCANCODE_KP_1);
    switch (code) {
    case SDL_SCANCODE_0:
        return '0';
    case SDL_SCANCODE_ESCAPE:
        return vk::Escape;
    case SDL_SCANCODE_SPACE:
        return vk::Space;
    case SDL_SCANCODE_RETURN:
        return vk::Return;
    case SDL_SCANCODE_KP_ENTER:
        return vk::NumpadEnter;
    case SDL_SCANCODE_TAB:
        return vk::Tab;
    case SDL_SCANCODE_BACKSPACE:
        return vk::Back;
    case SDL_SCANCODE_LSHIFT:
        return vk::LShift;
    case SDL_SCANCODE_RSHIFT:
        return vk::RShift;
    case SDL_SCANCODE_LCTRL:
        return vk::LControl;
    case SDL_SCANCODE_RCTRL:
        return vk::RControl;
    case SDL_SCANCODE_LALT:
        return vk::LAlt;
    case SDL_SCANCODE_RALT:
        return vk::RAlt;
    case SDL_SCANCODE_PAUSE:
        return vk::Pause;
    case SDL_SCANCODE_LEFT:
        return vk::Left;
    case SDL_SCANCODE_UP:
        return vk::Up;
    case SDL_SCANCODE_RIGHT:
        return vk::Right;
    case SDL_SCANCODE_DOWN:
        return vk::Down;
    case SDL_SCANCODE_PAGEUP:
        return vk::PageUp;
    case SDL_SCANCODE_PAGEDOWN:
        return vk::PageDown;
    case SDL_SCANCODE_HOME:
        return vk::Home;
    case SDL_SCANCODE_END:
        return vk::End;
    case SDL_SCANCODE_INSERT:
        return vk::Insert;
    case SDL_SCANCODE_DELETE:
        return vk::Delete;
    case SDL_SCANCODE_GRAVE:
        return vk::Grave;
    case SDL_SCANCODE_KP_0:
        return vk::Numpad0;
    case SDL_SCANCODE_KP_MULTIPLY:
        return vk::Multiply;
    case SDL_SCANCODE_KP_PLUS:
        return vk::Add;
    case SDL_SCANCODE_KP_MINUS:
        return vk::Subtract;
    case SDL_SCANCODE_KP_PERIOD:
        return vk::Decimal;
    case SDL_SCANCODE_KP_DIVIDE:
        return vk::Divide;
    default:
        // Zero means no key of the game's; Handle drops the event.
        return 0;
    }
}

// Further buttons, such as the side ones, give 0 and are ignored by Handle.
int VirtualButtonOf(Uint8 button) {
    switch (button) {
    case SDL_BUTTON_LEFT:
        return vk::LButton;
    case SDL_BUTTON_RIGHT:
        return vk::RButton;
    case SDL_BUTTON_MIDDLE:
        return vk::MButton;
    default:
        return 0;
    }
}

// Anything but left and right counts as the middle button, so the caller must have dropped 0
// before.
std::uint32_t ButtonMessage(int button, bool down) {
    if (button == vk::LButton)
        return down ? msg::LButtonDown : msg::LButtonUp;
    if (button == vk::RButton)
        return down ? msg::RButtonDown : msg::RButtonUp;
    return down ? msg::MButtonDown : msg::MButtonUp;
}

// The range is lopsided: -32768 / 32767 falls just below -1, and the clamp brings it back.
float AxisValue(Sint16 value) {
    return std::clamp(static_cast<float>(value) / 32767.0f, -1.0f, 1.0f);
}

// Where a frame of width x height goes in an area of that size: as large as
// fits, proportions kept, centred.
SDL_Rect Letterbox(int areaWidth, int areaHeight, int width, int height) {
    // Nothing to scale, and the divisions below would be by zero; the area comes back whole, with
    // negative sizes as 0.
    if (width <= 0 || height <= 0 || areaWidth <= 0 || areaHeight <= 0)
        return {0, 0, std::max(0, areaWidth), std::max(0, areaHeight)};
    // Compares the two proportions without fractions, in 64 bits so that large sizes can't
    // overflow. For 800 x 600 in 1920 x 1080, 1152000 > 864000, so the width becomes 864000 / 600
    // = 1440 with bars of 240 on both sides.
    const long long byWidth = static_cast<long long>(areaWidth) * height;
    const long long byHeight = static_cast<long long>(areaHeight) * width;
    SDL_Rect rect{0, 0, areaWidth, areaHeight};
    if (byWidth > byHeight) // wider than the frame: bars left and right
        rect.w = static_cast<int>(byHeight / height);
    else
        rect.h = static_cast<int>(byWidth / width);
    rect.x = (areaWidth - rect.w) / 2;
    rect.y = (areaHeight - rect.h) / 2;
    return rect;
}

// One attached window and the SDL objects that show it. The SDL pointers are null until Open
// succeeds, and stay so for a window that remains headless.
struct ScreenWindow {
    Window *window = nullptr; // removed by Detach, before the window goes
    SDL_Window *sdl = nullptr;
    SDL_Renderer *renderer = nullptr;
    SDL_Texture *texture = nullptr;
    // Size of the last frame presented, or of the client area before that; ToFrame maps the mouse
    // into it.
    int frameWidth = 0;
    int frameHeight = 0;
    // Size the texture was made for; Present makes a new one when a frame differs.
    int textureWidth = 0;
    int textureHeight = 0;
    // The setting last asked of the renderer. False fits a new renderer, which Open creates
    // without the vsync flag.
    bool vsync = false;
};

// Owns the SDL windows, renderers, textures and open pads, but not the Window objects, which it
// knows by address between Attach and Detach.
class SdlWindowBackend : public WindowBackend {
public:
    explicit SdlWindowBackend(InputScript script) : m_Script(std::move(script)) {}
    ~SdlWindowBackend() override;

    void Attach(Window &window) override;
    void Detach(Window &window) override;
    void Show(Window &window) override;
    void Minimize(Window &window) override;
    void Pump(std::uint32_t nowMs) override;
    void Present(Window &window, std::span<const std::uint32_t> pixels, int width, int height,
                 bool vsync) override;
    bool ShowsWindows() const override { return true; }

private:
    ScreenWindow *Find(const Window &window);
    ScreenWindow *FindSdl(Uint32 windowId);
    bool Open(ScreenWindow &screen);
    static void Close(ScreenWindow &screen);
    Point ToFrame(const ScreenWindow &screen, int x, int y) const;
    // Whether a window position lies on the frame, not on a bar beside it.
    bool IsOnFrame(const ScreenWindow &screen, int x, int y) const;
    void Handle(const SDL_Event &event);
    void HandleWindowEvent(const SDL_WindowEvent &event);
    void HandleJoystick(const SDL_Event &event);
    // The game's index of the open pad, -1 when it is not one of ours.
    int PadIndex(SDL_JoystickID id) const;

    InputScriptPlayer m_Script;
    // Pointers from Find and FindSdl lead in here and are good until the next Attach or Detach.
    std::vector<ScreenWindow> m_Windows;
    std::vector<SDL_Joystick *> m_Pads; // by joystick index, null when free
    // One warning for the whole backend, not one per window.
    bool m_WarnedOnce = false;
};

SdlWindowBackend::~SdlWindowBackend() {
    for (ScreenWindow &screen : m_Windows)
        Close(screen);
    for (SDL_Joystick *pad : m_Pads)
        if (pad)
            SDL_JoystickClose(pad);
    // SDL's video stays started until the process ends: quitting it unloads
    // the display libraries it opened, and the leak checker would then count
    // their one-time allocations as leaks of unknown code.
}

ScreenWindow *SdlWindowBackend::Find(const Window &window) {
    for (ScreenWindow &screen : m_Windows)
        if (screen.window == &window)
            return &screen;
    return nullptr;
}

ScreenWindow *SdlWindowBackend::FindSdl(Uint32 windowId) {
    // Windows that were never opened have no SDL number and are skipped.
    for (ScreenWindow &screen : m_Windows)
        if (screen.sdl && SDL_GetWindowID(screen.sdl) == windowId)
            return &screen;
    return nullptr;
}

void SdlWindowBackend::Attach(Window &window) {
    m_Script.Start();
    ScreenWindow screen;
    screen.window = &window;
    m_Windows.push_back(screen);
}

// Once the entry is gone, events still queued for the SDL window find no match in FindSdl and are
// dropped.
void SdlWindowBackend::Detach(Window &window) {
    if (ScreenWindow *screen = Find(window))
        Close(*screen);
    std::erase_if(m_Windows, [&window](const ScreenWindow &screen) { return screen.window == &window; });
}

// Goes from texture to renderer to window, as each depends on the next. The nulls make a second
// Close harmless and let a later Show try again.
void SdlWindowBackend::Close(ScreenWindow &screen) {
    if (screen.texture)
        SDL_DestroyTexture(screen.texture);
    if (screen.renderer)
        SDL_DestroyRenderer(screen.renderer);
    if (screen.sdl)
        SDL_DestroyWindow(screen.sdl);
    screen.texture = nullptr;
    screen.renderer = nullptr;
    screen.sdl = nullptr;
}

// The SDL window comes with the first Show, when the window has its final
// size; one that cannot be made leaves the window headless, said once.
bool SdlWindowBackend::Open(ScreenWindow &screen) {
    if (screen.sdl)
        return true;
    const Window &window = *screen.window;
    screen.frameWidth = window.ClientWidth() > 0 ? window.ClientWidth() : kDefaultClientWidth;
    screen.frameHeight = window.ClientHeight() > 0 ? window.ClientHeight() : kDefaultClientHeight;
    // Stays hidden until Show, so a window whose renderer can't be made does not appear.
    Uint32 flags = SDL_WINDOW_HIDDEN;
    // Takes the desktop's size without changing the display mode; frames are scaled to fit.
    if (window.Style() == WindowStyle::Popup)
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    screen.sdl = SDL_CreateWindow(window.Title().c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  screen.frameWidth, screen.frameHeight, flags);
    if (screen.sdl) {
        screen.renderer = SDL_CreateRenderer(screen.sdl, -1, 0);
        // Drawing in software is the second try when the default renderer can't be had.
        if (!screen.renderer)
            screen.renderer = SDL_CreateRenderer(screen.sdl, -1, SDL_RENDERER_SOFTWARE);
    }
    // Covers both failures, since without an SDL window there is no renderer either.
    if (!screen.renderer) {
        if (!m_WarnedOnce)
            OutputDebugString("SDL cannot open a window (" + std::string(SDL_GetError()) +
                              "): the window stays headless\n");
        m_WarnedOnce = true;
        Close(screen);
        return false;
    }
    SDL_ShowCursor(SDL_DISABLE); // the game draws its own
    return true;
}

void SdlWindowBackend::Show(Window &window) {
    ScreenWindow *screen = Find(window);
    if (!screen || !Open(*screen))
        return;
    SDL_ShowWindow(screen->sdl);
    // Showing alone does not bring back a minimized window.
    SDL_RestoreWindow(screen->sdl);
}

void SdlWindowBackend::Minimize(Window &window) {
    if (ScreenWindow *screen = Find(window); screen && screen->sdl)
        SDL_MinimizeWindow(screen->sdl);
}

// Turns a window position into a frame pixel. With 800 x 600 in a 1600 x 900 window the picture is
// 1200 wide and starts at 200, so x = 800 gives 600 * 800 / 1200 = 400. Positions on a bar go to
// the nearest edge: x = 100 gives -66, clamped to 0.
Point SdlWindowBackend::ToFrame(const ScreenWindow &screen, int x, int y) const {
    int width = 0;
    int height = 0;
    // Mouse events count in window units, so the window's size is used here and not the renderer's
    // output size.
    SDL_GetWindowSize(screen.sdl, &width, &height);
    const SDL_Rect area = Letterbox(width, height, screen.frameWidth, screen.frameHeight);
    if (area.w <= 0 || area.h <= 0)
        return {};
    const long long fx = static_cast<long long>(x - area.x) * screen.frameWidth / area.w;
    const long long fy = static_cast<long long>(y - area.y) * screen.frameHeight / area.h;
    return {static_cast<int>(std::clamp<long long>(fx, 0, screen.frameWidth - 1)),
            static_cast<int>(std::clamp<long long>(fy, 0, screen.frameHeight - 1))};
}

bool SdlWindowBackend::IsOnFrame(const ScreenWindow &screen, int x, int y) const {
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(screen.sdl, &width, &height);
    const SDL_Rect area = Letterbox(width, height, screen.frameWidth, screen.frameHeight);
    // The right and lower limits are outside: a picture from 200 and 1200 wide ends at 1399.
    return x >= area.x && x < area.x + area.w && y >= area.y && y < area.y + area.h;
}

// Real events go first and scripted input after them, within the same call.
void SdlWindowBackend::Pump(std::uint32_t nowMs) {
    SDL_Event event;
    while (SDL_PollEvent(&event))
        Handle(event);
    m_Script.Pump(nowMs);
}

void SdlWindowBackend::Handle(const SDL_Event &event) {
    switch (event.type) {
    case SDL_WINDOWEVENT:
        HandleWindowEvent(event.window);
        return;
    case SDL_MOUSEMOTION:
        if (ScreenWindow *screen = FindSdl(event.motion.windowID)) {
            Point point = ToFrame(*screen, event.motion.x, event.motion.y);
            // The shared cursor position is set before the message is posted, so it is up to date
            // when the message is read.
            SetCursorPosition(point);
            PostMessage(screen->window, msg::MouseMove, 0, PackPoint(point));
        }
        return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (ScreenWindow *screen = FindSdl(event.button.windowID)) {
            const int button = VirtualButtonOf(event.button.button);
            if (button == 0)
                return;
            const bool down = event.type == SDL_MOUSEBUTTONDOWN;
            // A press on a bar is no press on the picture's edge; its release
            // goes with it. A press on the picture is released wherever.
            if (down ? !IsOnFrame(*screen, event.button.x, event.button.y) : !IsKeyDown(button))
                return;
            // A release outside the picture is reported at its nearest edge.
            Point point = ToFrame(*screen, event.button.x, event.button.y);
            SetCursorPosition(point);
            SetKeyDown(button, down);
            PostMessage(screen->window, ButtonMessage(button, down), 0, PackPoint(point));
        }
        return;
    case SDL_MOUSEWHEEL:
        if (ScreenWindow *screen = FindSdl(event.wheel.windowID)) {
            // SDL reports a flipped wheel with the sign reversed; negating gives the same
            // direction for both.
            int notches = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
            // A purely sideways scroll has no vertical part.
            if (notches == 0)
                return;
            AddWheelDelta(notches * kWheelNotch);
            // Uses the last cursor position set, as no position is taken from the wheel event.
            PostMessage(screen->window, msg::MouseWheel, PackWheel(notches * kWheelNotch),
                        PackPoint(CursorPosition()));
        }
        return;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (ScreenWindow *screen = FindSdl(event.key.windowID)) {
            const int key = VirtualKeyOf(event.key.keysym.scancode);
            if (key == 0)
                return;
            // SDL repeats key-down events while a key is held and the repeat flag is not looked
            // at, so a held key posts KeyDown again and again.
            const bool down = event.type == SDL_KEYDOWN;
            SetKeyDown(key, down);
            PostMessage(screen->window, down ? msg::KeyDown : msg::KeyUp, static_cast<std::uintptr_t>(key),
                        0);
        }
        return;
    case SDL_QUIT:
        // The last window's close comes as a window event first.
        return;
    default:
        HandleJoystick(event);
        return;
    }
}

void SdlWindowBackend::HandleWindowEvent(const SDL_WindowEvent &event) {
    ScreenWindow *screen = FindSdl(event.windowID);
    if (!screen)
        return;
    Window &window = *screen->window;
    switch (event.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_FOCUS_LOST: {
        const bool active = event.event == SDL_WINDOWEVENT_FOCUS_GAINED;
        // Repeated focus events post nothing; ActivateApp marks real changes.
        if (active == window.IsActive())
            return;
        window.SetActive(active);
        PostMessage(&window, msg::ActivateApp, active ? 1 : 0, 0);
        return;
    }
    case SDL_WINDOWEVENT_CLOSE:
        // The close is just a request: the SDL window stays until the Window is detached.
        PostMessage(&window, msg::Close, 0, 0);
        return;
    case SDL_WINDOWEVENT_EXPOSED:
        PostMessage(&window, msg::Paint, 0, 0);
        return;
    default:
        return;
    }
}

// Looks up SDL's instance number, which belongs to one connection of a pad, and gives the slot
// that the game reads.
int SdlWindowBackend::PadIndex(SDL_JoystickID id) const {
    for (std::size_t i = 0; i < m_Pads.size(); ++i)
        if (m_Pads[i] && SDL_JoystickInstanceID(m_Pads[i]) == id)
            return static_cast<int>(i);
    return -1;
}

void SdlWindowBackend::HandleJoystick(const SDL_Event &event) {
    int index = -1;
    JoystickState state;
    switch (event.type) {
    case SDL_JOYDEVICEADDED: {
        // A slot freed by an unplugged pad is filled first: if pad 0 goes and pad 1 stays, the
        // next pad becomes 0 and pad 1 keeps its number.
        auto free = std::find(m_Pads.begin(), m_Pads.end(), nullptr);
        if (free == m_Pads.end() && m_Pads.size() >= static_cast<std::size_t>(kJoystickCount))
            return; // the game reads two pads at most
        // In this event "which" is a device index to open; in the other pad events it is the
        // instance number that PadIndex expects.
        SDL_Joystick *pad = SDL_JoystickOpen(event.jdevice.which);
        if (!pad)
            return;
        if (free == m_Pads.end())
            free = m_Pads.insert(m_Pads.end(), pad);
        else
            *free = pad;
        state.attached = true;
        SetJoystick(static_cast<int>(free - m_Pads.begin()), state);
        return;
    }
    case SDL_JOYDEVICEREMOVED:
        if ((index = PadIndex(event.jdevice.which)) >= 0) {
            SDL_JoystickClose(m_Pads[static_cast<std::size_t>(index)]);
            m_Pads[static_cast<std::size_t>(index)] = nullptr;
            // A default state replaces the old one, so buttons held while the pad was pulled do
            // not carry over.
            SetJoystick(index, {});
        }
        return;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
        // The buttons share one 32-bit mask, where a shift by 32 or more would be undefined.
        // Button 3 is bit value 8.
        if ((index = PadIndex(event.jbutton.which)) >= 0 && event.jbutton.button < 32) {
            state = Joystick(index);
            const std::uint32_t bit = 1u << event.jbutton.button;
            state.buttons = event.type == SDL_JOYBUTTONDOWN ? state.buttons | bit : state.buttons & ~bit;
            SetJoystick(index, state);
        }
        return;
    case SDL_JOYAXISMOTION:
        // Axes 0, 1 and 2 go to x, y and z; higher ones are ignored. The state is read first so
        // that the other axes and the buttons keep their values.
        if ((index = PadIndex(event.jaxis.which)) >= 0 && event.jaxis.axis < 3) {
            state = Joystick(index);
            float &axis = event.jaxis.axis == 0 ? state.x : event.jaxis.axis == 1 ? state.y : state.z;
            axis = AxisValue(event.jaxis.value);
            SetJoystick(index, state);
        }
        return;
    default:
        return;
    }
}

void SdlWindowBackend::Present(Window &window, std::span<const std::uint32_t> pixels, int width, int height,
                               bool vsync) {
    ScreenWindow *screen = Find(window);
    // Does nothing before the first successful Show or for a headless window. The pixels must hold
    // at least width * height entries, with rows packed without gaps.
    if (!screen || !screen->renderer || width <= 0 || height <= 0 ||
        pixels.size() < static_cast<std::size_t>(width) * height)
        return;
    if (!screen->texture || screen->textureWidth != width || screen->textureHeight != height) {
        if (screen->texture)
            SDL_DestroyTexture(screen->texture);
        // The frame's alpha is not a picture's business: 32-bit pixels shown
        // as they are, never blended.
        screen->texture = SDL_CreateTexture(screen->renderer, SDL_PIXELFORMAT_RGB888,
                                            SDL_TEXTUREACCESS_STREAMING, width, height);
        // Noted even when creation failed; the null texture alone makes the next call try again.
        screen->textureWidth = width;
        screen->textureHeight = height;
        if (!screen->texture)
            return;
    }
    // The renderer is asked on a change, not on every frame. The wish is stored whether or not it
    // could be met, so a refusal is not retried until the setting changes.
    if (vsync != screen->vsync) {
        SDL_RenderSetVSync(screen->renderer, vsync ? 1 : 0);
        screen->vsync = vsync;
    }
    // From here on mouse positions are mapped into this frame's size.
    screen->frameWidth = width;
    screen->frameHeight = height;
    // The row length is in bytes, four per pixel: 3200 for a width of 800.
    SDL_UpdateTexture(screen->texture, nullptr, pixels.data(), width * 4);
    int outputWidth = 0;
    int outputHeight = 0;
    SDL_GetRendererOutputSize(screen->renderer, &outputWidth, &outputHeight);
    const SDL_Rect area = Letterbox(outputWidth, outputHeight, width, height);
    // A frame that fills the output covers the old picture by itself; otherwise the bars must be
    // cleared.
    if (area.w != outputWidth || area.h != outputHeight) { // black bars
        SDL_SetRenderDrawColor(screen->renderer, 0, 0, 0, 255);
        SDL_RenderClear(screen->renderer);
    }
    SDL_RenderCopy(screen->renderer, screen->texture, nullptr, &area);
    SDL_RenderPresent(screen->renderer);
}

// Looks at the environment alone and connects to nothing; a variable that is set but empty counts
// as unset.
bool HasDisplay() {
    const char *x11 = std::getenv("DISPLAY");
    const char *wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

} // namespace

std::unique_ptr<WindowBackend> MakeSdlWindowBackend(InputScript script, std::string &failure) {
    // The program ends through its own window messages; SDL must not take
    // over the interrupt and terminate signals.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Pad events keep coming while no window has the focus. Both hints are set before the
    // subsystems start.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // Starts SDL unless video and joystick are both running already; one of the two is not enough.
    if (SDL_WasInit(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) != (SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) &&
        SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) != 0) {
        failure = SDL_GetError();
        return nullptr;
    }
    // SDL falls back to drivers that show nothing; they count only when asked
    // for by name (tests do).
    const std::string_view driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    const char *asked = std::getenv("SDL_VIDEODRIVER");
    if ((driver == "offscreen" || driver == "dummy") && !(asked && *asked)) {
        // The driver's name is copied into the message before the subsystems that own its text are
        // shut down.
        failure = "no display, only SDL's '" + std::string(driver) + "' video driver";
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK);
        return nullptr;
    }
    return std::make_unique<SdlWindowBackend>(std::move(script));
}

// Chooses the backend: "headless" and "sdl" are taken at their word, and otherwise SDL is tried
// when a display is announced. The result is headless rather than null when SDL can't start. note
// stays empty unless the setting was ignored or SDL failed.
std::unique_ptr<WindowBackend> MakeWindowBackendForScreen(std::string &note) {
    note.clear();
    const char *forced = std::getenv("MORVANE_WINDOW");
    std::string_view choice = forced ? forced : "";
    if (!choice.empty() && choice != "headless" && choice != "sdl") {
        note = "MORVANE_WINDOW is '" + std::string(choice) + "', neither 'headless' nor 'sdl': ignored";
        // From here an unknown word acts like an unset variable.
        choice = "";
    }
    InputScript script = ScriptFromEnvironment();
    if (choice == "headless" || (choice.empty() && !HasDisplay()))
        return std::make_unique<HeadlessWindowBackend>(std::move(script));
    std::string failure;
    // The SDL attempt takes the script over even when it fails, so the headless fallback needs its
    // own copy.
    InputScript kept = script;
    if (std::unique_ptr<WindowBackend> backend = MakeSdlWindowBackend(std::move(script), failure))
        return backend;
    note = "SDL cannot start (" + failure + "): running headless";
    return std::make_unique<HeadlessWindowBackend>(std::move(kept));
}

} // namespace os
