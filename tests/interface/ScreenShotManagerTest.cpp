/*
 * Takes screenshots of a back buffer filled with one colour and checks the numbering of the files,
 * the failures, the file extensions and the keeping of captured buffers. The numbering rule is
 * tested alone, on lists of names; the other tests run the manager in a temporary current folder.
 * Two of them use the global g_ScreenShotManager, whose image format outlives a test and must be
 * JPG again at its end. The manager reaches the screen through g_NemoContext, so clearing that
 * pointer is how a missing render context is staged.
 */
#include "plugin/interface/ScreenShotManager.h"

#include "engine/CKContext.h"
#include "engine/CKRenderContext.h"
#include "engine/CKRenderManager.h"
#include "engine/VxImage.h"
#include "plugin/core/Globals.h"
#include "support/Capture.h"
#include "support/PluginGlobals.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using testing_support::CurrentFolder;
using testing_support::DebugCapture;
using testing_support::TempFolder;

namespace {

TEST(ScreenShotNames, NextNumberIsOnePastTheGreatestOfOurNames) {
    struct Case {
        std::vector<std::string> names;
        int next;
    };
    // A name counts when ScreenShot is followed by digits and then by an extension or the end of
    // the name. Five and six digits are accepted, the fourteen of a date are not. The greatest
    // number wins whatever the order: 7 and 3 give 8.
    const Case cases[] = {
        {{}, 0},
        {{"ScreenShot00000.JPG", "ScreenShot00001.JPG"}, 2},
        {{"ScreenShot00009.JPG", "ScreenShotA.JPG"}, 10},    // a letter name does not reset the count
        {{"ScreenShot00012 (2).JPG"}, 0},                    // a copy's digits are not a number of ours
        {{"ScreenShot00004.BMP"}, 5},                        // any extension counts
        {{"screenshot00007.jpg", "SCREENSHOT00003.Jpg"}, 8}, // any case
        {{"ScreenShot99999.JPG", "ScreenShot100000.JPG"}, 100001},
        {{"ScreenShot00003"}, 4},
        {{"ScreenShot20261216175900.JPG", "ScreenShot00002.JPG"}, 3}, // a date is too long to be ours
        {{"ScreenShot.JPG", "Other00009.JPG"}, 0},
    };
    for (const Case &c : cases) {
        // Joined only to tell which case failed.
        std::string names;
        for (const std::string &name : c.names)
            names += name + " ";
        EXPECT_EQ(NextScreenShotNumber(c.names), c.next) << names;
    }
}

class ScreenShotManagerTest : public testing::Test {
protected:
    void SetUp() override {
        m_Render = m_Context.GetRenderManager()->CreateRenderContext(800, 600);
        ASSERT_NE(m_Render, nullptr);
        std::uint32_t *pixels = m_Render->GetBackBuffer().Pixels();
        // Red 0x30, green 0x60 and blue 0xC0 differ, so the first byte of a capture tells the
        // channel order.
        std::fill(pixels, pixels + 800 * 600, 0xFF3060C0u);
        g_NemoContext = &m_Context;
        m_Debug.Take();
    }
    // An absolute path to where the manager's relative ScreenShot folder must appear.
    fs::path Shot(const char *name) const { return m_Folder.Path() / "ScreenShot" / name; }

