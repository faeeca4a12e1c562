// Two programs at once: the player started while another copy holds the
// instance refuses with a non-zero status and its reason on standard error,
// and leaves the other copy's log alone.

#include "os/Files.h"
#include "os/Mutex.h"
#include "os/Runtime.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

const fs::path kGameDir = MORVANE_GAME_DIR;

TEST(SecondCopy, RefusesWhileAnotherCopyRuns) {
    testing_support::TempFolder folder;
    const fs::path game = folder.Path() / "game";
    fs::create_directories(game);
    for (const char *file : {"player", "libplatform_os.so", "libplatform_engine.so", "libplatform_video.so"})
        fs::copy_file(kGameDir / file, game / file);
    const std::string runningLog(1000, 'r');
    folder.Write("game/debug.log", runningLog);

    // This test process plays the copy that runs.
    const fs::path runtime = folder.Path() / "run";
    os::SetRuntimeFolder(runtime);
    os::NamedMutex running = os::NamedMutex::Create("Morvane Instance");
    ASSERT_TRUE(running.IsValid());

    // A copy that does not refuse would run on: it is stopped after a while.
    const std::string command = "MORVANE_RUNTIME_DIR='" + runtime.string() + "' timeout -k 10 60 '" +
                                (game / "player").string() + "' > '" +
                                (folder.Path() / "output.txt").string() + "' 2> '" +
                                (folder.Path() / "errors.txt").string() + "'";
    int status = std::system(command.c_str());
    os::SetRuntimeFolder(std::nullopt);
    ASSERT_NE(status, -1);
    EXPECT_TRUE(WIFEXITED(status));
    // Whoever started it learns that it did not run, and why.
    EXPECT_EQ(WEXITSTATUS(status), 2);
    const std::string errors = os::ReadTextFile(folder.Path() / "errors.txt").value_or("");
    EXPECT_NE(errors.find("Morvane is already running: Can't run another instance.\n"), std::string::npos)
        << errors;

    std::string log = os::ReadTextFile(game / "debug.log").value_or("");
    EXPECT_EQ(log.substr(0, runningLog.size()), runningLog);
    EXPECT_NE(log.find("Morvane is already running: Can't run another instance.\n"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("CKEngine Started"), std::string::npos);
}

} // namespace
