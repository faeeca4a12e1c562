/*
 * Runs the texture and sprite loaders and CTexture against an engine context, with small pictures
 * encoded into a temporary folder that is registered as a bitmap path. A test writes its files,
 * sets the colour depth or memory flag, loads by name without extension, then inspects the
 * resulting engine objects. Failures are checked through two channels, the context's console lines
 * and the captured debug text. Textures live in the context and are shared by name, so several
 * tests count them to tell reuse from duplication.
 */
#include "plugin/media/Texture.h"
#include "engine/CK2dEntity.h"
#include "engine/CKContext.h"
#include "engine/CKPathManager.h"
#include "engine/CKTexture.h"
#include "engine/CKTimeManager.h"
#include "plugin/core/Globals.h"
#include "plugin/media/TextureLoader.h"
#include "shared/GameOptions.h"
#include "support/Capture.h"
#include "support/MediaFiles.h"
#include "support/PluginGlobals.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace testing_support {
namespace {

class TextureTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed assertion here makes gtest skip the test body, so no test runs without its
        // search path.
        ASSERT_GE(context.GetPathManager()->AddPath(CK_BITMAP_PATH, (folder.Path() / "Textures").string()),
                  0);
        g_NemoContext = &context;
    }
    // A picture of w x h pixels, each 0xAARRGGBB = fill.
    void Picture(const std::string &file, int w = 4, int h = 2, std::uint32_t fill = 0xFF336699u) {
        const std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w * h), fill);
        // The extension picks the encoder: exactly ".jpg" gives a JPEG, anything else a TGA. JPEG
        // is lossy, so tests should not compare the colours of such a picture.
        const bool jpg = file.ends_with(".jpg");
        const auto bytes = jpg ? EncodeJpg(pixels, w, h) : EncodeTga(pixels, w, h);
        folder.Write("Textures/" + file, std::string(bytes.begin(), bytes.end()));
    }
    // Counts every texture in the context, including those a test creates by hand.
    int TextureCount() { return context.GetObjectsCountByClassID(CKCID_TEXTURE); }

    DebugCapture capture;
    TempFolder folder;
    CKContext context;
    // Declared last and so destroyed first, while the context and the folder still exist.
    PluginGlobalsGuard globals;
};

TEST_F(TextureTest, LoaderPicksTheFormatOfTheColourDepth) {
    Picture("Button.tga");
    Picture("Panel.jpg");
    struct Case {
        int depth;
        const char *name;
        int format;
    } cases[] = {{32, "Button", 1}, {16, "Panel", 6}};
    for (const Case &c : cases) {
        // The depth must be set before the load, which picks the format. Each case uses its own
        // name because a repeated name returns the texture already loaded.
        g_GameOptions.SetBitDepth(c.depth);
        CKTexture *texture = TextureLoader(c.name, true);
        ASSERT_NE(texture, nullptr) << c.name;
        EXPECT_EQ(texture->GetDesiredVideoFormat(), c.format) << c.name;
        EXPECT_EQ(texture->GetVideoPixelFormat(0), c.format) << c.name;
        EXPECT_EQ(texture->GetWidth(), 4);
        EXPECT_EQ(texture->GetHeight(), 2);
        EXPECT_EQ(texture->GetSystemCaching(), 0);
    }
}

TEST_F(TextureTest, LoaderSharesTexturesByName) {
    Picture("Cursor.tga");
    CKTexture *first = TextureLoader("Cursor", true);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(TextureLoader("Cursor", true), first);
    EXPECT_EQ(TextureCount(), 1);
    // A texture of the name without a file does not hide the loaded one.
    auto *blank = static_cast<CKTexture *>(context.CreateObject(CKCID_TEXTURE, "Logo"));
    blank->Create(2, 2);
    Picture("Logo.tga");
    CKTexture *logo = TextureLoader("Logo", true);
    ASSERT_NE(logo, nullptr);
    EXPECT_NE(logo, blank);
    EXPECT_EQ(TextureLoader("Logo", true), logo);
    // Cursor, the blank Logo and the loaded Logo; the repeated request added none.
    EXPECT_EQ(TextureCount(), 3);
}