    TempFolder m_Folder;
    // Needs the path of m_Folder, so it must be declared after it.
    CurrentFolder m_Current{m_Folder.Path()};
    DebugCapture m_Debug;
    CKContext m_Context;
    CKRenderContext *m_Render = nullptr;
    // Declared last and so destroyed first, while m_Context still exists.
    testing_support::PluginGlobalsGuard m_Globals;
};

TEST_F(ScreenShotManagerTest, ShotsAreNumberedJpegFilesThatNeverReplaceOne) {
    CScreenShotManager &manager = g_ScreenShotManager;
    // A null rectangle takes the whole screen, 800 x 600. The folder does not exist yet, so the
    // manager creates it and starts at 0.
    ASSERT_TRUE(manager.TakeScreenShotToFile(nullptr));
    const std::optional<VxImage> first = VxLoadImageFile(Shot("ScreenShot00000.JPG"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->width, 800);
    EXPECT_EQ(first->height, 600);

    // A folder in the way of the next name is not replaced either.
    fs::create_directory(Shot("ScreenShot00001.JPG"));
    ASSERT_TRUE(manager.TakeScreenShotToFile(nullptr));
    EXPECT_TRUE(fs::is_regular_file(Shot("ScreenShot00002.JPG")));
}

TEST_F(ScreenShotManagerTest, FailuresAreReportedAsFalse) {
    CScreenShotManager &manager = g_ScreenShotManager;
    // GIF can be chosen and has an extension, but saving in it fails.
    manager.SetImageFormat(kImageFormatGif);
    manager.GetImageFormat();
    EXPECT_FALSE(manager.TakeScreenShotToFile(nullptr));
    EXPECT_NE(m_Debug.Take().find(
                  "CScreenShotManager::TakeScreenShotToFile : ScreenShot Failed : Invalid parameter \n"),
              std::string::npos);

    // The manager is global: without this, a test run later would inherit GIF, and the numbering
    // test expects JPG names.
    manager.SetImageFormat(kImageFormatJpg);
    manager.GetImageFormat();
    g_NemoContext = nullptr;
    EXPECT_FALSE(manager.TakeScreenShotToFile(nullptr));
    VxImageDescEx desc;
    // The size returned is 0 when there is nothing to capture.
    EXPECT_EQ(manager.TakeScreenShot(nullptr, desc), 0);
    const std::string log = m_Debug.Take();
    EXPECT_NE(log.find(" CScreenShotManager::TakeScreenShotToFile : Invalid Player Render Context !"),
              std::string::npos);
    EXPECT_NE(log.find(" CScreenShotManager::TakeScreenShot : Invalid Player Render Context !"),
              std::string::npos);
    // The folder was created although no shot succeeded, and the failures left no file in it.
    EXPECT_TRUE(fs::is_empty(m_Folder.Path() / "ScreenShot"));

    // A file where the folder should be.
    fs::remove(m_Folder.Path() / "ScreenShot");
    // The removal above works because the folder is empty; a file of the same name now blocks its
    // creation. The context is set again next, so that the folder is the one cause of failure
    // left.
    m_Folder.Write("ScreenShot", "not a folder");
    g_NemoContext = &m_Context;
    EXPECT_FALSE(manager.TakeScreenShotToFile(nullptr));
    EXPECT_NE(m_Debug.Take().find(
                  "CScreenShotManager::VerifyDirectory : Creation of folder 'ScreenShot' failed .\n"),
              std::string::npos);
}

TEST_F(ScreenShotManagerTest, FormatsGiveTheirExtensions) {
    CScreenShotManager manager;
    EXPECT_EQ(manager.GetExtension(), ".JPG");
    const std::pair<EImageFormat, const char *> formats[] = {{kImageFormatBmp, ".BMP"},
                                                             {kImageFormatGif, ".GIF"},
                                                             {kImageFormatPng, ".PNG"},
                                                             {kImageFormatTga, ".TGA"}};
    for (const auto &[format, extension] : formats) {
        manager.SetImageFormat(format);
        manager.GetImageFormat();
        EXPECT_EQ(manager.GetExtension(), extension);
    }
    // 7 is not a valid format. GetImageFormat is the call that reports it, and the extension stays
    // .TGA, as the last pass of the loop left it.
    manager.SetImageFormat(static_cast<EImageFormat>(7));
    manager.GetImageFormat();
    EXPECT_EQ(manager.GetExtension(), ".TGA");
    EXPECT_NE(m_Debug.Take().find("CScreenShotManager::GetImageFormat : Invalid image format"),
              std::string::npos);
}

TEST_F(ScreenShotManagerTest, CapturedBuffersAreKeptUntilReleased) {
    {
        // Lives in its own block, because its destructor writes the reminder that is searched for
        // afterwards.
        CScreenShotManager manager;
        VxImageDescEx desc;
        const VxRect corner(0, 0, 10, 5);
        // The return value is the size of the full screen, 1,920,000 bytes, even for this 10 x 5
        // corner; the picture's own size is in desc.
        EXPECT_EQ(manager.TakeScreenShot(&corner, desc), 800 * 600 * 4);
        EXPECT_EQ(desc.width, 10);
        EXPECT_EQ(desc.height, 5);
        ASSERT_NE(desc.image, nullptr);
        EXPECT_EQ(desc.image[0], 0xC0); // blue first
        EXPECT_TRUE(manager.ReleaseScreenShot(desc.image));
        // A buffer can be released once; the second attempt is refused.
        EXPECT_FALSE(manager.ReleaseScreenShot(desc.image));

        // These two take indices 1 and 2. The second call overwrites desc, so index 1 can no
        // longer be released from here and is the one the reminder must name.
        manager.TakeScreenShot(nullptr, desc);
        manager.TakeScreenShot(nullptr, desc);
        // Still counts index 0, released above: its place is not used again.
        EXPECT_EQ(manager.GetBufferCount(), 3);
        EXPECT_TRUE(manager.ReleaseScreenShot(desc.image));
    }
    const std::string log = m_Debug.Take();
    EXPECT_NE(log.find("Warning Reminder Image Data for Index : 1 \n"), std::string::npos);
    EXPECT_EQ(log.find("Index : 0 "), std::string::npos);
    EXPECT_EQ(log.find("Index : 2 "), std::string::npos);
}

} // namespace
