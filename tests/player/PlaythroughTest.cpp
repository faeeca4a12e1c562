// The demo's playthrough (demo/playthrough.input) on the built game folder:
// its milestones appear in the log in order, nothing the game asks for is
// reported missing beyond the gaps listed below, and the run ends with status 0.
//
// Each issue that adds a section to the demo adds its milestones to
// kMilestones and removes the gaps it fills from kKnownMissing.

#include "os/Files.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kGameDir = MORVANE_GAME_DIR;
const fs::path kDemoDir = MORVANE_DEMO_DIR;
constexpr int kPlayerTimeLimitSeconds = 180;

// The slice's milestones in the order it plays them.
const std::vector<std::string> kMilestones = {
    // boot
    "----- Starting Morvane 2 version 1.0.0.11, ",
    ".Cmo loaded\n",
    "MorvaneBootInit: Done\n",
    // the harbour
    "  Warping from -1 to 21030",
    "Loaded 'harbour.cmo'",
    // the lighthouse
    "  Warping from 21030 to 21040",
    "Loaded 'lighthouse.cmo'",
    // quit through the game's own QuitGame
    "Shutting down CCKApplication.\n",
    "----- Stopping Morvane 2 version 1.0.0.11, ",
};

// What a log line says when a file the game asked for is not there.
const char *const kMissingMarkers[] = {
    "Could not load texture!", "has no texture", "Unable to open bink",
    "Could not load image",    "couldn't open",  "Can't open",
    "Could not load file",     "Can't find",     "can't find",
    "wasn't loaded",           "was not loaded", "Could not preload",
};

// Reports of files the demo does not have yet, each to be removed by the
// issue that adds the file.
const char *const kKnownMissing[] = {
    // the cursors (interface)
    "(Cur_Action)",
    "(Cur_Dialog)",
    "(Cur_Menu)",
    "(Cur_take)",
    "(Cur_WalkWarp)",
    "(Cur_Walk)",
    "(Cur_Zoom)",
    "(Cur_ActionNo)",
    "(Cur_WalkWarpN)",
    "(Cur_WalkWarpNE)",
    "(Cur_WalkWarpE)",
    "(Cur_WalkWarpSE)",
    "(Cur_WalkWarpS)",
    "(Cur_WalkWarpSW)",
    "(Cur_WalkWarpW)",
    "(Cur_WalkWarpNW)",
    // the fonts (interface)
    "the font 'Font' has no texture",
    "the font 'CelFont' has no texture",
    // the opening videos (cinematics)
    "(Video\\Intro_quarnell.bik)",
    "(Video\\CI_PreIntro.bik)",
};

std::vector<std::string> UnexpectedMissingReports(const std::string &log) {
    std::vector<std::string> reports;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        bool missing = false;
        for (const char *marker : kMissingMarkers)
            missing = missing || line.find(marker) != std::string::npos;
        for (const char *known : kKnownMissing)
            missing = missing && line.find(known) == std::string::npos;
        if (missing)
            reports.push_back(line);
    }
    return reports;
}

TEST(Playthrough, PlaysTheSliceInOrderWithNothingMissing) {
    testing_support::TempFolder folder;
    const fs::path game = folder.Path() / "game";
    fs::copy(kGameDir, game, fs::copy_options::recursive);
    fs::remove(game / "debug.log");
    fs::remove_all(game / "Morvane 2 Demo Saves");
    fs::create_directory(game / "Morvane 2 Demo Saves");
    const fs::path shots = folder.Path() / "shots";
    fs::create_directory(shots);

    const std::string command =
        "cd '" + game.string() + "' && MORVANE_RUNTIME_DIR='" + (folder.Path() / "run").string() +
        "' MORVANE_WINDOW=headless MORVANE_SHOTS='" + shots.string() +
        "' MORVANE_SHOTS_EVERY=1000000 MORVANE_INPUT_SCRIPT='" + (kDemoDir / "playthrough.input").string() +
        "' timeout -k 10 " + std::to_string(kPlayerTimeLimitSeconds) + " ./player > output.txt 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_NE(status, -1);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << os::ReadTextFile(game / "output.txt").value_or("");

    const std::string log = os::ReadTextFile(game / "debug.log").value_or("");
    std::size_t at = 0;
    for (const std::string &milestone : kMilestones) {
        const std::size_t found = log.find(milestone, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: \"" << milestone << "\"\n" << log;
        at = found + milestone.size();
    }
    EXPECT_EQ(log.find("Received WM_QUIT message."), std::string::npos)
        << "the input script's close ended it";
    for (const std::string &report : UnexpectedMissingReports(log))
        ADD_FAILURE() << "reported missing: " << report;
}

} // namespace