TEST_F(TextureTest, LoaderReportsMissingAndBrokenTextures) {
    EXPECT_EQ(TextureLoader("Nothing", true), nullptr);
    EXPECT_EQ(context.TakeConsoleLines(),
              std::vector<std::string>{"TextureLoader() couldn't open texture file (Nothing)\n"});
    // The loader's second argument asks for a report: with false the same missing file still gives
    // null, but the console stays empty.
    EXPECT_EQ(TextureLoader("Nothing", false), nullptr);
    EXPECT_TRUE(context.TakeConsoleLines().empty());
    EXPECT_EQ(TextureCount(), 0);
    // A composition texture that never got its picture.
    context.CreateObject(CKCID_TEXTURE, "Broken");
    // Drops any text captured so far, so that the comparison below sees only this load's message.
    capture.Take();
    EXPECT_EQ(TextureLoader("Broken", true), nullptr);
    EXPECT_EQ(capture.Take(),
              "Assert: Crash: the texture 'Broken' could not be loaded and was inside the CMO\n");
}

TEST_F(TextureTest, LowMemoryCachesLoadedTextures) {
    g_LowMemory = true;
    Picture("Icon.tga");
    CKTexture *texture = TextureLoader("Icon", false);
    ASSERT_NE(texture, nullptr);
    // The same kind of load has caching 0 in the format test above, where the memory flag is not
    // set.
    EXPECT_EQ(texture->GetSystemCaching(), 2);
}

TEST_F(TextureTest, ImageLoaderFormatsAndBackgroundCaching) {
    Picture("sc10110-1.jpg", 8, 6);
    Picture("sc10110-2.tga", 8, 6);
    Picture("menu.jpg", 8, 6);
    g_LowMemory = true;
    // The "menu" row is a ".jpg" as well and is cached, so the extension alone does not decide;
    // the name counts too. The formats are those of sprites, 4 at 16 bits where a texture gets 6.
    struct Case {
        int depth;
        const char *name;
        int format;
        int caching;
    } cases[] = {
        {32, "sc10110-1", 1, 0}, // a background from ".jpg": never cached
        {16, "sc10110-2", 4, 2}, // from ".tga" it is
        {16, "menu", 4, 2},
    };
    for (const Case &c : cases) {
        g_GameOptions.SetBitDepth(c.depth);
        auto *sprite = static_cast<CKSprite *>(context.CreateObject(CKCID_SPRITE, c.name));
        EXPECT_TRUE(ImageLoader(sprite, c.name)) << c.name;
        EXPECT_EQ(sprite->GetWidth(), 8);
        EXPECT_EQ(sprite->GetDesiredVideoFormat(), c.format) << c.name;
        EXPECT_EQ(sprite->GetSystemCaching(), c.caching) << c.name;
    }
}

TEST_F(TextureTest, ImageLoaderLeavesAOnePixelPictureForAMissingFile) {
    auto *sprite = static_cast<CKSprite *>(context.CreateObject(CKCID_SPRITE, "bg"));
    capture.Take();
    // The load fails, yet the sprite is left with a real 1 x 1 size instead of none.
    EXPECT_FALSE(ImageLoader(sprite, "sc99999-0"));
    EXPECT_EQ(capture.Take(), "Assert: ImageLoader: Could not load image (sc99999-0)\n");
    EXPECT_EQ(sprite->GetWidth(), 1);
    EXPECT_EQ(sprite->GetHeight(), 1);
    // A null sprite is refused with false rather than dereferenced.
    EXPECT_FALSE(ImageLoader(nullptr, "x"));
}

