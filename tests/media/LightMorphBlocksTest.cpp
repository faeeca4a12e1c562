// Lights, UVs, sprite colour and morphing: the small visual-effect blocks.

#include "../framework/BlockHarness.h"
#include "plugin/core/Globals.h"
#include "plugin/media/blocks/Blocks.h"
#include "shared/GameOptions.h"
#include "support/Capture.h"
#include "support/PluginGlobals.h"

#include "engine/CK2dEntity.h"
#include "engine/CK3dEntity.h"
#include "engine/CKLevel.h"
#include "engine/CKMaterial.h"
#include "engine/CKMesh.h"
#include "engine/CKRenderContext.h"
#include "engine/CKRenderManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace block_harness;

// Gives each test its own context and small helpers to build meshes and to set block values.
// Blocks write into the mesh given to Object, so tests keep that mesh pointer and read the result
// from it. Members are destroyed in reverse order, so blocks and globals go before the context.
class LightMorphBlocksTest : public testing::Test {
protected:
    void SetUp() override { g_NemoContext = &context; }
    CKMesh *Mesh(const char *name, std::initializer_list<VxVector> points) {
        auto *mesh = CKCast<CKMesh>(context.CreateObject(CKCID_MESH, name), CKCID_MESH);
        // The count comes first, since positions can only be stored for vertices that exist; the
        // points then become vertices 0, 1, 2 and so on in list order.
        mesh->SetVertexCount(static_cast<int>(points.size()));
        int i = 0;
        for (const VxVector &p : points)
            mesh->SetVertexPosition(i++, p);
        return mesh;
    }
    CK3dObject *Object(const char *name, CKMesh *mesh) {
        auto *o = CKCast<CK3dObject>(context.CreateObject(CKCID_3DOBJECT, name), CKCID_3DOBJECT);
        o->SetCurrentMesh(mesh);
        return o;
    }
    // Copies the raw bytes of T, so T must be the type that the parameter stores. A float input
    // needs 2.0f: a plain 2 would store the bit pattern of an integer.
    template <class T> static void Set(CKBehavior *b, int index, const T &value) {
        b->GetInputParameter(index)->SetValue(&value, sizeof value);
    }
    // Only stores the value. Where a setting changes a block's inputs, CKM_BEHAVIORSETTINGSEDITED
    // must be sent afterwards before those inputs are used.
    template <class T> static void SetSetting(CKBehavior *b, int index, const T &value) {
        b->SetLocalParameterValue(index, &value, sizeof value);
    }
    // For float locals only; v starts at 0, so a read that writes nothing yields 0.
    static float Local(const CKBehavior *b, int index) {
        float v = 0;
        b->GetLocalParameterValue(index, &v);
        return v;
    }

    testing_support::DebugCapture debugger;
    CKContext context;
    Blocks blocks{context};
    testing_support::PluginGlobalsGuard globals;
};

