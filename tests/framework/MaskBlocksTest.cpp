/*
 * Checks how mask textures take their colours from a scene's background picture, and how the
 * MaskMapper and MaskPFNodes blocks behave. A first fetch turns the red channel of the mask into
 * alpha, copies the background at the crop position and lays the scene's visible foreground
 * sprites over it; a refetch replaces the colours and keeps the alpha. MaskTest builds the level,
 * tables and background that this needs, and MaskMapperTest adds an object with mesh, material and
 * block. The block tests step the block and look at its return code, fired output, local flag and
 * texture.
 */
#include "BlockHarness.h"
#include "plugin/core/Globals.h"
#include "plugin/framework/MaskPixels.h"
#include "plugin/framework/blocks/Blocks.h"
#include "plugin/media/MultiPanEffectManager.h"
#include "plugin/tables/ArrayManager.h"
#include "shared/GameOptions.h"
#include "support/Capture.h"
#include "support/GameTables.h"
#include "support/PluginGlobals.h"

#include "engine/CK2dEntity.h"
#include "engine/CK3dEntity.h"
#include "engine/CKDataArray.h"
#include "engine/CKLevel.h"
#include "engine/CKMaterial.h"
#include "engine/CKMesh.h"
#include "engine/CKTexture.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace block_harness;
using testing_support::DebugCapture;

TEST(MaskBlocks, DeclarationsAreExact) {
    // The order of the parameters matters to the tests below, which reach them by index: 0 and 1
    // for the crop, 2 for the texture, 3 for the render order.
    const Declaration declarations[] = {
        {FillBehaviorMaskMapperDecl,
         "MaskMapper",
         {0x3502430d, 0x1c872005},
         "Morvane/Base",
         CKCID_3DOBJECT,
         "Setup a mask object",
         {"In", "Refetch background"},
         {"Out"},
         {{"Crop X", CKPGUID_INT, "0"},
          {"Crop Y", CKPGUID_INT, "0"},
          {"Texture", CKPGUID_TEXTURE, nullptr},
          {"Render Order", CKPGUID_INT, "0"}},
         {},
         {{"HasProcessedImage", CKPGUID_BOOL, "0"}},
         0x40000},
        {FillBehaviorMaskPFNodesDecl,
         "MaskPFNodes",
         {0x3c37744c, 0x19b628c0},
         "Morvane/Base",
         CKCID_3DENTITY,
         "Mark the nodes behind this object (from the camera view) as non-crossable",
         {"In"},
         {"Out"},
         {},
         {},
         {},
         0x40000},
    };
    for (const Declaration &expected : declarations)
        ExpectDeclaration(expected);
}

