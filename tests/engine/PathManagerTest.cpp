/*
 * Checks how file names are turned into bytes: search folders of the requested category come
 * first, then the big files, which serve any category. The tests lay out real files in a temporary
 * folder, pack some under the same names, and give each copy different text, so the content read
 * back tells which source answered. Relative names must not lead out of the folder being searched.
 */
#include "engine/CKContext.h"
#include "engine/CKPathManager.h"
#include "engine/VxBigFile.h"

#include "support/Capture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

using testing_support::TempFolder;

// Keeps a file that was not found apart from an empty one, which gives an empty string.
std::string Text(const std::optional<std::vector<std::uint8_t>> &bytes) {
    return bytes ? std::string(bytes->begin(), bytes->end()) : "<none>";
}

TEST(PathManager, FoldersByCategoryThenBigFiles) {
    TempFolder folder;
    folder.Write("Textures/Menu/Back.TGA", "from folder");
    folder.Write("secret.txt", "outside");
    const auto source = folder.Write("pack/sky.jpg", "from big file");
    const auto loose = folder.Write("pack/back.tga", "big file copy");
    VxBigFile big;
    ASSERT_NE(big.Append("sky.jpg", source), 0);
    ASSERT_NE(big.Append("back.tga", loose), 0);
    ASSERT_TRUE(big.Save(folder.Path() / "DemoRes.mvn"));

    CKContext context;
    CKPathManager *paths = context.GetPathManager();
    ASSERT_NE(paths, nullptr);
    // Written in lower case although the folders on disk are Textures/Menu, so the lookup has to
    // ignore case in folder names as well.
    const std::string textures = (folder.Path() / "textures" / "menu").string();
    EXPECT_EQ(paths->AddPath(CK_BITMAP_PATH, textures), 0);
    // Adding a folder again returns its existing index and leaves the count at 1.
    EXPECT_EQ(paths->AddPath(CK_BITMAP_PATH, textures), 0);
    // An unknown category is refused with -1.
    EXPECT_EQ(paths->AddPath(7, textures), -1);
    EXPECT_EQ(paths->GetPathCount(CK_BITMAP_PATH), 1);
    EXPECT_EQ(paths->GetPathName(CK_BITMAP_PATH, 0), textures);
    EXPECT_EQ(paths->GetPathName(CK_BITMAP_PATH, 1), "");
    ASSERT_TRUE(paths->AddBigFile((folder.Path() / "DemoRes.mvn").string()));
    EXPECT_FALSE(paths->AddBigFile((folder.Path() / "none.mvn").string()));

    // Folders first (any case), then the big files by the file's own name.
    EXPECT_EQ(Text(paths->ReadFile("back.tga", CK_BITMAP_PATH)), "from folder");
    EXPECT_EQ(Text(paths->ReadFile("Textures\\Sky.JPG", CK_BITMAP_PATH)), "from big file");
    // No folder was added for sounds, so the search falls through to the packed copy.
    EXPECT_EQ(Text(paths->ReadFile("back.tga", CK_SOUND_PATH)), "big file copy");
    EXPECT_EQ(Text(paths->ReadFile("missing.tga", CK_BITMAP_PATH)), "<none>");
    // A name cannot climb out of a search folder.
    EXPECT_EQ(Text(paths->ReadFile("..\\..\\secret.txt", CK_BITMAP_PATH)), "<none>");

    std::string name = "BACK.tga";
    // On success the name is replaced by the path found, with the spelling used on disk; on
    // failure it is left as it was.
    EXPECT_EQ(paths->ResolveFileName(name, CK_BITMAP_PATH), CK_OK);
    EXPECT_EQ(std::filesystem::path(name).filename(), "Back.TGA");
    std::string gone = "gone.tga";
    EXPECT_EQ(paths->ResolveFileName(gone, CK_BITMAP_PATH), CKERR_NOTFOUND);
    EXPECT_EQ(gone, "gone.tga");

    EXPECT_TRUE(paths->RemovePath(CK_BITMAP_PATH, 0));
    EXPECT_FALSE(paths->RemovePath(CK_BITMAP_PATH, 0));
    // With the folder gone, the same request now reaches the packed copy it used to hide.
    EXPECT_EQ(Text(paths->ReadFile("back.tga", CK_BITMAP_PATH)), "big file copy");
}

TEST(PathManager, DamagedBigFileIsNotAdded) {
    testing_support::DebugCapture capture;
    TempFolder folder;
    folder.Write("bad.mvn", "MVBF\x01\x00\x00\x00\xff\xff\xff\xff");
    CKContext context;
    EXPECT_FALSE(context.GetPathManager()->AddBigFile((folder.Path() / "bad.mvn").string()));
    EXPECT_EQ(context.GetPathManager()->GetBigFileCount(), 0);
}

} // namespace

#include "support/TempFolder.h"

namespace {

TEST(PathManager, RelativeNamesStayInTheCurrentFolder) {
    testing_support::TempFolder folder;
    folder.Write("game/pic.tga", "inside");
    folder.Write("secret.tga", "outside");
    testing_support::CurrentFolder current(folder.Path() / "game");
    CKContext context;
    CKPathManager *paths = context.GetPathManager();
    EXPECT_EQ(Text(paths->ReadFile("PIC.tga", CK_BITMAP_PATH)), "inside");
    EXPECT_EQ(Text(paths->ReadFile("../secret.tga", CK_BITMAP_PATH)), "<none>");
    // A full path is read as given; only relative names are confined to the current folder.
    EXPECT_EQ(Text(paths->ReadFile((folder.Path() / "secret.tga").string(), CK_BITMAP_PATH)), "outside");
}

} // namespace
