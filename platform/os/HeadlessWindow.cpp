/*
 * Drives a window from a text script: timed events are parsed into a list and played against the
 * clock, most of them changing key, cursor or wheel state and posting the matching message. The
 * backend starts its player when a window attaches, and each Pump applies what has fallen due. In
 * the other direction, messages are written out as lines in the same script language. That record
 * is one state for the whole process, and nothing is written until StartInputRecord has opened its
 * file.
 */
#include "os/HeadlessWindow.h"

#include "os/Clock.h"
#include "os/Debugger.h"
#include "os/Files.h"
#include "os/Paths.h"
#include "os/Shots.h"
#include "os/Text.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace os {

namespace {

// A script is a handful of lines; anything bigger is not one.
constexpr std::size_t kMaxScriptBytes = 1 << 20;

struct NamedKey {
    std::string_view name;
    int key;
};

// Read in both directions: KeyFromName looks up the name and KeyName the code. Letters, digits,
// function keys and numpad digits are worked out by arithmetic instead and have no entry.
constexpr NamedKey kKeyNames[] = {
    {"escape", vk::Escape},
    {"space", vk::Space},
    {"enter", vk::Return},
    {"tab", vk::Tab},
    {"backspace", vk::Back},
    {"shift", vk::Shift},
    {"control", vk::Control},
    {"alt", vk::Alt},
    {"pause", vk::Pause},
    {"left", vk::Left},
    {"up", vk::Up},
    {"right", vk::Right},
    {"down", vk::Down},
    {"pageup", vk::PageUp},
    {"pagedown", vk::PageDown},
    {"home", vk::Home},
    {"end", vk::End},
    {"insert", vk::Insert},
    {"delete", vk::Delete},
    {"grave", vk::Grave},
    {"numpadenter", vk::NumpadEnter},
    {"multiply", vk::Multiply},
    {"add", vk::Add},
    {"subtract", vk::Subtract},
    {"decimal", vk::Decimal},
    {"divide", vk::Divide},
    {"lshift", vk::LShift},
    {"rshift", vk::RShift},
    {"lcontrol", vk::LControl},
    {"rcontrol", vk::RControl},
    {"lalt", vk::LAlt},
    {"ralt", vk::RAlt},
};

// 0 means no such button, and the parser relies on that to refuse the line.
int ButtonFromName(std::string_view name) {
    if (EqualsNoCase(name, "left"))
        return vk::LButton;
    if (EqualsNoCase(name, "right"))
        return vk::RButton;
    if (EqualsNoCase(name, "middle"))
        return vk::MButton;
    return 0;
}

// The words are views into the line and last only as long as its text. A carriage return counts as
// a space, so scripts with "\r\n" line ends parse the same way.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r'))
            ++at;
        std::size_t end = at;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r')
            ++end;
        if (end > at)
            words.push_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

// The whole word has to be the number: "12x" is refused, and so are an empty word and a value too
// large for the type. from_chars takes no leading plus, which is why the parser strips it from
// relative times.
template <typename Number> bool ParseNumber(std::string_view word, Number &value) {
    auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    return error == std::errc() && end == word.data() + word.size();
}

// Expects one of the three buttons from ButtonFromName; any other value is treated as the middle
// one.
std::uint32_t ButtonDownMessage(int button) {
    return button == vk::LButton   ? msg::LButtonDown
           : button == vk::RButton ? msg::RButtonDown
                                   : msg::MButtonDown;
}

std::uint32_t ButtonUpMessage(int button) {
    return button == vk::LButton ? msg::LButtonUp : button == vk::RButton ? msg::RButtonUp : msg::MButtonUp;
}

} // namespace

// Tries the table first, then single characters, then the numbered families. A lone "f" is
// therefore the letter, "f5" a function key, and "f13" fails the range test and ends as 0, meaning
// unknown.
int KeyFromName(std::string_view name) {
    for (const NamedKey &named : kKeyNames)
        if (EqualsNoCase(name, named.name))
            return named.key;
    if (name.size() == 1) {
        char c = name[0];
        // Letters are coded by their capitals, so "a" and "A" give the same key.
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 'A';
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            return c;
    }
    if (name.size() >= 2 && (name[0] == 'f' || name[0] == 'F')) {
        int number = 0;
        if (ParseNumber(name.substr(1), number) && number >= 1 && number <= 12)
            return vk::F1 + number - 1;
    }
    if (name.size() == 7 && EqualsNoCase(name.substr(0, 6), "numpad") && name[6] >= '0' && name[6] <= '9')
        return vk::Numpad0 + (name[6] - '0');
    return 0;
}

