#include "engine/CK3dEntity.h"
#include "engine/CKContext.h"
#include "engine/CKMaterial.h"
#include "engine/CKMesh.h"
#include "engine/CKRenderContext.h"
#include "engine/CKRenderManager.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float kHalfPi = 1.5707964f;

class Projection : public testing::Test {
protected:
    void SetUp() override {
        m_Rc = m_Context.GetRenderManager()->CreateRenderContext(800, 600);
        m_Camera = CKCast<CKCamera>(m_Context.CreateObject(CKCID_CAMERA, "Camera21030"), CKCID_CAMERA);
        m_Camera->SetFov(kHalfPi); // tan(fov / 2) = 1
        m_Camera->SetFrontPlane(1.0f);
        m_Camera->SetBackPlane(100.0f);
        const VxVector eye(0, 0, -10);
        m_Camera->SetPosition(&eye);
        m_Rc->AttachViewpointToCamera(m_Camera);
        m_Material = CKCast<CKMaterial>(m_Context.CreateObject(CKCID_MATERIAL, "red"), CKCID_MATERIAL);
        m_Material->SetDiffuse(VxColor(1, 0, 0, 1));
    }
    // A rectangle facing the camera (clockwise as seen from -Z) at depth z.
    CK3dObject *Panel(const char *name, float x0, float y0, float x1, float y1, float z,
                      CKMaterial *material) {
        auto *mesh = CKCast<CKMesh>(m_Context.CreateObject(CKCID_MESH, name), CKCID_MESH);
        mesh->SetVertexCount(4);
        mesh->SetVertexPosition(0, VxVector(x0, y0, z));
        mesh->SetVertexPosition(1, VxVector(x0, y1, z));
        mesh->SetVertexPosition(2, VxVector(x1, y1, z));
        mesh->SetVertexPosition(3, VxVector(x1, y0, z));
        mesh->SetFaceCount(2);
        mesh->SetFaceVertexIndex(0, 0, 1, 2);
        mesh->SetFaceVertexIndex(1, 0, 2, 3);
        mesh->ApplyGlobalMaterial(material);
        auto *object = CKCast<CK3dObject>(m_Context.CreateObject(CKCID_3DOBJECT, name), CKCID_3DOBJECT);
        object->SetCurrentMesh(mesh);
        return object;
    }

    CKContext m_Context;
    CKRenderContext *m_Rc = nullptr;
    CKCamera *m_Camera = nullptr;
    CKMaterial *m_Material = nullptr;
};

TEST_F(Projection, MatrixFromTheCamera) {
    const VxMatrix &p = m_Rc->GetProjectionTransformationMatrix();
    EXPECT_NEAR(p[0][0], 1.0f, 1e-6f);
    EXPECT_NEAR(p[1][1], 4.0f / 3.0f, 1e-6f);
    EXPECT_FLOAT_EQ(p[2][2], 100.0f / 99.0f);
    EXPECT_FLOAT_EQ(p[2][3], 1.0f);
    EXPECT_FLOAT_EQ(p[3][2], -100.0f / 99.0f);
    EXPECT_FLOAT_EQ(p[3][3], 0.0f);
    const VxVector eye(0, 0, -10);
    VxVector v;
    Vx3DMultiplyMatrixVector(&v, m_Rc->GetViewTransformationMatrix(), &eye);
    EXPECT_EQ(v, VxVector(0, 0, 0));
}

TEST_F(Projection, PreparingTheCamerasTakesTheCameraAsItIsNow) {
    m_Camera->SetFov(2.0f * std::atan(0.5f)); // tan(fov / 2) = 0.5
    m_Rc->PrepareCameras();
    EXPECT_NEAR(m_Rc->GetProjectionTransformationMatrix()[0][0], 2.0f, 1e-5f);
}

