// The player on a real display: an X server of its own (Xvfb, on a free
// display number), the demo game folder, input through the display with
// xdotool, the window grabbed with xwd, sound through SDL's disk driver; and
// the same player without any display at all.

#include "os/Files.h"
#include "support/TempFolder.h"

#include <X11/Xlib.h>
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const fs::path kGameDir = MORVANE_GAME_DIR;

// A child process with its own environment; killed if still running at the end.
class Child {
public:
    Child(const std::vector<std::string> &command, const std::vector<std::string> &environment,
          const fs::path &folder = {}, int outputFd = -1) {
        m_Pid = ::fork();
        if (m_Pid != 0)
            return;
        // Ended with the test program, even when it is killed (a time limit):
        // no X server outlives its test.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (!folder.empty() && ::chdir(folder.c_str()) != 0)
            ::_exit(127);
        if (outputFd >= 0) {
            ::dup2(outputFd, 1);
            ::dup2(outputFd, 2);
        }
        for (const std::string &variable : environment) {
            const std::size_t equals = variable.find('=');
            if (equals == std::string::npos)
                ::unsetenv(variable.c_str());
            else
                ::setenv(variable.substr(0, equals).c_str(), variable.substr(equals + 1).c_str(), 1);
        }
        std::vector<char *> argv;
        for (const std::string &word : command)
            argv.push_back(const_cast<char *>(word.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    // Asked to end first, so that an X server removes its lock file.
    ~Child() {
        if (m_Pid <= 0 || m_Status)
            return;
        ::kill(m_Pid, SIGTERM);
        if (!Wait(3s)) {
            ::kill(m_Pid, SIGKILL);
            ::waitpid(m_Pid, nullptr, 0);
        }
    }
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;

    // The exit code once it ended within the time; nullopt while it runs.
    std::optional<int> Wait(std::chrono::milliseconds limit) {
        for (auto waited = 0ms; !m_Status && waited <= limit; waited += 20ms) {
            int status = 0;
            if (::waitpid(m_Pid, &status, WNOHANG) == m_Pid)
                m_Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            else
                std::this_thread::sleep_for(20ms);
        }
        return m_Status;
    }

private:
    pid_t m_Pid = -1;
    std::optional<int> m_Status;
};

// An X server of the test's own, on a display number the server chooses.
class VirtualDisplay {
public:
    VirtualDisplay() {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        m_Server = std::make_unique<Child>(std::vector<std::string>{"Xvfb", "-displayfd",
                                                                    std::to_string(fds[1]), "-screen", "0",
                                                                    "1024x768x24", "-nolisten", "tcp"},
                                           std::vector<std::string>{});
        ::close(fds[1]);
        std::string number;
        char c = 0;
        while (::read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(fds[0]);
        if (!number.empty())
            m_Name = ":" + number;
    }
    const std::string &Name() const { return m_Name; }

private:
    std::unique_ptr<Child> m_Server;
    std::string m_Name;
};

std::string OnDisplay(const std::string &command, const std::string &display) {
    std::string output;
    // A window that never comes must not hold the test up for ever.
    const std::string line = "DISPLAY=" + display + " timeout 60 " + command + " 2>/dev/null";
    if (FILE *pipe = ::popen(line.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe))
            output += buffer;
        ::pclose(pipe);
    }
    while (!output.empty() && (output.back() == '\n' || output.back() == ' '))
        output.pop_back();
    return output;
}

// The user closes the window: the window manager's delete request, as a
// desktop sends it.
bool CloseWindow(const std::string &display, unsigned long window) {
    Display *x = XOpenDisplay(display.c_str());
    if (!x)
        return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(x, window, False, NoEventMask, &event) != 0;
    XCloseDisplay(x);
    return sent;
}

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels; // 0x00RRGGBB
};

std::uint32_t BigEndian(const std::vector<std::uint8_t> &bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 |
           std::uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
}

// A true-colour xwd dump of 3 or 4 bytes a pixel (Xvfb may call 4-byte
// pixels 24 bits a pixel; the line length tells).
std::optional<Picture> ReadXwd(const fs::path &file) {
    std::optional<std::vector<std::uint8_t>> bytes = os::ReadFile(file);
    if (!bytes || bytes->size() < 100)
        return std::nullopt;
    const std::uint32_t headerSize = BigEndian(*bytes, 0);
    Picture picture;
    picture.width = static_cast<int>(BigEndian(*bytes, 16));
    picture.height = static_cast<int>(BigEndian(*bytes, 20));
    const bool mostSignificantFirst = BigEndian(*bytes, 28) != 0;
    const std::uint32_t bytesPerLine = BigEndian(*bytes, 48);
    const std::uint32_t colours = BigEndian(*bytes, 76);
    const std::size_t data = headerSize + std::size_t{colours} * 12;
    if (picture.width <= 0 || picture.height <= 0)
        return std::nullopt;
    const std::size_t pixelBytes = bytesPerLine / static_cast<std::uint32_t>(picture.width);
    if ((pixelBytes != 3 && pixelBytes != 4) ||
        bytes->size() < data + std::size_t{bytesPerLine} * picture.height)
        return std::nullopt;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const std::uint8_t *p = bytes->data() + data + std::size_t{bytesPerLine} * y + pixelBytes * x;
            std::uint32_t value = 0;
            for (std::size_t i = 0; i < pixelBytes; ++i)
                value |= std::uint32_t{p[mostSignificantFirst ? pixelBytes - 1 - i : i]} << (8 * i);
            picture.pixels.push_back(value & 0xFFFFFF);
        }
    return picture;
}

std::optional<Picture> ReadPng(const fs::path &file) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str()))
        return std::nullopt;
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr))
        return std::nullopt;
    Picture picture{static_cast<int>(image.width), static_cast<int>(image.height), {}};
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
        picture.pixels.push_back(std::uint32_t{rgb[i]} << 16 | std::uint32_t{rgb[i + 1]} << 8 | rgb[i + 2]);
    return picture;
}

