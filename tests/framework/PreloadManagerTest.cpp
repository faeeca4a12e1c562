/*
 * Checks CPreloadManager, a cache of scene pictures that discards the least recently used one when
 * full. A scene, a state and an optional pan level form both the key and the sprite's name; the
 * picture is loaded from the Pics folder on the first request and served from the cache
 * afterwards. Entries run from the most to the least recently used. Pan pictures may also get a
 * mask, whose arithmetic is tested separately at the end.
 */
#include "plugin/framework/PreloadManager.h"

#include "engine/CK2dEntity.h"
#include "engine/CKAll.h"
#include "engine/CKAttributeManager.h"
#include "engine/CKContext.h"
#include "engine/CKLevel.h"
#include "engine/CKPathManager.h"
#include "plugin/core/Globals.h"
#include "shared/GameOptions.h"
#include "support/Capture.h"
#include "support/MediaFiles.h"
#include "support/PluginGlobals.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testing_support::DebugCapture;
using testing_support::TempFolder;

namespace {

class PreloadManagerTest : public testing::Test {
protected:
    // The search path, the current level and the fog attribute must be in place before a picture
    // is loaded, since a loaded sprite is expected in the level's scene and with that attribute.
    void SetUp() override {
        ASSERT_GE(m_Context.GetPathManager()->AddPath(CK_BITMAP_PATH, (m_Folder.Path() / "Pics").string()),
                  0);
        m_Level = static_cast<CKLevel *>(m_Context.CreateObject(CKCID_LEVEL, "Level"));
        m_Context.SetCurrentLevel(m_Level);
        m_Fog = m_Context.GetAttributeManager()->RegisterNewAttributeType("ExcludeFromFog2", CKPGUID_NONE,
                                                                          CKCID_RENDEROBJECT, 0x20);
        g_NemoContext = &m_Context;
        m_Cache.SetCacheSize(10);
    }
    // Makes the cache forget its entries while the context still exists; the sprites themselves
    // stay with the context.
    void TearDown() override { m_Cache.OnCKReset(); }
    // The extension picks the encoder: .png for masks, anything else is written as TGA. The
    // picture has one colour throughout, so its first pixel stands for the rest.
    void Picture(const std::string &file, std::uint32_t fill = 0xFF406080u, int w = 2, int h = 2) {
        const std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w * h), fill);
        const auto bytes = file.ends_with(".png") ? testing_support::EncodePngFile(pixels, w, h)
                                                  : testing_support::EncodeTga(pixels, w, h);
        m_Folder.Write("Pics/" + file, std::string(bytes.begin(), bytes.end()));
    }
    CKSprite *Find(const std::string &name) {
        return static_cast<CKSprite *>(m_Context.GetObjectByNameAndClass(name, CKCID_SPRITE));
    }
    // The value is copied before the surface is released, as the pointer belongs to the lock. A
    // surface that cannot be locked reads as 0.
    std::uint32_t FirstPixel(CKSprite *sprite) {
        const auto *p = reinterpret_cast<const std::uint32_t *>(sprite->LockSurfacePtr());
        const std::uint32_t value = p ? *p : 0;
        sprite->ReleaseSurfacePtr();
        return value;
    }
    // Copies the entries, so a test can compare content and order in one step.
    std::vector<PreloadEntry> Entries() { return {m_Cache.GetEntries().begin(), m_Cache.GetEntries().end()}; }

    DebugCapture m_Debug;
    TempFolder m_Folder;
    CKContext m_Context;
    CKLevel *m_Level = nullptr;
    int m_Fog = -1;
    CPreloadManager m_Cache;
    testing_support::PluginGlobalsGuard m_Globals;
};

TEST(PreloadSpriteName, SceneStateAndPanLevel) {
    // A pan level of -1 means none and adds no suffix, while 0 is a real level and is written. The
    // scene number is padded to five digits, so 123 becomes 00123.
    EXPECT_EQ(PreloadSpriteName({21030, 2, -1}), "sc21030-2");
    EXPECT_EQ(PreloadSpriteName({21030, 2, 1}), "sc21030-2-1");
    EXPECT_EQ(PreloadSpriteName({123, 0, 0}), "sc00123-0-0");
}

