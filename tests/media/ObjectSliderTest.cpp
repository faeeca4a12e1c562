/*
 * Tests the block that keeps a sphere from sinking into the meshes of a group, from the single
 * triangle contact up to the whole block. The fixture builds flat walls facing -Z and a target at
 * a chosen point; running the block then moves the target, writes the reaction vector and fires
 * one of two outputs. Most expected values come from one rule: after a contact, the sphere's
 * centre lies one radius from the point it touched. The block gets its obstacles through an input
 * parameter, so a test must fill the group before stepping it.
 */
#include "../framework/BlockHarness.h"
#include "plugin/core/Globals.h"
#include "plugin/media/SphereSlide.h"
#include "plugin/media/blocks/Blocks.h"
#include "support/PluginGlobals.h"

#include "engine/CK3dEntity.h"
#include "engine/CKLevel.h"
#include "engine/CKMesh.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace block_harness;

// A triangle with corners A, B, C facing -Z (normal (0, 0, -1)).
const VxVector kA(0, 0, 0), kB(0, 4, 0), kC(4, 0, 0);

// Output 0 is "Contact" and 1 is "No Contact"; FiredOutput gives -1 when neither fired. The radius
// stays at its declared default of 1 in the tests that run the block.
class ObjectSliderTest : public testing::Test {
protected:
    void SetUp() override {
        g_NemoContext = &context;
        obstacles = CKCast<CKGroup>(context.CreateObject(CKCID_GROUP, "walls"), CKCID_GROUP);
    }
    CKMesh *Triangle() {
        auto *mesh = CKCast<CKMesh>(context.CreateObject(CKCID_MESH, "tri"), CKCID_MESH);
        mesh->SetVertexCount(3);
        mesh->SetVertexPosition(0, kA);
        mesh->SetVertexPosition(1, kB);
        mesh->SetVertexPosition(2, kC);
        mesh->SetFaceCount(1);
        mesh->SetFaceVertexIndex(0, 0, 1, 2);
        return mesh;
    }
    // A square wall in the plane z = 0 from -half to +half, facing -Z, of
    // cells x cells quads.
    CKMesh *Wall(float half, int cells) {
        auto *mesh = CKCast<CKMesh>(context.CreateObject(CKCID_MESH, "wall"), CKCID_MESH);
        // A row of n quads needs n + 1 vertices, so 99 cells give 100 x 100 = 10,000 vertices and
        // 2 x 99 x 99 = 19,602 faces.
        const int side = cells + 1;
        mesh->SetVertexCount(side * side);
        for (int j = 0; j < side; ++j)
            for (int i = 0; i < side; ++i)
                mesh->SetVertexPosition(j * side + i,
                                        VxVector(-half + 2 * half * float(i) / float(cells),
                                                 -half + 2 * half * float(j) / float(cells), 0));
        mesh->SetFaceCount(2 * cells * cells);
        int f = 0;
        for (int j = 0; j < cells; ++j)
            for (int i = 0; i < cells; ++i) {
                // v is the quad's lowest corner and v + side the vertex above it. Both triangles
                // are wound so that their normals point to -Z; reversing the order would turn the
                // wall away from the balls, and contact works from the front only.
                const int v = j * side + i;
                mesh->SetFaceVertexIndex(f++, v, v + side, v + side + 1);
                mesh->SetFaceVertexIndex(f++, v, v + side + 1, v + 1);
            }
        return mesh;
    }
    // Adding the entity to the group is what makes it an obstacle; a mesh on its own is not
    // enough.
    CK3dEntity *Obstacle(CKMesh *mesh) {
        auto *o = CKCast<CK3dEntity>(context.CreateObject(CKCID_3DOBJECT, "obstacle"), CKCID_3DOBJECT);
        o->SetCurrentMesh(mesh);
        obstacles->AddObject(o);
        return o;
    }
    CK3dEntity *Ball(const VxVector &at) {
        auto *b = CKCast<CK3dEntity>(context.CreateObject(CKCID_3DOBJECT, "ball"), CKCID_3DOBJECT);
        b->SetPosition(&at);
        return b;
    }
    // Input 1 is the group. Input 2, the sphere centre, is left empty, in which case the target
    // itself is the centre.
    CKBehavior *Slider(CK3dEntity *target) {
        CKBehavior *block = blocks.Make(FillBehaviorObjectSliderV2Decl, target);
        block->GetInputParameter(1)->SetValueObject(obstacles);
        return block;
    }
    static VxVector At(const CK3dEntity *e) {
        VxVector v;
        e->GetPosition(&v);
        return v;
    }