TEST_F(Projection, WorldToScreenAndBackAgree) {
    const VxVector point(2.0f, 1.5f, 0.0f);
    VxVector screen;
    ASSERT_TRUE(m_Rc->Transform(&screen, &point));
    EXPECT_NEAR(screen.x, 480.0f, 1e-3f);
    EXPECT_NEAR(screen.y, 240.0f, 1e-3f);
    EXPECT_NEAR(screen.z, 0.9f * 100.0f / 99.0f, 1e-5f);
    // Behind the front plane: no screen position.
    const VxVector behind(0, 0, -9.5f);
    EXPECT_FALSE(m_Rc->Transform(&screen, &behind));

    // The ray through that pixel, taken back to the world, meets the point.
    VxVector start, end;
    ASSERT_TRUE(m_Rc->ScreenRay(480.0f, 240.0f, &start, &end));
    EXPECT_FLOAT_EQ(end.z, 1.0f);
    VxVector worldStart, worldEnd;
    Vx3DMultiplyMatrixVector(&worldStart, m_Camera->GetWorldMatrix(), &start);
    Vx3DMultiplyMatrixVector(&worldEnd, m_Camera->GetWorldMatrix(), &end);
    const VxVector dir = worldEnd - worldStart;
    const float t = (0.0f - worldStart.z) / dir.z;
    EXPECT_NEAR(worldStart.x + dir.x * t, 2.0f, 1e-4f);
    EXPECT_NEAR(worldStart.y + dir.y * t, 1.5f, 1e-4f);
    // Outside the view rectangle there is no ray.
    EXPECT_FALSE(m_Rc->ScreenRay(801.0f, 10.0f, &start, &end));
    EXPECT_FALSE(m_Rc->ScreenRay(10.0f, -1.0f, &start, &end));
}

TEST_F(Projection, PickingFindsWhatIsDrawnThere) {
    CK3dObject *far = Panel("far", -20, -20, 20, 20, 5, m_Material); // covers the whole view
    CK3dObject *near = Panel("near", 1, 1, 3, 2, 0, m_Material);
    const VxVector shift(1, 0, 0);
    near->SetPosition(&shift); // the panel covers x 2..4 in the world
    VxVector screen;
    const VxVector target(3.0f, 1.5f, 0.0f);
    ASSERT_TRUE(m_Rc->Transform(&screen, &target));
    VxIntersectionDesc desc;
    EXPECT_EQ(m_Rc->Pick(screen.x, screen.y, &desc), near);
    EXPECT_EQ(desc.object, near);
    EXPECT_NEAR(desc.intersectionPoint.x, 2.0f, 1e-3f); // relative to the entity
    EXPECT_NEAR(desc.intersectionPoint.y, 1.5f, 1e-3f);
    EXPECT_NEAR(desc.distance, std::sqrt(9.0f + 2.25f + 100.0f), 1e-3f);
    // Beside the near panel only the far one is hit.
    EXPECT_EQ(m_Rc->Pick(10.0f, 10.0f), far);
    near->ModifyMoveableFlags(0, VX_MOVEABLE_PICKABLE);
    EXPECT_EQ(m_Rc->Pick(screen.x, screen.y), far);
    far->Show(CKHIDE);
    EXPECT_EQ(m_Rc->Pick(screen.x, screen.y), nullptr);

    // Drawn: the near panel covers the far one at that pixel, whatever the
    // creation order, and the depth buffer holds its depth.
    near->ModifyMoveableFlags(VX_MOVEABLE_PICKABLE, 0);
    far->Show(CKSHOW);
    auto *blue = CKCast<CKMaterial>(m_Context.CreateObject(CKCID_MATERIAL, "blue"), CKCID_MATERIAL);
    blue->SetDiffuse(VxColor(0, 0, 1, 1));
    far->GetCurrentMesh()->ApplyGlobalMaterial(blue);
    m_Rc->SetRecordDrawCalls(true);
    m_Rc->Render(CK_RENDER_DEFAULTSETTINGS);
    const int px = static_cast<int>(screen.x), py = static_cast<int>(screen.y);
    EXPECT_EQ(m_Rc->GetBackBuffer().Pixel(px, py), 0xFFFF0000u); // red, facing the camera: full light
    EXPECT_NEAR(m_Rc->GetBackBuffer().Depth(px, py), screen.z, 1e-4f);
    EXPECT_EQ(m_Rc->GetBackBuffer().Pixel(10, 10), 0xFF0000FFu);
    int objects = 0;
    for (const CKDrawCall &call : m_Rc->GetDrawCalls())
        objects += call.kind == CKDrawCall::kObject3D;
    EXPECT_EQ(objects, 2);
}