TEST_F(PreloadManagerTest, ScenePictureIsLoadedOnceAsAHiddenBackgroundSprite) {
    Picture("sc21030-2.tga");
    Picture("sc21030-1.tga");
    CKSprite *sprite = m_Cache.GetSceneSprite(21030, 2);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->Name(), "sc21030-2");
    EXPECT_TRUE(sprite->IsDynamic());
    EXPECT_FALSE(sprite->IsVisible());
    EXPECT_TRUE(sprite->IsBackground());
    EXPECT_FALSE(sprite->IsPickable());
    EXPECT_TRUE(sprite->HasAttribute(m_Fog));
    EXPECT_TRUE(m_Level->GetLevelScene()->IsObjectHere(sprite));
    ASSERT_NE(m_Cache.GetSceneSprite(21030, 1), nullptr);

    // A repeated request returns the same sprite and creates none, but it moves the entry to the
    // front: state 2 precedes state 1 although state 1 was loaded later.
    EXPECT_EQ(m_Cache.GetSceneSprite(21030, 2), sprite);
    EXPECT_EQ(m_Context.GetObjectsCountByClassID(CKCID_SPRITE), 2);
    EXPECT_EQ(Entries(), (std::vector<PreloadEntry>{{21030, 2, -1}, {21030, 1, -1}}));
    EXPECT_EQ(m_Debug.Take(), "");
}

TEST_F(PreloadManagerTest, MissingPictureGivesNullAndLeavesNoSprite) {
    // A failed load must leave neither a sprite nor an entry behind; it is reported on the
    // context's console instead of the debug log.
    EXPECT_EQ(m_Cache.GetSceneSprite(1, 0), nullptr);
    EXPECT_EQ(m_Context.GetObjectsCountByClassID(CKCID_SPRITE), 0);
    EXPECT_EQ(m_Cache.GetCount(), 0);
    const auto console = m_Context.TakeConsoleLines();
    ASSERT_FALSE(console.empty());
    EXPECT_EQ(console.back(), "CPreloadManager: Could not preload the background image (sc00001-0)");
}

TEST_F(PreloadManagerTest, EleventhStateEvictsTheLeastRecentlyUsed) {
    for (int state = 0; state < 11; ++state) {
        Picture("sc00100-" + std::to_string(state) + ".tga");
    }
    for (int state = 0; state < 10; ++state) {
        ASSERT_NE(m_Cache.GetSceneSprite(100, state), nullptr);
    }
    // Touching state 0 makes state 1 the oldest.
    m_Cache.GetSceneSprite(100, 0);
    // Loading 0 to 9 leaves 0 at the end of the order; touching it moves 1 there, so adding state
    // 10 removes state 1.
    ASSERT_NE(m_Cache.GetSceneSprite(100, 10), nullptr);
    EXPECT_EQ(m_Cache.GetCount(), 10);
    EXPECT_EQ(Find("sc00100-1"), nullptr);
    EXPECT_NE(Find("sc00100-0"), nullptr);
    EXPECT_EQ(m_Context.GetObjectsCountByClassID(CKCID_SPRITE), 10);

    // Shrinking takes effect at once and destroys the surplus sprites. The order was 10, 0, 9, 8
    // and so on, so the first three remain.
    m_Cache.SetCacheSize(3);
    EXPECT_EQ(m_Context.GetObjectsCountByClassID(CKCID_SPRITE), 3);
    EXPECT_EQ(Entries(), (std::vector<PreloadEntry>{{100, 10, -1}, {100, 0, -1}, {100, 9, -1}}));
    m_Cache.Flush();
    EXPECT_EQ(m_Context.GetObjectsCountByClassID(CKCID_SPRITE), 0);
    EXPECT_EQ(m_Cache.GetCount(), 0);
}

TEST_F(PreloadManagerTest, PanPicturesOfTheStateBeingAddedAreNeverVictims) {
    m_Cache.SetCacheSize(3);
    for (int pan = 0; pan < 4; ++pan) {
        // No picture files exist here: AddSpriteScene only keeps the books. Pans 0 to 2 fill the
        // three places, and pan 3 finds only entries of its own scene and state, so the cache
        // grows to four and logs both assertions.
        m_Cache.AddSpriteScene({7, 1, pan});
    }
    EXPECT_EQ(m_Cache.GetCount(), 4);
    EXPECT_EQ(m_Debug.Take(),
              "Assert: CPreloadManager::AddSpriteScene: Error! Could not find an entry to flush in "
              "the cache!\nAssert: CPreloadManager::AddSpriteScene : Cache overflow.\n");
    // Another state brings the cache back to its capacity, oldest first.
    m_Cache.AddSpriteScene({7, 2, -1});
    // Adding state 2 removes as many old entries as needed, not just one: pans 0 and 1 go, and the
    // new entry brings the count back to three.
    EXPECT_EQ(Entries(), (std::vector<PreloadEntry>{{7, 2, -1}, {7, 1, 3}, {7, 1, 2}}));
    EXPECT_EQ(m_Debug.Take(), "");
}