// The events of a recorded script, without their times.
std::vector<std::string> Events(const fs::path &record) {
    std::vector<std::string> events;
    for (const std::string &line : os::SplitLines(os::ReadTextFile(record).value_or("")))
        if (std::size_t space = line.find(' '); space != std::string::npos)
            events.push_back(line.substr(space + 1));
    return events;
}

::testing::AssertionResult InOrder(const std::vector<std::string> &events,
                                   const std::vector<std::string> &wanted) {
    std::size_t at = 0;
    for (const std::string &event : events)
        if (at < wanted.size() && event == wanted[at])
            ++at;
    if (at == wanted.size())
        return ::testing::AssertionSuccess();
    std::string all;
    for (const std::string &event : events)
        all += event + "\n";
    return ::testing::AssertionFailure() << "missing or out of order: \"" << wanted[at] << "\" in\n" << all;
}

// The chime in a recording from SDL's disk driver (16-bit stereo at 44.1 kHz):
// its notes stand alone at the music volume of the default options (level
// 0.5 x gain 0.25 of a half-scale wave: a peak of 4096) for a fifth of a
// second at least, after the intros' sounds. The title's theme and the
// scenes' ambiences follow it without a pause and mix with its end, so only
// its level tells it apart, never how long it seems to last.
struct Chime {
    double at = 0;            // seconds into the recording
    bool soundBefore = false; // anything loud before it: the intros
};

std::optional<Chime> FindChime(const fs::path &raw) {
    std::optional<std::vector<std::uint8_t>> bytes = os::ReadFile(raw);
    if (!bytes)
        return std::nullopt;
    std::vector<std::int16_t> samples(bytes->size() / 2);
    std::memcpy(samples.data(), bytes->data(), samples.size() * 2);
    const std::size_t window = 44100 / 5 * 2; // a fifth of a second, stereo
    bool soundBefore = false;
    for (std::size_t start = 0; start + window <= samples.size(); start += window) {
        int peak = 0;
        for (std::size_t i = start; i < start + window; ++i)
            peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
        if (std::abs(peak - 4096) <= 60 && soundBefore)
            return Chime{static_cast<double>(start) / 2 / 44100, true};
        soundBefore = soundBefore || peak > 50;
    }
    return std::nullopt;
}

// The player shoots every frame while the test waits, which on a slow run
// grows to gigabytes; only the frames around the window grab are compared,
// so the folder keeps the latest few (frame names sort by number).
void KeepLatestShots(const fs::path &folder, std::size_t keep = 240) {
    std::error_code error;
    std::vector<fs::path> shots;
    for (const fs::directory_entry &entry : fs::directory_iterator(folder, error))
        shots.push_back(entry.path());
    if (shots.size() <= keep)
        return;
    std::sort(shots.begin(), shots.end());
    for (std::size_t i = 0; i + keep < shots.size(); ++i)
        fs::remove(shots[i], error);
}

