// The player's binding against the game plug-in as built.

#include "player/GameDll.h"

#include "support/Capture.h"

#include <gtest/gtest.h>

namespace {

TEST(RealPlugin, BindsAllTwentyFunctionsAndReportsAMismatchedPlayerVersion) {
    testing_support::DebugCapture capture;
    CGameDll dll("Dlls/Morvane.DLL", MORVANE_GAME_DIR);
    EXPECT_EQ(capture.Take(), "");
    ASSERT_TRUE(dll.IsLoaded());
    EXPECT_TRUE(dll.IsComplete());

    dll.SetIsInPlayerMode("", 1, 0, 0, 11);
    EXPECT_EQ(capture.Take(), "");
    dll.SetIsInPlayerMode("", 1, 0, 0, 10);
    EXPECT_EQ(capture.Take(),
              "Assert: Player and DLL version mismatch. Player is 1.0.0.10, DLL is 1.0.0.11\n");

    // The requests the main loop polls go through to the plug-in and back.
    dll.SetBinkGain(0.5f);
    EXPECT_EQ(dll.GetBinkGain(), 0.5f);
    dll.SetBinkRequested(0);
    EXPECT_EQ(dll.BinkRequested(), 0);
    EXPECT_EQ(dll.QuitRequested(), 0);
    EXPECT_FALSE(dll.PauseRequested());
    dll.SetHasFocus(true);
    dll.InvalidateKeys();
}

} // namespace
