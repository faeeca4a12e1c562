/*
 * Tests version markers read from file content, shortcuts saved and read back, and deletions put
 * off until a restart. The restart is simulated inside a machine folder that the test places under
 * its own temporary folder. That folder must be set before temporary paths are asked for, and
 * reset at the end because the setting is global.
 */
#include "os/FileVersion.h"
#include "os/Files.h"
#include "os/Machine.h"
#include "os/Shortcuts.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

TEST(FileVersion, MarkerGivesTheFourParts) {
    testing_support::TempFolder folder;
    struct Case {
        const char *content;
        std::optional<std::array<int, 4>> version;
    };
    // A marker without numbers is passed over and the search goes on to the next one. A part may
    // reach 65535; 65536 or a missing fourth part gives no version at all.
    for (const Case &c : {Case{"xx FILEVERSION 5,1,2,0\n", std::array<int, 4>{5, 1, 2, 0}},
                          Case{"FILEVERSION x FILEVERSION 1,2,3,65535", std::array<int, 4>{1, 2, 3, 65535}},
                          Case{"FILEVERSION 1,2,3,65536", std::nullopt},
                          Case{"FILEVERSION 1,2,3", std::nullopt}, Case{"no version", std::nullopt}}) {
        SCOPED_TRACE(c.content);
        EXPECT_EQ(os::ReadFileVersion(folder.Write("program.exe", c.content)), c.version);
    }
    EXPECT_EQ(os::ReadFileVersion(folder.Path() / "missing.exe"), std::nullopt);
}

TEST(Shortcuts, RoundTripAndForeignFiles) {
    testing_support::TempFolder folder;
    os::Shortcut shortcut;
    shortcut.target = "/opt/product/Vistcap5.exe";
    shortcut.arguments = "-a\nb";
    shortcut.showCommand = 3;
    ASSERT_TRUE(os::SaveShortcut(folder.Path() / "x.lnk", shortcut));
    std::optional<os::Shortcut> read = os::ReadShortcut(folder.Path() / "x.lnk");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->target, shortcut.target);
    // The line break in the arguments is stored as a space, so it does not survive the round trip.
    EXPECT_EQ(read->arguments, "-a b");
    EXPECT_EQ(read->showCommand, 3);
    // A Target line alone does not make a file a shortcut.
    EXPECT_FALSE(os::ReadShortcut(folder.Write("y.lnk", "Target=/bin/sh\n")));
}

TEST(Machine, TemporaryFilesAreNewAndRestartDeletesTheListed) {
    testing_support::TempFolder folder;
    os::SetMachineFolder(folder.Path() / "machine");
    std::filesystem::path first = os::MakeUniqueTemporaryFile(os::TemporaryFolder(), "uni");
    std::filesystem::path second = os::MakeUniqueTemporaryFile(os::TemporaryFolder(), "uni");
    EXPECT_NE(first, second);
    EXPECT_EQ(first.filename().string().substr(0, 3), "uni");
    EXPECT_TRUE(os::DeleteFileAtRestart(first));
    // In WININIT.INI, an entry that renames a file to NUL asks for its deletion. Writing the file
    // directly must not lose the request already made for the first file.
    os::WriteFileAtomic(os::WindowsFolder() / "WININIT.INI", "[rename]\r\nNUL=" + second.string() + "\r\n");
    // Asking for deletion removes nothing yet; the file goes at the restart.
    EXPECT_TRUE(std::filesystem::exists(first));
    os::SimulateRestart();
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_FALSE(std::filesystem::exists(second));
    EXPECT_TRUE(os::PendingRestartDeletions().empty());
    os::SetMachineFolder(std::nullopt);
}

} // namespace