TEST_F(TextureTest, AnimationStopsAtTheFirstMissingFrame) {
    // Fire03 is left out on purpose: loading takes 00, 01 and 02, stops at the gap and never
    // reaches 04, hence three frames.
    for (const char *file : {"Fire00.tga", "Fire01.tga", "Fire02.tga", "Fire04.tga"}) {
        Picture(file);
    }
    CTexture texture;
    texture.Load("Fire", true);
    EXPECT_EQ(texture.GetFrameCount(), 3);
    EXPECT_TRUE(texture.IsAnimated());
    EXPECT_EQ(texture.GetWidth(), 4);

    CTexture missing;
    capture.Take();
    missing.Load("Smoke", true);
    EXPECT_EQ(capture.Take(), "Assert: Could not load texture anim (Smoke)\n");
    EXPECT_EQ(missing.GetWidth(), -1);
    EXPECT_EQ(missing.GetHeight(), -1);
    // With a working rate set, the null below comes from having no frames and not from a stopped
    // clock.
    missing.m_FrameRate = 15;
    EXPECT_EQ(missing.GetNextFrame(), nullptr);
}

TEST_F(TextureTest, AnimatedFramesAdvanceOnTheFrameTime) {
    for (int i = 0; i < 8; ++i) {
        Picture("Glow0" + std::to_string(i) + ".tga");
    }
    CTexture texture;
    texture.Load("Glow", true);
    ASSERT_EQ(texture.GetFrameCount(), 8);
    texture.m_FrameRate = 15;
    // GetNextFrame takes its elapsed time from the time manager, so the test sets the delta before
    // each call. At 15 frames per second the period is 66 ms: 200 ms gives three steps and 2 ms
    // over.
    context.GetTimeManager()->SetLastDeltaTime(200.0f);
    EXPECT_EQ(texture.GetNextFrame(), texture.GetFrame(3));
    EXPECT_FLOAT_EQ(texture.m_FrameElapsed, 2.0f);
    context.GetTimeManager()->SetLastDeltaTime(330.0f); // 332 ms: five more
    // 332 = 5 x 66 + 2, and picture 3 + 5 = 8 wraps to 0 among eight frames.
    EXPECT_EQ(texture.GetNextFrame(), texture.GetFrame(0));
    // A picture that is not animated shows its first frame.
    CTexture still;
    still.Load("Glow00", false);
    EXPECT_EQ(still.GetNextFrame(), still.GetFrame(0));
    // Needed because the comparison above would also hold if both calls returned null.
    EXPECT_NE(still.GetFrame(0), nullptr);
}

TEST_F(TextureTest, MissingPictureIsReportedAndDrawsNothing) {
    CTexture texture;
    capture.Take();
    texture.Load("Ghost", false);
    // For CTexture::Load the second argument means animated, not reported, so a missing still
    // picture is announced even with false. Only the end of the text is compared, as other output
    // may precede it.
    EXPECT_TRUE(capture.Take().ends_with("Assert: Could not load texture! (Ghost)\n"));
    EXPECT_EQ(context.TakeConsoleLines(),
              std::vector<std::string>{"TextureLoader() couldn't open texture file (Ghost)\n"});
    EXPECT_EQ(texture.GetNextFrame(), nullptr);
    EXPECT_EQ(texture.GetWidth(), -1);
}

TEST_F(TextureTest, UvRectangleDefaultsToTheWholePicture) {
    Picture("Strip.tga");
    CTexture texture;
    texture.Load("Strip", false);
    // The four values are two low-high pairs, one per axis, so 0, 1, 0, 1 spans the whole picture.
    EXPECT_EQ(std::vector<float>(texture.GetUVRect(), texture.GetUVRect() + 4),
              (std::vector<float>{0, 1, 0, 1}));
    const float uv[4] = {0.25f, 0.5f, 0.0f, 0.125f};
    // Loading again into the same object replaces the rectangle with the caller's.
    texture.Load("Strip", false, uv);
    EXPECT_EQ(std::vector<float>(texture.GetUVRect(), texture.GetUVRect() + 4),
              std::vector<float>(uv, uv + 4));
}