    // Declared before the blocks helper, which is constructed from it, and so destroyed after it.
    CKContext context;
    Blocks blocks{context};
    CKGroup *obstacles = nullptr;
    testing_support::PluginGlobalsGuard globals;
};

TEST(ObjectSliderBlock, DeclarationIsExact) {
    // The fill function returns an object the caller owns; the prototype read from it below is
    // used only while this pointer holds it.
    std::unique_ptr<CKObjectDeclaration> od(FillBehaviorObjectSliderV2Decl());
    EXPECT_STREQ(od->GetName(), "Object Slider V2");
    EXPECT_EQ(od->GetGuid(), (CKGUID{0x46ff34b2, 0x1aee38db}));
    EXPECT_EQ(od->GetAuthorGuid(), (CKGUID{0x56495254, 0x4f4f4c53}));
    EXPECT_STREQ(od->GetAuthorName(), "Virtools");
    EXPECT_EQ(od->GetVersion(), 0x10000u);
    EXPECT_STREQ(od->GetCategory(), "Morvane/Utils");
    EXPECT_EQ(od->GetCompatibleClassId(), CKCID_3DENTITY);
    EXPECT_STREQ(
        od->GetDescription(),
        "Object Ball Slider ; Impede the 3d object from penetrating a 3dobject in the specified group.");
    CKBehaviorPrototype *proto = od->GetProto();
    EXPECT_EQ(proto->GetBehaviorFlags(), 0x40000u);
    EXPECT_EQ(proto->GetInputs(), (std::vector<std::string>{"On", "Off"}));
    EXPECT_EQ(proto->GetOutputs(), (std::vector<std::string>{"Contact", "No Contact"}));
    // The order matters as much as the names: the other tests reach the group as input 1, the
    // centre as input 2, the record as local 0 and the touched group as local 1.
    ExpectParams(proto->GetInParameters(),
                 {{"Radius", CKPGUID_FLOAT, "1"},
                  {"Group", CKPGUID_GROUP, nullptr},
                  {"Sphere Center", CKPGUID_3DENTITY, nullptr}},
                 "Object Slider V2");
    ExpectParams(proto->GetOutParameters(), {{"Reaction", CKPGUID_VECTOR, nullptr}}, "Object Slider V2");
    ExpectParams(proto->GetLocalParameters(),
                 {{"", CKPGUID_VOIDBUF, nullptr},
                  {"Touched Objects Group", CKPGUID_GROUP, nullptr},
                  {"Place Optimization", CKPGUID_BOOL, nullptr}},
                 "Object Slider V2");
}

