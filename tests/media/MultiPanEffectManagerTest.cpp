/*
 * Checks how pan-table rows and cached pictures become the stacked, scrolling layers of a scene. A
 * test first adds rows and hidden sprites, then calls InitScene, which finds sprites by names
 * built from scene, state and level and passes the scene size to g_PanManager. Scrolling goes in
 * through g_PanManager, and the resulting offsets are read back from g_MultiPanEffectManager. The
 * managers, g_SceneNumber and the detail level are globals, so the fixture sets a known start
 * before each test, and a test that sets up a second scene calls Clear first.
 */
#include "plugin/media/MultiPanEffectManager.h"
#include "engine/CK2dEntity.h"
#include "engine/CKAttributeManager.h"
#include "engine/CKContext.h"
#include "engine/CKDataArray.h"
#include "engine/CKLevel.h"
#include "engine/CKRenderContext.h"
#include "engine/CKRenderManager.h"
#include "plugin/core/Globals.h"
#include "plugin/framework/PreloadManager.h"
#include "plugin/media/PanManager.h"
#include "plugin/media/WaterEffect.h"
#include "plugin/tables/ArrayManager.h"
#include "shared/GameOptions.h"
#include "support/Capture.h"
#include "support/GameTables.h"
#include "support/PluginGlobals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace testing_support {
namespace {

class MultiPanEffectManagerTest : public ::testing::Test {
protected:
    // The tables must exist before Scene is called, because Scene writes through the pointer that
    // Table returns. Every test therefore starts in scene 11240, state 0, with its SceneArray row
    // present but no ScenePanArray rows, and at detail level 2, where the layered pictures are
    // used.
    void SetUp() override {
        g_NemoContext = &context;
        render = context.GetRenderManager()->CreateRenderContext(800, 600);
        level = static_cast<CKLevel *>(context.CreateObject(CKCID_LEVEL, "Level"));
        context.SetCurrentLevel(level);
        CreateGameTables(context);
        level->AddObject(Table("ScenePanArray")); // the level gets its scene
        g_ArrayManager.FindArrays();
        g_GameOptions.SetDetailLevel(2);
        g_SceneNumber = 11240;
        Scene(11240, 0);
        // As the engine's reset leaves the render context: clearing its background.
        g_MultiPanEffectManager.OnCKReset();
    }
    CKDataArray *Table(const char *name) {
        return static_cast<CKDataArray *>(context.GetObjectByNameAndClass(name, CKCID_DATAARRAY));
    }
    // Fills only column 0 (scene number) and column 3 (state). The state becomes the second number
    // in the picture names, so Scene(30010, 2) goes with "sc30010-2-0".
    void Scene(int scene, int state) {
        CKDataArray *scenes = Table("SceneArray");
        const int row = scenes->AddRow();
        scenes->SetElementValue(row, 0, scene);
        scenes->SetElementValue(row, 3, state);
    }
    // A ScenePanArray row.
    void Pan(int scene, int layer, int x, int y, int background, int width = 0, int height = 0) {
        // Rows are appended in call order, which need not be level order. A width or height of 0
        // leaves the size to the picture itself; a non-zero one replaces it for rows that are not
        // backgrounds.
        CKDataArray *pans = Table("ScenePanArray");
        const int row = pans->AddRow();
        const int cells[] = {scene, layer, x, y, background, width, height};
        for (int c = 0; c < 7; ++c)
            pans->SetElementValue(row, c, cells[c]);
    }
    // A background picture already in the cache under its name.
    CKSprite *Picture(const char *name, int width, int height) {
        // InitScene finds pictures by name, so a picture must be created before that call. It
        // starts hidden, so a later IsVisible check shows that the manager made it visible.
        auto *sprite = static_cast<CKSprite *>(context.CreateObject(CKCID_SPRITE, name));
        sprite->Create(width, height);
        sprite->Show(CKHIDE);
        return sprite;
    }
    // Names come back in the manager's own sprite order, front layer first, which lets one
    // comparison check both the choice of pictures and their order.
    std::vector<std::string> LayerNames() {
        std::vector<std::string> names;
        for (int i = 0; i < g_MultiPanEffectManager.GetSpriteCount(); ++i)
            names.push_back(g_MultiPanEffectManager.GetSprite(static_cast<unsigned>(i))->Name());
        return names;
    }

