/*
 * Checks the block that projects a texture onto a group of floors as a shadow. The shading and
 * projection functions are tested alone with plain numbers, then the block is stepped in a small
 * scene holding a light, a two pixel texture and floor meshes. Input 0 turns the texture's red
 * into alpha and a grey shadow colour, creates a material named after the light and adds a mapped
 * channel to the floor meshes; input 1 takes these channels and the material away again. The
 * detail level and the input parameters have to be set before the block is stepped.
 */
#include "plugin/media/PlanarMapping.h"
#include "../framework/BlockHarness.h"
#include "plugin/core/Globals.h"
#include "plugin/core/SceneLink.h"
#include "plugin/media/blocks/Blocks.h"
#include "shared/GameOptions.h"
#include "support/Capture.h"
#include "support/PluginGlobals.h"

#include "engine/CK3dEntity.h"
#include "engine/CKLevel.h"
#include "engine/CKMaterial.h"
#include "engine/CKMesh.h"
#include "engine/CKRenderManager.h"
#include "engine/CKTexture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace block_harness;

// Order counts as much as the names: the tests below reach inputs, input parameters and the first
// local parameter by index. The blank at the end of "Radius " belongs to the name.
TEST(PlanarMapping, DeclarationIsExact) {
    ExpectDeclaration(
        {FillBehaviorPlanarMappingV2Decl,
         "PlanarMappingV2",
         {0x4d9e205f, 0x24d767f8},
         "Morvane/FX",
         CKCID_GROUP,
         "Maps a Group of 3dEntities according to the Planar.",
         {"On", "Off"},
         {"Out"},
         {{"Mapping Referential (Should be the cleaned exported light)", CKPGUID_3DENTITY, nullptr},
          {"Radius ", CKPGUID_FLOAT, "1"},
          {"Texture (TSxxxxx)", CKPGUID_TEXTURE, nullptr},
          {"Shadow Color", CKPGUID_PERCENTAGE, "1"}},
         {},
         {{"HasProcessedImage", CKPGUID_INT, "0"},
          {"Channel Name", CKPGUID_STRING, nullptr},
          {"Channel", CKPGUID_INT, nullptr},
          {"LastOpacity", CKPGUID_PERCENTAGE, nullptr}},
         0x40000});
}

// The shade is clamped at both ends: -1 acts like 0 and leaves white under alpha 80 (0x50), while
// 1 on alpha 255 gives 255 - 255 x 256 / 256 = 0, black.
TEST(PlanarMapping, ShadowColourKeepsAlphaAndDarkensByIt) {
    struct Case {
        float s;
        std::uint32_t alpha, want;
    };
    // 0.5 on alpha 200: 255 - 200 x 128 / 256 = 155 per channel. Above 1 is
    // held at 1 (it would borrow across channels).
    for (const Case &c :
         {Case{0.5f, 200, 0xC89B9B9Bu}, Case{1.0f, 255, 0xFF000000u}, Case{1.5f, 255, 0xFF000000u},
          Case{0.0f, 255, 0xFFFFFFFFu}, Case{-1.0f, 80, 0x50FFFFFFu}}) {
        // The colour bits start at 0, so the grey or white expected afterwards has to be written
        // by the function and cannot be left over from the input.
        std::uint32_t pixel = c.alpha << 24;
        ShadeShadowPixels(&pixel, 1, c.s);
        EXPECT_EQ(pixel, c.want) << c.s;
    }
}

