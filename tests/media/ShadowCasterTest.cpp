// ShadowCasterV2: the shadow texture's size, the receivers' channel bits and
// texture coordinates, and the shadow a frame shows on a receiver.

#include "../framework/BlockHarness.h"
#include "plugin/core/Globals.h"
#include "plugin/media/ShadowProjection.h"
#include "plugin/media/blocks/Blocks.h"
#include "shared/GameOptions.h"
#include "support/PluginGlobals.h"

#include "engine/CK3dEntity.h"
#include "engine/CKAttributeManager.h"
#include "engine/CKLevel.h"
#include "engine/CKMaterial.h"
#include "engine/CKMesh.h"
#include "engine/CKParameter.h"
#include "engine/CKRenderContext.h"
#include "engine/CKRenderManager.h"
#include "engine/CKTexture.h"

#include <gtest/gtest.h>

namespace {

using namespace block_harness;

enum Parameter { kLight, kSoftShadow, kIntensity, kUVOffset, kStartColor, kEndColor };

// A quad in the plane z, facing -Z (seen from negative z).
CKMesh *QuadMesh(CKContext &context, const char *name, float x0, float x1, float y0, float y1, float z) {
    auto *mesh = CKCast<CKMesh>(context.CreateObject(CKCID_MESH, name), CKCID_MESH);
    mesh->SetVertexCount(4);
    mesh->SetVertexPosition(0, VxVector(x0, y0, z));
    mesh->SetVertexPosition(1, VxVector(x0, y1, z));
    mesh->SetVertexPosition(2, VxVector(x1, y1, z));
    mesh->SetVertexPosition(3, VxVector(x1, y0, z));
    mesh->SetFaceCount(2);
    mesh->SetFaceVertexIndex(0, 0, 1, 2);
    mesh->SetFaceVertexIndex(1, 0, 2, 3);
    return mesh;
}

TEST(ShadowProjectionTest, FacesOutsideTheFrustumOrTurnedAwayLoseTheChannelBit) {
    CKContext context;
    // Seen from the origin along +Z: a face in view, one beyond the back
    // plane, one turned away from the light, one half in view.
    CKMesh *mesh = QuadMesh(context, "floor", -1, 1, -1, 1, 5);
    mesh->SetVertexCount(12);
    const VxVector extra[] = {{-1, -1, 50}, {-1, 1, 50}, {1, 1, 50}, {3, -1, 5},
                              {3, 1, 5},    {-1, -1, 5}, {1, 1, 5},  {-1, 1, 5}};
    for (int i = 0; i < 8; ++i)
        mesh->SetVertexPosition(4 + i, extra[i]);
    mesh->SetFaceCount(4);
    mesh->SetFaceVertexIndex(0, 0, 1, 2);
    mesh->SetFaceVertexIndex(1, 4, 5, 6);   // behind the back plane
    mesh->SetFaceVertexIndex(2, 9, 10, 11); // wound the other way: faces +Z
    mesh->SetFaceVertexIndex(3, 3, 8, 7);   // from x = 1 to x = 3
    auto *material = CKCast<CKMaterial>(context.CreateObject(CKCID_MATERIAL, "m"), CKCID_MATERIAL);
    const int channel = mesh->AddChannel(material, false);
    ASSERT_EQ(channel, 0);
    VxMatrix identity;
    identity.SetIdentity();
    const ShadowFrustum frustum{2.0f, 20.0f, 0.5f};
    std::vector<CKDWORD> scratch;
    ProjectShadow(*mesh, channel, 1u, identity, VxVector(0, 0, 1), frustum, 0.0f, 0.0f, scratch);
    EXPECT_EQ(mesh->GetFaceChannelMask(0) & 1u, 1u);
    EXPECT_EQ(mesh->GetFaceChannelMask(1) & 1u, 0u);
    EXPECT_EQ(mesh->GetFaceChannelMask(2) & 1u, 0u);
    EXPECT_EQ(mesh->GetFaceChannelMask(3) & 1u, 1u);
    // u = 0.5 x / (z tan) + 0.5, v = 0.5 - 0.5 y / (z tan): (1, 1, 5) -> (0.7, 0.3).
    CKDWORD stride = 0;
    const float *uv = mesh->GetModifierUVs(&stride, channel);
    const float *second =
        reinterpret_cast<const float *>(reinterpret_cast<const std::uint8_t *>(uv) + 2 * stride);
    EXPECT_FLOAT_EQ(second[0], 0.7f);
    EXPECT_FLOAT_EQ(second[1], 0.3f);
    EXPECT_EQ(ShadowOutcode(VxVector(0, 0, 0), frustum), kOutsideNear);
    EXPECT_EQ(ShadowOutcode(VxVector(-30, 30, 40), frustum), kOutsideFar | kOutsideLeft | kOutsideTop);
}

// A caster quad between a light and two receiving floor quads, seen by a
// camera off to the side so that the shadow is in view.
class ShadowCasterTest : public testing::Test {
protected:
    void SetUp() override {
        g_NemoContext = &context;
        g_SceneNumber = 0;
        g_GameOptions.SetDetailLevel(2);
        rc = context.GetRenderManager()->CreateRenderContext(800, 600);
        rc->SetClearColor(0xFF000000u);
        level = static_cast<CKLevel *>(context.CreateObject(CKCID_LEVEL, "Level"));
        context.SetCurrentLevel(level);
        level->LaunchScene(nullptr);
        auto *camera = CKCast<CKCamera>(context.CreateObject(CKCID_CAMERA, "cam"), CKCID_CAMERA);
        camera->SetFov(1.5707964f);
        const VxVector eye(6, 0, -10);
        camera->SetPosition(&eye);
        rc->AttachViewpointToCamera(camera);

        light = CKCast<CKLight>(context.CreateObject(CKCID_LIGHT, "light"), CKCID_LIGHT);
        const VxVector at(0.5f, 0, -6);
        light->SetPosition(&at);
        InScene(light);
        auto *grey = Material("grey", VxColor(0.5f, 0.5f, 0.5f, 1.0f));
        caster = Object("caster", QuadMesh(context, "caster", 0, 1, -0.5f, 0.5f, -2), grey);
        auto *white = Material("white", VxColor(1, 1, 1, 1));
        receiverAttribute = context.GetAttributeManager()->RegisterNewAttributeType(
            "Shadow Caster Receiver V2", CKPGUID_NONE, CKCID_3DOBJECT);
        for (auto [name, x0, x1] :
             {std::tuple{"near floor", -1.0f, 2.0f}, std::tuple{"far floor", 4.0f, 8.0f}}) {
            CK3dObject *floor = Object(name, QuadMesh(context, name, x0, x1, -3, 3, 0), white);
            floor->GetCurrentMesh()->SetLitMode(VX_PRELITMESH);
            floor->SetAttribute(receiverAttribute);
            floors.push_back(floor);
        }
        block = blocks.Make(FillBehaviorShadowCasterV2Decl, caster);
        block->GetInputParameter(kLight)->SetValueObject(light);
        const int hard = 0;
        block->GetInputParameter(kSoftShadow)->SetValue(&hard, sizeof hard);
        const float intensity = 0.2f;
        block->GetInputParameter(kIntensity)->SetValue(&intensity, sizeof intensity);
        const float startColor[4] = {1, 1, 1, 1}, endColor[4] = {0, 0, 0, 1};
        block->GetInputParameter(kStartColor)->SetValue(startColor, sizeof startColor);
        block->GetInputParameter(kEndColor)->SetValue(endColor, sizeof endColor);
    }
    void InScene(CKObject *object) { level->GetCurrentScene()->AddObjectToScene(object); }
    CKMaterial *Material(const char *name, const VxColor &diffuse) {
        auto *m = CKCast<CKMaterial>(context.CreateObject(CKCID_MATERIAL, name), CKCID_MATERIAL);
        m->SetDiffuse(diffuse);
        return m;
    }
    CK3dObject *Object(const char *name, CKMesh *mesh, CKMaterial *material) {
        mesh->ApplyGlobalMaterial(material);
        auto *o = CKCast<CK3dObject>(context.CreateObject(CKCID_3DOBJECT, name), CKCID_3DOBJECT);
        o->SetCurrentMesh(mesh);
        InScene(o);
        return o;
    }
    void SetResolution(int side) { block->SetLocalParameterValue(1, &side, sizeof side); }
    CKTexture *ShadowTexture() {
        return CKCast<CKTexture>(context.GetObjectByNameAndClass("ShadowCaster Texture", CKCID_TEXTURE),
                                 CKCID_TEXTURE);
    }
    CKDWORD Pixel(int x, int y) const { return rc->GetBackBuffer().Pixel(x, y); }

