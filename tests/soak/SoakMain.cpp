// soak_player: plays the demo headless on a stepped clock with the random
// input of one seed (or a script it once wrote) and tells whether the game
// stayed sound. Run as
//
//     soak_player --game GAME --out FOLDER --seed N [--minutes M]
//     soak_player --game GAME --out FOLDER --replay SCRIPT
//
// GAME is the built game folder (build/<preset>/game); a copy of it is played
// in FOLDER/game, and the random play's script is FOLDER/seed-N.input, which
// replays it alone (here with --replay, or with the player itself:
// MORVANE_STEPPED_CLOCK=16 MORVANE_INPUT_SCRIPT=seed-N.input ./player).
// Prints one line, "seed N: clean, ..." or "seed N: FAULT ...", and ends with
// 0 when clean, 1 on a fault; a sanitizer report or a crash ends it as those do.

#include "os/Clock.h"
#include "os/HeadlessWindow.h"
#include "os/Machine.h"
#include "os/MessageBox.h"
#include "os/Runtime.h"
#include "os/System.h"
#include "os/Window.h"
#include "player/EnginePlayerEngine.h"
#include "player/PlayerMain.h"
#include "soak/SaveCheck.h"
#include "soak/SoakBackend.h"

#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kStepMs = 16;

struct Options {
    fs::path game, out, replay;
    std::uint64_t seed = 0;
    double minutes = 3.0;
};

std::optional<Options> ReadOptions(int argc, char **argv) {
    std::map<std::string, std::string> values;
    for (int i = 1; i + 1 < argc; i += 2)
        values[argv[i]] = argv[i + 1];
    Options options;
    if (!values.count("--game") || !values.count("--out") ||
        (!values.count("--seed") && !values.count("--replay")))
        return std::nullopt;
    options.game = values["--game"];
    options.out = values["--out"];
    if (values.count("--replay"))
        options.replay = fs::absolute(values["--replay"]);
    if (values.count("--seed"))
        options.seed = std::stoull(values["--seed"]);
    if (values.count("--minutes"))
        options.minutes = std::stod(values["--minutes"]);
    return options;
}

// A copy of the game folder with no log and no saves, the saves kept in it.
fs::path CopyGame(const fs::path &from, const fs::path &out) {
    const fs::path game = out / "game";
    fs::remove_all(game);
    fs::create_directories(out);
    fs::copy(from, game, fs::copy_options::recursive);
    fs::remove(game / "debug.log");
    fs::remove_all(game / "Morvane 2 Demo Saves");
    fs::create_directory(game / "Morvane 2 Demo Saves");
    return game;
}

// The machine's drive holds the first disc, which the title screen's
// trailer asks for: without it the game would wait for the disc for ever.
void InsertFirstDisc(const fs::path &machine, const fs::path &game) {
    fs::create_directories(machine / "Volumes" / "d" / "trailer");
    std::ofstream(machine / "volumes") << "d cdrom \"Morvane1\"\n";
    std::error_code error;
    fs::copy_file(game / "Video" / "CI1_Demo.bik", machine / "Volumes" / "d" / "trailer" / "Trailer.bik",
                  fs::copy_options::overwrite_existing, error);
}

} // namespace

int main(int argc, char **argv) {
    const std::optional<Options> options = ReadOptions(argc, argv);
    if (!options) {
        std::cerr
            << "usage: soak_player --game GAME --out FOLDER (--seed N [--minutes M] | --replay SCRIPT)\n";
        return 2;
    }
    const std::string name = options->replay.empty() ? "seed " + std::to_string(options->seed)
                                                     : options->replay.filename().string();
    std::optional<os::InputScript> replay;
    if (!options->replay.empty()) {
        std::string error;
        replay = os::LoadInputScript(options->replay, error);
        if (!replay) {
            std::cerr << options->replay << ": " << error << "\n";
            return 2;
        }
    }
    const fs::path out = fs::absolute(options->out);
    const fs::path game = CopyGame(options->game, out);

    soak::SoakSettings settings;
    settings.seed = options->seed;
    // Odd seeds start a new game, even ones play on the title screen first.
    settings.newGame = options->seed % 2 == 1;
    settings.playMs = static_cast<std::uint32_t>(options->minutes * 60000.0);
    settings.log = game / "debug.log";
    if (replay && !replay->events.empty())
        settings.playMs = replay->events.back().timeMs;
    if (!replay)
        settings.scriptOut = out / ("seed-" + std::to_string(options->seed) + ".input");
    auto backend = std::make_unique<soak::SoakBackend>(settings, std::move(replay));
    soak::SoakBackend &soak = *backend;
    auto engine = std::make_unique<CEnginePlayerEngine>();
    soak.Watch(engine.get());

    os::SetRuntimeFolder(out / "run");
    os::SetMachineFolder(out / "machine");
    InsertFirstDisc(out / "machine", game);
    os::ResetWindowSystem();
    os::SetMessageEcho(false);
    os::SetDocumentsFolder(out / "documents");
    os::SetExecutablePath(game / "player");
    os::SetWindowBackend(std::move(backend));
    fs::current_path(game);
    os::StepClock(kStepMs);
    const int status = PlayerMain("", std::move(engine), game);

    std::string fault = soak.Fault();
    if (fault.empty() && status != 0)
        fault = "the game ended with status " + std::to_string(status);
    if (fault.empty())
        fault = soak::CheckSaves(game / "Morvane 2 Demo Saves");
    const double minutes = soak.ElapsedMs() / 60000.0;
    if (!fault.empty()) {
        std::cout << name << ": FAULT " << fault << " (" << minutes << " game minutes; log "
                  << settings.log.string() << ")" << std::endl;
        return 1;
    }
    std::cout << name << ": clean, " << minutes << " game minutes" << std::endl;
    return 0;
}
