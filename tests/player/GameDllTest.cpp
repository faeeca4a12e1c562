#include "player/GameDll.h"

#include "FullHostState.h"
#include "PartialHostState.h"
#include "os/DynamicLibrary.h"
#include "support/Capture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

const std::filesystem::path kFixtures = MORVANE_TEST_FIXTURES_DIR;

// The order counts as much as the names, because the miss reports are compared as one string. A
// function added to the binding belongs here at the position where it is looked up.
const std::vector<std::string> kLookupOrder = {
    "BinkRequested",           "SetBinkRequested",     "GetBinkName",    "QuitRequested",
    "GetPathFromCPathManager", "PauseRequested",       "GetSceneNumber", "GetCMOFromScene",
    "IsCMOLoaded_DLL",         "SetIsInPlayerMode",    "InvalidateKeys", "BltSubTitle",
    "GetMvnGameString",        "GetRequestedBitDepth", "SetHasFocus",    "CKContextCreate",
    "CallSoundSystem",         "GetBinkGain",          "SetBinkGain",    "ForceBinkUpdate"};

// The functions PartialHost exports.
const std::vector<std::string> kPartialExports = {"BinkRequested",     "SetBinkRequested", "GetBinkName",
                                                  "SetIsInPlayerMode", "BltSubTitle",      "GetMvnGameString",
                                                  "GetBinkGain"};

std::string MissReport(const std::string &name) {
    return "Assert: GetProcAddress failed (" + name + ")\n";
}

// The reference comes from inside the library, so the caller keeps its handle open for as long as
// it uses the state.
PartialHostState &PartialState(const os::DynamicLibrary &library) {
    auto state = reinterpret_cast<TestHostStateProc>(library.Symbol("TestHostState"));
    EXPECT_NE(state, nullptr);
    return *state();
}

// Every forwarder of a binding whose functions are missing answers neutrally.
void ExpectNeutral(CGameDll &dll) {
    EXPECT_EQ(dll.BinkRequested(), 0);
    EXPECT_STREQ(dll.GetBinkName(), "");
    const char *path = "Video\\Intro_quarnell.bik";
    // Without the function the path comes back as it was given. That differs from a locator that
    // runs and finds nothing, which gives nullopt.
    EXPECT_EQ(dll.GetPathFromCPathManager(path), path);
    EXPECT_EQ(dll.QuitRequested(), 0);
    EXPECT_FALSE(dll.PauseRequested());
    // Neutral is not zero throughout: the scene is -1, the bit depth 32 and the gain 1.0.
    EXPECT_EQ(dll.GetSceneNumber(), -1);
    EXPECT_EQ(dll.GetCMOFromScene(21030), nullptr);
    EXPECT_FALSE(dll.IsCMOLoaded_DLL());
    EXPECT_STREQ(dll.GetMvnGameString("RenderCaption"), "");
    EXPECT_EQ(dll.GetRequestedBitDepth(), 32);
    EXPECT_EQ(dll.GetBinkGain(), 1.0f);
    // These return nothing, so the check is simply that calling them without a function behind
    // them does no harm.
    dll.SetBinkRequested(0);
    dll.SetIsInPlayerMode("", 1, 0, 0, 11);
    dll.InvalidateKeys();
    dll.BltSubTitle("text", 0, 0.5f, 1000.0f);
    dll.SetHasFocus(true);
    dll.CKContextCreate(nullptr, nullptr);
    dll.CallSoundSystem(0);
    dll.SetBinkGain(0.5f);
    dll.ForceBinkUpdate();
}

TEST(GameDll, MissingLibraryReportsTheLibraryAndAllTwentyFunctionsInLookupOrder) {
    testing_support::TempFolder folder;
    testing_support::DebugCapture capture;
    CGameDll dll("Dlls/Morvane.DLL", folder.Path());

    std::string expected = "Assert: Can't find the library 'Dlls/Morvane.DLL'\n";
    for (const std::string &name : kLookupOrder)
        expected += MissReport(name);
    // Comparing the whole text catches an extra report or a changed order as well as a lost one.
    EXPECT_EQ(capture.Take(), expected);
    EXPECT_FALSE(dll.IsLoaded());
    EXPECT_FALSE(dll.IsComplete());
    ExpectNeutral(dll);
}

TEST(GameDll, AFileThatIsNoLibraryIsReportedAsMissing) {
    testing_support::TempFolder folder;
    // The content makes the open fail although a file stands at the mapped name, so this takes
    // another route to the same report as an absent file.
    folder.Write("Dlls/Morvane.so", "not a library");
    testing_support::DebugCapture capture;
    CGameDll dll("Dlls/Morvane.DLL", folder.Path());

    // A search with rfind from position 0 is a test for the beginning; the function reports that
    // follow are left to the test above.
    EXPECT_EQ(capture.Take().rfind("Assert: Can't find the library 'Dlls/Morvane.DLL'\n", 0), 0u);
    EXPECT_FALSE(dll.IsLoaded());
    ExpectNeutral(dll);
}

