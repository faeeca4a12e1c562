// soak_player: plays the demo headless on a stepped clock with the random
// input of one seed (or a script it once wrote) and tells whether the game
// stayed sound. Run as
//
//     soak_player --game GAME --out FOLDER --seed N [--minutes M] [--start START] [--saves SAVES]
//     soak_player --game GAME --out FOLDER --replay SCRIPT [--saves SAVES]
//     soak_player --game GAME --make-saves SAVES
//
// GAME is the built game folder (build/<preset>/game); a copy of it is played
// in FOLDER/game, and the random play's script is FOLDER/seed-N.input, which
// replays it alone (here with --replay, or with the player itself:
// MORVANE_STEPPED_CLOCK=16 MORVANE_INPUT_SCRIPT=seed-N.input ./player).
// START is title, new or save:<scene> (default: new for odd seeds, title for
// even ones). A save start puts the save of that scene from SAVES (default
// FOLDER/saves) in the copy's empty save folder and loads it through the
// title screen's Load Game; the script names its start, and its replay puts
// the same save there. SAVES lacking it, the saves are first made there
// (--make-saves: the game saves one of each scene as a player would).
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
#include "soak/SceneSaves.h"
#include "soak/SoakBackend.h"
#include "soak/SoakStart.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kStepMs = 16;

struct Options {
    fs::path game, out, replay, saves, makeSaves;
    std::uint64_t seed = 0;
    double minutes = 3.0;
    std::optional<soak::Start> start;
};

std::optional<Options> ReadOptions(int argc, char **argv) {
    std::map<std::string, std::string> values;
    for (int i = 1; i + 1 < argc; i += 2)
        values[argv[i]] = argv[i + 1];
    Options options;
    if (!values.count("--game"))
        return std::nullopt;
    options.game = fs::absolute(values["--game"]);
    if (values.count("--make-saves")) {
        options.makeSaves = fs::absolute(values["--make-saves"]);
        return options;
    }
    if (!values.count("--out") || (!values.count("--seed") && !values.count("--replay")))
        return std::nullopt;
    options.out = fs::absolute(values["--out"]);
    if (values.count("--replay"))
        options.replay = fs::absolute(values["--replay"]);
    if (values.count("--seed"))
        options.seed = std::stoull(values["--seed"]);
    if (values.count("--minutes"))
        options.minutes = std::stod(values["--minutes"]);
    if (values.count("--start") && !(options.start = soak::ParseStart(values["--start"])))
        return std::nullopt;
    options.saves = values.count("--saves") ? fs::absolute(values["--saves"]) : options.out / "saves";
    return options;
}

fs::path SaveFolder(const fs::path &game) {
    return game / "Morvane 2 Demo Saves";
}