// Where the sphere touches one triangle, in the order the test tries:
// over the face, beside an edge, beside a corner.
TEST_F(ObjectSliderTest, SphereTriangleContactFindsTheNearestPoint) {
    CKMesh *mesh = Triangle();
    struct Case {
        VxVector centre;
        bool contact;
        VxVector closest;
    };
    // The radius is 1, so a contact needs a squared distance below 1. Beyond corner A, (-0.5,
    // -0.5, -0.5) gives 0.75 and touches, while (-0.7, -0.7, -0.7) gives 1.47 and does not. A
    // centre exactly one radius from the plane counts as no contact.
    const Case cases[] = {
        {{1, 1, -0.5f}, true, {1, 1, 0}},       // over the face
        {{1, 1, 0.5f}, false, {}},              // behind it
        {{1, 1, -1.0f}, false, {}},             // exactly at the radius from its plane
        {{-0.5f, 2, -0.5f}, true, {0, 2, 0}},   // beside edge AB
        {{2, -0.5f, -0.5f}, true, {2, 0, 0}},   // beside edge AC
        {{2.5f, 2.5f, -0.5f}, true, {2, 2, 0}}, // beside edge BC
        {{-0.5f, -0.5f, -0.5f}, true, kA},      // beyond corner A
        {{-0.4f, 4.4f, -0.5f}, true, kB},       // beyond corner B
        {{4.5f, -0.3f, -0.5f}, true, kC},       // beyond corner C
        {{-0.7f, -0.7f, -0.7f}, false, {}},     // beyond A, out of reach
    };
    for (const Case &c : cases) {
        SphereTest test;
        test.centre = c.centre;
        test.radius = 1.0f;
        test.radiusSquared = 1.0f;
        test.mesh = mesh;
        // Starts far from the triangle, so a contact that left the point unwritten would fail the
        // comparisons.
        VxVector q(99, 99, 99);
        ASSERT_EQ(SphereTriangleContact(test, 0, q), c.contact) << c.centre.x << "," << c.centre.y;
        if (c.contact) {
            EXPECT_NEAR(q.x, c.closest.x, 1e-5f) << c.centre.x << "," << c.centre.y;
            EXPECT_NEAR(q.y, c.closest.y, 1e-5f) << c.centre.x << "," << c.centre.y;
            EXPECT_NEAR(q.z, c.closest.z, 1e-5f);
        }
    }
}

TEST_F(ObjectSliderTest, ASphereInAWallIsPushedOutToItsRadius) {
    Obstacle(Wall(50, 1));
    // The centre is 0.5 in front of a wall with a radius of 1, so it is 0.5 too close and has to
    // move to z = -1.
    CK3dEntity *ball = Ball(VxVector(0, 0, -0.5f));
    CKBehavior *block = Slider(ball);
    auto *touched = CKCast<CKGroup>(context.CreateObject(CKCID_GROUP, "touched"), CKCID_GROUP);
    // Local 1 is the group that receives the touched obstacles; here it ends up with the single
    // wall.
    block->SetLocalParameterObject(1, touched);
    EXPECT_EQ(Step(block, 0), CKBR_ACTIVATENEXTFRAME);
    EXPECT_EQ(FiredOutput(block), 0);
    EXPECT_NEAR(At(ball).z, -1.0f, 1e-6f);
    VxVector reaction;
    block->GetOutputParameterValue(0, &reaction);
    // The reaction is the move that was made: from -0.5 to -1.0 is -0.5 along z.
    EXPECT_NEAR(reaction.z, -0.5f, 1e-6f);
    EXPECT_EQ(touched->GetObjectCount(), 1);
    float record[3] = {};
    block->GetLocalParameterValue(0, record);
    EXPECT_EQ(record[2], -0.5f); // the centre when "On" fired
    // Out of the wall now: no contact, no move.
    Step(block);
    // The centre is now one radius away, and the contact test does not count that as touching.
    EXPECT_EQ(FiredOutput(block), 1);
    EXPECT_NEAR(At(ball).z, -1.0f, 1e-6f);
    // "Off" ends the run: the block no longer asks for the next frame and fires neither output.
    EXPECT_EQ(Step(block, 1), CKBR_OK);
    EXPECT_EQ(FiredOutput(block), -1);
}

TEST_F(ObjectSliderTest, ALargeObstacleTouchedAtACornerPushesAsASmallOne) {
    // The same corner of a 2-triangle wall and of a 10,000-vertex one (its
    // vertices classified first): the same push.
    for (int cells : {1, 99}) {
        // Empties the group so that the wall of the previous round is not an obstacle in this one.
        obstacles->Clear();
        Obstacle(Wall(10, cells));
        // Past the corner (10, 10, 0) by 0.4, 0.3 and 0.2: the squared distance is 0.29, about
        // 0.54 in length, so the sphere touches the corner and neither a face nor an edge is
        // nearer.
        CK3dEntity *ball = Ball(VxVector(10.4f, 10.3f, -0.2f));
        CKBehavior *block = Slider(ball);
        Step(block, 0);
        EXPECT_EQ(FiredOutput(block), 0) << cells;
        const VxVector d = At(ball) - VxVector(10, 10, 0);
        EXPECT_NEAR(std::sqrt(d.SquareMagnitude()), 1.0f, 1e-5f) << cells;
    }
}

