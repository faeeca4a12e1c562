/*
 * Calls the functions through which the player talks to the plugin and checks them against the
 * plugin's globals. Most are plain setters or getters, so a test sets one side and looks at the
 * other. The string and scene lookups go through the game tables instead, which need a context,
 * the files and the language prefix in place before g_ArrayManager.Init. Reports are read with
 * DebugCapture, whose Take also empties it, so an expected text covers just the calls since the
 * last Take.
 */
#include "plugin/framework/HostInterface.h"

#include "TableFixtures.h"
#include "plugin/core/Globals.h"
#include "plugin/media/MorvaneSoundManager.h"
#include "plugin/tables/ArrayManager.h"
#include "shared/GameOptions.h"
#include "support/Capture.h"
#include "support/GameTables.h"
#include "support/PluginGlobals.h"
#include "support/TempFolder.h"

#include "engine/CKAll.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class HostInterface : public testing::Test {
protected:
    testing_support::PluginGlobalsGuard m_Globals;
};

TEST_F(HostInterface, RequestsPassBetweenThePlayerAndTheGame) {
    SetBinkRequested(2);
    EXPECT_EQ(g_BinkRequested, BinkRequest::FromMainMenu);
    EXPECT_EQ(BinkRequested(), 2);
    SetBinkRequested(0);
    EXPECT_EQ(BinkRequested(), 0);

    SetBinkGain(0.25f);
    EXPECT_EQ(g_BinkGain, 0.25f);
    EXPECT_EQ(GetBinkGain(), 0.25f);
    SetBinkGain(1.0f);

    g_BinkName = "CI_PreIntro.bik";
    EXPECT_STREQ(GetBinkName(), "CI_PreIntro.bik");
    g_BinkName.clear();
    EXPECT_STREQ(GetBinkName(), "");

    // The request is a number and not a flag: 1 and 2 have to reach the player as different
    // values.
    for (int request : {1, 2, 0}) {
        g_QuitRequested = request;
        EXPECT_EQ(QuitRequested(), request);
    }
    g_PauseRequested = true;
    EXPECT_TRUE(PauseRequested());
    g_PauseRequested = false;
    EXPECT_FALSE(PauseRequested());

    SetHasFocus(false);
    EXPECT_FALSE(g_HasFocus);
    SetHasFocus(true);
    EXPECT_TRUE(g_HasFocus);

    for (int scene : {21030, -3, -4, -1}) {
        g_SceneNumber = scene;
        EXPECT_EQ(GetSceneNumber(), scene);
    }

    // Only the address of this variable matters, as it stands in for a window handle. The second
    // call, with null, also clears the global before the variable goes out of scope.
    int window = 0;
    CKContextCreate(nullptr, &window);
    EXPECT_EQ(g_MainWindow, &window);
    CKContextCreate(nullptr, nullptr);
    EXPECT_EQ(g_MainWindow, nullptr);
}

TEST_F(HostInterface, RequestedBitDepthIsThePluginsOptions) {
    for (int depth : {16, 32}) {
        g_GameOptions.SetBitDepth(depth);
        EXPECT_EQ(GetRequestedBitDepth(), depth);
    }
}

TEST_F(HostInterface, PlayerModeCopiesThePrefixAndReportsAVersionMismatch) {
    testing_support::DebugCapture capture;
    {
        std::string prefix = "fr";
        SetIsInPlayerMode(prefix.c_str(), 1, 0, 0, 11);
        prefix = "xx"; // the player's text may change or go away after the call
    }
    EXPECT_TRUE(g_IsInPlayerMode);
    EXPECT_EQ(g_LanguagePrefix, "fr");
    EXPECT_EQ(capture.Take(), "");

    // The last number alone is enough for a report. The mismatch stops nothing: the empty prefix
    // still replaces the old one.
    SetIsInPlayerMode("", 1, 0, 0, 10);
    EXPECT_EQ(capture.Take(),
              "Assert: Player and DLL version mismatch. Player is 1.0.0.10, DLL is 1.0.0.11\n");
    EXPECT_EQ(g_LanguagePrefix, "");

    // A null prefix is accepted too, and player mode stays on.
    SetIsInPlayerMode(nullptr, 2, 1, 0, 11);
    EXPECT_EQ(capture.Take(),
              "Assert: Player and DLL version mismatch. Player is 2.1.0.11, DLL is 1.0.0.11\n");
    EXPECT_TRUE(g_IsInPlayerMode);
}

