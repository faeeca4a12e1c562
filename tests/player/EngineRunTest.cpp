// The player over the real engine, headless, in a game folder of its own:
// start-up, frames driven by an input script, the end by closing the window.

#include "PlayerFixture.h"

#include "os/HeadlessWindow.h"
#include "player/EnginePlayerEngine.h"
#include "player/PlayerMain.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace player_testing;

namespace {

// A level whose script holds no block: it loads without the game plug-in.
constexpr const char *kPlainComposition = R"({
  "format": "morvane-composition", "version": 1,
  "objects": [
    {"id": 1, "class": "Group", "name": "Holder"},
    {"id": 2, "class": "Behavior", "name": "Level Script", "script": true, "owner": 1, "inputs": ["Start"]}
  ]
})";

// Each test sets up the game folder before calling Run, because PlayerMain gets that folder's path
// and starts at once; a composition written afterwards would come too late.
class EngineRunTest : public PlayerFixture {
protected:
    // Runs the player with a script that closes the window after closeMs.
    int Run(std::uint32_t closeMs) {
        std::string error;
        // The script holds one timed action a line: with closeMs 200 it reads "0 move 10 10", then
        // "200 close". The close is what ends the main loop, so without it a run that starts well
        // would go on.
        std::optional<os::InputScript> script =
            os::ParseInputScript("0 move 10 10\n" + std::to_string(closeMs) + " close\n", error);
        EXPECT_TRUE(script.has_value()) << error;
        // Installed before PlayerMain so that the window the player opens already belongs to the
        // headless back end, which takes over the script.
        os::SetWindowBackend(std::make_unique<os::HeadlessWindowBackend>(std::move(*script)));
        return PlayerMain("", std::make_unique<CEnginePlayerEngine>(), Game().Path());
    }
};

TEST_F(EngineRunTest, RunsFramesUntilTheWindowIsClosed) {
    Game().Write("Cmo/BaseCMO.cmo", kPlainComposition);
    EXPECT_EQ(Run(200), 0) << Log();
    EXPECT_TRUE(InOrder(Log(), {"----- Starting Morvane 2", "CKEngine Started\n", "Parsing DLL path\n",
                                "Selected render driver description is: 'Software frame buffer'\n",
                                "32-bit rendering detected.\n", "Loading the .Cmo\n", ".Cmo loaded\n",
                                "Received WM_QUIT message.  Exiting.\n", "Shutting down CCKApplication.\n",
                                "CCKApplication destroyed.\n", "----- Stopping Morvane 2"}));
}

TEST_F(EngineRunTest, MissingCompositionEndsStartUp) {
    // No composition was written, so start-up fails and the exit code is 1 instead of 0. The log
    // must still reach the destruction of the application: a failed start goes through the
    // tear-down too.
    EXPECT_EQ(Run(100), 1);
    EXPECT_TRUE(InOrder(Log(), {"Loading the .Cmo\n", "Failed to load the .cmo file (BaseCMO.cmo)\n",
                                "CCKApplication::InitApplication() failed.  Exiting.\n",
                                "CCKApplication destroyed.\n", "----- Stopping Morvane 2"}));
}

TEST_F(EngineRunTest, MissingStringFileOnlyReports) {
    Game().Write("Cmo/BaseCMO.cmo", kPlainComposition);
    // Removed from the prepared folder before the run; the composition stays, so loading goes on
    // and the exit code is still 0.
    fs::remove(Game().Path() / "Data" / "string.dat");
    EXPECT_EQ(Run(100), 0);
    EXPECT_TRUE(InOrder(Log(), {"Assert: CCKApplication::InitStringTable: Can't open 'Data\\string.dat'\n",
                                "Using data file language: ''\n", ".Cmo loaded\n",
                                "Received WM_QUIT message.  Exiting.\n"}));
}

TEST_F(EngineRunTest, MissingPluginOnlyReports) {
    Game().Write("Cmo/BaseCMO.cmo", kPlainComposition);
    fs::remove_all(Game().Path() / "Dlls");
    EXPECT_EQ(Run(100), 0);
    // This message is looked for in the debugger output, not in Log() as the one about the string
    // file is.
    EXPECT_NE(debugger.Take().find("Assert: Can't find the library 'Dlls/Morvane.DLL'\n"), std::string::npos);
    EXPECT_TRUE(InOrder(Log(), {".Cmo loaded\n", "Received WM_QUIT message.  Exiting.\n"}));
}

} // namespace