// The pan camera shifts the projection in a pre-render callback; the shift
// moves the drawing and the picking alike.
void PanBy100Pixels(CKRenderContext *rc, void *) {
    VxMatrix p = rc->GetProjectionTransformationMatrix();
    p[2][0] = -100.0f * 0.0025f; // (w - 800) / 2 - x with x = 100, in half screens
    rc->SetProjectionTransformationMatrix(p);
}

TEST_F(Projection, ShiftedProjectionMovesDrawingAndPicking) {
    CK3dObject *panel = Panel("p", -0.5f, -0.5f, 0.5f, 0.5f, 0, m_Material);
    m_Rc->AddPreRenderCallBack(PanBy100Pixels, nullptr);
    m_Rc->Render(CK_RENDER_DEFAULTSETTINGS);
    // Centre (400, 300) moves 100 pixels to the left.
    EXPECT_EQ(m_Rc->GetBackBuffer().Pixel(300, 300), 0xFFFF0000u);
    EXPECT_EQ(m_Rc->GetBackBuffer().Pixel(400, 300), 0xFF000000u);
    EXPECT_EQ(m_Rc->Pick(300.0f, 300.0f), panel);
    EXPECT_EQ(m_Rc->Pick(400.0f, 300.0f), nullptr);
}

TEST_F(Projection, RayIntersectionCountsEveryFaceHit) {
    // Two parallel panels in one mesh: a ray through both hits two faces.
    auto *mesh = CKCast<CKMesh>(m_Context.CreateObject(CKCID_MESH, "slab"), CKCID_MESH);
    mesh->SetVertexCount(6);
    mesh->SetVertexPosition(0, VxVector(-1, -1, 0));
    mesh->SetVertexPosition(1, VxVector(-1, 1, 0));
    mesh->SetVertexPosition(2, VxVector(1, 0, 0));
    mesh->SetVertexPosition(3, VxVector(-1, -1, 2));
    mesh->SetVertexPosition(4, VxVector(-1, 1, 2));
    mesh->SetVertexPosition(5, VxVector(1, 0, 2));
    mesh->SetFaceCount(3);
    mesh->SetFaceVertexIndex(0, 3, 4, 5);
    mesh->SetFaceVertexIndex(1, 0, 1, 2);
    mesh->SetFaceVertexIndex(2, 0, 1, 99); // a broken face is skipped
    auto *slab = CKCast<CK3dObject>(m_Context.CreateObject(CKCID_3DOBJECT, "slab"), CKCID_3DOBJECT);
    slab->SetCurrentMesh(mesh);
    const VxVector start(0, 0, -5), end(0, 0, -4);
    VxIntersectionDesc desc;
    EXPECT_EQ(slab->RayIntersection(&start, &end, &desc), 2);
    EXPECT_EQ(desc.faceIndex, 1);
    EXPECT_FLOAT_EQ(desc.distance, 5.0f);
    EXPECT_FLOAT_EQ(desc.intersectionNormal.z, -1.0f);
    // Pointing away: nothing; no mesh: nothing.
    const VxVector away(0, 0, -6);
    EXPECT_EQ(slab->RayIntersection(&start, &away, &desc), 0);
    slab->SetCurrentMesh(nullptr);
    EXPECT_EQ(slab->RayIntersection(&start, &end, &desc), 0);
}

