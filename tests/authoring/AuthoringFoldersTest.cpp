/*
 * Checks how authoring paths written with the drive Y: are mapped below the temporary root, and
 * which paths, entries and listed names are turned down. The tests build real folders and symbolic
 * links, some of them leading out of the root, then call the path functions directly without
 * attaching a block.
 */
#include "AuthoringFixture.h"

#include <filesystem>

namespace {

using authoring_test::AuthoringTest;
namespace fs = std::filesystem;

class AuthoringFolders : public AuthoringTest {};

TEST_F(AuthoringFolders, DriveYNamesTheRootAndSettingsDefaultBelowIt) {
    WriteFile("Programmation/Cmo/Master/a.CMO", "x");
    // The letter case differs from the file on disk in every part, yet the result must carry the
    // spelling on disk.
    const auto resolved = ResolveAuthoringPath(&m_Context, "Y:\\programmation\\CMO\\master\\A.cmo");
    ASSERT_TRUE(resolved);
    EXPECT_EQ(*resolved, fs::weakly_canonical(Root() / "Programmation/Cmo/Master/a.CMO"));
    EXPECT_EQ(AuthoringFolder(&m_Context, kAuthoringCmoFolder), "Y:\\Programmation\\Cmo\\");
    m_Context.GetVariableManager()->SetValue(kAuthoringCmoFolder, "Y:\\Other\\");
    EXPECT_EQ(AuthoringFolder(&m_Context, kAuthoringCmoFolder), "Y:\\Other\\");
}

TEST_F(AuthoringFolders, PathsLeadingOutOfTheRootAreRefused) {
    fs::create_directories(Root() / "inside");
    fs::create_directories(m_Folder.Path() / "outside");
    // The link sits inside the root but its target is a sibling of the root, so a check of the
    // path's text alone would let it through.
    fs::create_symlink(m_Folder.Path() / "outside", Root() / "inside" / "link");
    const char *hostile[] = {
        "C:\\Programmation\\Cmo\\",
        "c:/windows",
        "Y:..\\x",
        "/etc/passwd",
        "\\etc\\passwd",
        "Y:\\..\\outside\\x",
        "Y:\\inside\\..\\..\\outside\\x",
        "..\\outside",
        "Y:\\inside\\link\\x.CMO",
        "inside/link",
    };
    for (const char *path : hostile)
        EXPECT_FALSE(ResolveAuthoringPath(&m_Context, path)) << path;
    // Parent steps are fine as long as the result stays inside: this one comes to inside/b.CMO,
    // and neither a nor b.CMO has to exist.
    EXPECT_TRUE(ResolveAuthoringPath(&m_Context, "Y:\\inside\\a\\..\\b.CMO"));
}

TEST_F(AuthoringFolders, ListingsAreSortedAndLeaveLinksOutAside) {
    WriteFile("m/b.CMO", "b");
    WriteFile("m/a.cmo", "a");
    WriteFile("m/c.nmo", "c");
    m_Folder.Write("outside.CMO", "o");
    fs::create_symlink(m_Folder.Path() / "outside.CMO", Root() / "m" / "link.CMO");
    // The pattern ignores case, so a.cmo is listed too.
    EXPECT_EQ(ListAuthoringFiles(&m_Context, "Y:\\m\\", "*.CMO"),
              (std::vector<std::string>{"a.cmo", "b.CMO"}));
    EXPECT_TRUE(ListAuthoringFiles(&m_Context, "Y:\\..\\", "*.CMO").empty());
}

TEST_F(AuthoringFolders, AnEntryIsAPlainNameThatStaysInItsFolder) {
    fs::create_directories(Root() / "out");
    WriteFile("sources/a.nmo", "a source");
    // The link's target is inside the root but outside the folder out, and that is enough to
    // refuse it as an entry.
    fs::create_symlink(Root() / "sources" / "a.nmo", Root() / "out" / "linked.nmo");
    for (const char *name : {"", ".", "..", "..\\sources", "x\\..\\..\\sources\\a.nmo", "../sources/a.nmo",
                             "sub/a.nmo", "Y:a.nmo", "C:\\a.nmo", "linked.nmo"}) {
        EXPECT_FALSE(ResolveAuthoringEntry(&m_Context, "Y:\\out\\", name)) << name;
    }
    EXPECT_FALSE(ResolveAuthoringEntry(&m_Context, "Y:\\..\\", "a.nmo"));
    // Here the folder has no closing backslash and the file does not exist yet; both are accepted.
    const auto entry = ResolveAuthoringEntry(&m_Context, "Y:\\out", "new.nmo");
    ASSERT_TRUE(entry);
    EXPECT_EQ(*entry, fs::weakly_canonical(Root() / "out" / "new.nmo"));
    EXPECT_TRUE(IsPlainAuthoringName("a..b.nmo"));
}

TEST_F(AuthoringFolders, ListingsLeaveOutNamesThatHoldASeparator) {
    WriteFile("m/a.CMO", "a");
    // Written through the folder object because WriteFile would turn the backslashes into
    // subfolders.
    m_Folder.Write("root/m/x\\..\\..\\Master\\b.CMO", "a file name with backslashes");
    EXPECT_EQ(ListAuthoringFiles(&m_Context, "Y:\\m\\", "*.CMO"), (std::vector<std::string>{"a.CMO"}));
}

} // namespace
