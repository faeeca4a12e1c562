// The engine's floor manager, entity boxes and transforms.

#include "engine/CK3dEntity.h"
#include "engine/CKAttributeManager.h"
#include "engine/CKContext.h"
#include "engine/CKFloorManager.h"
#include "engine/CKMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Checks floor queries, entity boxes and point transforms against answers worked out by hand. The
// floor tests build flat two-triangle squares through a shared fixture, mark some of them with an
// attribute and ask the manager which ones lie above or below a point. The box and transform tests
// make their own context and turn entities by a quarter circle, so the expected coordinates come
// out as whole numbers within the tolerance applied here to each component.
void ExpectNear(const VxVector &a, const VxVector &b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

class Floors : public testing::Test {
protected:
    CKContext ctx;
    // Initialised from ctx, so it must stay declared after it: members are built in declaration
    // order.
    CKFloorManager *floors = static_cast<CKFloorManager *>(ctx.GetManagerByGuid(FLOOR_MANAGER_GUID));

    // A horizontal square from (x0, z0) to (x1, z1) at height y in its own
    // frame; faces wound downwards when asked.
    CK3dObject *Square(const char *name, float x0, float z0, float x1, float z1, float y, bool floor = true,
                       bool woundDown = false) {
        auto *mesh = static_cast<CKMesh *>(ctx.CreateObject(CKCID_MESH, name));
        mesh->SetVertexCount(4);
        mesh->SetVertexPosition(0, {x0, y, z0});
        mesh->SetVertexPosition(1, {x0, y, z1});
        mesh->SetVertexPosition(2, {x1, y, z1});
        mesh->SetVertexPosition(3, {x1, y, z0});
        mesh->SetFaceCount(2);
        // With x0 < x1 and z0 < z1, the upward order gives (v1 - v0) x (v2 - v0) along +Y.
        // Swapping the last two indices of both triangles turns that to -Y over the same surface.
        if (woundDown) {
            mesh->SetFaceVertexIndex(0, 0, 2, 1);
            mesh->SetFaceVertexIndex(1, 0, 3, 2);
        } else {
            mesh->SetFaceVertexIndex(0, 0, 1, 2);
            mesh->SetFaceVertexIndex(1, 0, 2, 3);
        }
        auto *object = static_cast<CK3dObject *>(ctx.CreateObject(CKCID_3DOBJECT, name));
        object->SetCurrentMesh(mesh);
        // The attribute alone makes a square a floor; the same geometry without it serves as a
        // wall or roof the manager must leave out.
        if (floor)
            object->SetAttribute(ctx.GetAttributeManager()->GetAttributeTypeByName("Floor"));
        return object;
    }
};

} // namespace

// Indices follow creation order and skip the wall between the two floors. An index outside the
// range, negative included, gives null. Destroying a floor must take it off the list without any
// further call.
TEST_F(Floors, FloorsAreTheEntitiesWithTheFloorAttribute) {
    ASSERT_NE(floors, nullptr);
    EXPECT_EQ(floors->GetFloorObjectCount(), 0);
    CK3dObject *a = Square("A", 0, 0, 10, 10, 0);
    Square("Wall", 0, 0, 10, 10, 5, false);
    CK3dObject *b = Square("B", 2, 2, 4, 4, 2);
    ASSERT_EQ(floors->GetFloorObjectCount(), 2);
    EXPECT_EQ(floors->GetFloorObject(0), a);
    EXPECT_EQ(floors->GetFloorObject(1), b);
    EXPECT_EQ(floors->GetFloorObject(2), nullptr);
    EXPECT_EQ(floors->GetFloorObject(-1), nullptr);
    ctx.DestroyObject(a);
    EXPECT_EQ(floors->GetFloorObjectCount(), 1);
}