    // Members are destroyed in reverse order: the globals guard goes first, while the context is
    // still alive, and the capture goes last, so it outlives the context.
    DebugCapture capture;
    CKContext context;
    CKRenderContext *render = nullptr;
    CKLevel *level = nullptr;
    PluginGlobalsGuard globals;
};

TEST_F(MultiPanEffectManagerTest, LayersAreSortedByLevelAndStackedFrontToBack) {
    // The rows are added as levels 2, 0, 1, so a result in level order can only come from sorting.
    Pan(11240, 2, 0, 0, 1);
    Pan(11240, 0, 0, 0, 0);
    Pan(11240, 1, 0, 0, 0);
    CKSprite *back = Picture("sc11240-0-2", 1600, 600);
    Picture("sc11240-0-0", 1600, 600);
    Picture("sc11240-0-1", 1200, 600);
    g_MultiPanEffectManager.InitScene();
    EXPECT_EQ(LayerNames(), (std::vector<std::string>{"sc11240-0-0", "sc11240-0-1", "sc11240-0-2"}));
    // Each entry is the table row behind a sprite: level 0 is in row 1, level 1 in row 2 and level
    // 2 in row 0, hence {1, 2, 0}.
    EXPECT_EQ(g_MultiPanEffectManager.GetLayerRows(), (std::vector<int>{1, 2, 0}));
    // Z orders step by 10 from the back: with three layers the front one gets 20 and the rearmost
    // 0.
    const int z[] = {20, 10, 0};
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_EQ(g_MultiPanEffectManager.GetSprite(i)->GetZOrder(), z[i]);
        EXPECT_TRUE(g_MultiPanEffectManager.GetSprite(i)->IsVisible());
    }
    // The rearmost background layer has nothing behind it: opaque.
    EXPECT_FALSE(back->IsBlending());
    EXPECT_TRUE(g_MultiPanEffectManager.GetSprite(0)->IsBlending());
    // The front layer gives the scene its size.
    EXPECT_EQ(g_PanManager.GetSceneNumber(), 11240);
    EXPECT_EQ(g_PanManager.GetPanWidth(), 1600);
    EXPECT_EQ(g_PanManager.GetPanHeight(), 600);

    g_MultiPanEffectManager.Clear();
    EXPECT_EQ(g_MultiPanEffectManager.GetSpriteCount(), 0);
    // Clear also hides the sprites it lets go of, whereas OnCKReset leaves them visible.
    EXPECT_FALSE(back->IsVisible());
}

TEST_F(MultiPanEffectManagerTest, NarrowerLayersScrollLessForParallax) {
    // The front layer is 1600 wide on an 800 screen, so the scroll range is 800. The other layers
    // move by their own spare width over that range.
    Pan(11240, 0, 0, 0, 0);
    Pan(11240, 1, 0, 0, 0, 1200);
    Pan(11240, 2, 0, 0, 0, 800);
    Pan(11240, 3, 30, 0, 1, 300); // a background row's width cell is not used
    Picture("sc11240-0-0", 1600, 600);
    // The picture is only 8 pixels wide, so the expected offset can only come from the 1200 in the
    // row's width cell.
    Picture("sc11240-0-1", 8, 8);
    Picture("sc11240-0-2", 8, 8);
    Picture("sc11240-0-3", 1200, 500);
    g_MultiPanEffectManager.InitScene();
    capture.Take();
    g_PanManager.ScrollTo(400.0f, 0.0f, true);
    // At scroll 400 of 800, the 1200-wide layer moves 400 x 400 / 800 = 200 and the 800-wide one
    // has no spare width, so it stays at 0. The background uses its picture's 1200, moving 200
    // from its x of 30: 30 - 200 = -170.
    const float expected[] = {-400.0f, -200.0f, 0.0f, -170.0f};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(g_MultiPanEffectManager.GetSpriteOffsetX(i), expected[i]) << i;
    // The offsets above are computed on request; Process is what puts the sprites at those
    // positions.
    g_MultiPanEffectManager.Process();
    for (unsigned i = 0; i < 4; ++i) {
        float x = 0.0f, y = 0.0f;
        g_MultiPanEffectManager.GetSprite(i)->GetPosition(x, y);
        EXPECT_EQ(x, expected[i]) << i;
    }
    // Out of range, also negative (scripts give the number): 0.
    EXPECT_EQ(g_MultiPanEffectManager.GetSpriteOffsetX(4), 0.0f);
    EXPECT_EQ(g_MultiPanEffectManager.GetSpriteOffsetX(-1), 0.0f);
    EXPECT_EQ(g_MultiPanEffectManager.GetSpriteOffsetY(-1), 0.0f);
}