// A scene whose background (layer 0) is a 16 x 8 picture of known pixels:
// colour 0x00RRGGBB with RR = column, GG = row, BB = 0x40, alpha 0xFF.
class MaskTest : public testing::Test {
protected:
    void SetUp() override {
        g_NemoContext = &context;
        level = static_cast<CKLevel *>(context.CreateObject(CKCID_LEVEL, "Level"));
        context.SetCurrentLevel(level);
        level->LaunchScene(nullptr);
        testing_support::CreateGameTables(context);
        g_ArrayManager.FindArrays();
        CKDataArray *scenes = Table("SceneArray");
        scenes->SetElementValue(scenes->AddRow(), 0, 21030);
        CKDataArray *pans = Table("ScenePanArray");
        const int row = pans->AddRow();
        // The row ties the scene number to the background: the last two cells equal
        // kBackgroundWidth and kBackgroundHeight and have to change with them.
        const int cells[] = {21030, 0, 0, 0, 1, 16, 8};
        for (int c = 0; c < 7; ++c)
            pans->SetElementValue(row, c, cells[c]);
        background = static_cast<CKSprite *>(context.CreateObject(CKCID_SPRITE, "sc21030-0-0"));
        background->Create(kBackgroundWidth, kBackgroundHeight);
        auto *pixels = reinterpret_cast<std::uint32_t *>(background->LockSurfacePtr());
        for (int y = 0; y < kBackgroundHeight; ++y)
            for (int x = 0; x < kBackgroundWidth; ++x)
                pixels[y * kBackgroundWidth + x] = BackgroundAt(x, y);
        background->ReleaseSurfacePtr();
        g_GameOptions.SetDetailLevel(2);
        // The tables, the background sprite and the scene number all have to be there before
        // InitScene, which looks for the scene's sprites. The count is asserted so that no test
        // runs without a background.
        g_SceneNumber = 21030;
        g_MultiPanEffectManager.InitScene();
        ASSERT_EQ(g_MultiPanEffectManager.GetSpriteCount(), 1);
        debugger.Take();
    }
    static std::uint32_t BackgroundAt(int x, int y) {
        // Gives each pixel its own colour, so that a copy shifted by one column or row is noticed:
        // (2, 1) is 0xFF020140. Coordinates have to stay below 256 to fit their byte.
        return 0xFF000040u | (static_cast<std::uint32_t>(x) << 16) | (static_cast<std::uint32_t>(y) << 8);
    }
    CKDataArray *Table(const char *name) {
        return static_cast<CKDataArray *>(context.GetObjectByNameAndClass(name, CKCID_DATAARRAY));
    }
    // A mask texture whose red channel holds the mask value red.
    CKTexture *Mask(const char *name, int width, int height, std::uint8_t red = 0x80) {
        auto *texture = static_cast<CKTexture *>(context.CreateObject(CKCID_TEXTURE, name));
        texture->Create(width, height);
        auto *pixels = reinterpret_cast<std::uint32_t *>(texture->LockSurfacePtr());
        // The default gives 0xFF801234. Green and blue are filler that a fetch has to replace.
        std::fill(pixels, pixels + width * height, 0xFF000000u | (std::uint32_t{red} << 16) | 0x1234u);
        texture->ReleaseSurfacePtr();
        return texture;
    }
    static std::uint32_t Pixel(CKTexture *texture, int x, int y) {
        const auto *pixels = reinterpret_cast<const std::uint32_t *>(texture->LockSurfacePtr());
        const std::uint32_t value = pixels[y * texture->GetWidth() + x];
        texture->ReleaseSurfacePtr();
        return value;
    }
    CKSprite *Foreground(const char *name, float x, float y, int width, int height, std::uint32_t colour) {
        auto *sprite = static_cast<CKSprite *>(context.CreateObject(CKCID_SPRITE, name));
        sprite->Create(width, height);
        auto *pixels = reinterpret_cast<std::uint32_t *>(sprite->LockSurfacePtr());
        std::fill(pixels, pixels + width * height, colour);
        sprite->ReleaseSurfacePtr();
        sprite->SetPosition(x, y);
        sprite->Show(CKSHOW);
        // A sprite is drawn into a mask only when it is shown, stands in the scene and has a
        // fitting name; a test below takes away one of these at a time.
        level->AddObject(sprite);
        return sprite;
    }

    static constexpr int kBackgroundWidth = 16;
    static constexpr int kBackgroundHeight = 8;
    DebugCapture debugger;
    CKContext context;
    CKLevel *level = nullptr;
    CKSprite *background = nullptr;
    testing_support::PluginGlobalsGuard globals;
};

TEST_F(MaskTest, FirstFetchTakesTheBackgroundColourUnderTheMasksAlpha) {
    CKTexture *texture = Mask("wall", 4, 4, 0x80);
    FetchBackgroundImage(2, 1, texture);
    // With the crop at (2, 1), texel (0, 0) becomes 0x80020140: the alpha is the old red value,
    // the rest the background's colour.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(Pixel(texture, x, y), (BackgroundAt(x + 2, y + 1) & 0x00FFFFFFu) | 0x80000000u)
                << x << "," << y;
    // A refetch keeps the alpha the first fetch made.
    RefetchBackgroundImage(3, 1, texture);
    // The red channel now holds background colour. A refetch that read the mask from it again
    // would give this texel alpha 0x02 instead of 0x80.
    EXPECT_EQ(Pixel(texture, 0, 0), (BackgroundAt(3, 1) & 0x00FFFFFFu) | 0x80000000u);
    EXPECT_EQ(debugger.Take(), "");
}