TEST(PlanarMapping, ProjectionsOfTheReferential) {
    VxMatrix identity;
    identity.SetIdentity();
    const VxVector vertices[2] = {{2, -2, 0}, {1, 1, 4}};
    float uvs[4] = {};
    // Without perspective the scale is 1 / (2 x radius), here 0.25, applied around the centre of
    // the texture: u = 0.5 + 2 x 0.25 and v = 0.5 - (-2) x 0.25, both 1. The v axis runs against
    // y.
    ProjectPlanarUVs(identity, false, 1.0f / (2.0f * 2.0f), reinterpret_cast<const std::uint8_t *>(vertices),
                     sizeof(VxVector), reinterpret_cast<std::uint8_t *>(uvs), 2 * sizeof(float), 1);
    EXPECT_EQ(uvs[0], 1.0f); // radius 2: (2, -2) maps to (1, 1)
    EXPECT_EQ(uvs[1], 1.0f);
    // With perspective the scale shrinks with depth. Vertex 1 at (1, 1, 4) gives u = 0.5 + 0.25
    // and v = 0.5 - 0.25. Vertex 0 has depth 0, so only the second pair of coordinates is checked.
    ProjectPlanarUVs(identity, true, 0.5f, reinterpret_cast<const std::uint8_t *>(vertices), sizeof(VxVector),
                     reinterpret_cast<std::uint8_t *>(uvs), 2 * sizeof(float), 2);
    EXPECT_EQ(uvs[2], 0.75f); // h = 0.5 / (4 x 0.5) = 0.25
    EXPECT_EQ(uvs[3], 0.25f);
}

// The globals guard is the last member and so the first to be destroyed, before the context that
// SetUp stores in g_NemoContext.
class PlanarMappingTest : public testing::Test {
protected:
    // Detail level 2 lets the block work; at 0 it maps nothing. The level needs a launched scene
    // because Floor adds its objects to the current one. "floors" will own the block, while
    // "BasePlanarGroup" is never handed to it, so the block has to find that group by itself.
    void SetUp() override {
        g_NemoContext = &context;
        context.GetRenderManager()->CreateRenderContext(800, 600);
        g_GameOptions.SetDetailLevel(2);
        level = CKCast<CKLevel>(context.CreateObject(CKCID_LEVEL, "Level"), CKCID_LEVEL);
        context.SetCurrentLevel(level);
        level->LaunchScene(nullptr);
        base = CKCast<CKGroup>(context.CreateObject(CKCID_GROUP, "BasePlanarGroup"), CKCID_GROUP);
        floors = CKCast<CKGroup>(context.CreateObject(CKCID_GROUP, "floors"), CKCID_GROUP);
        light = CKCast<CK3dEntity>(context.CreateObject(CKCID_3DENTITY, "Light01"), CKCID_3DENTITY);
        texture = CKCast<CKTexture>(context.CreateObject(CKCID_TEXTURE, "TS21040"), CKCID_TEXTURE);
        texture->Create(2, 1, 32);
        // Two pixels cover both ends of interest: a red of 200, which must become a visible
        // shadow, and a red of 0, which must become none. The green and blue of the first differ
        // from its red, so taking the wrong channel would show.
        auto *pixels = reinterpret_cast<std::uint32_t *>(texture->LockSurfacePtr());
        pixels[0] = 0xFFC81020u; // red 200
        pixels[1] = 0xFF000000u; // red 0
        texture->ReleaseSurfacePtr();
    }
    // The floor lies flat at y = 0, with vertex 0 at (2, 0, -2), the one whose coordinates the
    // tests check. With inScene false the object belongs to the group but not to the current
    // scene.
    CK3dObject *Floor(const char *name, CKGroup *group, bool inScene = true) {
        auto *mesh = CKCast<CKMesh>(context.CreateObject(CKCID_MESH, name), CKCID_MESH);
        mesh->SetVertexCount(3);
        mesh->SetVertexPosition(0, VxVector(2, 0, -2));
        mesh->SetVertexPosition(1, VxVector(0, 0, 0));
        mesh->SetVertexPosition(2, VxVector(-2, 0, 2));
        mesh->SetFaceCount(1);
        mesh->SetFaceVertexIndex(0, 0, 1, 2);
        auto *o = CKCast<CK3dObject>(context.CreateObject(CKCID_3DOBJECT, name), CKCID_3DOBJECT);
        o->SetCurrentMesh(mesh);
        group->AddObject(o);
        if (inScene)
            level->GetCurrentScene()->AddObjectToScene(o);
        return o;
    }
    // Attaches the block first and then fills its parameters, by their index in the declaration:
    // light, radius 2, texture and shadow colour 1, which is black. Blocks made by repeated calls
    // share the same owner group, light and texture.
    CKBehavior *Block() {
        CKBehavior *b = blocks.Make(FillBehaviorPlanarMappingV2Decl, floors);
        b->CallCallbackFunction(CKM_BEHAVIORATTACH);
        b->GetInputParameter(0)->SetValueObject(light);
        b->GetInputParameter(2)->SetValueObject(texture);
        const float radius = 2.0f;
        b->GetInputParameter(1)->SetValue(&radius, sizeof radius);
        const float black = 1.0f;
        b->GetInputParameter(3)->SetValue(&black, sizeof black);
        return b;
    }
    // Pixels are packed with alpha in the top byte, so shifting the result right by 24 leaves the
    // alpha.
    std::uint32_t Texel(int i) { return reinterpret_cast<std::uint32_t *>(texture->LockSurfacePtr())[i]; }