TEST_F(MultiPanEffectManagerTest, VerticalOffsetCountsBackgroundsAsAtLeastTheScreen) {
    Pan(11240, 0, 0, 0, 0);
    Pan(11240, 1, 0, 10, 1); // 500 high, counted as 600: never moves
    Pan(11240, 2, 0, 0, 0, 0, 750);
    Picture("sc11240-0-0", 800, 900);
    Picture("sc11240-0-1", 800, 500);
    Picture("sc11240-0-2", 8, 8);
    g_MultiPanEffectManager.InitScene();
    capture.Take();
    g_PanManager.ScrollTo(0.0f, 100.0f, true);
    // The front picture is 900 high on a 600 screen, a range of 300. Layer 2 is 750 high, so it
    // has 150 to spare and moves 150 x 100 / 300 = 50. The background has none to spare and keeps
    // its row's y of 10.
    EXPECT_EQ(g_MultiPanEffectManager.GetSpriteOffsetY(0), -100.0f);
    EXPECT_EQ(g_MultiPanEffectManager.GetSpriteOffsetY(1), 10.0f);
    EXPECT_EQ(g_MultiPanEffectManager.GetSpriteOffsetY(2), -50.0f);
    // Offsets are floored: 150 x 33 / 300 = 16.5.
    g_PanManager.ScrollTo(0.0f, 33.0f, true);
    EXPECT_EQ(g_MultiPanEffectManager.GetSpriteOffsetY(2), -17.0f);
}

TEST_F(MultiPanEffectManagerTest, LowDetailUsesTheFlatPictureOfSomeScenes) {
    Pan(11240, 0, 0, 0, 0);
    Pan(11240, 1, 0, 0, 0);
    Picture("sc11240-0", 1000, 600);
    Picture("sc11240-0-0", 1600, 600);
    Picture("sc11240-0-1", 1600, 600);
    // Both sets of pictures exist, so only the detail level decides: 0 takes the single picture
    // named without a level, 1 already takes the full layers.
    struct Case {
        int detail;
        std::vector<std::string> layers;
    } cases[] = {{0, {"sc11240-0"}}, {1, {"sc11240-0-0", "sc11240-0-1"}}};
    for (const Case &c : cases) {
        g_GameOptions.SetDetailLevel(c.detail);
        // Drops the layers of the previous case, so the names compared belong to this detail level
        // alone.
        g_MultiPanEffectManager.Clear();
        g_MultiPanEffectManager.InitScene();
        EXPECT_EQ(LayerNames(), c.layers) << c.detail;
    }
    // The flat picture has no rows: it moves with the scroll.
    g_GameOptions.SetDetailLevel(0);
    g_MultiPanEffectManager.Clear();
    g_MultiPanEffectManager.InitScene();
    capture.Take();
    g_PanManager.ScrollTo(150.0f, 0.0f, true);
    EXPECT_EQ(g_MultiPanEffectManager.GetSpriteOffsetX(0), -150.0f);
    // No sprite has index 7, yet it gets the scroll: without layer rows the offset does not depend
    // on the index, unlike the 0 given for an index out of range when rows exist.
    EXPECT_EQ(g_MultiPanEffectManager.GetSpriteOffsetX(7), -150.0f);
    g_MultiPanEffectManager.UpdateSpritePositions();
    float x = 0.0f, y = 0.0f;
    g_MultiPanEffectManager.GetSprite(0)->GetPosition(x, y);
    EXPECT_EQ(x, -150.0f);
}

TEST_F(MultiPanEffectManagerTest, LowDetailElsewhereKeepsLevelZeroOrFallsBack) {
    g_GameOptions.SetDetailLevel(0);
    // No flat "sc30010-2" picture is made for this scene. Low detail keeps the level 0 layer and
    // drops level 1, although its picture is there.
    g_SceneNumber = 30010;
    Scene(30010, 2);
    Pan(30010, 0, 0, 0, 0);
    Pan(30010, 1, 0, 0, 0);
    Picture("sc30010-2-0", 800, 600);
    Picture("sc30010-2-1", 800, 600);
    g_MultiPanEffectManager.InitScene();
    EXPECT_EQ(LayerNames(), (std::vector<std::string>{"sc30010-2-0"}));

    // Rows but none at level 0: the scene-state picture.
    g_SceneNumber = 30020;
    Scene(30020, 0);
    Pan(30020, 1, 0, 0, 0);
    Picture("sc30020-0-1", 800, 600);
    Picture("sc30020-0", 800, 600);
    g_MultiPanEffectManager.Clear();
    g_MultiPanEffectManager.InitScene();
    EXPECT_EQ(LayerNames(), (std::vector<std::string>{"sc30020-0"}));
    // The fallback picture belongs to no table row, so the row list stays empty and the picture
    // follows the plain scroll.
    EXPECT_TRUE(g_MultiPanEffectManager.GetLayerRows().empty());
}