TEST_F(MaskTest, CropAtThePictureEdgeIsTransparentAndOneMoreIsReported) {
    CKTexture *texture = Mask("wall", 4, 4);
    // A crop equal to the width is still accepted though no column is left to copy, so all texels
    // end as zero, alpha included.
    FetchBackgroundImage(kBackgroundWidth, 0, texture);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(Pixel(texture, x, y), 0u);
    EXPECT_EQ(debugger.Take(), "");

    CKTexture *beyond = Mask("beyond", 4, 4);
    const std::uint32_t before = Pixel(beyond, 0, 0);
    FetchBackgroundImage(kBackgroundWidth + 1, 0, beyond);
    EXPECT_EQ(Pixel(beyond, 0, 0), before);
    EXPECT_NE(debugger.Take().find("FetchBackgroundImage: Invalid crop coordinates for texture 'beyond'"),
              std::string::npos);
    // Partly outside: the part outside is transparent black.
    CKTexture *edge = Mask("edge", 4, 4);
    // Only columns 14 and 15 and rows 6 and 7 exist, so texel (1, 1) is the picture's last pixel,
    // and texels from 2 on in either direction lie outside.
    FetchBackgroundImage(14, 6, edge);
    EXPECT_EQ(Pixel(edge, 1, 1), (BackgroundAt(15, 7) & 0x00FFFFFFu) | 0x80000000u);
    EXPECT_EQ(Pixel(edge, 2, 1), 0u);
    EXPECT_EQ(Pixel(edge, 1, 2), 0u);
}

TEST_F(MaskTest, ForegroundSpriteNeverReachesTheLastColumnAndRow) {
    // This sprite covers the whole picture. The ones after it must not be drawn, and each has its
    // own colour, so a failure tells which one was.
    Foreground("E_crate", 0.0f, 0.0f, 16, 8, 0xFF0A0B0Cu);
    Foreground("Lamp", 0.0f, 0.0f, 16, 8, 0xFFFFFFFFu); // not a foreground name
    CKSprite *hidden = Foreground("e_hidden", 0.0f, 0.0f, 16, 8, 0xFF999999u);
    hidden->Show(CKHIDE);
    // A foreground sprite of another scene is not in front of this one.
    CKSprite *elsewhere = Foreground("E_elsewhere", 0.0f, 0.0f, 16, 8, 0xFF777777u);
    level->GetLevelScene()->RemoveObjectFromScene(elsewhere);
    CKTexture *texture = Mask("wall", 4, 4, 0x40);
    FetchBackgroundImage(2, 2, texture);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            // The crate covers all 4 x 4 texels, yet only the first 3 x 3 take its colour. The
            // alpha is 0x40 from the mask, not the sprite's 0xFF.
            const bool covered = x < 3 && y < 3;
            const std::uint32_t colour = covered ? 0x000A0B0Cu : BackgroundAt(x + 2, y + 2) & 0x00FFFFFFu;
            EXPECT_EQ(Pixel(texture, x, y), colour | 0x40000000u) << x << "," << y;
        }
}

TEST_F(MaskTest, StretchedSpriteCopiesOnlyWhatItsPictureHolds) {
    CKSprite *stretched = Foreground("E_post", 1.0f, 1.0f, 2, 2, 0xFF010203u);
    stretched->SetSize(10.0f, 10.0f); // drawn far larger than its 2 x 2 picture
    CKTexture *texture = Mask("wall", 8, 8, 0xFF);
    FetchBackgroundImage(0, 0, texture);
    // The picture at (1, 1) reaches columns and rows 1 and 2. Texel (3, 3) lies inside the
    // stretched size but would need picture pixel (2, 2), which does not exist, so the background
    // stays.
    EXPECT_EQ(Pixel(texture, 1, 1), 0xFF010203u);
    EXPECT_EQ(Pixel(texture, 2, 2), 0xFF010203u);
    EXPECT_EQ(Pixel(texture, 3, 3), (BackgroundAt(3, 3) & 0x00FFFFFFu) | 0xFF000000u);
}