    testing_support::DebugCapture debugger;
    CKContext context;
    Blocks blocks{context};
    CKLevel *level = nullptr;
    CKGroup *base = nullptr, *floors = nullptr;
    CK3dEntity *light = nullptr;
    CKTexture *texture = nullptr;
    testing_support::PluginGlobalsGuard globals;
};

TEST_F(PlanarMappingTest, OnAddsMultiplyingChannelsAndMapsThemEveryFrame) {
    CK3dObject *baseFloor = Floor("base floor", base);
    CK3dObject *floor = Floor("floor", floors);
    Floor("elsewhere", floors, false);
    // The light looks down: its z along the world's -y, its y along +z.
    const VxVector down(0, -1, 0), north(0, 0, 1);
    light->SetOrientation(&down, &north);
    CKBehavior *block = Block();
    // The return value asks for another call in the next frame, since the mapping goes on until
    // input 1 stops it.
    EXPECT_EQ(Step(block, 0), CKBR_ACTIVATENEXTFRAME);
    EXPECT_EQ(FiredOutput(block), 0);
    // The material's name is built from the referential's name, so it can be looked up without
    // access to the block's inner state.
    auto *material = CKCast<CKMaterial>(
        context.GetObjectByNameAndClass("Light01 PlanarShadow Material", CKCID_MATERIAL), CKCID_MATERIAL);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetTexture(), texture);
    // The floor of the base group gets the same channel as the one in the owner's group, and both
    // use the one material.
    for (CK3dObject *o : {baseFloor, floor}) {
        CKMesh *mesh = o->GetCurrentMesh();
        const int channel = mesh->GetChannelByMaterial(material);
        ASSERT_EQ(channel, 0) << o->GetName();
        EXPECT_EQ(mesh->GetChannelFlags(channel), 0x1000001u);
        EXPECT_EQ(mesh->GetChannelSourceBlend(channel), 1);
        EXPECT_EQ(mesh->GetChannelDestBlend(channel), 3);
        CKDWORD stride = 0;
        const float *uv = mesh->GetModifierUVs(&stride, channel);
        // Vertex 0 at (2, 0, -2) is (2, ?, -2) seen by the light: x 2, y -2 -> (1, 1).
        EXPECT_FLOAT_EQ(uv[0], 1.0f);
        EXPECT_FLOAT_EQ(uv[1], 1.0f);
    }
    // Red became alpha, the colour the shadow (shadow colour 1: black).
    EXPECT_EQ(Texel(0), 0xC8373737u);
    // Red 200 became alpha 0xC8 with 255 - 200 = 55 (0x37) in the colour channels. Red 0 gives
    // alpha 0 and full white, which changes nothing when it is multiplied over the floor.
    EXPECT_EQ(Texel(1), 0x00FFFFFFu);

    // Input 1 ends the block's activity and cleans up: the channel leaves the mesh and the
    // material is destroyed with it.
    EXPECT_EQ(Step(block, 1), CKBR_OK);
    EXPECT_EQ(floor->GetCurrentMesh()->GetChannelCount(), 0);
    EXPECT_EQ(context.GetObjectByNameAndClass("Light01 PlanarShadow Material", CKCID_MATERIAL), nullptr);
}

