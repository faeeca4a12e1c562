// The main job as the README runs it: the game folder as the build assembles
// it, the player started in it headless with the demo's input script.

#include "engine/CKAll.h"
#include "os/Files.h"
#include "os/Paths.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kGameDir = MORVANE_GAME_DIR;
const fs::path kDemoDir = MORVANE_DEMO_DIR;
// The demo's input script closes the window after a few seconds; a player
// that does not end is stopped well after that.
constexpr int kPlayerTimeLimitSeconds = 120;

::testing::AssertionResult InOrder(const std::string &log, const std::vector<std::string> &lines) {
    std::size_t at = 0;
    for (const std::string &line : lines) {
        std::size_t found = log.find(line, at);
        if (found == std::string::npos)
            return ::testing::AssertionFailure() << "missing or out of order: \"" << line << "\"\n" << log;
        at = found + line.size();
    }
    return ::testing::AssertionSuccess();
}

TEST(DemoRun, PlaysTheInputScriptAndEndsByItself) {
    testing_support::TempFolder folder;
    const fs::path game = folder.Path() / "game";
    fs::copy(kGameDir, game, fs::copy_options::recursive);
    fs::remove(game / "debug.log");
    fs::remove_all(game / "Morvane 2 Demo Saves");
    fs::create_directory(game / "Morvane 2 Demo Saves");

    const std::string command =
        "cd '" + game.string() + "' && MORVANE_RUNTIME_DIR='" + (folder.Path() / "run").string() +
        "' MORVANE_WINDOW=headless MORVANE_INPUT_SCRIPT='" + (kDemoDir / "headless.input").string() +
        "' timeout -k 10 " + std::to_string(kPlayerTimeLimitSeconds) + " ./player > output.txt 2>&1";
    int status = std::system(command.c_str());
    ASSERT_NE(status, -1);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << os::ReadTextFile(game / "output.txt").value_or("");

    std::string log = os::ReadTextFile(game / "debug.log").value_or("");
    EXPECT_TRUE(
        InOrder(log, {"\n----- Starting Morvane 2 version 1.0.0.11, ", "Loading the .Cmo\n",
                      "Using data file language: 'English'\n", ".Cmo loaded\n", "MorvaneBootInit: Preload\n",
                      "MorvaneBootInit: Array\n", "MorvaneBootInit: Done\n",
                      "User has task switched: deactivating.\n", "User has task switched: activating.\n",
                      "Received WM_QUIT message.  Exiting.\n", "Shutting down CCKApplication.\n",
                      "-- g_DynamicArray.Clear()\n", "-- g_SceneManager.OnCKReset()\n",
                      "-- g_MultiPanEffectManager.OnCKReset()\n", "CCKApplication destroyed.\n",
                      "----- Stopping Morvane 2 version 1.0.0.11, "}));
    // Options and saves stay in the game folder.
    EXPECT_TRUE(fs::exists(game / "Morvane 2 Demo Saves" / "Config.dat"));
}

TEST(DemoRun, BaseCompositionHoldsTheBootBlockAndTheThirteenTables) {
    ASSERT_EQ(CKStartUp(), CK_OK);
    CKGetPluginManager()->ParsePlugins((kGameDir / "Dlls").string());
    {
        CKContext context;
        std::string error;
        ASSERT_EQ(context.Load((kGameDir / "Cmo" / "BaseCMO.cmo").c_str(), nullptr, CK_LOAD_DEFAULT, &error),
                  CK_OK)
            << error;
        EXPECT_NE(context.GetObjectByName("Morvane2 Boot"), nullptr);
        for (const char *table : {"GameStateArray", "PersoArray", "ConceptArray", "ItemArray", "DialogArray",
                                  "ExpressionArray", "AreaArray", "SceneArray", "AnimDialogArray",
                                  "TextArray", "SceneNodeArray", "ScenePanArray", "CinematicArray"})
            EXPECT_NE(context.GetObjectByNameAndClass(table, CKCID_DATAARRAY), nullptr) << table;
        context.Reset();
        context.ClearAll();
    }
    CKShutdown();
}

} // namespace