TEST_F(PreloadManagerTest, PanPictureMaskIsAppliedOnceAndAMissingMaskIsNotRetried) {
    Picture("sc00005-0-1.tga", 0xFF402010u);
    Picture("sc00005-0-1.png", 0xFF808080u);
    Picture("sc00005-0-2.tga", 0xFF402010u);
    CKSprite *masked = m_Cache.LoadPanSpriteMask(5, 0, 1, false);
    ASSERT_NE(masked, nullptr);
    EXPECT_FALSE(masked->IsBackground());
    EXPECT_FALSE(masked->IsVisible());
    // The value 1 marks a sprite whose mask has been dealt with. The picture without a mask file
    // gets it as well, which is why that file is not looked for again.
    EXPECT_EQ(masked->GetAppData(), reinterpret_cast<void *>(1));
    // 128 of coverage: each channel k becomes (k * 510) >> 8.
    EXPECT_EQ(FirstPixel(masked), 0x807F3F1Fu);
    // The sprite count stays at one, so loading the mask leaves no sprite of its own behind.
    EXPECT_EQ(m_Context.GetObjectsCountByClassID(CKCID_SPRITE), 1);
    EXPECT_EQ(m_Cache.LoadPanSpriteMask(5, 0, 1, false), masked);
    // A second application would show: the 7F channel would become (127 * 510) >> 8 = 253, or FD.
    EXPECT_EQ(FirstPixel(masked), 0x807F3F1Fu);

    CKSprite *plain = m_Cache.LoadPanSpriteMask(5, 0, 2, true);
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(plain->IsBackground());
    EXPECT_EQ(plain->GetAppData(), reinterpret_cast<void *>(1));
    EXPECT_EQ(FirstPixel(plain), 0xFF402010u);
    // Mask added later: not tried while the picture stays cached.
    Picture("sc00005-0-2.png", 0xFF000000u);
    EXPECT_EQ(m_Cache.LoadPanSpriteMask(5, 0, 2, true), plain);
    EXPECT_EQ(FirstPixel(plain), 0xFF402010u);
    EXPECT_EQ(m_Context.GetObjectsCountByClassID(CKCID_SPRITE), 2);
}

TEST_F(PreloadManagerTest, MaskOfAnotherSizeLeavesThePictureUnmasked) {
    Picture("sc00005-0-1.tga", 0xFF402010u);
    Picture("sc00005-0-1.png", 0xFF808080u, 3, 2);
    // The mask is 3 by 2 pixels and the picture 2 by 2. The mismatch is logged, but the caller
    // still gets the sprite with its colours untouched.
    CKSprite *sprite = m_Cache.LoadPanSpriteMask(5, 0, 1, true);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(FirstPixel(sprite), 0xFF402010u);
    EXPECT_EQ(
        m_Debug.Take(),
        "Assert: CPreloadManager::ApplyColorMask : The Sprite and Color Mask Sprite Must Have Same Size\n");
}

TEST_F(PreloadManagerTest, ResetForgetsWithoutDestroying) {
    Picture("sc00001-0.tga");
    ASSERT_NE(m_Cache.GetSceneSprite(1, 0), nullptr);
    m_Cache.OnCKReset();
    EXPECT_EQ(m_Cache.GetCount(), 0);
    // The sprite outlives its entry, unlike after Flush, which destroys the cached sprites.
    EXPECT_NE(Find("sc00001-0"), nullptr);
}

// The mask's value replaces the pixel's alpha, so the initial 12 never survives. The results fit a
// factor of 0xFF00 / coverage: FF gives 256 and changes nothing, 80 gives 510, and 08 gives 8160,
// which pushes the channels past 255, where they are clamped. Coverage 00 and 07 leave the colours
// alone, as does 16-bit mode.
TEST(ApplyMaskToPixels, CoverageDividesColoursOutside16BitMode) {
    struct Case {
        std::uint32_t mask;
        bool sixteen;
        std::uint32_t expected;
    } cases[] = {
        {0x00, false, 0x00402010u}, {0x07, false, 0x07402010u}, {0xFF, false, 0xFF402010u},
        {0x80, false, 0x807F3F1Fu}, {0x80, true, 0x80402010u},  {0x08, false, 0x08FFFFFFu},
    };
    for (const Case &c : cases) {
        std::uint32_t pixel = 0x12402010u;
        // Repeats the coverage in all three colour channels, so 80 becomes FF808080, a grey whose
        // own alpha is full.
        const std::uint32_t mask = 0xFF000000u | (c.mask * 0x010101u);
        ApplyMaskToPixels(std::span(&pixel, 1), std::span(&mask, 1), c.sixteen);
        EXPECT_EQ(pixel, c.expected) << c.mask << " " << c.sixteen;
    }
}

} // namespace