    CKContext context;
    Blocks blocks{context};
    testing_support::PluginGlobalsGuard globals;
    CKRenderContext *rc = nullptr;
    CKLevel *level = nullptr;
    CKLight *light = nullptr;
    CK3dObject *caster = nullptr;
    std::vector<CK3dObject *> floors;
    CKAttributeType receiverAttribute = -1;
    CKBehavior *block = nullptr;
};

TEST_F(ShadowCasterTest, TheTextureSideIsAPowerOfTwoTheDriverTakes) {
    for (auto [asked, side] :
         {std::pair{300, 512}, {256, 256}, {96, 128}, {0, 1}, {1 << 30, 2048}, {0x7FFFFFFF, 2048}}) {
        SetResolution(asked);
        EXPECT_EQ(Step(block, 0), CKBR_ACTIVATENEXTFRAME);
        ASSERT_NE(ShadowTexture(), nullptr);
        EXPECT_EQ(ShadowTexture()->GetWidth(), side) << asked;
        EXPECT_EQ(ShadowTexture()->GetHeight(), side) << asked;
    }
}

TEST_F(ShadowCasterTest, TheShadowDarkensTheReceiverByTheIntensity) {
    SetResolution(64);
    EXPECT_EQ(Step(block, 0), CKBR_ACTIVATENEXTFRAME);
    EXPECT_EQ(FiredOutput(block), 0);
    rc->Render(CK_RENDER_DEFAULTSETTINGS);
    // The shadow falls on the near floor at x -0.25..1.25, y -0.75..0.75.
    EXPECT_EQ(Pixel(185, 300), 0xFF333333u);
    // The far floor lies wholly outside the light's view: no shadow bit.
    EXPECT_EQ(Pixel(360, 300), 0xFFFFFFFFu);
    EXPECT_EQ(floors[1]->GetCurrentMesh()->GetFaceChannelMask(0) & 1u, 0u);
    // The pass leaves the caster's colours, the frame's camera and the
    // background as they were.
    const CKMaterial *grey = caster->GetCurrentMesh()->GetMaterial(0);
    EXPECT_EQ(grey->GetDiffuse(), VxColor(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_EQ(grey->GetEmissive(), VxColor(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(rc->GetAttachedCamera()->GetName(), std::string("cam"));
    EXPECT_EQ(rc->GetClearColor(), 0xFF000000u);
    EXPECT_EQ(rc->GetRenderTarget(), nullptr);
}

// The fill of the shadow texture is drawn without fog: a fogged scene gets
// its fog back for the rest of the frame.
TEST_F(ShadowCasterTest, ThePassLeavesTheFogAsItFoundIt) {
    for (CKDWORD fog : {1u, 0u}) {
        rc->SetState(CKRS_FOGENABLE, fog);
        EXPECT_EQ(Step(block, 0), CKBR_ACTIVATENEXTFRAME);
        ASSERT_NE(ShadowTexture(), nullptr);
        EXPECT_EQ(rc->GetState(CKRS_FOGENABLE), fog);
    }
}

TEST_F(ShadowCasterTest, OffTakesEverythingAwayAndLowDetailHidesTheReceivers) {
    Step(block, 0);
    ASSERT_NE(ShadowTexture(), nullptr);
    EXPECT_EQ(floors[0]->GetCurrentMesh()->GetChannelCount(), 1);
    EXPECT_EQ(Step(block, 1), CKBR_OK);
    EXPECT_EQ(FiredOutput(block), 1);
    EXPECT_EQ(ShadowTexture(), nullptr);
    EXPECT_EQ(context.GetObjectByName("ShadowCaster Camera"), nullptr);
    EXPECT_EQ(context.GetObjectByName("ShadowCaster Material"), nullptr);
    EXPECT_EQ(floors[0]->GetCurrentMesh()->GetChannelCount(), 0);

    g_GameOptions.SetDetailLevel(1);
    EXPECT_EQ(Step(block, 0), CKBR_ACTIVATENEXTFRAME);
    EXPECT_FALSE(floors[0]->IsVisible());
    EXPECT_EQ(floors[0]->GetCurrentMesh()->GetChannelCount(), 0);
}

TEST_F(ShadowCasterTest, ANewLightFramesTheCasterAfresh) {
    Step(block, 0);
    auto radius = [&] {
        const auto *state = static_cast<const float *>(block->GetLocalParameterReadDataPtr(0));
        return state[5];
    };
    const float first = radius();
    EXPECT_FLOAT_EQ(first, 0.5f); // half the caster's width
    // Growing keeps the largest size while the light stays.
    const VxVector small(0.5f, 0.5f, 1.0f);
    caster->SetScale(&small);
    Step(block);
    EXPECT_FLOAT_EQ(radius(), first);
    auto *other = CKCast<CKLight>(context.CreateObject(CKCID_LIGHT, "other"), CKCID_LIGHT);
    const VxVector at(0.5f, 0, -6);
    other->SetPosition(&at);
    block->GetInputParameter(kLight)->SetValueObject(other);
    Step(block);
    EXPECT_FLOAT_EQ(radius(), 0.25f);
}

// A receiver without a material of its own wears the shadow material on its
// faces and is shown for it, even when it was authored hidden; one with its
// own material gets a channel and stays as it was authored.
TEST_F(ShadowCasterTest, AReceiverWearingTheShadowMaterialIsShown) {
    CKMesh *bare = QuadMesh(context, "bare floor", -1, 2, -3, 3, 0);
    auto *receiver = CKCast<CK3dObject>(context.CreateObject(CKCID_3DOBJECT, "bare floor"), CKCID_3DOBJECT);
    receiver->SetCurrentMesh(bare);
    receiver->SetAttribute(receiverAttribute);
    InScene(receiver);
    bare->Show(CKHIDE);
    CKMesh *authored = floors[0]->GetCurrentMesh();
    authored->Show(CKHIDE);
    floors[0]->Show(CKSHOW);

    EXPECT_EQ(Step(block, 0), CKBR_ACTIVATENEXTFRAME);
    const CKObject *shadow = context.GetObjectByName("ShadowCaster Material");
    ASSERT_NE(shadow, nullptr);
    ASSERT_GT(bare->GetMaterialCount(), 0);
    EXPECT_EQ(bare->GetMaterial(0), shadow);
    EXPECT_TRUE(bare->IsVisible());
    EXPECT_EQ(authored->GetChannelCount(), 1);
    EXPECT_FALSE(authored->IsVisible());
}

TEST_F(ShadowCasterTest, NoTargetIsReported) {
    CKBehavior *lone = blocks.Make(FillBehaviorShadowCasterV2Decl);
    EXPECT_EQ(Step(lone, 0), 0xA008);
}

} // namespace
