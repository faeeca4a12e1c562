#include "os/Files.h"
#include "os/Clock.h"
#include "os/System.h"

#include "support/Capture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace fs = std::filesystem;
using testing_support::TempFolder;

namespace {

TEST(Files, WriteThenReadRoundTripsBinaryContent) {
    TempFolder folder;
    const std::vector<std::uint8_t> bytes = {0, 1, 0xFF, '\r', '\n', 0x1A};
    ASSERT_TRUE(os::WriteFileAtomic(folder.Path() / "blob.bin", bytes));
    EXPECT_EQ(os::ReadFile(folder.Path() / "blob.bin"), bytes);
    EXPECT_FALSE(fs::exists(folder.Path() / ("blob.bin.tmp-" + std::to_string(::getpid()))));
}

TEST(Files, FailedWriteKeepsTheOldFile) {
    TempFolder folder;
    fs::path target = folder.Path() / "Config.dat";
    ASSERT_TRUE(os::WriteFileAtomic(target, std::string_view("old")));
    // The temporary file cannot be created where a folder of its name stands.
    fs::create_directory(target.string() + ".tmp-" + std::to_string(::getpid()));
    EXPECT_FALSE(os::WriteFileAtomic(target, std::string_view("new")));
    EXPECT_EQ(os::ReadTextFile(target), "old");
}

TEST(Files, MissingFilesAndFoldersReadAsNothing) {
    TempFolder folder;
    EXPECT_FALSE(os::ReadFile(folder.Path() / "missing").has_value());
    EXPECT_FALSE(os::ReadFile(folder.Path()).has_value());
}

TEST(Files, SplitLinesDropsBothLineEndsAndKeepsALastLineWithoutOne) {
    using Lines = std::vector<std::string>;
    EXPECT_EQ(os::SplitLines(""), Lines{});
    EXPECT_EQ(os::SplitLines("a\r\n\nb"), (Lines{"a", "", "b"}));
    EXPECT_EQ(os::SplitLines("a\n"), Lines{"a"});
    EXPECT_EQ(os::SplitLines("\r"), Lines{""});
}

TEST(Clock, DrivenClockMovesOnlyWhenAdvancedOrSlept) {
    testing_support::DrivenClock clock(1000);
    EXPECT_EQ(os::GetTickCount(), 1000u);
    os::Sleep(16);
    clock.Advance(4);
    EXPECT_EQ(os::GetTickCount(), 1020u);
}

TEST(System, DocumentsFolderFollowsXdgThenHome) {
    TempFolder folder;
    std::string home = folder.Path().string();
    const char *savedHome = std::getenv("HOME");
    std::string restoreHome = savedHome ? savedHome : "";
    ::setenv("HOME", home.c_str(), 1);
    ::unsetenv("XDG_DOCUMENTS_DIR");
    ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);

    EXPECT_EQ(os::DocumentsFolder(), folder.Path() / "Documents");
    folder.Write("config/user-dirs.dirs", "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n");
    EXPECT_EQ(os::DocumentsFolder(), fs::path(home + "/Docs"));
    ::setenv("XDG_DOCUMENTS_DIR", "/srv/docs", 1);
    EXPECT_EQ(os::DocumentsFolder(), fs::path("/srv/docs"));

    ::unsetenv("XDG_DOCUMENTS_DIR");
    ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("HOME", restoreHome.c_str(), 1);
}

TEST(System, MachineFactsAreAvailable) {
    EXPECT_GT(os::PhysicalMemoryBytes(), 0u);
    EXPECT_FALSE(os::UserName().empty());
    EXPECT_EQ(os::ExecutablePath().filename(), "os_tests");
}

} // namespace