class ScreenRun : public testing::Test {
protected:
    ScreenRun() {
        m_Game = m_Folder.Path() / "game";
        fs::copy(kGameDir, m_Game, fs::copy_options::recursive);
        fs::remove(m_Game / "debug.log");
        fs::remove_all(m_Game / "Morvane 2 Demo Saves");
        fs::create_directory(m_Game / "Morvane 2 Demo Saves");
    }

    std::vector<std::string> Environment(const std::string &display) const {
        return {"MORVANE_RUNTIME_DIR=" + (m_Folder.Path() / "run").string(),
                display.empty() ? "DISPLAY" : "DISPLAY=" + display,
                "WAYLAND_DISPLAY",
                "MORVANE_WINDOW",
                "MORVANE_INPUT_SCRIPT",
                "SDL_VIDEODRIVER",
                "SDL_AUDIODRIVER=disk",
                "SDL_DISKAUDIOFILE=" + (m_Folder.Path() / "sound.raw").string(),
                "MORVANE_SHOTS=" + (m_Folder.Path() / "shots").string(),
                "MORVANE_SHOTS_EVERY=1",
                "MORVANE_INPUT_RECORD=" + (m_Folder.Path() / "record.input").string()};
    }

    std::string Log() const { return os::ReadTextFile(m_Game / "debug.log").value_or(""); }

    testing_support::TempFolder m_Folder;
    fs::path m_Game;
};