// A copy of the game folder with no log and no saves, the saves kept in it.
fs::path CopyGame(const fs::path &from, const fs::path &out) {
    const fs::path game = out / "game";
    fs::remove_all(game);
    fs::create_directories(out);
    fs::copy(from, game, fs::copy_options::recursive);
    fs::remove(game / "debug.log");
    fs::remove_all(SaveFolder(game));
    fs::create_directory(SaveFolder(game));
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

struct Played {
    std::string fault; // "" when clean
    double minutes = 0.0;
};

// Plays the game copied to out/game with the soak's back end.
Played Play(const fs::path &out, const fs::path &game, soak::SoakSettings settings,
            std::optional<os::InputScript> replay) {
    settings.log = game / "debug.log";
    if (replay && !replay->events.empty())
        settings.playMs = replay->events.back().timeMs;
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

    Played played{soak.Fault(), soak.ElapsedMs() / 60000.0};
    if (played.fault.empty() && status != 0)
        played.fault = "the game ended with status " + std::to_string(status);
    if (played.fault.empty())
        played.fault = soak::CheckSaves(SaveFolder(game));
    return played;
}

// The game saves one of each scene through its in-game menu; each save is
// kept in folder under its scene's name.
int MakeSaves(const Options &options) {
    const fs::path &folder = options.makeSaves;
    std::string error;
    std::optional<os::InputScript> script = os::ParseInputScript(soak::SaveMakingScript(), error);
    if (!script) {
        std::cerr << "soak: the save-making script: " << error << "\n";
        return 2;
    }
    const fs::path game = CopyGame(options.game, folder);
    Played played = Play(folder, game, soak::SoakSettings{}, std::move(script));
    if (played.fault.empty())
        played.fault = soak::KeepSceneSaves(SaveFolder(game), folder);
    if (!played.fault.empty()) {
        std::cout << "scene saves: FAULT " << played.fault << " (log " << (game / "debug.log").string() << ")"
                  << std::endl;
        return 1;
    }
    // The played copy is only kept to look into a failed making.
    for (const char *copy : {"game", "machine", "run", "documents"})
        fs::remove_all(folder / copy);
    std::cout << "scene saves: made in " << folder.string() << std::endl;
    return 0;
}

// The save a save start loads, as the only save of the played copy; made
// first, by a soak_player of its own, when the saves folder lacks it.
std::string PutSceneSave(const Options &options, int scene, const fs::path &game) {
    const fs::path save = soak::SceneSavePath(options.saves, scene);
    if (!fs::exists(save)) {
        fs::create_directories(options.saves);
        const std::string command = "'" + fs::read_symlink("/proc/self/exe").string() + "' --game '" +
                                    options.game.string() + "' --make-saves '" + options.saves.string() +
                                    "' > '" + (options.saves / "making.txt").string() + "' 2>&1";
        if (std::system(command.c_str()) != 0 || !fs::exists(save))
            return "no save of scene " + std::to_string(scene) + " could be made (see " +
                   (options.saves / "making.txt").string() + ")";
    }
    std::error_code error;
    fs::copy_file(save, SaveFolder(game) / "save0000.sav", fs::copy_options::overwrite_existing, error);
    return error ? "the save " + save.string() + " cannot be copied: " + error.message() : "";
}

} // namespace

int main(int argc, char **argv) {
    const std::optional<Options> options = ReadOptions(argc, argv);
    if (!options) {
        std::cerr << "usage: soak_player --game GAME --out FOLDER (--seed N [--minutes M] [--start "
                     "title|new|save:SCENE] | --replay SCRIPT) [--saves SAVES]\n"
                     "       soak_player --game GAME --make-saves SAVES\n";
        return 2;
    }
    if (!options->makeSaves.empty())
        return MakeSaves(*options);
    const std::string name = options->replay.empty() ? "seed " + std::to_string(options->seed)
                                                     : options->replay.filename().string();
    std::optional<os::InputScript> replay;
    soak::SoakSettings settings;
    settings.seed = options->seed;
    settings.start = options->start.value_or(soak::DefaultStart(options->seed));
    settings.playMs = static_cast<std::uint32_t>(options->minutes * 60000.0);
    if (!options->replay.empty()) {
        std::string error;
        replay = os::LoadInputScript(options->replay, error);
        if (!replay) {
            std::cerr << options->replay << ": " << error << "\n";
            return 2;
        }
        // A script that names no start plays what its lines do.
        settings.start = soak::ScriptStart(options->replay).value_or(soak::Start{});
    } else {
        settings.scriptOut = options->out / ("seed-" + std::to_string(options->seed) + ".input");
    }
    const fs::path game = CopyGame(options->game, options->out);
    if (settings.start.kind == soak::Start::Kind::Save) {
        if (const std::string error = PutSceneSave(*options, settings.start.scene, game); !error.empty()) {
            std::cout << name << ": FAULT " << error << " (start " << soak::StartName(settings.start) << ")"
                      << std::endl;
            return 1;
        }
    }

    const Played played = Play(options->out, game, settings, std::move(replay));
    if (!played.fault.empty()) {
        std::cout << name << ": FAULT " << played.fault << " (start " << soak::StartName(settings.start)
                  << "; " << played.minutes << " game minutes; log " << (game / "debug.log").string() << ")"
                  << std::endl;
        return 1;
    }
    std::cout << name << ": clean, " << played.minutes << " game minutes (start "
              << soak::StartName(settings.start) << ")" << std::endl;
    return 0;
}