TEST(LightMorphBlocks, DeclarationsAreExact) {
    const Declaration specs[] = {
        {FillBehaviorSetLightPowerDecl,
         "SetLightPower",
         {0x78a15edf, 0x0cd911aa},
         "Morvane/Utils",
         CKCID_LIGHT,
         "Set the intensity and color of a light (Intensity can be negative)",
         {"In"},
         {"Out"},
         {{"Intensity", CKPGUID_PERCENTAGE, "100"}, {"Color", CKPGUID_COLOR, nullptr}},
         {},
         {},
         0x40000},
        {FillBehaviorSetUVDecl,
         "SetUV",
         {0x10af533c, 0x5b4e073e},
         "Morvane/FX",
         CKCID_3DOBJECT,
         "Allows to manually set UVs of a specified vertex",
         {"In"},
         {"Out"},
         {{"Vertex Number", CKPGUID_INT, "0"}, {"UV", CKPGUID_2DVECTOR, "1,1"}},
         {},
         {},
         0x40000},
        {FillBehaviorSetSpriteColorDecl,
         "SetSpriteColor",
         {0x4c11692e, 0x37d13ac2},
         "Morvane/Utils",
         CKCID_SPRITE,
         "Set the modulate color of a 2D Sprite",
         {"In"},
         {"Out"},
         {{"Color (RGBA)", CKPGUID_COLOR, nullptr}},
         {},
         {},
         0x40000},
        {FillBehaviorLightFlickerDecl,
         "LightFlicker",
         {0x5e453262, 0x77ae36c8},
         "Morvane/FX",
         CKCID_LIGHT,
         "Makes a light and a specified group of dynamic masks flick",
         {"Start", "Stop"},
         {"On Start", "On Stop"},
         {{"Minimum Light Range", CKPGUID_FLOAT, nullptr},
          {"Maximum Light Range", CKPGUID_FLOAT, nullptr},
          {"Masks Group", CKPGUID_GROUP, nullptr},
          {"Minimum Alpha for Masks", CKPGUID_PERCENTAGE, nullptr},
          {"Maximum Alpha for Masks", CKPGUID_PERCENTAGE, nullptr},
          {"Delay between intensity changes", CKPGUID_TIME, nullptr},
          {"Delay variance", CKPGUID_TIME, nullptr}},
         {},
         {{"TimeProgression", CKPGUID_FLOAT, nullptr},
          {"TimeEndFade", CKPGUID_FLOAT, nullptr},
          {"LastLightQuadAtten", CKPGUID_FLOAT, nullptr},
          {"TargetLightQuadAtten", CKPGUID_FLOAT, nullptr},
          {"LastMaskAlpha", CKPGUID_FLOAT, nullptr},
          {"TargetMaskAlpha", CKPGUID_FLOAT, nullptr}},
         0x40000},
        {FillBehaviorMultiMeshMorpherV2Decl,
         "Multi Mesh Morpher V2",
         {0x64256955, 0x0e0004f2},
         "Morvane/FX",
         CKCID_3DOBJECT,
         "Transforms the current mesh so it matches the interpolation of other meshes (ie there vertice)",
         {"In"},
         {"Out"},
         {{"Mesh 1", CKPGUID_MESH, nullptr}, {"Coef 1", CKPGUID_FLOAT, "1"}},
         {},
         {{"Mesh Count", CKPGUID_INT, "1"},
          {"Calculate Normals", CKPGUID_BOOL, "FALSE"},
          {"Use Relative Morphing", CKPGUID_BOOL, "FALSE"}},
         0x4040000},
    };
    for (const Declaration &spec : specs)
        ExpectDeclaration(spec);
}