TEST_F(MultiPanEffectManagerTest, MissingPicturesAreLoggedAndStopTheSetUp) {
    Pan(11240, 0, 0, 0, 0);
    Pan(11240, 1, 0, 0, 0);
    Picture("sc11240-0-0", 1600, 600);
    // Level 1 has a row but no picture. Level 0 was already added when the search fails, so it
    // stays in place after the message.
    g_MultiPanEffectManager.InitScene();
    EXPECT_NE(
        capture.Take().find("CMultiPanEffectManager : Sprite for scene '11240' and level '1' could not be "
                            "found.\n"),
        std::string::npos);
    EXPECT_EQ(LayerNames(), (std::vector<std::string>{"sc11240-0-0"}));

    // Nothing at all: the pan camera keeps its previous scene.
    g_SceneNumber = 30030;
    Scene(30030, 1);
    g_MultiPanEffectManager.Clear();
    g_MultiPanEffectManager.InitScene();
    EXPECT_NE(capture.Take().find("CMultiPanEffectManager : Sprite for scene '30030' state '1'  could not be "
                                  "found.\n"),
              std::string::npos);
    EXPECT_EQ(g_MultiPanEffectManager.GetSpriteCount(), 0);
    // With no sprite there is no size to hand over, so g_PanManager still holds the scene from the
    // first InitScene.
    EXPECT_EQ(g_PanManager.GetSceneNumber(), 11240);
    // No scene: nothing at all.
    g_SceneNumber = -1;
    g_MultiPanEffectManager.InitScene();
    // The earlier messages were already taken, so an empty result means this last InitScene logged
    // nothing.
    EXPECT_EQ(capture.Take(), "");
}

TEST_F(MultiPanEffectManagerTest, GetSpriteOutOfRangeIsReported) {
    // InitScene has not run, so there are no sprites and even index 0 is out of range. The call
    // reports it and returns null.
    EXPECT_EQ(g_MultiPanEffectManager.GetSprite(0), nullptr);
    EXPECT_EQ(capture.Take(), "Assert: CMultiPanEffectManager::GetSprite: Invalid sprite number (0)\n");
}

TEST_F(MultiPanEffectManagerTest, OverlaySpritesOfTheSceneFollowTheScroll) {
    Pan(11240, 0, 0, 0, 0);
    Picture("sc11240-0-0", 1600, 600);
    CKScene *scene = level->GetCurrentScene();
    // Overlays are placed, shown and added to the current scene before InitScene, which looks for
    // them there. Their place on screen spans x 500 to 540 and y 100 to 120.
    auto overlay = [&](const char *name) {
        CKSprite *sprite = Picture(name, 40, 20);
        sprite->SetPosition(500.0f, 100.0f);
        sprite->Show();
        scene->AddObjectToScene(sprite);
        return sprite;
    };
    // The first two names carry the current scene number after "e" or "Sa". The other two fail on
    // one point each: another scene's number, and a different prefix.
    CKSprite *lamp = overlay("e11240Lamp");
    CKSprite *sail = overlay("Sa11240");
    CKSprite *other = overlay("e11250");
    CKSprite *plain = overlay("x11240");
    g_MultiPanEffectManager.InitScene();
    capture.Take();
    // InitScene puts this attribute on the overlays it picks, so the attribute shows which names
    // matched.
    const CKAttributeType fog = context.GetAttributeManager()->GetAttributeTypeByName("ExcludeFromFog2");
    ASSERT_GE(fog, 0);
    EXPECT_TRUE(lamp->HasAttribute(fog));
    EXPECT_TRUE(sail->HasAttribute(fog));
    EXPECT_FALSE(other->HasAttribute(fog));
    EXPECT_FALSE(plain->HasAttribute(fog));

    // Opaque red, drawn over the layers.
    auto *pixels = reinterpret_cast<std::uint32_t *>(lamp->LockSurfacePtr());
    ASSERT_NE(pixels, nullptr);
    std::fill(pixels, pixels + 40 * 20, 0xFFFF0000u);
    lamp->ReleaseSurfacePtr();
    lamp->SetZOrder(100);
    // Reads the rendered pixels, since the sprite's own rectangle does not show the scrolled
    // place. Only the lamp is filled with this red, and y 110 lies inside its 100 to 120 span.
    const auto drawnAt = [&](int x) {
        render->BackToFront();
        return render->GetFrontBuffer().At(x, 110) == 0xFFFF0000u;
    };

    g_PanManager.ScrollTo(300.0f, 0.0f, true);
    render->Render();
    // 500 - 300 puts the lamp at 200 to 240, so x 210 is red and x 510, within its unscrolled
    // place, is not.
    EXPECT_TRUE(drawnAt(210));
    EXPECT_FALSE(drawnAt(510));
    // The sprites themselves stay where the scene put them.
    for (CKSprite *sprite : {lamp, sail}) {
        EXPECT_EQ(sprite->GetRect().left, 500.0f) << sprite->Name();
        EXPECT_EQ(sprite->GetRect().right, 540.0f);
        VxRect source;
        ASSERT_TRUE(sprite->GetSourceRect(source));
        EXPECT_EQ(source.right, 40.0f);
    }
    EXPECT_EQ(other->GetRect().left, 500.0f);
    // A script that moves the sprite moves where it is drawn.
    lamp->SetPosition(600.0f, 100.0f);
    g_PanManager.ScrollTo(100.0f, 0.0f, true);
    render->Render();
    // 600 - 100 = 500, so the lamp is now drawn at 500 to 540: the shift is taken from its current
    // position, not from the one it had at InitScene.
    EXPECT_TRUE(drawnAt(510));
    EXPECT_EQ(lamp->GetRect().left, 600.0f);
    lamp->SetPosition(500.0f, 100.0f);

    // In another scene they only lose the scroll, back where the scene put them.
    g_SceneNumber = 11250;
    Scene(11250, 0);
    Pan(11250, 0, 0, 0, 0);
    Picture("sc11250-0-0", 800, 600);
    g_MultiPanEffectManager.Clear();
    g_MultiPanEffectManager.InitScene();
    render->Render();
    EXPECT_EQ(lamp->GetRect().left, 500.0f);
    EXPECT_EQ(other->GetRect().left, 500.0f);
}