// Crops and sprite sizes come from compositions: extreme values fetch as
// far outside the picture, or as the largest or an empty sprite.
TEST_F(MaskTest, ExtremeCropsAndSpriteSizesStayOutsideThePicture) {
    constexpr int kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
    // A crop far to the left or above is taken as wholly outside and clears the texture; one far
    // to the right or below is refused. At kMax the sum of crop and column would overflow an int,
    // so it has to be refused before that sum is formed.
    const struct {
        int x, y;
        bool reported; // on the first fetch
    } crops[] = {{kMin, 0, false}, {0, kMin, false}, {kMin, kMin, false}, {kMax, 0, true}, {0, kMax, true}};
    for (const auto &c : crops) {
        CKTexture *texture = Mask("wall", 4, 4);
        const std::uint32_t unset = Pixel(texture, 0, 0);
        FetchBackgroundImage(c.x, c.y, texture);
        EXPECT_EQ(Pixel(texture, 3, 3), c.reported ? unset : 0u) << c.x << "," << c.y;
        EXPECT_EQ(debugger.Take().find("Invalid crop coordinates") != std::string::npos, c.reported);
        // A refetch outside the picture leaves the pixels as they were.
        const std::uint32_t fetched = Pixel(texture, 3, 3);
        RefetchBackgroundImage(c.x, c.y, texture);
        EXPECT_EQ(Pixel(texture, 3, 3), fetched);
    }

    constexpr float kInf = std::numeric_limits<float>::infinity(),
                    kNaN = std::numeric_limits<float>::quiet_NaN();
    // Oversized values are held to the picture, NaN and negative ones draw nothing. As a float,
    // kMax rounds up to 2147483648, one more than an int can hold, so a size needs checking before
    // it is converted.
    const struct {
        float size;
        bool drawn; // the 2 x 2 picture at (1, 1)
    } sizes[] = {{1e30f, true}, {kInf, true},   {static_cast<float>(kMax), true},
                 {kNaN, false}, {-kInf, false}, {static_cast<float>(kMin), false}};
    for (const auto &s : sizes) {
        CKSprite *sprite = Foreground("E_post", 1.0f, 1.0f, 2, 2, 0xFF010203u);
        sprite->SetSize(s.size, s.size);
        CKTexture *texture = Mask("wall", 8, 8, 0xFF);
        FetchBackgroundImage(0, 0, texture);
        const std::uint32_t behind = (BackgroundAt(2, 2) & 0x00FFFFFFu) | 0xFF000000u;
        EXPECT_EQ(Pixel(texture, 2, 2), s.drawn ? 0xFF010203u : behind) << s.size;
        EXPECT_EQ(Pixel(texture, 3, 3), (BackgroundAt(3, 3) & 0x00FFFFFFu) | 0xFF000000u) << s.size;
        // Without this, a sprite drawn in an earlier round would still cover the texel in the
        // rounds that expect the background.
        context.DestroyObject(sprite);
    }
}

TEST_F(MaskTest, MaterialSetupIsTheMaskBlend) {
    auto *material = static_cast<CKMaterial *>(context.CreateObject(CKCID_MATERIAL, "m"));
    // These three start as the opposite of what is expected, so the checks prove that
    // SetupMaskMaterial changes them and do not just meet defaults.
    material->EnableAlphaTest(true);
    material->EnableZWrite(true);
    material->SetTwoSided(true);
    SetupMaskMaterial(material);
    EXPECT_TRUE(material->AlphaBlendEnabled());
    EXPECT_FALSE(material->AlphaTestEnabled());
    EXPECT_EQ(material->GetAlphaFunc(), 5);
    EXPECT_EQ(material->GetAlphaRef(), 0);
    EXPECT_EQ(material->GetSourceBlend(), 5);
    EXPECT_EQ(material->GetDestBlend(), 6);
    EXPECT_EQ(material->GetTextureBlendMode(), 4);
    EXPECT_EQ(material->GetTextureMinMode(), 1);
    EXPECT_EQ(material->GetTextureMagMode(), 1);
    EXPECT_EQ(material->GetTextureAddressMode(), 3);
    EXPECT_FALSE(material->ZWriteEnabled());
    EXPECT_FALSE(material->IsTwoSided());
}

