/*
 * Compares the game's own group picking with the engine's and pins its edge cases. The variants
 * differ in where the ray comes from: a screen position, a world point, the game cursor or an
 * explicit ray. Each writes its result into an entity and a point passed by reference, and a miss
 * must write null. Panels are flat rectangles facing the camera, and creating one also puts it in
 * the group, so the order of creation is the order of the group.
 */
#include "plugin/interface/Picking.h"

#include "WidgetFixture.h"

#include "plugin/interface/InterfaceManager.h"
#include "plugin/interface/MouseCursor.h"

#include "engine/CK3dEntity.h"
#include "engine/CKLevel.h"
#include "engine/CKMaterial.h"
#include "engine/CKMesh.h"

#include <memory>

namespace testing_support {
namespace {

constexpr float kHalfPi = 1.5707964f;

// The player's render context seen from a camera at z = -10 looking along +z,
// tan(fov / 2) = 1, with panels facing it.
class PickingTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        m_Camera = CKCast<CKCamera>(m_Context.CreateObject(CKCID_CAMERA, "Camera"), CKCID_CAMERA);
        m_Camera->SetFov(kHalfPi);
        // Panels in these tests lie between z = -2 and z = 5, which is 8 to 15 units from the
        // camera and well inside these planes.
        m_Camera->SetFrontPlane(1.0f);
        m_Camera->SetBackPlane(100.0f);
        const VxVector eye(0, 0, -10);
        m_Camera->SetPosition(&eye);
        m_Render->AttachViewpointToCamera(m_Camera);
        m_Group = CKCast<CKGroup>(m_Context.CreateObject(CKCID_GROUP, "Pickables"), CKCID_GROUP);
    }
    // Coordinates go into the mesh and the object stays at the origin, so mesh and world
    // coordinates agree.
    CK3dObject *Panel(const char *name, float x0, float y0, float x1, float y1, float z) {
        auto *mesh = CKCast<CKMesh>(m_Context.CreateObject(CKCID_MESH, name), CKCID_MESH);
        mesh->SetVertexCount(4);
        mesh->SetVertexPosition(0, VxVector(x0, y0, z));
        mesh->SetVertexPosition(1, VxVector(x0, y1, z));
        mesh->SetVertexPosition(2, VxVector(x1, y1, z));
        mesh->SetVertexPosition(3, VxVector(x1, y0, z));
        mesh->SetFaceCount(2);
        mesh->SetFaceVertexIndex(0, 0, 1, 2);
        mesh->SetFaceVertexIndex(1, 0, 2, 3);
        auto *object = CKCast<CK3dObject>(m_Context.CreateObject(CKCID_3DOBJECT, name), CKCID_3DOBJECT);
        object->SetCurrentMesh(mesh);
        m_Group->AddObject(object);
        return object;
    }
    // The entity starts as a pointer that is not null, so a pick that forgets to write on a miss
    // fails the null checks instead of passing them.
    CK3dEntity *ScreenPick(float x, float y, VxVector *point = nullptr) {
        CK3dEntity *entity = reinterpret_cast<CK3dEntity *>(this); // must be overwritten
        VxVector where(-7, -7, -7);
        ScreenPickGroup(m_Group, x, y, entity, where);
        if (point)
            *point = where;
        return entity;
    }

    CKCamera *m_Camera = nullptr;
    CKGroup *m_Group = nullptr;
};

TEST_F(PickingTest, TheScreenRayHitsWhatTheEnginePicksAlsoWithAPanShift) {
    Panel("near", -3, -2, 1, 2, 0);
    Panel("far", -1, -4, 4, 1, 5);
    Panel("small", 2, 2, 3, 3, -2);
    for (int shifted = 0; shifted < 2; ++shifted) {
        if (shifted) {
            VxMatrix projection = m_Render->GetProjectionTransformationMatrix();
            // Shifts the picture as a pan does, by 0.15 of half the width (60 pixels) and 0.1 of
            // half the height (30 pixels). A ray built from the camera's angle alone would miss
            // this.
            projection[2][0] = 0.15f;
            projection[2][1] = -0.1f;
            m_Render->SetProjectionTransformationMatrix(projection);
        }
        // Hits are counted because two picks that both found nothing everywhere would agree as
        // well.
        int hits = 0;
        for (int y = 0; y <= 600; y += 25) {
            for (int x = 0; x <= 800; x += 25) {
                const float fx = static_cast<float>(x);
                const float fy = static_cast<float>(y);
                CK3dEntity *engine = m_Render->Pick(fx, fy);
                // The engine looks at the whole scene and the group pick only at its members; here
                // every panel is a member, so both must name the same one.
                ASSERT_EQ(ScreenPick(fx, fy), engine) << x << "," << y << " shifted " << shifted;
                hits += engine != nullptr;
            }
        }
        EXPECT_GT(hits, 50); // of 561 points
    }
}