// The reverse of KeyFromName, using spellings which that function accepts. A key without a name
// gives an empty string, and ScriptLineOf then leaves its message out.
std::string KeyName(int virtualKey) {
    for (const NamedKey &named : kKeyNames)
        if (named.key == virtualKey)
            return std::string(named.name);
    if ((virtualKey >= 'A' && virtualKey <= 'Z'))
        return std::string(1, static_cast<char>(virtualKey - 'A' + 'a'));
    if (virtualKey >= '0' && virtualKey <= '9')
        return std::string(1, static_cast<char>(virtualKey));
    if (virtualKey >= vk::F1 && virtualKey < vk::F1 + 12)
        return "f" + std::to_string(virtualKey - vk::F1 + 1);
    if (virtualKey >= vk::Numpad0 && virtualKey <= vk::Numpad0 + 9)
        return "numpad" + std::to_string(virtualKey - vk::Numpad0);
    return "";
}

// Writes a message in the words that ParseInputScript reads, without the time, which the caller
// adds. Clicks and key strokes come out as separate press and release lines, so how long a key was
// held is kept. An empty result means that the message has no place in a script.
std::string ScriptLineOf(const Message &message) {
    // The two halves of lParam are signed 16-bit values: 0xFFFB has to become -5, as for a pointer
    // left of the window, and not 65531.
    const Point point{static_cast<std::int16_t>(message.lParam & 0xFFFF),
                      static_cast<std::int16_t>((message.lParam >> 16) & 0xFFFF)};
    switch (message.message) {
    case msg::MouseMove:
        return "move " + std::to_string(point.x) + " " + std::to_string(point.y);
    case msg::LButtonDown:
        return "press left";
    case msg::LButtonUp:
        return "release left";
    case msg::RButtonDown:
        return "press right";
    case msg::RButtonUp:
        return "release right";
    case msg::MButtonDown:
        return "press middle";
    case msg::MButtonUp:
        return "release middle";
    case msg::MouseWheel:
        return "wheel " + std::to_string(WheelDelta(message.wParam) / kWheelNotch);
    case msg::KeyDown:
    case msg::KeyUp: {
        const std::string name = KeyName(static_cast<int>(message.wParam));
        if (name.empty())
            return "";
        return (message.message == msg::KeyDown ? "keydown " : "keyup ") + name;
    }
    case msg::ActivateApp:
        return message.wParam != 0 ? "activate" : "deactivate";
    case msg::Close:
        return "close";
    default:
        return "";
    }
}