class MaskMapperTest : public MaskTest {
protected:
    // The name of the texture chooses the case under test: the prefixes sh_, r_ and E_ and a plain
    // name are each used below. The crop set here is (2, 1), and Fetched relies on it.
    CKBehavior *Mapper(const char *textureName, CK3dEntity **objectOut = nullptr) {
        texture = Mask(textureName, 4, 4, 0x80);
        auto *material = static_cast<CKMaterial *>(context.CreateObject(CKCID_MATERIAL, "mask material"));
        auto *mesh = static_cast<CKMesh *>(context.CreateObject(CKCID_MESH, "mask mesh"));
        mesh->SetVertexCount(3);
        mesh->SetFaceCount(1);
        // One face is enough, but it has to exist before the material is applied, since a test
        // reads the material back from face 0.
        mesh->SetFaceVertexIndex(0, 0, 1, 2);
        mesh->ApplyGlobalMaterial(material);
        object = static_cast<CK3dEntity *>(context.CreateObject(CKCID_3DOBJECT, "mask"));
        object->SetCurrentMesh(mesh);
        CKBehavior *block = blocks.Make(FillBehaviorMaskMapperDecl, object);
        block->SetTarget(object);
        SetInt(block, 0, 2);
        SetInt(block, 1, 1);
        block->GetInputParameter(2)->SetValueObject(texture);
        SetInt(block, 3, 7);
        if (objectOut)
            *objectOut = object;
        return block;
    }
    bool Processed(CKBehavior *block) {
        CKBOOL processed = 0;
        block->GetLocalParameterValue(0, &processed);
        return processed != 0;
    }
    std::uint32_t Fetched() const { return (BackgroundAt(2, 1) & 0x00FFFFFFu) | 0x80000000u; }

    Blocks blocks{context};
    CKTexture *texture = nullptr;
    CK3dEntity *object = nullptr;
};

TEST_F(MaskMapperTest, ShadowMaskFollowsTheDetail) {
    CKBehavior *block = Mapper("sh_table");
    g_GameOptions.SetDetailLevel(1);
    // Asking for the next frame keeps the block waiting; two rounds show that the wait goes on
    // with nothing fetched.
    for (int frame = 0; frame < 2; ++frame) {
        EXPECT_EQ(Step(block, 0), CKBR_ACTIVATENEXTFRAME);
        EXPECT_FALSE(object->IsVisible());
        EXPECT_FALSE(Processed(block));
    }
    g_GameOptions.SetDetailLevel(2);
    Step(block, 0);
    EXPECT_TRUE(object->IsVisible());
    EXPECT_TRUE(Processed(block));
    EXPECT_EQ(Pixel(texture, 0, 0), Fetched());
    EXPECT_EQ(FiredOutput(block), 0);
    EXPECT_EQ(object->GetZOrder(), 7);
}

TEST_F(MaskMapperTest, HiddenScriptedMaskIsNeitherShownNorFetched) {
    CKBehavior *block = Mapper("r_door");
    object->Show(CKHIDE);
    EXPECT_EQ(Step(block, 0), CKBR_ACTIVATENEXTFRAME);
    EXPECT_FALSE(object->IsVisible());
    EXPECT_FALSE(Processed(block));
    EXPECT_EQ(FiredOutput(block), -1);
    object->Show(CKSHOW);
    // No input is named here: the waiting block goes on by itself once the object is shown.
    Step(block);
    EXPECT_TRUE(Processed(block));
    EXPECT_EQ(Pixel(texture, 0, 0), Fetched());
    EXPECT_EQ(FiredOutput(block), 0);
}