// Intensity is a factor, so -0.5 stands for -50 percent. Each of the four components is 1 * -0.5 =
// -0.5, alpha included. A block without a light must fail and leave a debug message.
TEST_F(LightMorphBlocksTest, SetLightPowerScalesEveryComponentEvenNegatively) {
    auto *light = CKCast<CKLight>(context.CreateObject(CKCID_LIGHT, "lamp"), CKCID_LIGHT);
    CKBehavior *block = blocks.Make(FillBehaviorSetLightPowerDecl, light);
    Set(block, 0, -0.5f);
    Set(block, 1, VxColor(1, 1, 1, 1));
    EXPECT_EQ(Step(block, 0), CKBR_OK);
    EXPECT_EQ(FiredOutput(block), 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(light->GetColor()[i], -0.5f);
    CKBehavior *lost = blocks.Make(FillBehaviorSetLightPowerDecl);
    EXPECT_EQ(Step(lost, 0), 0xA008);
    EXPECT_NE(debugger.Take().find("SetLightPower: No light param specified"), std::string::npos);
}

// With three vertices the valid indices are 0 to 2. Index 3 equals the count and is the first one
// refused; index 2 is the last one accepted.
TEST_F(LightMorphBlocksTest, SetUVWritesOneVertexAndRefusesOneBeyond) {
    CKMesh *mesh = Mesh("m", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    CKBehavior *block = blocks.Make(FillBehaviorSetUVDecl, Object("o", mesh));
    SetInt(block, 0, 3);
    EXPECT_EQ(Step(block, 0), 0xA004);
    EXPECT_NE(debugger.Take().find("SetUV : The specified vertex should be less than the vertex count"),
              std::string::npos);
    // After the error no output may fire, so a script does not carry on as if the UV had been
    // written.
    EXPECT_EQ(FiredOutput(block), -1);
    SetInt(block, 0, 2);
    // 0.25 and 0.75 are exact in binary, so the comparisons below need no tolerance.
    Set(block, 1, Vx2DVector(0.25f, 0.75f));
    EXPECT_EQ(Step(block, 0), CKBR_OK);
    float u = 0, v = 0;
    mesh->GetVertexTexCoord(2, &u, &v);
    EXPECT_EQ(u, 0.25f);
    EXPECT_EQ(v, 0.75f);
    EXPECT_EQ(FiredOutput(block), 0);
}

// White times (1, 0, 1, 1) keeps alpha, red and blue at FF and drops green to 00, hence FFFF00FF
// in the back buffer.
TEST_F(LightMorphBlocksTest, SetSpriteColorMultipliesThePicture) {
    CKRenderContext *rc = context.GetRenderManager()->CreateRenderContext(800, 600);
    auto *sprite = CKCast<CKSprite>(context.CreateObject(CKCID_SPRITE, "s"), CKCID_SPRITE);
    sprite->Create(2, 2, 32);
    // Four 32-bit pixels cover the whole 2 by 2 picture, all opaque white, so the result shows the
    // modulate colour alone.
    std::fill_n(reinterpret_cast<CKDWORD *>(sprite->LockSurfacePtr()), 4, 0xFFFFFFFFu);
    sprite->ReleaseSurfacePtr();
    // Without blending, what was in the back buffer before cannot enter the pixel read below.
    sprite->SetBlending(false);
    CKBehavior *block = blocks.Make(FillBehaviorSetSpriteColorDecl, sprite);
    Set(block, 0, VxColor(1, 0, 1, 1));
    Step(block, 0);
    EXPECT_EQ(FiredOutput(block), 0);
    // The colour takes effect at drawing time, so the frame must be rendered before the pixel is
    // read.
    rc->Render();
    EXPECT_EQ(rc->GetBackBuffer().Pixel(1, 1), 0xFFFF00FFu);

    CKBehavior *lost = blocks.Make(FillBehaviorSetSpriteColorDecl);
    EXPECT_EQ(Step(lost, 0), 0xA008);
    EXPECT_EQ(FiredOutput(lost), -1);
    EXPECT_NE(debugger.Take().find("SetSpriteColor: No target specified in script 'Script01'"),
              std::string::npos);
}

// A new target is drawn whenever a stretch ends. Delay and variance are left unset, so a stretch
// ends on every step and the light and masks must stand exactly on their targets, not between old
// and new ones.
TEST_F(LightMorphBlocksTest, LightFlickerPicksTargetsAtOnceAndSurvivesAStretchOfNoLength) {
    auto *light = CKCast<CKLight>(context.CreateObject(CKCID_LIGHT, "lamp"), CKCID_LIGHT);
    auto *masks = CKCast<CKGroup>(context.CreateObject(CKCID_GROUP, "masks"), CKCID_GROUP);
    auto *material = CKCast<CKMaterial>(context.CreateObject(CKCID_MATERIAL, "glow"), CKCID_MATERIAL);
    CKMesh *mesh = Mesh("mask", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    // The face must exist before ApplyGlobalMaterial, which gives the material to the faces
    // present.
    mesh->SetFaceCount(1);
    mesh->SetFaceVertexIndex(0, 0, 1, 2);
    mesh->ApplyGlobalMaterial(material);
    // Starts as prelit so that the check for VX_LITMESH after the loop proves that the block
    // changed the mode.
    mesh->SetLitMode(VX_PRELITMESH);
    CK3dObject *mask = Object("mask", mesh);
    masks->AddObject(mask);
    // A group has no mesh to fade; the block must name it in a warning and still treat the real
    // mask beside it.
    masks->AddObject(CKCast<CKBeObject>(context.CreateObject(CKCID_GROUP, "stray"), CKCID_GROUP));
    CKBehavior *block = blocks.Make(FillBehaviorLightFlickerDecl, light);
    Set(block, 0, 2.0f);
    Set(block, 1, 4.0f);
    block->GetInputParameter(2)->SetValueObject(masks);
    Set(block, 3, 0.2f);
    Set(block, 4, 0.6f);
    // Delay and variance 0: every stretch ends at once (f = 1, never 0 / 0).
    for (int frame = 0; frame < 3; ++frame) {
        // Only the first frame raises "Start". The later ones pass -1, for no input, since the
        // block keeps itself running by returning CKBR_ACTIVATENEXTFRAME.
        EXPECT_EQ(Step(block, frame == 0 ? 0 : -1), CKBR_ACTIVATENEXTFRAME);
        // Locals follow the declaration order: 1 is TimeEndFade, 3 is TargetLightQuadAtten and 5
        // is TargetMaskAlpha.
        const float target = Local(block, 5);
        EXPECT_GE(target, 0.2f);
        EXPECT_LE(target, 0.6f);
        EXPECT_EQ(Local(block, 1), 0.0f);
        EXPECT_EQ(light->GetQuadraticAttenuation(), Local(block, 3));
        // The mask's emissive runs against its alpha: a target of 0.2 gives 0.8 and one of 0.6
        // gives 0.4.
        EXPECT_FLOAT_EQ(material->GetEmissive().r, 1.0f - target);
        EXPECT_FALSE(std::isnan(material->GetEmissive().r));
    }
    EXPECT_EQ(mesh->GetLitMode(), VX_LITMESH);
    EXPECT_NE(
        debugger.Take().find("LightFlicker: Warning! Crappy object 'stray' detected in the group 'masks'"),
        std::string::npos);
    // The detail level is a global that the running block reads again; at 0 the next step must
    // hide the masks.
    g_GameOptions.SetDetailLevel(0);
    Step(block);
    EXPECT_FALSE(mask->IsVisible());
    // "Stop" returns CKBR_OK and no longer asks for the next frame, which ends the loop, and fires
    // "On Stop".
    EXPECT_EQ(Step(block, 1), CKBR_OK);
    EXPECT_EQ(FiredOutput(block), 1);
}

// Inputs come in pairs: the mesh of pair k is at 2k and its coefficient at 2k + 1, counting from
// 0. In absolute mode the coefficients are divided by their sum; in relative mode the first mesh
// is the base and the others add weighted differences from it.
TEST_F(LightMorphBlocksTest, MorphingBlendsMeshesAbsolutelyOrRelatively) {
    CKMesh *target = Mesh("target", {{0, 0, 0}, {0, 0, 0}});
    CKMesh *a = Mesh("a", {{4, 0, 0}, {0, 8, 0}});
    CKMesh *b = Mesh("b", {{8, 4, 0}, {0, 0, 4}});
    CKBehavior *block = blocks.Make(FillBehaviorMultiMeshMorpherV2Decl, Object("o", target));
    SetSetting(block, 0, 2);
    // Creates the second pair; inputs 2 and 3 used below do not exist before this call.
    block->CallCallbackFunction(CKM_BEHAVIORSETTINGSEDITED);
    block->GetInputParameter(0)->SetValueObject(a);
    block->GetInputParameter(2)->SetValueObject(b);
    Set(block, 1, 1.0f);
    // 1 and 3 sum to 4, giving weights 0.25 and 0.75: x = 0.25 * 4 + 0.75 * 8 = 7 and y = 0.75 * 4
    // = 3.
    Set(block, 3, 3.0f);
    EXPECT_EQ(Step(block, 0), CKBR_OK);
    VxVector p;
    target->GetVertexPosition(0, &p);
    EXPECT_EQ(p, VxVector(7, 3, 0)); // 0.25 a + 0.75 b
    Set(block, 3, -1.0f);            // the coefficients sum to 0: used as they are
    Step(block, 0);
    // Vertex 1 is 1 * (0, 8, 0) - 1 * (0, 0, 4) = (0, 8, -4); dividing by the sum of 0 would have
    // given no usable position.
    target->GetVertexPosition(1, &p);
    EXPECT_EQ(p, VxVector(0, 8, -4));

    SetSetting(block, 2, CKBOOL(1)); // relative: a is the neutral shape
    block->CallCallbackFunction(CKM_BEHAVIORSETTINGSEDITED);
    // The coefficient of a stays at 1 and has no say here: x = 4 + 0.5 * (8 - 4) = 6 and y = 0 +
    // 0.5 * 4 = 2.
    Set(block, 3, 0.5f);
    Step(block, 0);
    target->GetVertexPosition(0, &p);
    EXPECT_EQ(p, VxVector(6, 2, 0)); // a + 0.5 (b - a)

    // A neutral shape with fewer vertices than the target counts as missing.
    CKMesh *shortMesh = Mesh("short", {{1, 1, 1}});
    // One vertex against the target's two: blending would read past the end of the neutral shape,
    // so the step fails just as it does for a null mesh.
    block->GetInputParameter(0)->SetValueObject(shortMesh);
    EXPECT_EQ(Step(block, 0), 0xA008);
    block->GetInputParameter(0)->SetValueObject(nullptr);
    EXPECT_EQ(Step(block, 0), 0xA008);
}

// A composition may give an added coefficient any known type; one that is
// not a float counts as unreadable (0) and is never copied into the float.
TEST_F(LightMorphBlocksTest, ACoefficientOfAnotherTypeCountsAsZero) {
    CKMesh *target = Mesh("target", {{0, 0, 0}});
    CKMesh *a = Mesh("a", {{4, 0, 0}});
    CKMesh *b = Mesh("b", {{8, 4, 0}});
    CKBehavior *block = blocks.Make(FillBehaviorMultiMeshMorpherV2Decl, Object("o", target));
    SetSetting(block, 0, 2);
    block->CallCallbackFunction(CKM_BEHAVIORSETTINGSEDITED);
    block->GetInputParameter(0)->SetValueObject(a);
    block->GetInputParameter(2)->SetValueObject(b);
    Set(block, 1, 1.0f);
    // Removing only detaches the parameter and hands it back, so it is destroyed here by the test.
    // As it was the last input, its replacement takes index 3 again.
    CKParameterIn *removed = block->RemoveInputParameter(3);
    ASSERT_NE(removed, nullptr);
    context.DestroyObject(removed);
    ASSERT_EQ(block->CreateInputParameter("Coef 2", CKPGUID_VECTOR), 3);
    // Three floats where the block expects one. The value 3 is chosen to show: taken as a
    // coefficient, it would give (7, 3, 0) instead of (4, 0, 0).
    const VxVector wide(3.0f, 3.0f, 3.0f);
    block->GetInputParameter(3)->SetValue(&wide, sizeof wide);
    EXPECT_EQ(Step(block, 0), CKBR_OK);
    VxVector p;
    target->GetVertexPosition(0, &p);
    EXPECT_EQ(p, VxVector(4, 0, 0)); // a alone
}

// Needs no target object, because the inputs are rebuilt by the settings callback alone and the
// block is never executed.
TEST_F(LightMorphBlocksTest, MeshCountMakesAndRemovesPairs) {
    CKBehavior *block = blocks.Make(FillBehaviorMultiMeshMorpherV2Decl);
    SetSetting(block, 0, 3);
    block->CallCallbackFunction(CKM_BEHAVIORSETTINGSEDITED);
    std::vector<std::string> names;
    for (int i = 0; i < block->GetInputParameterCount(); ++i)
        names.emplace_back(block->GetInputParameter(i)->GetName());
    EXPECT_EQ(names, (std::vector<std::string>{"Mesh 1", "Coef 1", "Mesh 2", "Coef 2", "Mesh 3", "Coef 3"}));
    EXPECT_EQ(block->GetInputParameter(4)->GetGUID(), CKPGUID_MESH);
    EXPECT_EQ(block->GetInputParameter(5)->GetGUID(), CKPGUID_FLOAT);
    // Taken while three pairs exist. Going down to one pair drops two meshes and two coefficients,
    // so the total must fall by 4, which shows that the parameters are destroyed and not just
    // detached.
    const int objects = context.GetObjectCount();
    SetSetting(block, 0, 0); // below 1: one pair, stored back
    // The cast gives the value the width the setting stores, since SetSetting copies sizeof value
    // bytes. One callback then handles both changed settings.
    SetSetting(block, 2, CKBOOL(1));
    block->CallCallbackFunction(CKM_BEHAVIORSETTINGSEDITED);
    EXPECT_EQ(block->GetInputParameterCount(), 2);
    EXPECT_EQ(context.GetObjectCount(), objects - 4);
    int count = 0;
    block->GetLocalParameterValue(0, &count);
    EXPECT_EQ(count, 1);
    // In relative mode the first mesh is the base shape and has no weight, so it is renamed and
    // its coefficient disabled but kept, leaving the index of every other input unchanged.
    EXPECT_STREQ(block->GetInputParameter(0)->GetName(), "Neutral");
    EXPECT_FALSE(block->GetInputParameter(1)->IsEnabled());
    // Switching back must undo both the name and the disabled state, so the setting can be toggled
    // without leaving traces.
    SetSetting(block, 2, CKBOOL(0));
    block->CallCallbackFunction(CKM_BEHAVIORSETTINGSEDITED);
    EXPECT_STREQ(block->GetInputParameter(0)->GetName(), "Mesh 1");
    EXPECT_TRUE(block->GetInputParameter(1)->IsEnabled());
}

} // namespace