// Works through the text line by line and stops at the first bad line, so the result is either the
// whole script or an error naming that line. An empty text gives a valid script without events.
std::optional<InputScript> ParseInputScript(std::string_view text, std::string &error) {
    InputScript script;
    std::uint32_t lastTime = 0;
    int lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The rest of the text is cut off before the line is examined, so the continue for an
        // empty line still moves forward.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Drops a comment from "#" to the end of the line; without one, find gives npos and the
        // line stays whole.
        line = line.substr(0, line.find('#'));
        std::vector<std::string_view> words = Words(line);
        if (words.empty())
            continue;

        // Returns nullopt, so that a caller can set the error and leave in one statement.
        auto fail = [&](std::string_view what) {
            error = "line " + std::to_string(lineNumber) + ": " + std::string(what);
            return std::nullopt;
        };
        InputEvent event;
        // "+N": N milliseconds after the line before, so that a section can
        // be added without renumbering what follows.
        const bool relative = words[0].starts_with('+');
        if (!ParseNumber(relative ? words[0].substr(1) : words[0], event.timeMs))
            return fail("the time is not a number of milliseconds");
        if (relative) {
            // Tested before the addition, because an unsigned sum would wrap round to a small
            // time.
            if (event.timeMs > UINT32_MAX - lastTime)
                return fail("the time goes beyond the end of the clock");
            event.timeMs += lastTime;
        }
        // Times may repeat but not fall, since the player stops at the first event that is not yet
        // due. After "100" and "+50" the last time is 150, so a line at 120 is refused.
        if (event.timeMs < lastTime)
            return fail("the time goes backwards");
        lastTime = event.timeMs;
        if (words.size() < 2)
            return fail("no event");

        std::string_view name = words[1];
        std::size_t arguments = words.size() - 2;
        using Kind = InputEvent::Kind;
        if (EqualsNoCase(name, "move")) {
            if (arguments != 2 || !ParseNumber(words[2], event.position.x) ||
                !ParseNumber(words[3], event.position.y))
                return fail("move needs X and Y");
            event.kind = Kind::Move;
            script.events.push_back(event);
        } else if (EqualsNoCase(name, "press") || EqualsNoCase(name, "release") ||
                   EqualsNoCase(name, "click")) {
            // The button is stored in the event inside the condition, after the count test that
            // makes words[2] valid to read.
            if (arguments != 1 || (event.key = ButtonFromName(words[2])) == 0)
                return fail("a mouse button is left, right or middle");
            bool press = !EqualsNoCase(name, "release");
            event.kind = press ? Kind::Press : Kind::Release;
            script.events.push_back(event);
            // A click becomes two events with the same time; the player still puts them in
            // different passes.
            if (EqualsNoCase(name, "click")) {
                event.kind = Kind::Release;
                script.events.push_back(event);
            }
        } else if (EqualsNoCase(name, "keydown") || EqualsNoCase(name, "keyup") ||
                   EqualsNoCase(name, "key")) {
            if (arguments != 1 || (event.key = KeyFromName(words[2])) == 0)
                return fail("unknown key");
            event.kind = EqualsNoCase(name, "keyup") ? Kind::KeyUp : Kind::KeyDown;
            script.events.push_back(event);
            // As with a click, the stroke is stored as a press and a release at one time.
            if (EqualsNoCase(name, "key")) {
                event.kind = Kind::KeyUp;
                script.events.push_back(event);
            }
        } else if (EqualsNoCase(name, "activate") || EqualsNoCase(name, "deactivate") ||
                   EqualsNoCase(name, "close")) {
            if (arguments != 0)
                return fail("this event takes nothing after it");
            event.kind = EqualsNoCase(name, "close")      ? Kind::Close
                         : EqualsNoCase(name, "activate") ? Kind::Activate
                                                          : Kind::Deactivate;
            script.events.push_back(event);
        } else if (EqualsNoCase(name, "wheel")) {
            // The key field carries the number of notches for a wheel event, positive for up and
            // negative for down.
            if (arguments == 1 && EqualsNoCase(words[2], "up"))
                event.key = 1;
            else if (arguments == 1 && EqualsNoCase(words[2], "down"))
                event.key = -1;
            else if (arguments != 1 || !ParseNumber(words[2], event.key) || event.key == 0 ||
                     event.key < -100 || event.key > 100)
                return fail("wheel needs up, down or a number of notches from -100 to 100, not 0");
            event.kind = Kind::Wheel;
            script.events.push_back(event);
        } else if (EqualsNoCase(name, "shot")) {
            // The name is checked here so that a bad one is reported with its line before playback
            // begins.
            if (arguments != 1 || !IsShotName(words[2]))
                return fail("shot needs a plain file name (letters, digits, -, _ and inner points)");
            event.kind = Kind::Shot;
            event.name = std::string(words[2]);
            script.events.push_back(event);
        } else {
            return fail("unknown event");
        }
    }
    return script;
}

std::optional<InputScript> LoadInputScript(const std::filesystem::path &file, std::string &error) {
    // One byte more than the limit is asked for, so that a file of exactly the limit passes and a
    // longer one is noticed without being read whole.
    std::optional<std::vector<std::uint8_t>> bytes = ReadFileHead(file, kMaxScriptBytes + 1);
    if (!bytes) {
        error = "cannot be read";
        return std::nullopt;
    }
    if (bytes->size() > kMaxScriptBytes) {
        error = "is too big for an input script";
        return std::nullopt;
    }
    return ParseInputScript(std::string_view(reinterpret_cast<const char *>(bytes->data()), bytes->size()),
                            error);
}

// Only the first call sets the start time; attaching again does not restart the script.
void InputScriptPlayer::Start() {
    if (!m_Started) {
        m_Started = true;
        m_StartMs = GetTickCount();
    }
}

void InputScriptPlayer::Pump(std::uint32_t nowMs) {
    Window *window = InputWindow();
    if (!m_Started || !window)
        return;
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it gives
    // 32.
    const std::uint32_t elapsed = nowMs - m_StartMs;
    // A slow frame can be late for several events: each press and each
    // release still gets a pass of its own, so a program that looks at the
    // keys once a frame sees every one of them.
    std::set<int> pressedNow;
    std::set<int> releasedNow;
    while (m_Next < m_Script.events.size() && m_Script.events[m_Next].timeMs <= elapsed) {
        const InputEvent &event = m_Script.events[m_Next];
        const bool release = event.kind == InputEvent::Kind::Release || event.kind == InputEvent::Kind::KeyUp;
        const bool press = event.kind == InputEvent::Kind::Press || event.kind == InputEvent::Kind::KeyDown;
        // Stops instead of skipping, so the order is kept and later events wait as well. For a
        // click at 100, the first pass after that time applies the press and the next pass the
        // release, even if both are long overdue.
        if ((release && pressedNow.count(event.key)) || (press && releasedNow.count(event.key)))
            break;
        (press ? pressedNow : releasedNow).insert(event.key);
        ApplyInputEvent(event, *window);
        ++m_Next;
    }
}