TEST_F(MaskMapperTest, PlainMaskFetchesOnlyWhenAskedAndLowMemoryNewSceneLetsThePixelsGo) {
    CKBehavior *block = Mapper("wall");
    Step(block, 0);
    EXPECT_FALSE(Processed(block));
    Step(block, 1); // "Refetch background" before any fetch fetches
    EXPECT_TRUE(Processed(block));
    EXPECT_EQ(Pixel(texture, 0, 0), Fetched());

    block->CallCallbackFunction(CKM_BEHAVIORNEWSCENE);
    EXPECT_TRUE(Processed(block)); // plenty of memory: kept
    // The same message now makes the block give up the pixels, and the flag has to go with them,
    // as it would otherwise vouch for an image that is gone.
    g_LowMemory = true;
    block->CallCallbackFunction(CKM_BEHAVIORNEWSCENE);
    EXPECT_FALSE(Processed(block));
    EXPECT_EQ(texture->LockSurfacePtr(), nullptr);
    block->CallCallbackFunction(CKM_BEHAVIORLOAD);
    EXPECT_FALSE(Processed(block));
}

TEST_F(MaskMapperTest, ScreenMapsItsTargetUntilDetachResetOrANewScene) {
    CKBehavior *block = Mapper("wall");
    // Each round installs the callback again by stepping. It holds a plain pointer to the block,
    // so one left behind could be called with a block that no longer exists.
    for (CKDWORD message : {CKM_BEHAVIORDETACH, CKM_BEHAVIORRESET, CKM_BEHAVIORNEWSCENE}) {
        Step(block, 0);
        void *argument = nullptr;
        EXPECT_EQ(object->GetRenderCallBack(&argument), &ScreenMapInternal);
        EXPECT_EQ(argument, block);
        block->CallCallbackFunction(message);
        EXPECT_FALSE(object->HasRenderCallBack()) << message;
    }
}

TEST_F(MaskMapperTest, MissingPartsAreRefusedOnTheConsole) {
    CKBehavior *block = Mapper("wall");
    block->GetInputParameter(2)->SetValueObject(nullptr);
    EXPECT_EQ(Step(block, 0), 0xa008);
    EXPECT_NE(debugger.Take().find("MaskMapper on script 'Script01': No texture!"), std::string::npos);
    EXPECT_EQ(context.TakeConsoleLines().back(), "MaskMapper: no texture");
    object->SetCurrentMesh(nullptr, false);
    // The texture is still missing here, yet the mesh is what gets reported, so the mesh is
    // checked first.
    EXPECT_EQ(Step(block, 0), 0xa008);
    EXPECT_EQ(context.TakeConsoleLines().back(), "MaskMapper: no mesh");
    block->SetTarget(nullptr);
}

TEST_F(MaskMapperTest, AuthoringPrepareSetsFormatsAndClearsTransparency) {
    g_IsInPlayerMode = false;
    g_GameOptions.SetBitDepth(16);
    CKBehavior *block = Mapper("E_front");
    texture->SetTransparent(true);
    Step(block, 0);
    EXPECT_EQ(texture->GetDesiredVideoFormat(), 6);
    EXPECT_FALSE(texture->IsTransparent());
    // SetupMaskMaterial by itself leaves this reference at 0; stepping the block with this mask
    // brings it to 240.
    EXPECT_EQ(object->GetCurrentMesh()->GetFaceMaterial(0)->GetAlphaRef(), 240);
    EXPECT_EQ(object->GetCurrentMesh()->GetFaceMaterial(0)->GetTexture(), texture);
    g_GameOptions.SetBitDepth(32);
}

TEST_F(MaskMapperTest, MaskPFNodesWaitsForTheGridAndReportsWithoutOne) {
    CKBehavior *block = blocks.Make(FillBehaviorMaskPFNodesDecl);
    // Without a grid the block reports and still ends with output 0, so the script goes on instead
    // of hanging on it.
    EXPECT_EQ(Step(block, 0), CKBR_OK);
    EXPECT_EQ(FiredOutput(block), 0);
    EXPECT_NE(
        debugger.Take().find("Pathfinding: You are trying to MASK nodes before the grid exists. Too small "
                             "link delay?"),
        std::string::npos);
}

} // namespace