TEST(GameDll, PartialLibraryReportsOnlyTheMissingFunctionsAndForwardsTheOthers) {
    testing_support::DebugCapture capture;
    CGameDll dll("Dlls/PartialHost.DLL", kFixtures);

    std::string expected;
    // Of the twenty names seven are exported, so thirteen reports are expected, still in lookup
    // order.
    for (const std::string &name : kLookupOrder)
        if (std::find(kPartialExports.begin(), kPartialExports.end(), name) == kPartialExports.end())
            expected += MissReport(name);
    EXPECT_EQ(capture.Take(), expected);
    ASSERT_TRUE(dll.IsLoaded());
    EXPECT_FALSE(dll.IsComplete());

    // The player's load and a second load of the same file share one copy.
    os::DynamicLibrary same;
    ASSERT_TRUE(same.Open(kFixtures / "Dlls" / "PartialHost.so")) << same.Error();
    PartialHostState &state = PartialState(same);
    // Values from an earlier user of this copy would spoil the checks below; the 2 expected first
    // is the default of this state.
    state = PartialHostState{};

    EXPECT_EQ(dll.BinkRequested(), 2);
    dll.SetBinkRequested(0);
    EXPECT_EQ(state.binkRequested, 0);
    EXPECT_EQ(dll.BinkRequested(), 0);
    EXPECT_STREQ(dll.GetBinkName(), "Intro_quarnell.bik");
    EXPECT_EQ(dll.GetBinkGain(), 0.5f);
    EXPECT_STREQ(dll.GetMvnGameString("RenderCaption"), "Morvane 2");

    dll.SetIsInPlayerMode("fr", 1, 0, 0, 11);
    EXPECT_EQ(state.prefix, "fr");
    EXPECT_EQ((std::vector<int>(state.version, state.version + 4)), (std::vector<int>{1, 0, 0, 11}));

    dll.BltSubTitle("Hello", 0, 0.25f, 3000.0f);
    EXPECT_EQ(state.subtitle, "Hello");
    EXPECT_EQ(state.subtitleBox, 0);
    EXPECT_EQ(state.subtitleProgress, 0.25f);
    EXPECT_EQ(state.subtitleDuration, 3000.0f);

    // The missing ones answer neutrally and never reach the library.
    const int calls = state.calls;
    EXPECT_EQ(dll.QuitRequested(), 0);
    EXPECT_EQ(dll.GetSceneNumber(), -1);
    EXPECT_FALSE(dll.PauseRequested());
    dll.SetHasFocus(false);
    dll.SetBinkGain(0.25f);
    dll.ForceBinkUpdate();
    EXPECT_EQ(state.calls, calls);
    // The getter is exported but the setter is not, so the 0.25 handed over above went nowhere and
    // the gain is still 0.5.
    EXPECT_EQ(dll.GetBinkGain(), 0.5f);
}

// The locator answers null for a file it cannot give (a refused name): the
// player is told "not found", never handed the null to copy.
TEST(GameDll, ALocatorThatFindsNothingGivesNoPath) {
    CGameDll dll("Dlls/FullHost.DLL", kFixtures);
    // With the locator missing, the first check below would pass through the neutral answer, which
    // also returns the path unchanged. A complete binding shows that the library was asked.
    ASSERT_TRUE(dll.IsComplete());
    os::DynamicLibrary same;
    ASSERT_TRUE(same.Open(kFixtures / "Dlls" / "FullHost.so")) << same.Error();
    FullHostState &state = *reinterpret_cast<FullHostStateProc>(same.Symbol("TestHostState"))();

    EXPECT_EQ(dll.GetPathFromCPathManager("Video\\Intro_quarnell.bik"), "Video\\Intro_quarnell.bik");
    state.pathsFound = false;
    EXPECT_EQ(dll.GetPathFromCPathManager("Video\\..\\..\\Intro_quarnell.bik"), std::nullopt);
    EXPECT_EQ(dll.GetPathFromCPathManager(nullptr), std::nullopt);
    // The library may stay loaded after this test, so pathsFound must not stay false for the next
    // user of the copy.
    state = FullHostState{};
}

TEST(GameDll, LibraryFileMapsTheWindowsNameToTheSharedLibraryBesideThePlayer) {
    testing_support::TempFolder folder;
    // An empty file will do, because the mapping looks at names and does not load anything.
    folder.Write("Dlls/Morvane.so", "");
    EXPECT_EQ(CGameDll::LibraryFile("Dlls/Morvane.DLL", folder.Path()),
              folder.Path() / "Dlls" / "Morvane.so");
    // Backslashes and a different case still lead to the file as it is spelled on disk.
    EXPECT_EQ(CGameDll::LibraryFile("dlls\\morvane.dll", folder.Path()),
              folder.Path() / "Dlls" / "Morvane.so");
    // A file that does not exist keeps the spelling asked for and still gets the .so ending; a
    // name without the DLL ending, as in the next check, gets none.
    EXPECT_EQ(CGameDll::LibraryFile("Dlls/Other.DLL", folder.Path()), folder.Path() / "Dlls" / "Other.so");
    EXPECT_EQ(CGameDll::LibraryFile("Dlls/Other", folder.Path()), folder.Path() / "Dlls" / "Other");
}

TEST(DynamicLibrary, FailuresSayWhyAndGiveNull) {
    testing_support::TempFolder folder;
    os::DynamicLibrary library;
    EXPECT_FALSE(library.Open(folder.Path() / "absent.so"));
    EXPECT_FALSE(library.IsOpen());
    EXPECT_NE(library.Error(), "");
    EXPECT_EQ(library.Symbol("BinkRequested"), nullptr);

    ASSERT_TRUE(library.Open(kFixtures / "Dlls" / "PartialHost.so")) << library.Error();
    // A successful open clears the message left by the failed one.
    EXPECT_EQ(library.Error(), "");
    // A failed lookup sets the message but leaves the library open, so the lookup after it still
    // succeeds.
    EXPECT_EQ(library.Symbol("QuitRequested"), nullptr);
    EXPECT_NE(library.Error(), "");
    EXPECT_NE(library.Symbol("BinkRequested"), nullptr);

    // The move hands the open library over and leaves the source closed, so that one object
    // remains to close it.
    os::DynamicLibrary moved = std::move(library);
    EXPECT_FALSE(library.IsOpen());
    EXPECT_TRUE(moved.IsOpen());
    moved.Close();
    EXPECT_EQ(moved.Symbol("BinkRequested"), nullptr);
}

} // namespace