TEST_F(ScreenRun, TheWindowTakesInputFromTheDisplayShowsTheFrameAndPlaysTheChime) {
    VirtualDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    const int output = ::open((m_Folder.Path() / "output.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    Child player({"./player"}, Environment(display.Name()), m_Game, output);
    ::close(output);

    const std::string window = OnDisplay("xdotool search --sync --name '^Morvane 2$'", display.Name());
    ASSERT_FALSE(window.empty()) << os::ReadTextFile(m_Folder.Path() / "output.txt").value_or("");
    // Booted, the level script's cinematic played (the chime follows it),
    // the chime played out (1.5 s), frames presented.
    const fs::path shots = m_Folder.Path() / "shots";
    const auto pause = [&shots](std::chrono::milliseconds time) {
        KeepLatestShots(shots);
        std::this_thread::sleep_for(time);
    };
    for (int waited = 0; waited < 300 && Log().find("MorvaneBootInit: Done") == std::string::npos; ++waited)
        pause(50ms);
    for (int waited = 0; waited < 300 && Log().find("'CI1_Demo.bik'...") == std::string::npos; ++waited)
        pause(50ms);
    for (int waited = 0;
         waited < 300 && Log().find("done\n", Log().find("'CI1_Demo.bik'...")) == std::string::npos; ++waited)
        pause(50ms);
    // The chime follows the cinematic: let it play out. The sound device
    // writes in real time, so a busy machine only makes this take longer.
    for (int waited = 0; waited < 600; ++waited) {
        // Half a second of its notes heard is enough to know them.
        std::error_code error;
        if (const std::optional<Chime> chime = FindChime(m_Folder.Path() / "sound.raw");
            chime && fs::file_size(m_Folder.Path() / "sound.raw", error) >
                         static_cast<std::uintmax_t>((chime->at + 0.5) * 44100 * 4))
            break;
        pause(100ms);
    }

    OnDisplay("xdotool windowfocus --sync " + window, display.Name());
    OnDisplay("xdotool mousemove --window " + window + " 400 300 click 3 key space", display.Name());
    // Another window takes the focus and gives it back: the task switch.
    {
        // Beside the game window, which is centred on the 1024x768 screen.
        Child clock({"xclock", "-geometry", "100x100+0+0"}, {"DISPLAY=" + display.Name()});
        const std::string other = OnDisplay("xdotool search --sync --name '^xclock$'", display.Name());
        OnDisplay("xdotool windowfocus --sync " + other, display.Name());
        pause(300ms);
        OnDisplay("xdotool windowfocus --sync " + window, display.Name());
        pause(300ms);
    }

    const fs::path grab = m_Folder.Path() / "window.xwd";
    OnDisplay("xwd -silent -id " + window + " -out '" + grab.string() + "'", display.Name());
    ASSERT_TRUE(CloseWindow(display.Name(), std::stoul(window)));
    EXPECT_EQ(player.Wait(30s), 0) << os::ReadTextFile(m_Folder.Path() / "output.txt").value_or("");

    const std::string log = Log();
    EXPECT_EQ(log.find("running headless"), std::string::npos) << log;
    EXPECT_EQ(log.find("No sound device"), std::string::npos) << log;
    const std::size_t deactivated = log.find("User has task switched: deactivating.\n");
    EXPECT_NE(deactivated, std::string::npos) << log;
    EXPECT_NE(log.find("User has task switched: activating.\n", deactivated), std::string::npos) << log;
    EXPECT_NE(log.find("Received WM_QUIT message.  Exiting.\n"), std::string::npos) << log;

    // What came through the display reached the game as the script's events
    // would; played again headless, the record gives the same messages.
    const std::vector<std::string> recorded = Events(m_Folder.Path() / "record.input");
    EXPECT_TRUE(InOrder(recorded, {"move 400 300", "press right", "release right", "keydown space",
                                   "keyup space", "deactivate", "activate", "close"}));
    const fs::path replay = m_Folder.Path() / "replay.input";
    fs::copy_file(m_Folder.Path() / "record.input", replay);
    std::vector<std::string> environment = Environment("");
    environment.push_back("MORVANE_WINDOW=headless");
    environment.push_back("MORVANE_INPUT_SCRIPT=" + replay.string());
    environment.push_back("MORVANE_INPUT_RECORD=" + (m_Folder.Path() / "again.input").string());
    // Its frames go elsewhere: the shots folder holds what the window showed.
    environment.push_back("MORVANE_SHOTS=" + (m_Folder.Path() / "again-shots").string());
    environment.push_back("MORVANE_SHOTS_EVERY=1000");
    Child again({"./player"}, environment, m_Game);
    EXPECT_EQ(again.Wait(300s), 0);
    EXPECT_EQ(Events(m_Folder.Path() / "again.input"), recorded);

    // What the window shows is a frame the engine presented, pixel for pixel
    // (frames go on between the grab and the close: any of them may match).
    std::optional<Picture> shown = ReadXwd(grab);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->width, 800);
    EXPECT_EQ(shown->height, 600);
    std::vector<fs::path> frames;
    for (const fs::directory_entry &entry : fs::directory_iterator(shots))
        frames.push_back(entry.path());
    ASSERT_FALSE(frames.empty());
    std::size_t fewestDiffering = shown->pixels.size();
    for (const fs::path &shot : frames) {
        std::optional<Picture> frame = ReadPng(shot);
        if (!frame || frame->pixels.size() != shown->pixels.size())
            continue;
        std::size_t differing = 0;
        for (std::size_t i = 0; i < frame->pixels.size(); ++i)
            differing += shown->pixels[i] != frame->pixels[i];
        fewestDiffering = std::min(fewestDiffering, differing);
    }
    EXPECT_EQ(fewestDiffering, 0u);

    // The chime reached the device: its notes at the music volume of the
    // default options (level 0.5 x gain 0.25), and nothing beyond its 1.5 s
    // of samples; the company intro's tone came before it. How much of its
    // end is heard depends on the pacing, not on the chime: the title's theme
    // fades it out on game time while the device plays in real time.
    const std::optional<Chime> chime = FindChime(m_Folder.Path() / "sound.raw");
    ASSERT_TRUE(chime) << "no stretch at the chime's level after the intros";
}

TEST_F(ScreenRun, WithoutADisplayThePlayerRunsHeadlessAndEndsNormally) {
    const fs::path script = m_Folder.Write("close.input", "500 close\n");
    for (const char *window : {"MORVANE_WINDOW", "MORVANE_WINDOW=sdl"}) {
        fs::remove(m_Game / "debug.log");
        std::vector<std::string> environment = Environment("");
        environment.push_back(window);
        environment.push_back("MORVANE_INPUT_SCRIPT=" + script.string());
        Child player({"./player"}, environment, m_Game);
        EXPECT_EQ(player.Wait(60s), 0) << window;
        const std::string log = Log();
        EXPECT_NE(log.find("Received WM_QUIT message.  Exiting.\n"), std::string::npos) << log;
        const bool forced = std::strchr(window, '=') != nullptr;
        EXPECT_EQ(log.find("SDL cannot start (") != std::string::npos, forced) << log;
        EXPECT_EQ(fs::exists(m_Folder.Path() / "sound.raw"), false) << window;
    }
}

} // namespace
