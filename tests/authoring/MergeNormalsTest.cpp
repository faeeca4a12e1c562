/*
 * Checks MergeNormals() and the block that calls it on a source object and a group of other
 * objects. SetUp() loads a source with two further meshes and one neighbour whose first vertex
 * almost touches the source's. The tests then read normals, positions, the skin, the returned
 * count and the log. Vertices are compared in world space, so the neighbour's offset is part of
 * the test data.
 */
#include "plugin/authoring/MergeNormals.h"
#include "AuthoringFixture.h"
#include "plugin/authoring/blocks/Blocks.h"

#include "engine/CK3dEntity.h"
#include "engine/CKMesh.h"

#include <gmock/gmock.h>

namespace {

using authoring_test::AuthoringTest;

class MergeNormalsTest : public AuthoringTest {
protected:
    // Source "Face" at the origin, "Head" shifted by 10 along x; their first
    // vertices lie 0.0005 apart in the world, the others far apart.
    void SetUp() override {
        // The base set-up comes first, as Load() needs its context. Head's first vertex is at
        // -9.9995 + 10 = 0.0005 in the world and its others at -10, out of reach of Face. "Mixed"
        // holds the group "Heads" as its second member, which is no 3D entity.
        AuthoringTest::SetUp();
        Load(R"({"id": 1, "class": "Mesh", "name": "Face Mesh", "vertices": [0,0,0, 5,0,0, 0,5,0],
                 "normals": [0,0,1, 0,0,1, 0,0,1], "faces": [0,1,2]},
                {"id": 2, "class": "Mesh", "name": "Face Copy", "vertices": [0,0,0, 5,0,0, 0,5,0],
                 "normals": [0,0,1, 0,0,1, 0,0,1], "faces": [0,1,2]},
                {"id": 3, "class": "Mesh", "name": "Face Short", "vertices": [0,0,0], "normals": [0,0,1]},
                {"id": 4, "class": "3D Object", "name": "Face", "meshes": [1, 2, 3], "mesh": 1},
                {"id": 5, "class": "Mesh", "name": "Head Mesh", "vertices": [-9.9995,0,0, -20,0,0, -20,5,0],
                 "normals": [1,0,0, 1,0,0, 1,0,0], "faces": [0,1,2]},
                {"id": 6, "class": "3D Object", "name": "Head", "meshes": [5], "mesh": 5, "position": [10, 0, 0]},
                {"id": 7, "class": "Group", "name": "Heads", "members": [6]},
                {"id": 8, "class": "Group", "name": "Mixed", "members": [6, 7]})");
    }
    static VxVector Normal(CKMesh *mesh, int index) {
        VxVector n;
        mesh->GetVertexNormal(index, &n);
        return n;
    }
};

TEST_F(MergeNormalsTest, CloseVerticesShareOneNormalAndTheSourceMovesOntoTheOther) {
    auto *face = Find<CK3dEntity>("Face", CKCID_3DOBJECT);
    m_Debug.Take();
    EXPECT_EQ(MergeNormals(face, Find<CKGroup>("Heads", CKCID_GROUP), 0.001f), 1);
    // The normals (0,0,1) and (1,0,0) add up to (1,0,1) of length 1.4142, so x and z become 1 /
    // 1.4142 = 0.7071. The copy with the same vertex count gets the result too.
    const float half = 0.70710677f;
    for (const char *name : {"Face Mesh", "Face Copy", "Head Mesh"}) {
        const VxVector n = Normal(Find<CKMesh>(name, CKCID_MESH), 0);
        EXPECT_NEAR(n.x, half, 1e-6) << name;
        EXPECT_NEAR(n.z, half, 1e-6) << name;
    }
    EXPECT_FLOAT_EQ(Normal(Find<CKMesh>("Face Mesh", CKCID_MESH), 1).z, 1.0f);
    VxVector moved;
    Find<CKMesh>("Face Mesh", CKCID_MESH)->GetVertexPosition(0, &moved);
    // Face stands at the origin, so its local x equals the world x of Head's vertex, 0.0005.
    EXPECT_NEAR(moved.x, 0.0005f, 1e-6);
    const std::string log = m_Debug.Take();
    EXPECT_THAT(log,
                testing::HasSubstr("Vertex 0 of mesh Face Mesh is close to vertex 0 of mesh Head Mesh\n"));
    EXPECT_THAT(log, testing::HasSubstr("duplicate mesh 'Face Short' has another vertex count, skipped"));
}

TEST_F(MergeNormalsTest, TheSkinTakesTheNormalsOfTheVerticesItHas) {
    auto *head = Find<CK3dEntity>("Head", CKCID_3DOBJECT);
    // The mesh has three vertices. A skin of one may take just the first normal; a skin of five
    // takes three and leaves the rest at 0. The second round merges vertices that already
    // coincide, and averaging equal normals gives 0.7071 again.
    for (int count : {1, 5}) {
        CKSkin *skin = head->CreateSkin();
        skin->SetVertexCount(count);
        MergeNormals(Find<CK3dEntity>("Face", CKCID_3DOBJECT), Find<CKGroup>("Heads", CKCID_GROUP), 0.001f);
        EXPECT_NEAR(skin->GetNormal(0).x, 0.70710677f, 1e-6) << count;
        if (count == 5) {
            EXPECT_FLOAT_EQ(skin->GetNormal(2).x, 1.0f);
            EXPECT_FLOAT_EQ(skin->GetNormal(3).x, 0.0f) << "beyond the mesh";
        }
    }
}

// The closest pair is 0.0005 apart, which is more than 0.
TEST_F(MergeNormalsTest, AZeroThresholdMergesNothing) {
    EXPECT_EQ(
        MergeNormals(Find<CK3dEntity>("Face", CKCID_3DOBJECT), Find<CKGroup>("Heads", CKCID_GROUP), 0.0f), 0);
    EXPECT_FLOAT_EQ(Normal(Find<CKMesh>("Face Mesh", CKCID_MESH), 0).z, 1.0f);
}

// Head comes first in the group and is merged, giving 1, before the nested group stops the loop.
// Work already done is kept.
TEST_F(MergeNormalsTest, ABadMemberStopsWithTheCountMergedSoFar) {
    m_Debug.Take();
    EXPECT_EQ(
        MergeNormals(Find<CK3dEntity>("Face", CKCID_3DOBJECT), Find<CKGroup>("Mixed", CKCID_GROUP), 0.001f),
        1);
    EXPECT_THAT(m_Debug.Take(), testing::HasSubstr("MergeNormals: Object 'Heads' is not a 3D Entity!"));
    EXPECT_EQ(MergeNormals(nullptr, nullptr, 1.0f), 0);
}

TEST_F(MergeNormalsTest, TheBlockMergesItsTargetWhenAttached) {
    auto *face = Find<CK3dEntity>("Face", CKCID_3DOBJECT);
    // No threshold is set here, so the block's own one applies, and it has to reach 0.0005 for the
    // vertex to be merged.
    Attach(FillBehaviorMergeNormalsDecl, face, [](CKBehavior *block) {
        block->GetInputParameter(0)->SetValueObject(block->GetCKContext()->GetObjectByName("Heads"));
    });
    EXPECT_THAT(m_Context.TakeConsoleLines(),
                testing::Contains(
                    "MergeNormals: Merging object 'Face' to object(s) in group 'Heads', 1 vertex merged."));
}

} // namespace