TEST_F(Floors, NearestFloorsAboveAndBelow) {
    CK3dObject *ground = Square("Ground", 0, 0, 10, 10, 0);
    CK3dObject *shelf = Square("Shelf", 2, 2, 4, 4, 2);
    Square("Roof", 0, 0, 10, 10, 6, false); // no attribute: not a floor
    // Distances are floor height minus point height, so the one above is zero or positive and the
    // one below negative. At y = 1.5 between floors at 0 and 2 they are 0.5 and -1.5, and the
    // smaller magnitude decides the answer. A side with no floor reports a null entity and 1e8 or
    // -1e8.
    const struct {
        VxVector point;
        CK_FLOORNEAREST answer;
        CK3dEntity *up, *down;
        float upDistance, downDistance;
    } cases[] = {
        {{3, 1, 3}, CKFLOOR_DOWN, shelf, ground, 1.0f, -1.0f},  // a tie goes below
        {{3, 1.5f, 3}, CKFLOOR_UP, shelf, ground, 0.5f, -1.5f}, //
        {{3, 2.5f, 3}, CKFLOOR_DOWN, nullptr, shelf, 1e8f, -0.5f},
        {{8, 1, 8}, CKFLOOR_DOWN, nullptr, ground, 1e8f, -1.0f}, // outside the shelf
        {{8, -3, 8}, CKFLOOR_UP, ground, nullptr, 3.0f, -1e8f},  //
        {{3, 0, 3}, CKFLOOR_UP, ground, nullptr, 0.0f, -1e8f},   // standing on it counts as above
        {{20, 1, 3}, CKFLOOR_NOFLOOR, nullptr, nullptr, 1e8f, -1e8f},
        {{std::numeric_limits<float>::quiet_NaN(), 1, 3}, CKFLOOR_NOFLOOR, nullptr, nullptr, 1e8f, -1e8f},
    };
    for (const auto &c : cases) {
        CKFloorPoint fp;
        EXPECT_EQ(floors->GetNearestFloors(c.point, &fp), c.answer) << c.point.x << "," << c.point.y;
        EXPECT_EQ(fp.upFloor, c.up);
        EXPECT_EQ(fp.downFloor, c.down);
        EXPECT_NEAR(fp.upDistance, c.upDistance, 1e-4f);
        EXPECT_NEAR(fp.downDistance, c.downDistance, 1e-4f);
    }
    CKFloorPoint fp;
    // The third argument leaves one entity out of the search. Without the shelf nothing is above
    // the point, since the roof at 6 is not a floor, and the tie from the table no longer arises.
    EXPECT_EQ(floors->GetNearestFloors({3, 1, 3}, &fp, shelf), CKFLOOR_DOWN);
    EXPECT_EQ(fp.upFloor, nullptr);
}

TEST_F(Floors, TransformedFloorsAnswerInWorldUnitsWithUpwardNormals) {
    // Wound downwards, tilted about X, scaled and lifted.
    CK3dObject *ramp = Square("Ramp", -1, -1, 1, 1, 0, true, true);
    VxMatrix m;
    Vx3DMatrixFromRotation(m, VxVector::axisX(), 0.5f);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m.m[r][c] *= 3.0f;
    // Row 3 holds the translation. The loop scaled just the 3x3 part, so the lift stays 4 rather
    // than 12.
    m.m[3][1] = 4.0f;
    ramp->SetWorldMatrix(m);
    CKFloorPoint fp;
    // At z = 1.5 the ramp (tilted by 0.5 about X) is at 4 - 1.5 tan(0.5).
    ASSERT_EQ(floors->GetNearestFloors({0, 10, 1.5f}, &fp), CKFLOOR_DOWN);
    // 1.5 tan(0.5) is about 0.819, so the surface is at 3.181 there and the distance from y = 10
    // is about -6.819. An answer in the ramp's own units would be off by the scale of 3.
    EXPECT_NEAR(fp.downDistance, 4.0f - 1.5f * std::tan(0.5f) - 10.0f, 1e-4f);
    // Neither the scale nor the downward winding may show: the normal has unit length, about (0,
    // 0.878, 0.479), and points up.
    ExpectNear(fp.downNormal, {0, std::cos(0.5f), std::sin(0.5f)});
}