// Seen from 4 units above, vertex 0 of a floor lies at (2, -2, 4): a radius of
// 2 takes it to (1, 1), a perspective of 90 degrees to (0.75, 0.75).
TEST_F(PlanarMappingTest, TheReferentialsProjectionChoosesTheMapping) {
    CK3dObject *floor = Floor("floor", floors);
    struct Case {
        CK_CLASSID cid;
        int projection;
        float uv;
    } cases[] = {
        {CKCID_3DENTITY, 0, 1.0f},
        {CKCID_CAMERA, CK_PERSPECTIVEPROJECTION, 0.75f},
        {CKCID_CAMERA, CK_ORTHOGRAPHICPROJECTION, 1.0f},
        {CKCID_TARGETCAMERA, CK_PERSPECTIVEPROJECTION, 0.75f},
        {CKCID_TARGETCAMERA, CK_ORTHOGRAPHICPROJECTION, 1.0f},
    };
    const VxVector above(0, 4, 0), down(0, -1, 0), north(0, 0, 1);
    for (const Case &c : cases) {
        // Reuses the name of the fixture's light, so the material name to look up stays the same
        // whatever class the referential has.
        auto *referential = CKCast<CK3dEntity>(context.CreateObject(c.cid, "Light01"), CKCID_3DENTITY);
        referential->SetPosition(&above);
        referential->SetOrientation(&down, &north);
        // The cast gives null for the plain entity, which therefore has no projection of its own
        // and is mapped by the radius, as an orthographic camera is.
        if (auto *camera = CKCast<CKCamera>(referential, CKCID_CAMERA)) {
            // 90 degrees has a half angle tangent of 1, so the perspective scale at depth 4 is 0.5
            // / (4 x 1) = 0.125, and 0.5 + 2 x 0.125 = 0.75.
            camera->SetFov(1.5707964f);
            camera->SetProjectionType(c.projection);
        }
        CKBehavior *block = Block();
        // Replaces the fixture's light, which Block has already put into this parameter.
        block->GetInputParameter(0)->SetValueObject(referential);
        Step(block, 0);
        CKMesh *mesh = floor->GetCurrentMesh();
        CKDWORD stride = 0;
        auto *material = CKCast<CKMaterial>(
            context.GetObjectByNameAndClass("Light01 PlanarShadow Material", CKCID_MATERIAL), CKCID_MATERIAL);
        const float *uv = mesh->GetModifierUVs(&stride, mesh->GetChannelByMaterial(material));
        ASSERT_NE(uv, nullptr) << c.cid << " " << c.projection;
        EXPECT_FLOAT_EQ(uv[0], c.uv) << c.cid << " " << c.projection;
        EXPECT_FLOAT_EQ(uv[1], c.uv) << c.cid << " " << c.projection;
        // Stopping before the referential is destroyed removes channel and material, so the next
        // case cannot find those of this one under the shared name.
        Step(block, 1);
        context.DestroyObject(referential);
    }
}

// "On" again, without "Off", maps the channel it has: no second one.
TEST_F(PlanarMappingTest, OnTwiceKeepsOneMappedChannel) {
    CK3dObject *floor = Floor("floor", floors);
    const VxVector down(0, -1, 0), north(0, 0, 1);
    light->SetOrientation(&down, &north);
    CKBehavior *block = Block();
    Step(block, 0);
    // A second material or channel would darken the floor twice, and input 1 might then leave one
    // of them behind.
    Step(block, 0);
    CKMesh *mesh = floor->GetCurrentMesh();
    ASSERT_EQ(mesh->GetChannelCount(), 1);
    CKDWORD stride = 0;
    EXPECT_FLOAT_EQ(mesh->GetModifierUVs(&stride, 0)[0], 1.0f);
    Step(block, 1);
    EXPECT_EQ(mesh->GetChannelCount(), 0);
}