TEST_F(MultiPanEffectManagerTest, OverlayNamesCarryTheSceneNumberOverFiveCharacters) {
    g_SceneNumber = 123;
    Scene(123, 0);
    Pan(123, 0, 0, 0, 0);
    Picture("sc00123-0-0", 1600, 600);
    CKScene *scene = level->GetCurrentScene();
    struct Case {
        // After the prefix, the number is compared over up to five characters, and letters count
        // too: "123xy" is not 123, so "e123xyz" fails, while "e11240Lamp" matches because its five
        // digits fill the span. The prefix may mix upper and lower case, as "sA123" does.
        const char *name;
        bool follows;
    } cases[] = {{"e123", true}, {"sA123", true}, {"e123xyz", false}, {"e1234", false}, {"e12", false}};
    std::vector<CKSprite *> sprites;
    for (const Case &c : cases) {
        CKSprite *sprite = Picture(c.name, 40, 20);
        sprite->SetPosition(500.0f, 100.0f);
        sprite->Show();
        scene->AddObjectToScene(sprite);
        sprites.push_back(sprite);
    }
    g_MultiPanEffectManager.InitScene();
    capture.Take();
    const CKAttributeType fog = context.GetAttributeManager()->GetAttributeTypeByName("ExcludeFromFog2");
    for (std::size_t i = 0; i < sprites.size(); ++i)
        EXPECT_EQ(sprites[i]->HasAttribute(fog), cases[i].follows) << cases[i].name;
}

TEST_F(MultiPanEffectManagerTest, PauseClearsTheBackgroundAndResetForgetsTheLayers) {
    // Starting from no options at all shows that OnPause itself sets the clear-background flag and
    // that OnResume takes it away again.
    render->SetCurrentRenderOptions(0);
    g_MultiPanEffectManager.OnPause();
    EXPECT_NE(render->GetCurrentRenderOptions() & CK_RENDER_CLEARBACK, 0u);
    g_MultiPanEffectManager.OnResume();
    EXPECT_EQ(render->GetCurrentRenderOptions() & CK_RENDER_CLEARBACK, 0u);

    Pan(11240, 0, 0, 0, 0);
    CKSprite *front = Picture("sc11240-0-0", 800, 600);
    g_MultiPanEffectManager.InitScene();
    // Hiding keeps the layers in the list, so ShowSprites can bring the same ones back.
    g_MultiPanEffectManager.HideSprites();
    EXPECT_FALSE(front->IsVisible());
    g_MultiPanEffectManager.ShowSprites();
    EXPECT_TRUE(front->IsVisible());
    g_MultiPanEffectManager.OnCKReset();
    EXPECT_EQ(g_MultiPanEffectManager.GetSpriteCount(), 0);
    // Reset only forgets the list; unlike Clear, it does not touch the sprites.
    EXPECT_TRUE(front->IsVisible());
    EXPECT_NE(render->GetCurrentRenderOptions() & CK_RENDER_CLEARBACK, 0u);
}

} // namespace
} // namespace testing_support
