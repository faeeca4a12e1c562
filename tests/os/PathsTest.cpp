/*
 * Covers the mapping of Windows-style game paths onto a case-sensitive file system. A path is
 * split into parts, each part is matched against the names on disk, and wildcards are applied to
 * the entries of the folder found that way. ResolvePathWithin adds the rule that the written path
 * may not climb above the root. The resolver tests share a small tree of mixed-case names that is
 * built anew for each test.
 */
#include "os/Paths.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using testing_support::TempFolder;

namespace {

TEST(GamePath, SplitsOnBothSeparatorsAndDropsEmptyParts) {
    // Doubled separators and single dots leave no part behind, so four names remain.
    EXPECT_EQ(os::SplitGamePath("Data\\\\Animations/nirel\\.\\walk.nmo"),
              (std::vector<std::string>{"Data", "Animations", "nirel", "walk.nmo"}));
    EXPECT_TRUE(os::SplitGamePath("").empty());
}

TEST(GamePath, RecognisesAbsolutePathsOfBothConventions) {
    for (const char *path : {"/etc/passwd", "\\Windows", "C:\\Games", "c:/x"})
        EXPECT_TRUE(os::IsAbsoluteGamePath(path)) << path;
    // A drive must be a letter, so "1:" does not count. A path starting with ".." is still
    // relative here; keeping it inside the root is the job of ResolvePathWithin.
    for (const char *path : {"Data\\x", "..\\x", "1:\\x", ""})
        EXPECT_FALSE(os::IsAbsoluteGamePath(path)) << path;
}

TEST(Wildcard, FollowsWindowsRules) {
    struct Case {
        const char *pattern;
        const char *name;
        bool matches;
    } cases[] = {
        {"*.*", "save0001.sav", true},
        {"*.*", "README", true},
        {"*.", "README", true},
        {"*.", "readme.txt", false},
        {"*.SAV", "save0001.sav", true},
        {"save\?\?\?\?.sav", "save0001.sav", true},
        {"save\?\?\?\?.sav", "save01.sav", false},
        {"wa\?\?\?\?\?-*.msk", "wa21030-2.msk", true},
        {"*", "", true},
        {"???", "ab", false},
        {"a?", "a", false},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYbZ", false},
        {"?", "", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(os::MatchWildcard(c.pattern, c.name), c.matches) << c.pattern << " vs " << c.name;
}

class ResolverTest : public testing::Test {
protected:
    void SetUp() override {
        m_Folder.Write("Data/GlobalLists.dat", "x");
        m_Folder.Write("Data/dialogs/intro.dlg", "x");
        m_Folder.Write("Data/WaterMask/wa21030-1.msk", "x");
        m_Folder.Write("Data/WaterMask/wa21030-2.msk", "x");
        m_Folder.Write("Data/WaterMask/readme", "x");
        // A folder with a file-like name: "*.*" matches it, so only its type can keep it out of a
        // listing.
        fs::create_directories(Root() / "Data/WaterMask/sub.msk");
    }
    const fs::path &Root() const { return m_Folder.Path(); }

    TempFolder m_Folder;
};

TEST_F(ResolverTest, MatchesEachComponentWithoutRegardToCase) {
    // The result carries the spelling found on disk, not the one asked for.
    EXPECT_EQ(os::ResolvePath("data\\GLOBALLISTS.DAT", Root()), Root() / "Data/GlobalLists.dat");
    EXPECT_EQ(os::ResolvePath("DATA/Dialogs/Intro.DLG", Root()), Root() / "Data/dialogs/intro.dlg");
}

TEST_F(ResolverTest, KeepsMissingComponentsAsWrittenSoTheyCanBeCreated) {
    // The existing folder is corrected to "Data", while the two missing parts keep their given
    // spelling, ready for a new save.
    EXPECT_EQ(os::ResolvePath("data\\Saves\\save0001.sav", Root()), Root() / "Data/Saves/save0001.sav");
}

TEST_F(ResolverTest, PrefersTheExactNameWhenSeveralDifferOnlyInCase) {
    m_Folder.Write("Data/Intro.dlg", "upper");
    m_Folder.Write("Data/intro.dlg", "lower");
    // Both spellings exist, so a case-blind match alone would depend on the order in which the
    // folder is listed.
    EXPECT_EQ(os::ResolvePath("Data\\intro.dlg", Root()), Root() / "Data/intro.dlg");
    EXPECT_EQ(os::ResolvePath("Data\\Intro.dlg", Root()), Root() / "Data/Intro.dlg");
}

TEST_F(ResolverTest, RefusesPathsThatLeaveTheRoot) {
    // The second path goes down one level and up two, ending above the root. Absolute paths are
    // refused in both conventions.
    for (const char *path : {"..\\secret", "Data\\..\\..\\secret", "/etc/passwd", "C:\\Windows\\win.ini"})
        EXPECT_FALSE(os::ResolvePathWithin(path, Root()).has_value()) << path;
}

TEST_F(ResolverTest, FollowsLinksThatTheUserPutBelowTheRoot) {
    testing_support::TempFolder otherDisk;
    otherDisk.Write("Video/Intro.bik", "x");
    fs::create_directory_symlink(otherDisk.Path() / "Video", Root() / "Video");
    // Containment is judged by the path as written, so a link to another disk is allowed although
    // its target lies outside the root.
    EXPECT_EQ(os::ResolvePathWithin("video\\intro.bik", Root()), Root() / "Video/Intro.bik");
    EXPECT_FALSE(os::ResolvePathWithin("Video\\..\\..\\secret", Root()).has_value());
}

TEST_F(ResolverTest, AcceptsPathsThatStayInsideTheRoot) {
    // Going up is fine while the path stays below the root: dialogs and ".." cancel out, leaving
    // Data.
    EXPECT_EQ(os::ResolvePathWithin("data\\dialogs\\..\\globallists.dat", Root()),
              Root() / "Data/GlobalLists.dat");
    EXPECT_EQ(os::ResolvePathWithin("Data\\new.sav", Root()), Root() / "Data/new.sav");
}

TEST_F(ResolverTest, FindsFilesByWildcardInAnyCaseOfFolder) {
    // Comparing whole vectors fixes the order as well, although directory iteration promises none.
    EXPECT_EQ(os::FindFiles("data\\watermask\\wa21030-?.msk", Root()),
              (std::vector<fs::path>{Root() / "Data/WaterMask/wa21030-1.msk",
                                     Root() / "Data/WaterMask/wa21030-2.msk"}));
    EXPECT_EQ(os::FindFiles("Data\\WaterMask\\*.", Root()),
              std::vector<fs::path>{Root() / "Data/WaterMask/readme"});
    // The two masks and readme make three; counting the folder sub.msk would make four.
    EXPECT_EQ(os::FindFiles("Data\\WaterMask\\*.*", Root()).size(), 3u); // folders are not listed
    // A missing folder gives an empty list and not an error.
    EXPECT_TRUE(os::FindFiles("Data\\Missing\\*.*", Root()).empty());
}

} // namespace
