#pragma once
// The headless window back end and its input script.
//
// An input script is a text file of timed events, one per line:
//
//     # the heroine walks to the door, the intro is skipped, the game ends
//     0     move 400 300
//     500   click left
//     800   key escape
//     1200  keydown space
//     1300  keyup space
//     2000  deactivate
//     2100  activate
//     3000  close
//
// Each line is "<time> <event>": the time in milliseconds of the process clock
// since the first window was created, never smaller than the line before's;
// "+N" is N milliseconds after the line before.
// Events:
//     move X Y                      the mouse moves to client position X, Y
//     press BUTTON, release BUTTON  a mouse button (left, right, middle) goes down, up
//     click BUTTON                  press, then release on the next pass
//     keydown KEY, keyup KEY        a key goes down, up
//     key KEY                       keydown, then keyup on the next pass
//     activate, deactivate          the application gains or loses the focus
//     close                         the user closes the window
//     wheel STEPS                   the wheel turns by STEPS notches (negative:
//                                   toward the user)
//     wheel up, wheel down          one notch away from, toward the user
//     shot NAME                     the next presented frame is saved as
//                                   NAME.png in the shots folder (Shots.h)
// KEY is a letter, a digit, f1 to f12, numpad0 to numpad9, or one of escape,
// space, enter, tab, backspace, shift, control, alt, lshift, rshift,
// lcontrol, rcontrol, lalt, ralt, pause, left, up, right, down, pageup,
// pagedown, home, end, insert, delete, grave, numpadenter, multiply, add,
// subtract, decimal, divide.
//
// With MORVANE_INPUT_RECORD naming a file, every input message that reaches
// a window is written there as a script line, with its time since the first
// window: a session in the real window can be played again headless. Blank lines and text after "#" are
// ignored. Names are read without regard to case.
//
// Events due at the same pass are applied in order, except that a key or
// button released in the pass that pressed it stays down until the next pass,
// and one pressed again in the pass that released it stays up until the next
// pass: the program sees every press and every release for one frame at least,
// however late its frames are.

#include "os/Window.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace os {

struct InputEvent {
    enum class Kind { Move, Press, Release, KeyDown, KeyUp, Activate, Deactivate, Close, Wheel, Shot };
    std::uint32_t timeMs = 0;
    Kind kind = Kind::Move;
    int key = 0; // virtual key of the key or mouse button; notches of the wheel
    Point position;
    std::string name; // of the shot
};

struct InputScript {
    std::vector<InputEvent> events;
};

// Reads a script; nullopt with error set to "line N: what is wrong" when it
// cannot be read.
std::optional<InputScript> ParseInputScript(std::string_view text, std::string &error);
std::optional<InputScript> LoadInputScript(const std::filesystem::path &file, std::string &error);

// The virtual key of a key name of the script; 0 when unknown.
int KeyFromName(std::string_view name);
// The script's name of a virtual key; "" when it has none.
std::string KeyName(int virtualKey);
// The script's event (without its time) that makes this input message; ""
// for a message no script event makes.
std::string ScriptLineOf(const Message &message);

// Applies one event of a script to the window as a back end's input would.
void ApplyInputEvent(const InputEvent &event, Window &window);

// Plays a script against the input window: the events that are due at each
// pump, each press held for one pass at least. Every back end uses one.
class InputScriptPlayer {
public:
    explicit InputScriptPlayer(InputScript script = {}) : m_Script(std::move(script)) {}
    // The script's clock starts with the first window.
    void Start();
    void Pump(std::uint32_t nowMs);
    bool IsDone() const { return m_Next >= m_Script.events.size(); }
    // Adds an event at the script's end, for a source that writes the script
    // as it plays; its time must not be before the last event's.
    void Append(InputEvent event) { m_Script.events.push_back(std::move(event)); }
    // Milliseconds of the script's clock at nowMs; 0 before the start.
    std::uint32_t Elapsed(std::uint32_t nowMs) const { return m_Started ? nowMs - m_StartMs : 0; }
    bool IsStarted() const { return m_Started; }

private:
    InputScript m_Script;
    std::size_t m_Next = 0;
    bool m_Started = false;
    std::uint32_t m_StartMs = 0;
};

class HeadlessWindowBackend : public WindowBackend {
public:
    explicit HeadlessWindowBackend(InputScript script = {});

    void Attach(Window &window) override;
    void Pump(std::uint32_t nowMs) override;

    // Whether every event of the script has been applied.
    bool IsScriptDone() const { return m_Player.IsDone(); }

private:
    InputScriptPlayer m_Player;
};

// The input record (MORVANE_INPUT_RECORD): started with the first window,
// fed by PostMessage, forgotten with the window system.
void StartInputRecord();
void RecordInputMessage(const Message &message);
void ResetInputRecord();

// The default back end: headless, with the script MORVANE_INPUT_SCRIPT names
// (a script that cannot be read is reported on the debugger output and left out).
std::unique_ptr<WindowBackend> MakeDefaultWindowBackend();
// The script MORVANE_INPUT_SCRIPT names, empty when none or unreadable.
InputScript ScriptFromEnvironment();

} // namespace os