TEST_F(TextureTest, ApplyBitDepthUsesFourBitsPerChannelOnlyIn16BitMode) {
    Picture("Knob.tga");
    CTexture texture;
    texture.Load("Knob", false);
    texture.ApplyBitDepth();
    EXPECT_EQ(texture.GetFrame(0)->GetDesiredVideoFormat(), 1);
    g_GameOptions.SetBitDepth(16);
    // The frame is already loaded; ApplyBitDepth changes its desired format without another Load.
    // The result is 7, not the 6 that the loader picks at 16 bits.
    texture.ApplyBitDepth();
    EXPECT_EQ(texture.GetFrame(0)->GetDesiredVideoFormat(), 7);
}

TEST_F(TextureTest, DeletingKeepsTheSharedTexturesAndDestroyFramesRemovesThem) {
    Picture("Tab.tga");
    {
        // The inner scope runs the CTexture destructor: the engine texture leaves video memory but
        // stays in the context, where the next load by name finds it.
        CTexture texture;
        texture.Load("Tab", false);
        EXPECT_TRUE(texture.GetFrame(0)->IsInVideoMemory());
    }
    CKTexture *shared = TextureLoader("Tab", false);
    ASSERT_NE(shared, nullptr);
    EXPECT_FALSE(shared->IsInVideoMemory());
    EXPECT_EQ(TextureCount(), 1);
    CTexture owner;
    owner.Load("Tab", false);
    // Unlike the destructor, this removes the texture from the context even though others may
    // share it, so the pointer in shared must not be used from here on.
    owner.DestroyFrames();
    EXPECT_EQ(owner.GetFrameCount(), 0);
    EXPECT_EQ(TextureCount(), 0);
    // Frames the engine destroyed itself read as gone.
    CTexture orphan;
    Picture("Tab.tga");
    orphan.Load("Tab", false);
    context.DestroyObject(orphan.GetFrame(0));
    EXPECT_EQ(orphan.GetNextFrame(), nullptr);
    EXPECT_EQ(orphan.GetWidth(), -1);
}

TEST_F(TextureTest, ScreenShotTextureFromRawPixels) {
    std::vector<std::uint32_t> pixels(128 * 128);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // Each pixel holds its own index below an opaque alpha byte, so checking the first and the
        // last one shows that order and extent survived the copy.
        pixels[i] = 0xFF000000u | static_cast<std::uint32_t>(i);
    }
    CTexture thumb;
    thumb.LoadScreenShot(std::as_bytes(std::span(pixels)), 3);
    ASSERT_EQ(thumb.GetFrameCount(), 1);
    CKTexture *texture = thumb.GetFrame(0);
    // The index passed to LoadScreenShot ends up in the engine texture's name, while the
    // CTexture's own name stays empty.
    EXPECT_STREQ(texture->GetName(), "LoadScreenShot_Texture3");
    EXPECT_EQ(texture->GetWidth(), 128);
    EXPECT_TRUE(thumb.GetName().empty());
    const auto *surface = reinterpret_cast<const std::uint32_t *>(texture->LockSurfacePtr());
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface[0], 0xFF000000u);
    EXPECT_EQ(surface[128 * 128 - 1], 0xFF000000u | (128u * 128u - 1u));
    // Ends the lock before the same texture is rebuilt below; surface is not read after this.
    texture->ReleaseSurfacePtr();
    // The same index rebuilds the same texture in place.
    CTexture again;
    again.LoadScreenShot(std::as_bytes(std::span(pixels)), 3);
    EXPECT_EQ(again.GetFrame(0), texture);
    // Too few pixels: nothing is read.
    CTexture shortOne;
    capture.Take();
    // The span counts bytes: 100 are offered where 128 x 128 x 4 = 65536 are needed, so the load
    // is refused and no frame is added.
    shortOne.LoadScreenShot(std::as_bytes(std::span(pixels)).first(100), 4);
    EXPECT_EQ(capture.Take(), "Assert: Could not create raw texture!\n");
    EXPECT_EQ(shortOne.GetFrameCount(), 0);
}

} // namespace
} // namespace testing_support
