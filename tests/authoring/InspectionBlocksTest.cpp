/*
 * Checks the declarations and the behaviour of four blocks: ObjectCleaner, StareAt, ShapeTester
 * and WarperRemover. The first test compares declarations with a table. The others load a small
 * composition, make a block through InspectionBlocks::Make(), fill its input parameters, activate
 * input 0 with Step() and then read the outputs, the changed objects and the log. Parameters must
 * be set before Step(), and the context is shared between the block and the lookups that follow.
 */
#include "AuthoringFixture.h"
#include "plugin/authoring/blocks/Blocks.h"

#include "../framework/BlockHarness.h"

#include "engine/CK3dEntity.h"
#include "engine/CKAnimation.h"
#include "engine/CKCharacter.h"
#include "engine/CKMaterial.h"
#include "engine/CKMesh.h"
#include "engine/CKTexture.h"
#include "engine/VxMath.h"

#include <gmock/gmock.h>

#include <cmath>
#include <limits>

namespace {

using authoring_test::AuthoringTest;
using namespace block_harness;

// Rows are filled by position: name, GUID, category, class, description, inputs, outputs, input
// parameters and output parameters, with the flags last. WarperRemover has an input but no output,
// which fits its Step() result further down: it asks to be run again next frame instead of firing
// an output.
TEST(InspectionBlockDeclarations, AreExact) {
    const Declaration specs[] = {
        {FillBehaviorObjectCleanerDecl,
         "ObjectCleaner",
         {0x570b657a, 0x5467538a},
         "Morvane/Base",
         CKCID_3DENTITY,
         "Translate an object and its frame according to the distance between 2 reference cameras and cleans "
         "the "
         "mat/mesh/text",
         {"In"},
         {"Out"},
         {{"Position frame", CKPGUID_3DENTITY, nullptr}},
         {{"Activation position", CKPGUID_VECTOR, nullptr},
          {"Activation orientation", CKPGUID_VECTOR, nullptr}},
         {},
         CKBEHAVIOR_TARGETABLE},
        {FillBehaviorStareAtDecl,
         "StareAt",
         {0x1e8671ec, 0x25de479c},
         "Morvane/ZPosthume",
         CKCID_3DENTITY,
         "Makes a 3D Entity's local Z axis point to a given position.",
         {"In"},
         {"Out"},
         {},
         {},
         {},
         CKBEHAVIOR_TARGETABLE},
        {FillBehaviorShapeTesterDecl,
         "ShapeTester",
         {0x38b93a14, 0x04ec07c2},
         "!ArtistTool_Morvane",
         CKCID_CHARACTER,
         "Test all mouth and eye shapes",
         {"In"},
         {"Out"},
         {{"Mouth Group", CKPGUID_GROUP, nullptr}, {"Eye Group", CKPGUID_GROUP, nullptr}},
         {{"Mouth Bodypart", CKPGUID_BODYPART, nullptr}, {"Eye Bodypart", CKPGUID_BODYPART, nullptr}},
         {},
         CKBEHAVIOR_TARGETABLE},
        {FillBehaviorWarperRemoverDecl,
         "WarperRemover",
         {0x39694c49, 0x5ed24c31},
         "!ArtistTool_Morvane",
         CKCID_CHARACTER,
         "Remove the blend velocity of the root bodypart",
         {"On"},
         {},
         {},
         {},
         {},
         CKBEHAVIOR_TARGETABLE},
    };
    for (const Declaration &spec : specs)
        ExpectDeclaration(spec);
}

class InspectionBlocks : public AuthoringTest {
protected:
    // Sets the target explicitly when the block can have one, on top of passing it to the harness.
    // A test that wants a block without a target has to call m_Blocks.Make() itself.
    CKBehavior *Make(CKObjectDeclaration *(*fill)(), CKBeObject *target) {
        CKBehavior *block = m_Blocks.Make(fill, target);
        if (block->IsTargetable())
            block->SetTarget(target);
        return block;
    }
    // The vector starts at -1 in each component, so a read that copies nothing cannot pass for the
    // zeros one test expects.
    static VxVector OutVector(const CKBehavior *block, int index) {
        VxVector v(-1.0f, -1.0f, -1.0f);
        block->GetOutputParameterValue(index, &v);
        return v;
    }
    // The context belongs to the base class, which is constructed first, so it is ready when this
    // member takes it.
    Blocks m_Blocks{m_Context};
};

// The mesh uses the same material directly and in an extra channel, and the material uses the
// texture, so one run shows the cleaning going from object to mesh, material and texture.
TEST_F(InspectionBlocks, ObjectCleanerConvertsTheObjectAndHandsOverTheFrameOrientation) {
    Load(R"({"id": 1, "class": "Texture", "name": "Crate Texture"},
            {"id": 2, "class": "Material", "name": "Glass", "alphaBlend": true, "alphaTest": true, "texture": 1,
             "emissive": [1, 0, 0, 1]},
            {"id": 3, "class": "Mesh", "name": "Crate Mesh", "vertices": [0,0,0, 1,0,0, 0,1,0], "faces": [0,1,2],
             "material": 2, "channels": [{"material": 2}]},
            {"id": 4, "class": "3D Object", "name": "Crate", "meshes": [3], "mesh": 3, "position": [100, 200, 300]},
            {"id": 5, "class": "3D Entity", "name": "Crate Frame", "position": [50, 0, 0]})");
    auto *crate = Find<CK3dEntity>("Crate", CKCID_3DOBJECT);
    auto *frame = Find<CK3dEntity>("Crate Frame", CKCID_3DENTITY);
    VxMatrix turned;
    // The angle is given in radians: 30 / 57.295776 is about 0.5236. The block reports degrees, so
    // 30 is expected again below.
    Vx3DMatrixFromEulerAngles(turned, 0.0f, 30.0f / 57.295776f, 0.0f);
    // Row 3 of the matrix holds the translation. SetLocalMatrix() replaces the position as well,
    // so the loaded x of 50 has to be put back here, after the rotation has been written.
    turned[3][0] = 50.0f;
    frame->SetLocalMatrix(turned);
    CKBehavior *block = Make(FillBehaviorObjectCleanerDecl, crate);
    block->GetInputParameter(0)->SetValueObject(frame);
    Step(block, 0);
    EXPECT_EQ(FiredOutput(block), 0);
    VxVector p;
    crate->GetPosition(&p);
    // The loaded position was (100, 200, 300), so 1 and 3 show that coordinates are divided by
    // 100.
    EXPECT_NEAR(p.x, 1.0f, 1e-5);
    EXPECT_NEAR(p.z, 3.0f, 1e-5);
    const VxVector turn = OutVector(block, 1);
    EXPECT_NEAR(turn.x, 0.0f, 1e-3);
    EXPECT_NEAR(turn.y, 30.0f, 1e-3);
    EXPECT_NEAR(turn.z, 0.0f, 1e-3);
    // The block destroys the frame once its orientation has been taken, so the frame pointer must
    // not be used after Step(); the check goes by name.
    EXPECT_EQ(m_Context.GetObjectByName("Crate Frame"), nullptr);
    // The material was loaded with red emissive, alpha blending and alpha test. After the run the
    // emissive and the alpha test are gone, and this blended material no longer writes depth.
    auto *glass = Find<CKMaterial>("Glass", CKCID_MATERIAL);
    EXPECT_FLOAT_EQ(glass->GetEmissive().r, 0.0f);
    EXPECT_FALSE(glass->AlphaTestEnabled());
    EXPECT_FALSE(glass->ZWriteEnabled());
    EXPECT_EQ(glass->GetTextureMinMode(), 6);
    EXPECT_TRUE(Find<CKTexture>("Crate Texture", CKCID_TEXTURE)->IsMipmapped());
    // The extra channel is removed although its material is the one the mesh still uses.
    EXPECT_EQ(crate->GetMesh(0)->GetChannelCount(), 0);
}

// A missing frame is no error: the block logs it, writes zeros and still fires its output. A
// missing target makes Step() return CKBR_PARAMETERERROR.
TEST_F(InspectionBlocks, ObjectCleanerWithoutFrameWritesZerosAndWithoutTargetRefuses) {
    auto *crate = static_cast<CK3dEntity *>(m_Context.CreateObject(CKCID_3DOBJECT, "Crate"));
    CKBehavior *block = Make(FillBehaviorObjectCleanerDecl, crate);
    Step(block, 0);
    EXPECT_EQ(FiredOutput(block), 0);
    const VxVector zero = OutVector(block, 1);
    EXPECT_EQ(zero.x + zero.y + zero.z, 0.0f);
    const std::vector<std::string> console = m_Context.TakeConsoleLines();
    EXPECT_THAT(console, testing::Contains("ObjectCleaner: No activation frame"));
    m_Context.DestroyObject(crate);
    // Calls the harness directly to skip the SetTarget() in Make(). The owner is a group, which is
    // not a 3D entity and so cannot stand in for the target.
    CKBehavior *lonely = m_Blocks.Make(FillBehaviorObjectCleanerDecl,
                                       static_cast<CKBeObject *>(m_Context.CreateObject(CKCID_GROUP, "g")));
    EXPECT_EQ(Step(lonely, 0), CKBR_PARAMETERERROR);
}

// The number of markers is depth times height: z from 0 to 3 and y from 0 to 2 give 3 * 2 = 6, and
// the width along x does not count. The third box would need 30000 * 20000 = 600 million. The
// fourth has height 0 and a product of 0, so the length of a side has to be checked by itself.
TEST_F(InspectionBlocks, StareAtFillsTheBoxAndRefusesBoxesItCouldNeverFill) {
    struct Case {
        const char *vertices;
        int markers;
        bool refused;
    } cases[] = {
        {"[0,0,0, 1,2,3, 1,0,0]", 6, false},         // 3 deep, 2 high
        {"[0,0,0, 1,0,3, 1,0,0]", 0, false},         // flat: no markers, nothing to refuse
        {"[0,0,0, 1,20000,30000, 1,0,0]", 0, true},  // far too many markers
        {"[0,0,0, 1,0,30000000, 1,0,0]", 0, true},   // flat, but a side far too long to walk
        {"[0,0,0, 1,0,3000000000, 1,0,0]", 0, true}, // longer than an int can count
    };
    for (const Case &c : cases) {
        // Each case starts from an empty context, otherwise markers and the "Box" of an earlier
        // case would be counted or found. The level is made anew before anything is loaded.
        m_Context.ClearAll();
        m_Context.SetCurrentLevel(static_cast<CKLevel *>(m_Context.CreateObject(CKCID_LEVEL, "Level")));
        Load(std::string(R"({"id": 1, "class": "Mesh", "name": "Box Mesh", "faces": [0,1,2], "vertices": )") +
             c.vertices + R"(}, {"id": 2, "class": "3D Object", "name": "Box", "meshes": [1], "mesh": 1})");
        Step(Make(FillBehaviorStareAtDecl, Find<CK3dEntity>("Box", CKCID_3DOBJECT)), 0);
        int frames = 0;
        // Markers are recognised by class and by the exact name "frame".
        for (CKObject *object : m_Context.GetObjectListByType(CKCID_3DENTITY, false))
            frames += object->Name() == "frame";
        EXPECT_EQ(frames, c.markers) << c.vertices;
        // A refusal shows only in the log, where its text contains "markers". Take() also empties
        // the log for the next case.
        EXPECT_EQ(m_Debug.Take().find("markers") != std::string::npos, c.refused) << c.vertices;
    }
}

TEST_F(InspectionBlocks, ShapeTesterGroupsTheShapesBesideTheBaseMeshes) {
    Load(
        R"({"id": 1, "class": "Mesh", "name": "Hero_M_Base_Mesh"}, {"id": 2, "class": "Mesh", "name": "Hero_M_Ox_Mesh"},
            {"id": 3, "class": "Mesh", "name": "Hero_M_Roar_Mesh"},
            {"id": 4, "class": "Body Part", "name": "Hero_M_Base", "meshes": [1, 2, 3], "mesh": 1},
            {"id": 5, "class": "Character", "name": "Hero", "bodyparts": [4]},
            {"id": 6, "class": "Group", "name": "Mouths"}, {"id": 7, "class": "Group", "name": "Eyes"})");
    CKBehavior *block = Make(FillBehaviorShapeTesterDecl, Find<CKCharacter>("Hero", CKCID_CHARACTER));
    block->GetInputParameter(0)->SetValueObject(m_Context.GetObjectByName("Mouths"));
    block->GetInputParameter(1)->SetValueObject(m_Context.GetObjectByName("Eyes"));
    m_Debug.Take();
    Step(block, 0);
    EXPECT_EQ(FiredOutput(block), 0);
    // The body part carries three meshes, but the base mesh is left out, so only Ox and Roar are
    // grouped.
    EXPECT_EQ(Find<CKGroup>("Mouths", CKCID_GROUP)->GetObjectCount(), 2);
    EXPECT_EQ(Find<CKGroup>("Eyes", CKCID_GROUP)->GetObjectCount(), 0);
    EXPECT_EQ(block->GetOutputParameterObject(0), m_Context.GetObjectByName("Hero_M_Base"));
    // The whole log is compared, which works because it was emptied just before Step(). A missing
    // eye set gives this warning but does not keep the output from firing.
    EXPECT_EQ(m_Debug.Take(),
              "Assert: ShapeTester: Warning: no Eye mesh were found! Is something misnamed?\n");
}

TEST_F(InspectionBlocks, WarperRemoverDeletesTheRootPositionTrackOfTheWarper) {
    Load(
        R"({"id": 1, "class": "Body Part", "name": "Hero"}, {"id": 2, "class": "Character", "name": "Hero Character",
             "bodyparts": [1], "root": 1})");
    auto *character = Find<CKCharacter>("Hero Character", CKCID_CHARACTER);
    CKKeyedAnimation *warper = character->GetWarper();
    auto *track =
        static_cast<CKObjectAnimation *>(m_Context.CreateObject(CKCID_OBJECTANIMATION, "Root Track"));
    // The track must move the root body part, since that is how the block picks it, and it needs a
    // position key or there would be no controller to remove.
    track->SetEntity(character->GetRootBodyPart());
    track->AddPositionKey(0.0f, VxVector(1.0f, 0.0f, 0.0f));
    warper->AddAnimation(track);
    CKBehavior *block = Make(FillBehaviorWarperRemoverDecl, character);
    EXPECT_EQ(Step(block, 0), CKBR_ACTIVATENEXTFRAME);
    // Only the position part is deleted. The track object itself stays alive, so it can still be
    // asked here.
    EXPECT_FALSE(track->HasPositionController());
}

} // namespace
