/*
 * Checks how CPathManager turns a data file's path into one that can be opened: a copy under the
 * game folder wins, then a CD-ROM drive whose disc carries the wanted label, then, if the caller
 * allows it, a message box asking for the disc. The fixture supplies a temporary game folder,
 * invented drives and the strings of the question. A test calls Machine to set the drives and
 * build the locator, sets a label, and reads back the path, the boxes shown and the debug log.
 */
#include "plugin/framework/PathManager.h"

#include "TableFixtures.h"
#include "os/Desktop.h"
#include "os/Machine.h"
#include "os/MessageBox.h"
#include "os/Volumes.h"
#include "os/Window.h"
#include "plugin/core/Globals.h"
#include "plugin/framework/HostInterface.h"
#include "plugin/tables/ArrayManager.h"
#include "support/Capture.h"
#include "support/GameTables.h"
#include "support/PluginGlobals.h"
#include "support/RuntimeSandbox.h"
#include "support/TempFolder.h"

#include "engine/CKAll.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Built from the iterator range, so zero bytes inside a binary table file are kept rather than
// ending the string.
std::string Text(const std::vector<std::uint8_t> &bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Counts matches that do not overlap, since the search resumes behind the last one: "aa" is found
// once in "aaa". The part must not be empty, or the position would never advance.
std::size_t Count(const std::string &text, const std::string &part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// A game folder as the current one, the drives of the machine confined to the
// test, and the game strings of the question loaded.
class PathManagerTest : public ::testing::Test {
protected:
    // The body runs once all members exist. Table files are on disk and the context is published
    // in g_NemoContext before g_ArrayManager.Init runs; the final Take throws away what the setup
    // logged, so a test that compares the whole log sees its own lines alone.
    PathManagerTest() : m_Current(m_Sandbox.Folder().Path()) {
        const testing_support::TempFolder &game = m_Sandbox.Folder();
        game.Write("Data/GlobalLists.dat",
                   Text(table_fixtures::GlobalListsBytes(table_fixtures::kFullSource)));
        game.Write("Data/string.dat", Text(table_fixtures::StringFileBytes(
                                          "CD_Question Please insert the disc\nCD_Title Disc\n")));
        testing_support::CreateGameTables(m_Context);
        g_NemoContext = &m_Context;
        g_ArrayManager.Init();
        m_Debugger.Take();
    }

    const testing_support::TempFolder &Game() const { return m_Sandbox.Folder(); }
    // The drives, with a fresh locator that has seen them at its load.
    CPathManager &Machine(const std::vector<os::Volume> &volumes) {
        // The drives have to be set before the locator is built, because it notes the CD-ROM
        // drives in its constructor. A second call destroys the earlier locator, and references to
        // it dangle.
        EXPECT_TRUE(os::SetVolumes(volumes));
        m_Locator.emplace();
        return *m_Locator;
    }
    // Gives the folder standing in for a drive's root, with a closing slash, so a test can append
    // the relative path directly. A letter without a drive gives an empty string.
    static std::string DiscFolder(char letter) { return os::DriveRootFolder(std::string(1, letter) + ":\\"); }

    testing_support::DebugCapture m_Debugger;
    CKContext m_Context;

private:
    // Declaration order matters: m_Current is constructed from the sandbox's folder, so the
    // sandbox comes first and is destroyed after it. The globals guard comes last, so it is
    // destroyed first, while the context, locator and sandbox still exist.
    testing_support::RuntimeSandbox m_Sandbox;
    testing_support::CurrentFolder m_Current;
    std::optional<CPathManager> m_Locator;
    testing_support::PluginGlobalsGuard m_Globals;
};

using os::DriveType;

TEST_F(PathManagerTest, VolumesServiceReadsItsDrivesBackAndRefusesWhatIsNotARoot) {
    ASSERT_TRUE(os::SetVolumes({{'e', DriveType::CdRom, "Morvane 1"},
                                {'c', DriveType::Fixed, ""},
                                {'d', DriveType::CdRom, std::nullopt}}));
    // A root is accepted in either letter case, with a backslash, a slash or nothing after the
    // colon. A folder below the root gives Unknown, which differs from NoRootFolder for a letter
    // without a drive.
    EXPECT_EQ(os::GetDriveType("E:\\"), DriveType::CdRom);
    EXPECT_EQ(os::GetDriveType("c:/"), DriveType::Fixed);
    EXPECT_EQ(os::GetDriveType("z:"), DriveType::NoRootFolder);
    EXPECT_EQ(os::GetDriveType("e:\\Video"), DriveType::Unknown);
    // An empty label and no label are different answers: "" is a disc without a name, nullopt a
    // drive with no disc in it.
    EXPECT_EQ(os::GetVolumeLabel("e:\\"), "Morvane 1");
    EXPECT_EQ(os::GetVolumeLabel("c:\\"), "");
    EXPECT_EQ(os::GetVolumeLabel("d:\\"), std::nullopt); // an empty drive
    // The drives were given as e, c, d, so c in front shows that the list is ordered by letter.
    EXPECT_EQ(os::ListVolumes().front().letter, 'c');
    EXPECT_EQ(DiscFolder('e'), (os::MachineFolder() / "Volumes" / "e").string() + "/");
    EXPECT_EQ(DiscFolder('f'), "");
}

TEST_F(PathManagerTest, CdRomDrivesAreNotedWhenTheLocatorIsMade) {
    CPathManager &locator =
        Machine({{'a', DriveType::Removable, ""}, {'d', DriveType::CdRom, ""}, {'z', DriveType::CdRom, {}}});
    // The index counts from the letter a, so d is 3 and z is 25. Drive z is noted though it holds
    // no disc: the drive's type decides, not its content.
    for (int drive = 0; drive < CPathManager::kDriveCount; ++drive)
        EXPECT_EQ(locator.IsCdRomDrive(drive), drive == 3 || drive == 25) << drive;
}

TEST_F(PathManagerTest, LocalFileFirstThenTheFirstCdRomWithTheLabelWithoutLookingForTheFile) {
    // Only f can be the answer: c has the label but is a fixed disk, d has another label, e is
    // empty, and g matches exactly but comes after f, whose label matches when case is ignored.
    CPathManager &locator = Machine({{'c', DriveType::Fixed, "Morvane1"},
                                     {'d', DriveType::CdRom, "Other"},
                                     {'e', DriveType::CdRom, std::nullopt},
                                     {'f', DriveType::CdRom, "MORVANE1"},
                                     {'g', DriveType::CdRom, "Morvane1"}});
    locator.SetVolumeLabel("Morvane1");
    const char *video = "Video\\Pack1\\Intro.bik";

    // On no disc yet: found on the first CD-ROM drive whose label matches,
    // though that disc does not hold the file.
    const char *found = locator.FindFile(video, false);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(std::string(found), DiscFolder('f') + video);

    // Under the current folder (any letter case): the path itself.
    Game().Write("video/pack1/intro.bik", "frames");
    // Both sides are const char pointers, so this compares addresses: for a local file with
    // nothing to confine, the caller's own pointer comes back and not a copy.
    EXPECT_EQ(locator.FindFile(video, false), video);

    locator.SetVolumeLabel("Morvane2");
    // With asking turned off, a disc that is not there is an ordinary null result and logs
    // nothing.
    EXPECT_EQ(locator.FindFile("Video\\Pack2\\Other.bik", false), nullptr);
    EXPECT_EQ(m_Debugger.Take(), "");
}

TEST_F(PathManagerTest, WithoutALabelADiscWithoutALabelIsNotTaken) {
    // The disc's label equals the locator's unset one, so a plain comparison would match. The
    // unset label has to be caught first, and it is reported as an assertion.
    CPathManager &locator = Machine({{'d', DriveType::CdRom, ""}});
    EXPECT_STREQ(locator.GetVolumeLabel(), "");
    EXPECT_EQ(locator.FindFile("Video\\Intro.bik", false), nullptr);
    EXPECT_EQ(m_Debugger.Take(),
              "Assert: Error: The desired CD-ROM volume name has not been set while looking "
              "for the file 'Video\\Intro.bik'\n");
}

TEST_F(PathManagerTest, PathsThatNameNoDataFileAreRefused) {
    CPathManager &locator = Machine({{'d', DriveType::CdRom, "Morvane1"}});
    locator.SetVolumeLabel("Morvane1");
    // The last two entries have no file name left once their dots are resolved, which sets them
    // apart from paths that climb too far but still end in a file. Asking is allowed here, yet a
    // refused path must not bring up the question.
    for (const char *path : {"/etc/passwd", "c:\\x.bik", "", "..", "Video\\..\\.."}) {
        EXPECT_EQ(locator.FindFile(path, true), nullptr) << path;
        // Take also empties the log, so each path has to produce its own assertion.
        EXPECT_NE(m_Debugger.Take().find("Assert: CPathManager::FindFile: Refused the path"),
                  std::string::npos);
    }
    EXPECT_EQ(locator.FindFile(nullptr, true), nullptr);
    EXPECT_TRUE(os::TakeShownMessages().empty());
}

// A disc's root cannot be climbed above: the trailer's path, written for the
// disc's layout, names its folder at the top of the disc, and of the game
// folder, and never anything outside them.
TEST_F(PathManagerTest, ClimbingAboveTheTopStaysAtTheTopOfTheGameFolderOrTheDisc) {
    CPathManager &locator = Machine({{'d', DriveType::CdRom, "Morvane1"}});
    locator.SetVolumeLabel("Morvane1");
    struct Case {
        const char *asked, *confined;
    } cases[] = {
        {"Video\\..\\..\\trailer\\Trailer.bik", "trailer\\Trailer.bik"},
        {"..\\Video\\Intro.bik", "Video\\Intro.bik"},
        {"Video\\.\\Pack1\\..\\..\\..\\..\\x.bik", "x.bik"},
        {"../trailer/Trailer.bik", "trailer\\Trailer.bik"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.asked);
        // No copy under the game folder: the disc's root holds it.
        const char *onDisc = locator.FindFile(c.asked, false);
        ASSERT_NE(onDisc, nullptr);
        EXPECT_EQ(std::string(onDisc), DiscFolder('d') + c.confined);
    }
    // The shipped copy under the game folder comes first, confined as well.
    Game().Write("trailer/Trailer.bik", "frames");
    // Unlike an ordinary local hit, the result is the confined text and not the argument, so the
    // characters are compared instead of the pointers.
    const char *local = locator.FindFile("Video\\..\\..\\trailer\\Trailer.bik", true);
    ASSERT_NE(local, nullptr);
    EXPECT_STREQ(local, "trailer\\Trailer.bik");
    EXPECT_TRUE(os::TakeShownMessages().empty());
    EXPECT_EQ(m_Debugger.Take(), "");
}

TEST_F(PathManagerTest, AMediaFolderLinkedToAnotherDiskIsLocal) {
    testing_support::TempFolder otherDisk;
    otherDisk.Write("Video/Intro.bik", "x");
    // The link's target lies outside the game folder. With no drives on the machine, the path can
    // only be found if the locator follows the link instead of rejecting it.
    fs::create_directory_symlink(otherDisk.Path() / "Video", Game().Path() / "Video");
    CPathManager &locator = Machine({});
    locator.SetVolumeLabel("Morvane1");
    const char *found = locator.FindFile("Video\\Intro.bik", true);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(std::string(found), "Video\\Intro.bik");
    EXPECT_TRUE(os::TakeShownMessages().empty());
}

TEST_F(PathManagerTest, LabelAndCurrentFileKeepAtMost259Characters) {
    CPathManager &locator = Machine({});
    const std::string longText(300, 'x');
    locator.SetVolumeLabel(longText.c_str());
    locator.SetCurrentFile(longText.c_str());
    // Text that is too long is cut, not refused: of 300 characters the first 259 remain, for the
    // label and the current file alike.
    EXPECT_EQ(std::string(locator.GetVolumeLabel()), longText.substr(0, 259));
    EXPECT_EQ(std::string(locator.GetCurrentFile()), longText.substr(0, 259));
}

TEST_F(PathManagerTest, CurrentFileAvailabilityNeverAsks) {
    CPathManager &locator = Machine({{'d', DriveType::CdRom, "Morvane2"}});
    locator.SetVolumeLabel("Morvane1");
    locator.SetCurrentFile("Video\\Pack2\\CI_End.bik");
    // The log line speaks of asking for a CD, but this query shows no box; it reports false and
    // leaves the question to FindFile.
    EXPECT_FALSE(locator.IsCurrentFileAvailable());
    EXPECT_EQ(m_Debugger.Take(),
              "CPathManager::IsCurrentFileAvailable: The file 'Video\\Pack2\\CI_End.bik' is not "
              "currently available. Asking for a CD.\n");
    EXPECT_TRUE(os::TakeShownMessages().empty());
    // The same disc now counts, since labels are compared without regard to case.
    locator.SetVolumeLabel("morvane2");
    EXPECT_TRUE(locator.IsCurrentFileAvailable());
}

TEST_F(PathManagerTest, TheQuestionRepeatsOnRetryAndCancelInTheEditorPausesAndGivesThePathBack) {
    CPathManager &locator = Machine({});
    locator.SetVolumeLabel("Morvane1");
    m_Context.Play();
    // ShowCursor returns the counter after its change, so hiding and adding one yields the value
    // from before; the next line undoes the hiding.
    const int shownBefore = os::ShowCursor(false) + 1;
    os::ShowCursor(true);
    os::ScriptMessageAnswers({os::MessageAnswer::Retry, os::MessageAnswer::Retry, os::MessageAnswer::Cancel});

    const char *path = "Video\\Intro.bik";
    // Cancel outside player mode returns the caller's pointer although nothing was found, so a
    // non-null result does not prove that the file exists.
    EXPECT_EQ(locator.FindFile(path, true), path);

    const std::vector<os::ShownMessage> shown = os::TakeShownMessages();
    ASSERT_EQ(shown.size(), 3u);
    for (const os::ShownMessage &box : shown) {
        // The question is the CD_Question string followed by the wanted label in quotes.
        EXPECT_EQ(box.text, "Please insert the disc 'Morvane1'");
        EXPECT_EQ(box.caption, "Disc");
        EXPECT_EQ(box.icon, os::MessageIcon::Warning);
        EXPECT_EQ(box.buttons, os::MessageButtons::RetryCancel);
    }
    const std::string log = m_Debugger.Take();
    EXPECT_EQ(Count(log, "Insert CD dialog box: Please insert the disc 'Morvane1'\nLooking for file "
                         "'Video\\Intro.bik'"),
              3u);
    EXPECT_EQ(Count(log, "User pressed CANCEL: aborting application.\n"), 1u);
    EXPECT_FALSE(m_Context.IsPlaying());
    // Shown for each question, hidden again after each retry: left shown once.
    EXPECT_EQ(os::ShowCursor(false), shownBefore);
}

// Inserts the disc while the question is on screen: the player's window is
// repainted after the box, which is when the test's window hears of it.
bool g_InsertDiscOnPaint = false;
int g_Paints = 0;
std::intptr_t InsertDiscWindow(os::Window *window, std::uint32_t message, std::uintptr_t wParam,
                               std::intptr_t lParam) {
    // Returning 0 marks the paint as handled. The count and the switch are globals because a
    // window procedure is a plain function with no access to the fixture.
    if (message == os::msg::Paint) {
        ++g_Paints;
        if (g_InsertDiscOnPaint)
            os::SetVolumes({{'r', DriveType::CdRom, "Morvane1"}});
        return 0;
    }
    return os::DefWindowProc(window, message, wParam, lParam);
}

TEST_F(PathManagerTest, RetryFindsTheDiscInsertedMeanwhileAndRepaintsThePlayersWindow) {
    ASSERT_TRUE(os::RegisterWindowClass("DiscTestClass", &InsertDiscWindow));
    auto window =
        os::CreateWindow("DiscTestClass", "Morvane 2", os::WindowStyle::Popup, 0, 0, 800, 600, nullptr);
    ASSERT_NE(window, nullptr);
    g_MainWindow = window.get();
    // The locator notes r as a CD-ROM drive while it is empty. The disc arrives later, so the
    // search after Retry must read the label again.
    CPathManager &locator = Machine({{'r', DriveType::CdRom, std::nullopt}}); // the drive is empty
    locator.SetVolumeLabel("Morvane1");
    g_InsertDiscOnPaint = true;
    // Cleared after the window was created, so only paints during the search are counted.
    g_Paints = 0;
    os::ScriptMessageAnswers({os::MessageAnswer::Retry});

    const char *found = locator.FindFile("Video\\Intro.bik", true);
    // Switched off before the assertion below, which leaves the test on failure and would
    // otherwise leave the flag set for later tests.
    g_InsertDiscOnPaint = false;
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(std::string(found), DiscFolder('r') + "Video\\Intro.bik");
    EXPECT_EQ(os::TakeShownMessages().size(), 1u);
    EXPECT_EQ(g_Paints, 1);
}

TEST_F(PathManagerTest, CancelInPlayerModeEndsTheProcessWithTheDesktopSettingsRestored) {
    const os::DesktopSettings before{true, os::kStickyKeysDefault};
    os::SetDesktopSettings(before);
    CPathManager &locator = Machine({});
    locator.SetVolumeLabel("Morvane1");
    // The statement runs in a child process, so player mode and the scripted answer do not leak
    // into this one. If FindFile returned instead of ending the process, the check would fail.
    EXPECT_EXIT(
        {
            // As the player has it while it runs: settings off, their restore armed.
            os::ArmDesktopRestoreAtExit(before);
            os::SetScreenSaverActive(false);
            os::SetStickyKeys(0);
            g_IsInPlayerMode = true;
            os::ScriptMessageAnswers({os::MessageAnswer::Cancel});
            locator.FindFile("Video\\Intro.bik", true);
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(os::GetDesktopSettings(), before);
}

TEST_F(PathManagerTest, HostInterfaceGivesThePlayerTheLocatedPath) {
    Game().Write("Video/Intro_quarnell.bik", "frames");
    // Machine is not called, so m_Locator stays empty and the host function must answer without
    // the fixture's locator. The comparison is again by address.
    const char *path = "Video\\Intro_quarnell.bik";
    EXPECT_EQ(GetPathFromCPathManager(path), path);
}

} // namespace