TEST(Boxes, EntityBoxesAndOverlapTests) {
    CKContext ctx;
    auto *mesh = static_cast<CKMesh *>(ctx.CreateObject(CKCID_MESH));
    mesh->SetVertexCount(2);
    mesh->SetVertexPosition(0, {-1, 0, -2});
    mesh->SetVertexPosition(1, {1, 3, 2});
    auto *parent = static_cast<CK3dObject *>(ctx.CreateObject(CKCID_3DOBJECT));
    auto *child = static_cast<CK3dObject *>(ctx.CreateObject(CKCID_3DOBJECT));
    // An entity without a mesh has no extent yet, and its box says so by being invalid rather than
    // a point at the origin.
    EXPECT_FALSE(parent->GetBoundingBox().IsValid());
    parent->SetCurrentMesh(mesh);
    child->SetCurrentMesh(mesh);
    parent->Rotate(&VxVector::axisY(), 1.5707964f); // x <- z
    const VxVector at(10, 0, 0);
    parent->SetPosition(&at);
    child->SetParent(parent, false);
    const VxVector offset(0, 0, 5); // local: along the parent's x in the world
    child->SetPosition(&offset, parent);
    const VxBbox local = parent->GetBoundingBox(true);
    ExpectNear(local.Min, {-1, 0, -2});
    const VxBbox world = parent->GetBoundingBox();
    // The quarter turn swaps the horizontal extents: z from -2 to 2 becomes x, and x from -1 to 1
    // becomes z. Adding the position 10 gives x from 8 to 12.
    ExpectNear(world.Min, {8, 0, -1});
    ExpectNear(world.Max, {12, 3, 1});
    const VxBbox all = parent->GetHierarchicalBox();
    // The child sits 5 further along world x, at 15, and covers 13 to 17. Joined with the parent's
    // 8 to 12 the box runs from 8 to 17.
    ExpectNear(all.Min, {8, 0, -1});
    ExpectNear(all.Max, {17, 3, 1});

    const VxBbox unit({0, 0, 0}, {1, 1, 1});
    EXPECT_TRUE(VxIntersectBoxBox(unit, VxBbox({1, 1, 1}, {2, 2, 2}))); // touching
    EXPECT_FALSE(VxIntersectBoxBox(unit, VxBbox({1.1f, 0, 0}, {2, 1, 1})));
    // A default box is empty and must overlap nothing.
    EXPECT_FALSE(VxIntersectBoxBox(unit, VxBbox()));
    EXPECT_TRUE(VxIntersectBoxSphere(unit, {0.5f, 0.5f, 0.5f}, 0.1f)); // inside
    // The sphere's centre is exactly its radius from the face at x = 1, and touching counts as it
    // does between boxes.
    EXPECT_TRUE(VxIntersectBoxSphere(unit, {2, 0.5f, 0.5f}, 1.0f));
    EXPECT_FALSE(VxIntersectBoxSphere(unit, {2, 2, 0.5f}, 1.4f)); // the corner is sqrt(2) away
    EXPECT_TRUE(VxIntersectBoxSphere(unit, {2, 2, 0.5f}, 1.415f));
}

TEST(Transforms, PointsAndVectorsBothWays) {
    CKContext ctx;
    auto *a = static_cast<CK3dEntity *>(ctx.CreateObject(CKCID_3DENTITY));
    auto *b = static_cast<CK3dEntity *>(ctx.CreateObject(CKCID_3DENTITY));
    a->Rotate(&VxVector::axisY(), 1.5707964f);
    const VxVector pa(1, 2, 3), pb(-4, 0, 1);
    a->SetPosition(&pa);
    b->SetPosition(&pb);
    const VxVector x(1, 0, 0);
    VxVector world, back, dir;
    a->Transform(&world, &x);
    // The turn takes (1, 0, 0) to (0, 0, -1), and adding the position (1, 2, 3) gives (1, 2, 2).
    ExpectNear(world, {1, 2, 2}); // +X of a points to world -Z
    // A vector is a direction: it takes the rotation but not the position.
    a->TransformVector(&dir, &x);
    ExpectNear(dir, {0, 0, -1});
    a->InverseTransform(&back, &world);
    ExpectNear(back, x);
    a->InverseTransformVector(&back, &dir);
    ExpectNear(back, x);
    a->Transform(&world, &x, b); // into b's frame
    // b is not rotated, so its frame differs by position alone: (1, 2, 2) - (-4, 0, 1) = (5, 2,
    // 1). The inverse below must be given the same b, because the point is now in b's frame.
    ExpectNear(world, {5, 2, 1});
    a->InverseTransform(&back, &world, b);
    ExpectNear(back, x);
}