// Turning red into alpha twice would leave no shadow: it is done once per
// texture, however many blocks use it or however often one is attached.
TEST_F(PlanarMappingTest, ATextureIsTurnedIntoAShadowOnce) {
    Floor("floor", floors);
    CKBehavior *first = Block();
    CKBehavior *second = Block();
    Step(first, 0);
    // Attaching again resets the block's own state but must not lead to a second conversion. That
    // would read the shadow's grey 0x37 as the new alpha, in place of 0xC8.
    first->CallCallbackFunction(CKM_BEHAVIORATTACH);
    Step(first, 0);
    Step(second, 0);
    EXPECT_EQ(Texel(0) >> 24, 0xC8u);
    // A composition load brings the painted picture back: turned again.
    second->CallCallbackFunction(CKM_BEHAVIORLOAD);
    auto *pixels = reinterpret_cast<std::uint32_t *>(texture->LockSurfacePtr());
    pixels[0] = 0xFF640000u;
    // The repainted pixel has a red of 0x64 under full alpha, so an alpha of 0x64 afterwards shows
    // that the conversion ran again; otherwise it would still be 0xFF.
    Step(second, 0);
    EXPECT_EQ(Texel(0) >> 24, 0x64u);
}

TEST_F(PlanarMappingTest, PixelsThatCannotBeLockedAreTriedAgain) {
    Floor("floor", floors);
    // Drops the pixels from system memory, so the block finds nothing to convert in this step.
    texture->FreeSystemMemory();
    CKBehavior *block = Block();
    Step(block, 0);
    // Starts at a value the block does not store, so the 0 read back is the block's own. Local
    // parameter 0 is HasProcessedImage; while it stays 0, a later frame tries the conversion
    // again.
    int processed = -1;
    block->GetLocalParameterValue(0, &processed);
    EXPECT_EQ(processed, 0);
}

TEST_F(PlanarMappingTest, LowDetailOrANotReadySceneDoNoMapping) {
    Floor("base floor", base);
    CK3dObject *floor = Floor("floor", floors);
    CKBehavior *block = Block();
    Step(block, 0);
    EXPECT_EQ(floor->GetCurrentMesh()->GetChannelCount(), 1);
    g_GameOptions.SetDetailLevel(0);
    // Stepped without an input, as in a normal running frame: the block notices the lowered detail
    // level by itself, removes its channel and asks for no further frame.
    EXPECT_EQ(Step(block), CKBR_OK);
    EXPECT_EQ(floor->GetCurrentMesh()->GetChannelCount(), 0);

    block->GetInputParameter(2)->SetValueObject(nullptr);
    EXPECT_EQ(Step(block, 0), CKBR_OK);
    EXPECT_EQ(debugger.Take().find("No texture specified"), std::string::npos); // detail 0: quiet
    // With the detail level back up, the same missing texture is now reported. It still returns
    // CKBR_OK, unlike the missing referential below, which returns 0xA008.
    g_GameOptions.SetDetailLevel(2);
    g_IsInPlayerMode = false;
    EXPECT_EQ(Step(block, 0), CKBR_OK);
    EXPECT_NE(debugger.Take().find("PlanarMappingV2: No texture specified!"), std::string::npos);
    // The texture is put back first, so that the missing referential is the only thing left to
    // complain about.
    block->GetInputParameter(2)->SetValueObject(texture);
    block->GetInputParameter(0)->SetValueObject(nullptr);
    EXPECT_EQ(Step(block, 0), 0xA008);
    EXPECT_NE(debugger.Take().find("PlanarMappingV2 : Cannot find the Mapping Referential"),
              std::string::npos);
}

} // namespace
