/*
 * Exercises file access, the process clock and facts about the host against real folders and the
 * real environment. The file tests write into a temporary folder, then look at the content, the
 * links and the folder's entries, so that side effects count as well as return values. The clock
 * and environment tests change state that the whole process shares. They therefore put it back in
 * a set order: a pin is lifted, stepping is switched off and HOME is restored before the test
 * ends.
 */
#include "os/Files.h"
#include "os/Clock.h"
#include "os/System.h"

#include "support/Capture.h"
#include "support/FileSizeLimit.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <tuple>

namespace fs = std::filesystem;
using testing_support::TempFolder;

namespace {

TEST(Files, WriteThenReadRoundTripsBinaryContent) {
    TempFolder folder;
    // Zero, CR, LF and 0x1A are bytes that text handling could translate, drop or take for an end,
    // so equality shows that the content passes through untouched.
    const std::vector<std::uint8_t> bytes = {0, 1, 0xFF, '\r', '\n', 0x1A};
    ASSERT_TRUE(os::WriteFileAtomic(folder.Path() / "blob.bin", bytes));
    EXPECT_EQ(os::ReadFile(folder.Path() / "blob.bin"), bytes);
    EXPECT_FALSE(fs::exists(folder.Path() / ("blob.bin.tmp-" + std::to_string(::getpid()))));
}

TEST(Files, FailedWriteKeepsTheOldFile) {
    TempFolder folder;
    fs::path target = folder.Path() / "Config.dat";
    ASSERT_TRUE(os::WriteFileAtomic(target, std::string_view("old")));
    // Starts as true, so the check below passes only if the call itself reported failure.
    bool written = true;
    {
        // The limit lives only in this block, so the reads that follow run without it.
        testing_support::FileSizeLimit limit;
        written = os::WriteFileAtomic(target, std::string_view("new content"));
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(os::ReadTextFile(target), "old");
    // One entry means that Config.dat stands alone: the failed write left no partial temporary
    // file beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 1);
}

TEST(Files, WriteNeverGoesThroughALinkAtTheTemporaryName) {
    TempFolder folder;
    fs::path victim = folder.Write("victim.txt", "keep");
    fs::path target = folder.Path() / "shared" / "Vistrel 5.lnk";
    fs::create_directories(target.parent_path());
    // The name the temporary file once had, planted beforehand.
    fs::create_symlink(victim, target.string() + ".tmp-" + std::to_string(::getpid()));
    ASSERT_TRUE(os::WriteFileAtomic(target, std::string_view("shortcut")));
    // Had the writer opened the planted name and followed it, victim.txt would now hold the new
    // content.
    EXPECT_EQ(os::ReadTextFile(victim), "keep");
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_EQ(os::ReadTextFile(target), "shortcut");
}

TEST(Files, OwnerWriteIsAddedToFilesButNeverThroughALink) {
    TempFolder folder;
    fs::path file = folder.Write("read-only.dll", "x");
    fs::path outside = folder.Write("outside/system.dll", "x");
    fs::path link = folder.Path() / "link.dll";
    fs::create_symlink(outside, link);
    for (const fs::path &path : {file, outside})
        fs::permissions(path, fs::perms::owner_read | fs::perms::group_read);

    EXPECT_TRUE(os::AddOwnerWrite(file));
    // Owner write is added to the existing bits, not put in their place: 0440 becomes 0640.
    EXPECT_EQ(fs::status(file).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_FALSE(os::AddOwnerWrite(link));
    // The link's target keeps 0440, so refusing the link also means leaving the file behind it
    // alone.
    EXPECT_EQ(fs::status(outside).permissions(), fs::perms::owner_read | fs::perms::group_read);
}

TEST(Files, MissingFilesAndFoldersReadAsNothing) {
    TempFolder folder;
    EXPECT_FALSE(os::ReadFile(folder.Path() / "missing").has_value());
    // A folder that exists gives the same empty result as a missing path, so callers need one
    // check for both.
    EXPECT_FALSE(os::ReadFile(folder.Path()).has_value());
}

TEST(Files, SplitLinesDropsBothLineEndsAndKeepsALastLineWithoutOne) {
    using Lines = std::vector<std::string>;
    EXPECT_EQ(os::SplitLines(""), Lines{});
    // The empty text between two line ends is kept as a line of its own, which preserves line
    // numbering.
    EXPECT_EQ(os::SplitLines("a\r\n\nb"), (Lines{"a", "", "b"}));
    EXPECT_EQ(os::SplitLines("a\n"), Lines{"a"});
    // A CR is dropped even with no LF after it, leaving one empty line, whereas empty input gives
    // no lines.
    EXPECT_EQ(os::SplitLines("\r"), Lines{""});
}

TEST(Clock, DrivenClockMovesOnlyWhenAdvancedOrSlept) {
    testing_support::DrivenClock clock(1000);
    EXPECT_EQ(os::GetTickCount(), 1000u);
    // Sleeping moves the driven clock by its argument: 1000 + 16 + 4 = 1020.
    os::Sleep(16);
    clock.Advance(4);
    EXPECT_EQ(os::GetTickCount(), 1020u);
}

TEST(Clock, LocalTimeIsTheWallClocksUnlessPinned) {
    const os::LocalTime now = os::GetLocalTime();
    EXPECT_GE(now.year, 2024);
    EXPECT_TRUE(now.month >= 1 && now.month <= 12);
    EXPECT_TRUE(now.minute >= 0 && now.minute <= 59);
    os::PinLocalTime(os::LocalTime{2003, 7, 31, 23, 59});
    const os::LocalTime pinned = os::GetLocalTime();
    // The pin is lifted before the checks, which work on the copy in pinned and so don't depend on
    // it.
    os::PinLocalTime(std::nullopt);
    EXPECT_EQ(pinned.year, 2003);
    EXPECT_EQ(pinned.day, 31);
    EXPECT_EQ(pinned.minute, 59);
    EXPECT_GE(os::GetLocalTime().year, 2024);
}

TEST(Clock, UnderASteppedClockTheDateIsFixedAndMovesWithTheClock) {
    struct Case {
        std::uint32_t elapsedMs;
        os::LocalTime expected;
    };
    // Time counts from 7 March 2004, 18:00, in whole minutes, so 59,999 ms still reads 18:00. The
    // largest 32-bit count is 49 days, 17 hours and 2 minutes, which gives 26 April, 11:02.
    for (const Case &c :
         {Case{0, {2004, 3, 7, 18, 0}}, Case{59'999, {2004, 3, 7, 18, 0}},
          Case{61 * 60'000, {2004, 3, 7, 19, 1}}, Case{6 * 3'600'000 + 5 * 60'000, {2004, 3, 8, 0, 5}},
          Case{4'294'967'295u, {2004, 4, 26, 11, 2}}}) {
        SCOPED_TRACE(c.elapsedMs);
        // Stepping starts anew for each case. If elapsed time carried over from the case before,
        // the later expected dates would be wrong.
        os::StepClock(16);
        os::AdvanceClock(c.elapsedMs);
        const os::LocalTime at = os::GetLocalTime();
        // A pinned date still wins.
        os::PinLocalTime(os::LocalTime{2003, 7, 31, 23, 59});
        const os::LocalTime pinned = os::GetLocalTime();
        os::PinLocalTime(std::nullopt);
        os::StepClock(0);
        EXPECT_EQ(
            std::tie(at.year, at.month, at.day, at.hour, at.minute),
            std::tie(c.expected.year, c.expected.month, c.expected.day, c.expected.hour, c.expected.minute));
        EXPECT_EQ(pinned.year, 2003);
    }
    EXPECT_GE(os::GetLocalTime().year, 2024);
}

TEST(System, DocumentsFolderFollowsXdgThenHome) {
    TempFolder folder;
    std::string home = folder.Path().string();
    const char *savedHome = std::getenv("HOME");
    // Copied into a string because setenv may invalidate the pointer that getenv returned.
    std::string restoreHome = savedHome ? savedHome : "";
    ::setenv("HOME", home.c_str(), 1);
    ::unsetenv("XDG_DOCUMENTS_DIR");
    ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);

    // The sources are tried from weakest to strongest: first HOME alone, then the user-dirs.dirs
    // file, then the environment variable, each overriding the one before.
    EXPECT_EQ(os::DocumentsFolder(), folder.Path() / "Documents");
    folder.Write("config/user-dirs.dirs", "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n");
    // $HOME inside the quoted value is expanded, and the comment line above it is skipped.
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
    // Ties the test to the name of its binary: renaming the os_tests target breaks this check.
    EXPECT_EQ(os::ExecutablePath().filename(), "os_tests");
}

} // namespace