// State is changed before the message is posted, so code that asks for the key or cursor state on
// receiving the message finds it already up to date.
void ApplyInputEvent(const InputEvent &event, Window &window) {
    using Kind = InputEvent::Kind;
    switch (event.kind) {
    case Kind::Move:
        SetCursorPosition(event.position);
        PostMessage(&window, msg::MouseMove, 0, PackPoint(event.position));
        break;
    case Kind::Press:
        SetKeyDown(event.key, true);
        // Button events hold no position of their own; they happen where the last move left the
        // cursor.
        PostMessage(&window, ButtonDownMessage(event.key), 0, PackPoint(CursorPosition()));
        break;
    case Kind::Release:
        SetKeyDown(event.key, false);
        PostMessage(&window, ButtonUpMessage(event.key), 0, PackPoint(CursorPosition()));
        break;
    case Kind::KeyDown:
        SetKeyDown(event.key, true);
        PostMessage(&window, msg::KeyDown, static_cast<std::uintptr_t>(event.key), 0);
        break;
    case Kind::KeyUp:
        SetKeyDown(event.key, false);
        PostMessage(&window, msg::KeyUp, static_cast<std::uintptr_t>(event.key), 0);
        break;
    case Kind::Activate:
    case Kind::Deactivate:
        window.SetActive(event.kind == Kind::Activate);
        PostMessage(&window, msg::ActivateApp, event.kind == Kind::Activate ? 1 : 0, 0);
        break;
    case Kind::Close:
        PostMessage(&window, msg::Close, 0, 0);
        break;
    case Kind::Wheel:
        // The turn is given out twice, once as accumulated state and once as a message, for
        // programs that read either.
        AddWheelDelta(event.key * kWheelNotch);
        PostMessage(&window, msg::MouseWheel, PackWheel(event.key * kWheelNotch),
                    PackPoint(CursorPosition()));
        break;
    case Kind::Shot:
        // Posts no message: the shot is only requested here, under the name from the script.
        RequestShot(event.name);
        break;
    }
}

HeadlessWindowBackend::HeadlessWindowBackend(InputScript script) : m_Player(std::move(script)) {}

void HeadlessWindowBackend::Attach(Window &window) {
    (void)window;
    // The window is not kept, because the player asks for the current input window at each pass.
    m_Player.Start();
}

void HeadlessWindowBackend::Pump(std::uint32_t nowMs) {
    m_Player.Pump(nowMs);
}

// A missing or faulty script is not fatal: it is reported and an empty one is returned, so the
// program runs on without scripted input. A variable set to nothing counts as unset.
InputScript ScriptFromEnvironment() {
    const char *file = std::getenv("MORVANE_INPUT_SCRIPT");
    if (!file || !*file)
        return {};
    std::string error;
    std::optional<InputScript> script = LoadInputScript(file, error);
    if (!script) {
        OutputDebugString("Input script '" + std::string(file) + "' " +
                          (error.rfind("line", 0) == 0 ? "has an error, " : "") + error +
                          ": running without it\n");
        return {};
    }
    return std::move(*script);
}

namespace {

// The start time and file of the recording. The file is owned and closed with the record; a null
// file means that nothing is being recorded.
struct InputRecord {
    bool started = false;
    std::uint32_t startMs = 0;
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> file{nullptr, &std::fclose};
};

InputRecord &Record() {
    static InputRecord record;
    return record;
}

} // namespace

void StartInputRecord() {
    InputRecord &record = Record();
    if (record.started)
        return;
    // Set before the variable is looked at, so an unset path or a failed open is settled once and
    // later calls do not try again.
    record.started = true;
    record.startMs = GetTickCount();
    const char *path = std::getenv("MORVANE_INPUT_RECORD");
    if (!path || !*path)
        return;
    record.file.reset(std::fopen(path, "w"));
    if (!record.file)
        OutputDebugString("Cannot write the input record '" + std::string(path) + "'\n");
}

void RecordInputMessage(const Message &message) {
    InputRecord &record = Record();
    if (!record.file)
        return;
    const std::string line = ScriptLineOf(message);
    if (line.empty())
        return;
    // Times count from the start of the record and not from the line before, which the parser
    // reads as absolute times.
    std::fprintf(record.file.get(), "%u %s\n", GetTickCount() - record.startMs, line.c_str());
    // Flushed line by line, so that the input leading up to a crash is in the file.
    std::fflush(record.file.get());
}

void ResetInputRecord() {
    // Assigning a fresh record closes the open file and clears started, so the next
    // StartInputRecord reads the variable again and counts from a new start time.
    Record() = InputRecord{};
}

// The script is loaded while the backend is being made, but its clock starts only at Attach, so
// time spent in between does not make events late.
std::unique_ptr<WindowBackend> MakeDefaultWindowBackend() {
    return std::make_unique<HeadlessWindowBackend>(ScriptFromEnvironment());
}

} // namespace os
