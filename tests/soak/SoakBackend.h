#pragma once
// The soak's window back end: headless, fed each pass by the random player
// (or by a script it once wrote), and watching the game through the pump and
// the presented frames.

#include "os/HeadlessWindow.h"
#include "soak/RandomPlayer.h"
#include "soak/SoakStart.h"
#include "soak/SoakWatch.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

class CPlayerEngine;
class CKRenderContext;

namespace soak {

struct SoakSettings {
    std::uint64_t seed = 0;
    std::uint32_t playMs = 0;          // of random play; then the quit is tried
    std::uint32_t quitLimitMs = 90000; // for the quit to end the game
    Start start;                       // what is played first, on the title screen
    std::filesystem::path log;         // the game's debug.log
    std::filesystem::path scriptOut;   // where the played script is written
};

class SoakBackend : public os::WindowBackend {
public:
    // With a script, it is played as it is; without, the random player of the
    // seed plays and writes its script.
    SoakBackend(SoakSettings settings, std::optional<os::InputScript> replay);
    ~SoakBackend() override;

    // The engine, to ask where things are and what the heroine does.
    void Watch(CPlayerEngine *engine) { m_Engine = engine; }

    void Attach(os::Window &window) override;
    void Pump(std::uint32_t nowMs) override;
    void Present(os::Window &window, std::span<const std::uint32_t> pixels, int width, int height,
                 bool vsync) override;

    // The first fault seen; "" when none.
    const std::string &Fault() const { return m_Fault; }
    // Whether the game was told to close after a fault or for lack of a quit.
    bool ClosedByTheSoak() const { return m_Closing; }
    std::uint32_t ElapsedMs() const { return m_LastElapsed; }

private:
    void Feed(std::uint32_t elapsed);
    void Look(std::uint32_t nowMs, std::uint32_t elapsed);
    std::string ReadLogTail();
    std::vector<Target> Targets() const;
    CKRenderContext *RenderContext() const;
    std::string SceneName() const;
    bool OnTitleScreen() const;
    std::string CheckSaveLoaded(std::uint32_t elapsed);
    StuckWatch::Sample HeroineSample() const;
    void Report(const std::string &fault, std::uint32_t elapsed);

    SoakSettings m_Settings;
    bool m_Replaying;
    os::InputScriptPlayer m_Player;
    RandomPlayer m_Random;
    CPlayerEngine *m_Engine = nullptr;
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> m_Script{nullptr, &std::fclose};

    RepeatedLineWatch m_Lines{180, 150};
    StuckWatch m_Stuck;
    std::uintmax_t m_LogRead = 0;
    std::optional<std::uint32_t> m_LastPresent;
    std::uint32_t m_LastElapsed = 0;
    std::uint64_t m_Passes = 0;
    std::string m_Fault;
    bool m_Closing = false;
    bool m_Recording = false;
    bool m_Started = false;
    bool m_SaveLoaded = false;
    std::uint32_t m_ClosingAt = 0;
};

} // namespace soak