TEST_F(Projection, GeometryThroughTheFrontPlaneIsCut) {
    // A floor from behind the camera to far ahead.
    auto *mesh = CKCast<CKMesh>(m_Context.CreateObject(CKCID_MESH, "floor"), CKCID_MESH);
    mesh->SetVertexCount(4);
    mesh->SetVertexPosition(0, VxVector(-20, -2, -30));
    mesh->SetVertexPosition(1, VxVector(-20, -2, 50));
    mesh->SetVertexPosition(2, VxVector(20, -2, 50));
    mesh->SetVertexPosition(3, VxVector(20, -2, -30));
    mesh->SetFaceCount(2);
    mesh->SetFaceVertexIndex(0, 0, 1, 2);
    mesh->SetFaceVertexIndex(1, 0, 2, 3);
    mesh->ApplyGlobalMaterial(m_Material);
    auto *floor = CKCast<CK3dObject>(m_Context.CreateObject(CKCID_3DOBJECT, "floor"), CKCID_3DOBJECT);
    floor->SetCurrentMesh(mesh);
    m_Rc->Render(CK_RENDER_DEFAULTSETTINGS);
    // The floor fills the bottom of the screen and nothing of the top half.
    EXPECT_NE(m_Rc->GetBackBuffer().Pixel(400, 590), 0xFF000000u);
    EXPECT_EQ(m_Rc->GetBackBuffer().Pixel(400, 200), 0xFF000000u);
}

TEST_F(Projection, WorldSpacePrimitivesUseTheWorldMatrix) {
    VxMatrix world;
    world[3][0] = 2.0f; // moved 2 units to the right
    m_Rc->SetWorldTransformationMatrix(world);
    VxDrawPrimitiveData *data = m_Rc->GetDrawPrimitiveStructure(CKRST_VF_DIFFUSE, 3);
    ASSERT_NE(data, nullptr);
    auto *p = static_cast<float *>(data->positions);
    const float tri[9] = {-0.5f, -0.5f, 0, -0.5f, 0.5f, 0, 0.5f, 0, 0};
    std::copy(tri, tri + 9, p);
    m_Rc->SetState(CKRS_CULLMODE, kCullNone);
    m_Rc->SetState(CKRS_ZENABLE, 0);
    ASSERT_TRUE(m_Rc->DrawPrimitive(CKRST_DP_TRILIST, nullptr, 0, data));
    // x = 2 projects to 400 + 2 / 10 * 400 = 480.
    EXPECT_EQ(m_Rc->GetBackBuffer().Pixel(475, 300), 0xFFFFFFFFu);
    EXPECT_EQ(m_Rc->GetBackBuffer().Pixel(400, 300), 0u);
}

} // namespace

#include "engine/CK2dEntity.h"

namespace {

TEST_F(Projection, RenderOptionsOfTheGame) {
    Panel("wall", -20, -20, 20, 20, 5, m_Material);
    auto *cursor = CKCast<CKSprite>(m_Context.CreateObject(CKCID_SPRITE, "cursor"), CKCID_SPRITE);
    ASSERT_TRUE(cursor->Create(4, 4));
    auto *pixels = reinterpret_cast<std::uint32_t *>(cursor->LockSurfacePtr());
    std::fill(pixels, pixels + 16, 0xFF00FF00u);
    cursor->ReleaseSurfacePtr();
    const VxRasterizer &frame = m_Rc->GetBackBuffer();
    // 0x2b3 after a reset: cleared to the clear colour, everything drawn, shown.
    m_Rc->Render(0x2b3);
    EXPECT_EQ(frame.Pixel(100, 100), 0xFFFF0000u);
    EXPECT_EQ(frame.Pixel(1, 1), 0xFF00FF00u);
    EXPECT_EQ(m_Rc->GetFrontBuffer().At(100, 100), 0xFFFF0000u);
    // 0x1293 while a close-up covers the view: no 3D scene, sprites still drawn.
    m_Rc->SetClearColor(0xFF101010u);
    m_Rc->Render(0x1293 | CK_RENDER_CLEARBACK);
    EXPECT_EQ(frame.Pixel(100, 100), 0xFF101010u);
    EXPECT_EQ(frame.Pixel(1, 1), 0xFF00FF00u);
    // 0x293 during play does not clear the back buffer but draws over it.
    m_Rc->Render(0x293);
    EXPECT_EQ(frame.Pixel(100, 100), 0xFFFF0000u);
}

} // namespace