TEST_F(HostInterface, TheSoundSystemCommandsGateThePausingOfSounds) {
    CallSoundSystem(1);
    EXPECT_FALSE(g_SoundManager.IsPausingEnabled());
    CallSoundSystem(0);
    EXPECT_FALSE(g_SoundManager.IsPausingEnabled());
    CallSoundSystem(2);
    EXPECT_TRUE(g_SoundManager.IsPausingEnabled());
}

// The player calls these every frame of a cinematic and on getting the focus
// back; no in-scene video is built yet, so neither may change what the player
// reads back or report anything.
TEST_F(HostInterface, CallsWithoutAnEffectHereAreHarmless) {
    testing_support::DebugCapture debugger;
    // Values that a reset would change, so that a call with a hidden effect shows up in the checks
    // below.
    SetBinkRequested(1);
    SetBinkGain(0.5f);
    g_BinkName = "CI_PreIntro.bik";
    g_SceneNumber = 21030;
    g_QuitRequested = 1;
    g_PauseRequested = true;
    SetHasFocus(false);

    for (int frame = 0; frame < 3; ++frame)
        InvalidateKeys();
    ForceBinkUpdate();

    EXPECT_EQ(BinkRequested(), 1);
    EXPECT_EQ(GetBinkGain(), 0.5f);
    EXPECT_STREQ(GetBinkName(), "CI_PreIntro.bik");
    EXPECT_EQ(GetSceneNumber(), 21030);
    EXPECT_EQ(QuitRequested(), 1);
    EXPECT_TRUE(PauseRequested());
    EXPECT_FALSE(g_HasFocus);
    EXPECT_EQ(debugger.Take(), "");
}

} // namespace

namespace {

TEST_F(HostInterface, GameStringsAndSceneCompositionsComeFromTheTablesWithTheirReportsOnAMiss) {
    testing_support::DebugCapture capture;
    // A miss gives an empty string and not null, so the player can use the result directly, while
    // a missing composition gives null.
    EXPECT_STREQ(GetMvnGameString("SubTitle_Intro"), "");
    EXPECT_EQ(capture.Take(), "Assert: GetGameString: can't find item 'SubTitle_Intro' in array\n");
    EXPECT_STREQ(GetMvnGameString(nullptr), "");
    EXPECT_EQ(capture.Take(), "Assert: in_StringId cannot be NULL!\n");
    EXPECT_EQ(GetCMOFromScene(21030), nullptr);
    EXPECT_EQ(capture.Take(), "Assert: CArrayManager::GetCMOScene: Can't find CMO for scene 21030\n");
}

} // namespace

namespace {

std::string Text(const std::vector<std::uint8_t> &bytes) {
    // Copying by range keeps the zero bytes, at which a conversion from a C string would stop.
    return std::string(bytes.begin(), bytes.end());
}

TEST_F(HostInterface, ThePlayersLanguagePrefixChoosesTheStringTableTheHostReadsFrom) {
    testing_support::TempFolder folder;
    testing_support::CurrentFolder current(folder.Path());
    folder.Write("Data/GlobalLists.dat", Text(table_fixtures::GlobalListsBytes(table_fixtures::kFullSource)));
    // This file and the next define the same id with different words, so the text found tells
    // which one was loaded.
    folder.Write("Data/string.dat", Text(table_fixtures::StringFileBytes("SubTitle_Intro Welcome\n")));
    folder.Write("Data/frstring.dat", Text(table_fixtures::StringFileBytes("SubTitle_Intro Bienvenue\n")));
    CKContext context;
    testing_support::CreateGameTables(context);
    g_NemoContext = &context;

    testing_support::DebugCapture capture;
    {
        std::string prefix = "fr";
        // The prefix has to be known before Init, and its text is already gone when Init runs.
        SetIsInPlayerMode(prefix.c_str(), 1, 0, 0, 11);
    }
    g_ArrayManager.Init();
    // Drops what Init reported, so the check at the end covers the two lookups alone.
    capture.Take();
    EXPECT_STREQ(GetMvnGameString("subtitle_intro"), "Bienvenue");
    EXPECT_STREQ(GetCMOFromScene(100), "harbour.cmo");
    EXPECT_EQ(capture.Take(), "");
}

} // namespace