TEST_F(PickingTest, TheNearestMemberWinsAndTiesGoToTheEarlierOne) {
    CK3dObject *first = Panel("first", -1, -1, 1, 1, 0);
    CK3dObject *second = Panel("second", -1, -1, 1, 1, 0);
    VxVector point;
    EXPECT_EQ(ScreenPick(400, 300, &point), first);
    EXPECT_NEAR(point.x, 0.0f, 1e-5f);
    EXPECT_NEAR(point.z, 0.0f, 1e-5f);
    // Removing and adding again moves the panel to the end of the group. Both lie at the same
    // depth, so the other one now comes first and wins.
    m_Group->RemoveObject(first);
    m_Group->AddObject(first);
    EXPECT_EQ(ScreenPick(400, 300), second);
    // Added last but one unit closer to the camera, so distance decides before order does.
    CK3dObject *nearer = Panel("nearer", -1, -1, 1, 1, -1);
    EXPECT_EQ(ScreenPick(400, 300), nearer);
    EXPECT_EQ(ScreenPick(10, 10), nullptr);
}

TEST_F(PickingTest, NothingOutsideTheViewRectangle) {
    // At 10 units the view reaches 10 units to each side, so this wall fills it completely and a
    // miss can only come from the rectangle.
    Panel("wall", -50, -50, 50, 50, 0);
    m_Render->SetViewRect(VxRect(100, 100, 700, 500));
    m_Render->UpdateProjection();
    // The edges belong to the rectangle: 100, 700 and 500 still hit, while one pixel further out
    // does not.
    EXPECT_NE(ScreenPick(100, 300), nullptr);
    EXPECT_EQ(ScreenPick(99, 300), nullptr);
    EXPECT_EQ(ScreenPick(300, 99), nullptr);
    EXPECT_EQ(ScreenPick(701, 300), nullptr);
    EXPECT_NE(ScreenPick(700, 500), nullptr);
    EXPECT_EQ(ScreenPick(300, 501), nullptr);
    // Without a camera there is no ray.
    m_Render->AttachViewpointToCamera(nullptr);
    // The point lies inside the rectangle with the wall behind it, so only the lack of a camera
    // can make it miss.
    EXPECT_EQ(ScreenPick(300, 300), nullptr);
}

TEST_F(PickingTest, PointAndCursorPicks) {
    CK3dObject *wall = Panel("wall", -2, -2, 2, 2, 0);
    CK3dEntity *entity = nullptr;
    VxVector point;
    // Takes a position in the world instead of on the screen. This one lies on the wall and comes
    // back as the hit; the next, at x = 5, is beyond the wall's edge at 2.
    PointPickGroup(VxVector(1.0f, 1.0f, 0.0f), m_Group, entity, point);
    EXPECT_EQ(entity, wall);
    EXPECT_NEAR(point.x, 1.0f, 1e-4f);
    EXPECT_NEAR(point.y, 1.0f, 1e-4f);
    PointPickGroup(VxVector(5.0f, 0.0f, 0.0f), m_Group, entity, point);
    EXPECT_EQ(entity, nullptr);

    // The game cursor: nothing before the mouse widget exists.
    MousePickGroup(m_Group, entity, point);
    EXPECT_EQ(entity, nullptr);
    g_InterfaceManager.AddMouse(std::make_unique<CMouse>("Mouse"), true);
    g_InterfaceManager.GetMouse()->SetPosition(400, 300);
    MousePickGroup(m_Group, entity, point);
    EXPECT_EQ(entity, wall);
    // The entity still holds the wall from the pick before, so the null below shows that a miss
    // overwrites it.
    g_InterfaceManager.GetMouse()->SetPosition(10, 10);
    MousePickGroup(m_Group, entity, point);
    EXPECT_EQ(entity, nullptr);
    // A null group is accepted and counts as one with nothing to hit.
    RayPickGroup(nullptr, VxVector(), VxVector(0, 0, 1), entity, point);
    EXPECT_EQ(entity, nullptr);
}

} // namespace
} // namespace testing_support