TEST_F(ObjectSliderTest, TheCentreIsNeverItsOwnObstacleAndNoGroupDoesNothing) {
    // The ball carries a wall mesh through its own centre and is in the group, so it would touch
    // itself at distance 0 if it were not skipped.
    CK3dEntity *ball = Ball(VxVector(0, 0, -0.5f));
    CKMesh *mesh = Wall(50, 1);
    ball->SetCurrentMesh(mesh);
    obstacles->AddObject(ball);
    CKBehavior *block = Slider(ball);
    Step(block, 0);
    EXPECT_EQ(FiredOutput(block), 1);
    EXPECT_EQ(At(ball).z, -0.5f);

    Obstacle(Wall(50, 1));
    // A real wall is now within reach, but without a group the block returns at once, with no
    // output and no move.
    block->GetInputParameter(1)->SetValueObject(nullptr);
    EXPECT_EQ(Step(block, 0), CKBR_OK);
    EXPECT_EQ(FiredOutput(block), -1);
    EXPECT_EQ(At(ball).z, -0.5f);
}

TEST_F(ObjectSliderTest, ASeparateCentreMovesTheTargetAndPlacesAreWalked) {
    CK3dEntity *wall = Obstacle(Wall(50, 1));
    // The body at -3 is out of the wall's reach; only the head, as the sphere's centre, is within
    // radius 1.
    CK3dEntity *body = Ball(VxVector(0, 0, -3));
    CK3dEntity *head = Ball(VxVector(0, 0, -0.25f));
    head->SetParent(body);
    CKBehavior *block = Slider(body);
    block->GetInputParameter(2)->SetValueObject(head);
    Step(block, 0);
    // The head needs -1 - (-0.25) = -0.75. That move is applied to the body, -3 - 0.75 = -3.75,
    // and the head follows as its child.
    EXPECT_NEAR(At(body).z, -3.75f, 1e-6f);
    EXPECT_NEAR(At(head).z, -1.0f, 1e-6f);

    // Walking a hierarchy: only its members of the group are obstacles.
    auto *place = CKCast<CK3dEntity>(context.CreateObject(CKCID_3DENTITY, "room"), CKCID_3DENTITY);
    // The search below starts at the place and reaches the wall only as its child. The wall is
    // still in the obstacles group, which it also needs to be.
    wall->SetParent(place);
    SlideCall call;
    call.target = body;
    call.centreEntity = head;
    call.radius = 2.0f;
    call.obstacles = obstacles;
    SlideSphereInPlace(place, call);
    EXPECT_TRUE(call.contact);
    // The first step left the head at z = -1. With the radius now 2 that is 1 too close, so it
    // ends at -2.
    EXPECT_NEAR(At(head).z, -2.0f, 1e-5f);
}

TEST_F(ObjectSliderTest, ARunBeforeAttachMakesItsRecord) {
    Obstacle(Wall(50, 1));
    CK3dEntity *ball = Ball(VxVector(0, 0, -0.5f));
    CKBehavior *block = Slider(ball);
    // The block has not been attached here, so its record is still empty; the first run makes it,
    // 12 bytes for the three floats of the centre.
    EXPECT_EQ(block->GetLocalParameter(0)->GetDataSize(), 0);
    Step(block, 0);
    EXPECT_EQ(block->GetLocalParameter(0)->GetDataSize(), 12);
    block->CallCallbackFunction(CKM_BEHAVIORATTACH);
    // Filled with ones, so the 0 read back must come from the record. Attaching cleared it, or it
    // would still hold the -0.5 stored when "On" fired.
    float record[3] = {1, 1, 1};
    block->GetLocalParameterValue(0, record);
    EXPECT_EQ(record[2], 0.0f);
}

} // namespace
