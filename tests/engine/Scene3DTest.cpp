// The 3D frame: textured, lit meshes drawn in depth order, with channels,
// fog, per-entity callbacks, flags, render targets and cameras.

#include "engine/CK2dEntity.h"
#include "engine/CK3dEntity.h"
#include "engine/CKCharacter.h"
#include "engine/CKContext.h"
#include "engine/CKLevel.h"
#include "engine/CKMaterial.h"
#include "engine/CKMesh.h"
#include "engine/CKRenderContext.h"
#include "engine/CKRenderManager.h"
#include "engine/CKTexture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A quarter turn in radians. As a field of view it makes the half width of the picture equal to
// the depth, because tan(45 degrees) is 1, and that keeps the pixel sums in the tests simple.
constexpr float kHalfPi = 1.5707964f;

// Takes one 8-bit channel out of an ARGB pixel: shift 16 gives red, 8 green and 0 blue. Applied to
// 0xFF60A040, shift 8 gives 0xA0, which is 160.
int Channel(std::uint32_t argb, int shift) {
    return static_cast<int>((argb >> shift) & 255u);
}

// Fixture with a black 800 x 600 view and a camera ten units in front of the origin, looking along
// +Z. GoogleTest builds a new one for each test, so objects and render states don't carry over,
// but the global call list further down does.
class Scene3D : public testing::Test {
protected:
    // With this camera a point (x, y, z) lands in column 400 + 400 * x / (z + 10). For example, x
    // = 5 at z = 0 is seen in column 600. The pixel positions in the tests follow from this, so
    // moving the camera or changing its angle shifts them.
    void SetUp() override {
        m_Rc = m_Context.GetRenderManager()->CreateRenderContext(800, 600);
        m_Camera = CKCast<CKCamera>(m_Context.CreateObject(CKCID_CAMERA, "Camera"), CKCID_CAMERA);
        m_Camera->SetFov(kHalfPi);
        m_Camera->SetFrontPlane(1.0f);
        m_Camera->SetBackPlane(100.0f);
        const VxVector eye(0, 0, -10);
        m_Camera->SetPosition(&eye);
        m_Rc->AttachViewpointToCamera(m_Camera);
        // Opaque black is the background, so a pixel of 0xFF000000 in the tests mostly means that
        // nothing was drawn there.
        m_Rc->SetClearColor(0xFF000000u);
    }
    // Sets the diffuse colour and leaves the rest at its defaults. In a scene without lights the
    // tests expect this colour unshaded, so a white material gives 0xFFFFFFFF.
    CKMaterial *Material(const VxColor &diffuse) {
        auto *m = CKCast<CKMaterial>(m_Context.CreateObject(CKCID_MATERIAL), CKCID_MATERIAL);
        m->SetDiffuse(diffuse);
        return m;
    }
    // A quad of four corners (clockwise as seen from its front) with the
    // texture coordinates (0, 0), (0, 1), (1, 1), (1, 0) scaled by uvScale.
    CK3dObject *Quad(const VxVector (&corners)[4], CKMaterial *material, float uvScale = 1.0f) {
        auto *mesh = CKCast<CKMesh>(m_Context.CreateObject(CKCID_MESH), CKCID_MESH);
        mesh->SetVertexCount(4);
        const float uv[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        for (int i = 0; i < 4; ++i) {
            mesh->SetVertexPosition(i, corners[i]);
            mesh->SetVertexTexCoord(i, uv[i][0] * uvScale, uv[i][1] * uvScale);
        }
        // Both triangles share the diagonal from corner 0 to corner 2 and keep the winding of the
        // corners, so the order in which a caller lists them decides which side is the front.
        mesh->SetFaceCount(2);
        mesh->SetFaceVertexIndex(0, 0, 1, 2);
        mesh->SetFaceVertexIndex(1, 0, 2, 3);
        mesh->ApplyGlobalMaterial(material);
        // Normals are derived from positions and faces, so this has to come after both are filled
        // in.
        mesh->BuildNormals();
        auto *object = CKCast<CK3dObject>(m_Context.CreateObject(CKCID_3DOBJECT), CKCID_3DOBJECT);
        object->SetCurrentMesh(mesh);
        return object;
    }
    // A panel facing the camera (at -Z) at depth z.
    CK3dObject *Panel(float x0, float y0, float x1, float y1, float z, CKMaterial *material) {
        // Lower left, upper left, upper right, lower right: clockwise for a viewer at -Z, so the
        // front faces the camera. Swapping the x or the y bounds would turn the panel round.
        const VxVector c[4] = {{x0, y0, z}, {x0, y1, z}, {x1, y1, z}, {x1, y0, z}};
        return Quad(c, material);
    }
    // Reads the back buffer, with rows counted downwards: a smaller y is higher in the picture.
    std::uint32_t Pixel(int x, int y) const { return m_Rc->GetBackBuffer().Pixel(x, y); }
    // The default settings clear the view first, so a test can render several times and read each
    // frame without traces of the last.
    void Render() { m_Rc->Render(CK_RENDER_DEFAULTSETTINGS); }

    // The context makes the render context, the camera and every object in the tests. The pointers
    // below it are plain references that the fixture doesn't delete.
    CKContext m_Context;
    CKRenderContext *m_Rc = nullptr;
    CKCamera *m_Camera = nullptr;
};

// Checks texture mapping against an independent calculation: the picking ray gives the floor point
// under a pixel, the point gives u and v, and the sampler gives the expected colour. Interpolating
// u and v linearly across the screen would fail here, since the floor runs from depth 2 to depth
// 22.
TEST_F(Scene3D, PerspectiveTexturedFloorShowsTheTexelsUnderEachPixel) {
    // An 8 x 8 texture of distinct texels, wrapped twice along the floor.
    auto *texture = CKCast<CKTexture>(m_Context.CreateObject(CKCID_TEXTURE, "tiles"), CKCID_TEXTURE);
    ASSERT_TRUE(texture->Create(8, 8, 32));
    auto *texels = reinterpret_cast<std::uint32_t *>(texture->LockSurfacePtr());
    // The column goes into red and the row into green, so a wrong texel shows up as a wrong
    // colour. Column 3, row 5 is 0xFF60A040.
    for (std::uint32_t j = 0; j < 8; ++j)
        for (std::uint32_t i = 0; i < 8; ++i)
            texels[j * 8 + i] = 0xFF000000u | (i * 32u) << 16 | (j * 32u) << 8 | 0x40u;
    texture->ReleaseSurfacePtr();
    CKMaterial *material = Material(VxColor(1, 1, 1, 1));
    material->SetTexture(texture);
    // Copy mode with nearest filtering puts the texel in the picture unchanged, which is what
    // allows an exact comparison below.
    material->SetTextureBlendMode(kTextureBlendCopy);
    material->SetTextureMinMode(kFilterNearest);
    material->SetTextureMagMode(kFilterNearest);
    // The coordinates run up to 2, so half of the floor in each direction depends on wrapping.
    material->SetTextureAddressMode(kAddressWrap);
    material->SetTwoSided(true);
    const VxVector floor[4] = {{-10, -2, -8}, {-10, -2, 12}, {10, -2, 12}, {10, -2, -8}};
    // A scale of 2 lays 16 texels along 20 units, so one texel covers 1.25 units of floor.
    Quad(floor, material, 2.0f);
    Render();

    const VxRasterTexture raster = texture->RasterView();
    int compared = 0;
    // Starts just below the horizon at row 300, where rays point downwards and do reach the floor.
    // The steps give 42 rows of 35 columns, 1470 candidates.
    for (int py = 310; py < 600; py += 7)
        for (int px = 5; px < 800; px += 23) {
            // The floor point under the pixel, by the picking ray.
            VxVector start, end, worldStart, worldEnd;
            // The ray comes back in camera space, so both ends go through the camera's world
            // matrix before they can be met with the floor.
            ASSERT_TRUE(m_Rc->ScreenRay(static_cast<float>(px), static_cast<float>(py), &start, &end));
            Vx3DMultiplyMatrixVector(&worldStart, m_Camera->GetWorldMatrix(), &start);
            Vx3DMultiplyMatrixVector(&worldEnd, m_Camera->GetWorldMatrix(), &end);
            const VxVector dir = worldEnd - worldStart;
            // Solves start.y + t * dir.y = -2. The division needs a ray that isn't level, which
            // the choice of rows ensures.
            const float t = (-2.0f - worldStart.y) / dir.y;
            const VxVector hit = worldStart + dir * t;
            // The plane goes on for ever but the quad doesn't, so hits outside its edges are
            // dropped.
            if (hit.z < -8.0f || hit.z > 12.0f || std::fabs(hit.x) > 10.0f)
                continue;
            // Maps x from -10..10 and z from -8..12 to 0..2, matching the corners given to the
            // quad. The point (0, -2, 2) gives u = 1 and v = 1.
            const float u = (hit.x + 10.0f) / 20.0f * 2.0f, v = (hit.z + 8.0f) / 20.0f * 2.0f;
            // Only texels hit well inside, away from rounding at their edges.
            const float fu = u * 8.0f - std::floor(u * 8.0f), fv = v * 8.0f - std::floor(v * 8.0f);
            // For u = 0.3 the position is 2.4 texels, 0.4 into its texel, and is kept. For u =
            // 0.26 it is 2.08, only 0.08 in, and is skipped.
            if (fu < 0.1f || fu > 0.9f || fv < 0.1f || fv > 0.9f)
                continue;
            EXPECT_EQ(Pixel(px, py), VxSampleTexture(raster, u, v, kFilterNearest, kAddressWrap))
                << px << "," << py << " u " << u << " v " << v;
            ++compared;
        }
    // Guards against a loop that skips nearly everything and so passes without comparing.
    EXPECT_GT(compared, 300);
}

TEST_F(Scene3D, OpaqueByDepthThenTransparentFarToNear) {
    // The near panel is made first, so drawing in creation order without a depth test would leave
    // red on top of blue.
    Panel(-4, -4, 4, 4, 2, Material(VxColor(0, 0, 1, 1)));
    Panel(-6, -6, 6, 6, 5, Material(VxColor(1, 0, 0, 1))); // farther, made later
    // Standard blending: source * alpha + destination * (1 - alpha). The result depends on the
    // order of drawing, which is what the last checks measure.
    auto glass = [&](const VxColor &c) {
        CKMaterial *m = Material(c);
        m->EnableAlphaBlend();
        m->SetSourceBlend(kBlendSrcAlpha);
        m->SetDestBlend(kBlendInvSrcAlpha);
        return m;
    };
    Panel(-1, -1, 1, 1, 0, glass(VxColor(0, 1, 0, 0.5f))); // near, made first
    Panel(-1, -1, 1, 1, 1, glass(VxColor(1, 1, 1, 0.5f))); // behind it
    Render();
    // At depth 12 the blue panel reaches 4 / 12 * 400 = 133 pixels from the centre, and at depth
    // 15 the red one reaches 160. So 120 pixels out is blue and 145 is red alone.
    EXPECT_EQ(Pixel(400 - 120, 300), 0xFF0000FFu); // the near opaque panel wins
    EXPECT_EQ(Pixel(400 - 145, 300), 0xFFFF0000u);
    // Far to near: white over blue, then green over that.
    const std::uint32_t p = Pixel(400, 300);
    // White over blue gives (127.5, 127.5, 255), then green over that gives (64, 191, 127). In the
    // opposite order red would be about 128, so this channel tells the two orders apart.
    EXPECT_NEAR(Channel(p, 16), 64, 2);
    EXPECT_NEAR(Channel(p, 8), 191, 2);
    EXPECT_NEAR(Channel(p, 0), 127, 2);
}

TEST_F(Scene3D, PointLightFallsOffWithDistanceAndRange) {
    // A floor of 21 x 21 vertices one unit apart, seen from above.
    auto *mesh = CKCast<CKMesh>(m_Context.CreateObject(CKCID_MESH, "floor"), CKCID_MESH);
    mesh->SetVertexCount(21 * 21);
    // Vertex j * 21 + i sits at (i - 10, 0, j - 10), so the origin is vertex 220. Whole-unit
    // spacing puts a vertex under every point checked below.
    for (int j = 0; j <= 20; ++j)
        for (int i = 0; i <= 20; ++i)
            mesh->SetVertexPosition(j * 21 + i, VxVector(float(i - 10), 0.0f, float(j - 10)));
    mesh->SetFaceCount(2 * 20 * 20);
    for (int j = 0, f = 0; j < 20; ++j)
        for (int i = 0; i < 20; ++i) {
            const int a = j * 21 + i;
            // Here a + 21 is the same column in the next row, so the two triangles split the cell
            // along the diagonal from a to a + 22.
            mesh->SetFaceVertexIndex(f++, a, a + 21, a + 22);
            mesh->SetFaceVertexIndex(f++, a, a + 22, a + 1);
        }
    CKMaterial *white = Material(VxColor(1, 1, 1, 1));
    // Black here and black as the scene's ambient light leave the lamp as the sole source, so the
    // formula below needs no extra term.
    white->SetAmbient(VxColor(0, 0, 0, 1));
    white->SetTwoSided(true);
    mesh->ApplyGlobalMaterial(white);
    mesh->BuildNormals();
    auto *floor = CKCast<CK3dObject>(m_Context.CreateObject(CKCID_3DOBJECT), CKCID_3DOBJECT);
    floor->SetCurrentMesh(mesh);

    auto *light = CKCast<CKLight>(m_Context.CreateObject(CKCID_LIGHT, "lamp"), CKCID_LIGHT);
    const VxVector lamp(0, 2, 0);
    light->SetPosition(&lamp);
    // Attenuation is 1 / (1 + 0.25 * d * d). The range is a separate cut-off: at d = 5 the formula
    // alone would still leave some light.
    light->SetConstantAttenuation(1.0f);
    light->SetLinearAttenuation(0.0f);
    light->SetQuadraticAttenuation(0.25f);
    light->SetRange(5.0f);
    m_Rc->SetAmbientLight(VxColor(0, 0, 0, 1));
    const VxVector eye(0, 10, 0), down(0, -1, 0), north(0, 0, 1);
    m_Camera->SetPosition(&eye);
    // Looking straight down, the view direction lies along the Y axis, so the up direction has to
    // be another one: +Z becomes the top of the picture.
    m_Camera->SetOrientation(&down, &north);
    Render();

    // cos / (1 + d^2 / 4) at the vertices (r, 0, 0), d^2 = r^2 + 4.
    for (float r : {0.0f, 1.0f, 2.0f, 3.0f}) {
        // The lamp is 2 above the floor, so the cosine is 2 / d. At r = 0, d is 2 and the result
        // is 1 / 2 * 255 = 127.5; at r = 3, d * d is 13 and about 33 is left.
        const float d = std::sqrt(r * r + 4.0f);
        const float expected = (2.0f / d) / (1.0f + 0.25f * d * d) * 255.0f;
        VxVector at(r, 0, 0), screen;
        ASSERT_TRUE(m_Rc->Transform(&screen, &at));
        // The nearest pixel is taken because the value is exact at the vertex alone. The tolerance
        // of 3 covers what remains of the offset.
        const std::uint32_t p =
            Pixel(static_cast<int>(std::lround(screen.x)), static_cast<int>(std::lround(screen.y)));
        EXPECT_NEAR(Channel(p, 16), expected, 3.0f) << "r " << r;
        EXPECT_EQ(Channel(p, 16), Channel(p, 0));
    }
    // Beyond the range: dark.
    VxVector far(7, 0, 0), screen;
    ASSERT_TRUE(m_Rc->Transform(&screen, &far));
    EXPECT_EQ(Pixel(static_cast<int>(screen.x), static_cast<int>(screen.y)), 0xFF000000u);
}

TEST_F(Scene3D, ChannelsMultiplyTheFacesThatCarryThem) {
    CK3dObject *panel = Panel(-2, -2, 2, 2, 0, Material(VxColor(1, 1, 1, 1)));
    CKMesh *mesh = panel->GetCurrentMesh();
    const int channel = mesh->AddChannel(Material(VxColor(0.5f, 0.5f, 0.5f, 1)));
    ASSERT_EQ(channel, 0);
    // Face 0 is the upper-left half (corners 0, 1, 2), face 1 the lower-right.
    mesh->ChangeFaceChannelMask(1, 0, 1);
    Render();
    // The panel reaches 80 pixels from the centre, so both points lie well inside, one on each
    // side of the diagonal. White times 0.5 is 127.5, stored as 0x80.
    EXPECT_EQ(Pixel(400 - 40, 300 - 20), 0xFF808080u);
    EXPECT_EQ(Pixel(400 + 40, 300 + 20), 0xFFFFFFFFu);
    // An inactive channel is left out of the drawing although face 0 still carries its bit.
    mesh->ActivateChannel(channel, false);
    Render();
    EXPECT_EQ(Pixel(400 - 40, 300 - 20), 0xFFFFFFFFu);
}

TEST_F(Scene3D, LinearFogBlendsByDepth) {
    Panel(-2, -2, 2, 2, 0, Material(VxColor(0, 0, 0, 1))); // view depth 10
    m_Rc->SetState(CKRS_FOGENABLE, 1);
    m_Rc->SetFogMode(3);
    // At depth 10 the fog factor is (15 - 10) / (15 - 5) = 0.5, half of the black panel and half
    // of the white fog, hence about 128.
    m_Rc->SetFogStart(5.0f);
    m_Rc->SetFogEnd(15.0f);
    m_Rc->SetFogColor(0xFFFFFFFFu);
    Render();
    EXPECT_NEAR(Channel(Pixel(400, 300), 8), 128, 2);
    m_Rc->SetState(CKRS_FOGENABLE, 0);
    Render();
    EXPECT_EQ(Pixel(400, 300), 0xFF000000u);
}

// Callbacks record what ran, in order.
std::vector<std::string> g_Calls;
// Switching fog off here affects the drawing that follows it, which makes it visible in the pixels
// that this runs before the entity is drawn. Post switches it on again.
bool Pre(CKRenderContext *rc, CKRenderObject *, void *) {
    g_Calls.push_back("pre");
    rc->SetState(CKRS_FOGENABLE, 0);
    return true;
}
bool Post(CKRenderContext *rc, CKRenderObject *, void *) {
    g_Calls.push_back("post");
    rc->SetState(CKRS_FOGENABLE, 1);
    return true;
}
bool Once(CKRenderContext *, CKRenderObject *, void *) {
    g_Calls.push_back("once");
    return true;
}
// The returned flag tells the renderer whether the callback did the drawing: true suppresses the
// entity's own drawing, false lets it go ahead. The argument points to the caller's variable, so
// that must live as long as the registration.
bool Instead(CKRenderContext *, CKRenderObject *, void *drawn) {
    g_Calls.push_back("instead");
    return *static_cast<bool *>(drawn);
}

TEST_F(Scene3D, RenderCallbacksWrapOrReplaceTheDrawing) {
    // The list is global and outlives a test, so it's emptied before anything is recorded.
    g_Calls.clear();
    CK3dObject *panel = Panel(-2, -2, 2, 2, 0, Material(VxColor(1, 0, 0, 1)));
    bool drawnByCallback = true;
    EXPECT_TRUE(panel->AddPreRenderCallBack(Pre, nullptr));
    // The same function with the same argument is refused a second time, so Pre shows up once per
    // frame.
    EXPECT_FALSE(panel->AddPreRenderCallBack(Pre, nullptr));
    // The last argument makes the callback temporary: it runs in the first frame and is missing
    // from the second list.
    EXPECT_TRUE(panel->AddPreRenderCallBack(Once, nullptr, true));
    EXPECT_TRUE(panel->AddPostRenderCallBack(Post, nullptr));
    panel->SetRenderCallBack(Instead, &drawnByCallback);
    // Fog on for the frame; the pre-render callback takes it off for the panel.
    m_Rc->SetState(CKRS_FOGENABLE, 1);
    // The fog ends at depth 1 and the panel is at 10, so with fog left on it would come out fully
    // green. A red panel proves that Pre took effect in time.
    m_Rc->SetFogColor(0xFF00FF00u);
    m_Rc->SetFogStart(0.0f);
    m_Rc->SetFogEnd(1.0f);
    Render();
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"pre", "once", "instead", "post"}));
    EXPECT_EQ(Pixel(400, 300), 0xFF000000u) << "the callback drew instead";
    drawnByCallback = false;
    g_Calls.clear();
    Render();
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"pre", "instead", "post"}));
    EXPECT_EQ(Pixel(400, 300), 0xFFFF0000u) << "drawn normally, without fog";
    // Post has restored the state after the panel, so what a callback changes for one entity needs
    // its counterpart to undo it.
    EXPECT_EQ(m_Rc->GetState(CKRS_FOGENABLE), 1u);
    panel->RemoveRenderCallBack();
    // Removal needs the same pair of function and argument that was registered.
    EXPECT_TRUE(panel->RemovePreRenderCallBack(Pre, nullptr));
    EXPECT_TRUE(panel->RemovePostRenderCallBack(Post, nullptr));
    g_Calls.clear();
    Render();
    EXPECT_TRUE(g_Calls.empty());
}

TEST_F(Scene3D, SpritesHaveRenderCallbacksToo) {
    g_Calls.clear();
    auto *sprite = CKCast<CK2dEntity>(m_Context.CreateObject(CKCID_2DENTITY, "s"), CKCID_2DENTITY);
    sprite->SetRect(VxRect(0, 0, 4, 4));
    sprite->AddPreRenderCallBack(Once, nullptr, true);
    sprite->AddPostRenderCallBack(Post, nullptr);
    Render();
    Render();
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"once", "post", "post"}));
}

TEST_F(Scene3D, EntitiesDrawnNowKeepOrSetTheWorldMatrix) {
    CK3dObject *panel = Panel(-1, -1, 1, 1, 0, Material(VxColor(1, 1, 1, 1)));
    // Hiding takes the panel out of the frame, but the direct Render call below still draws it.
    panel->Show(CKHIDE);
    Render();
    EXPECT_EQ(Pixel(400, 300), 0xFF000000u) << "hidden";
    // Drawn now with its own matrix, then shifted by a world matrix kept.
    EXPECT_TRUE(panel->Render(m_Rc));
    EXPECT_EQ(Pixel(400, 300), 0xFFFFFFFFu);
    VxMatrix shifted;
    shifted.SetIdentity();
    // Row 3 of the matrix holds the translation, so this moves by 5 along x.
    shifted[3][0] = 5.0f;
    m_Rc->SetWorldTransformationMatrix(shifted);
    // A direct draw doesn't clear, so without this the white panel from the previous draw would
    // still be at the centre.
    m_Rc->Clear(CK_RENDER_CLEARBACK | CK_RENDER_CLEARZ);
    // The panel's own matrix is passed over for the one set above, which puts its centre at 400 +
    // 5 / 10 * 400 = 600.
    EXPECT_TRUE(panel->Render(m_Rc, CKRENDER_DONTSETMATRIX));
    EXPECT_EQ(Pixel(400, 300), 0xFF000000u);
    EXPECT_EQ(Pixel(600, 300), 0xFFFFFFFFu);
    EXPECT_FALSE(panel->Render(nullptr));
}

TEST_F(Scene3D, AHiddenMeshIsNotDrawnByItsEntity) {
    CK3dObject *panel = Panel(-1, -1, 1, 1, 0, Material(VxColor(1, 1, 1, 1)));
    // The entity itself stays visible. Its mesh has a visibility of its own, and both have to
    // allow the drawing.
    panel->GetCurrentMesh()->Show(CKHIDE);
    Render();
    EXPECT_EQ(Pixel(400, 300), 0xFF000000u);
    panel->GetCurrentMesh()->Show(CKSHOW);
    Render();
    EXPECT_EQ(Pixel(400, 300), 0xFFFFFFFFu);
}

TEST_F(Scene3D, StencilOnlyAndInvertedCulling) {
    CK3dObject *mirror = Panel(-1, -1, 1, 1, 0, Material(VxColor(1, 1, 1, 1)));
    // The first argument adds flags and the second removes them. With this flag the panel writes
    // stencil values but no colour.
    mirror->ModifyMoveableFlags(VX_MOVEABLE_STENCILONLY, 0);
    m_Rc->SetState(CKRS_STENCILENABLE, 1);
    m_Rc->SetState(CKRS_STENCILPASS, 3); // replace
    m_Rc->SetState(CKRS_STENCILREF, 255);
    Render();
    EXPECT_EQ(Pixel(400, 300), 0xFF000000u);
    // The reference value is stored where the panel covers the view, and the corner keeps the
    // cleared 0.
    EXPECT_EQ(m_Rc->GetBackBuffer().Stencil(400, 300), 255);
    EXPECT_EQ(m_Rc->GetBackBuffer().Stencil(5, 5), 0);
    m_Rc->SetState(CKRS_STENCILENABLE, 0);

    // A panel seen from behind is culled, unless its matrix is flagged as
    // mirrored.
    mirror->Show(CKHIDE);
    // The same corners as a panel but listed counter-clockwise, so the camera sees the back of a
    // one-sided material.
    const VxVector back[4] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    CK3dObject *turned = Quad(back, Material(VxColor(0, 1, 0, 1)));
    Render();
    EXPECT_EQ(Pixel(400, 300), 0xFF000000u);
    // The flag reverses which winding is culled. Corners and matrix are unchanged, yet the quad
    // now appears.
    turned->ModifyMoveableFlags(VX_MOVEABLE_INDIRECTMATRIX, 0);
    Render();
    EXPECT_EQ(Pixel(400, 300), 0xFF00FF00u);
}

TEST_F(Scene3D, OnlyEntitiesActiveInTheCurrentSceneAreDrawn) {
    auto *level = CKCast<CKLevel>(m_Context.CreateObject(CKCID_LEVEL, "Level"), CKCID_LEVEL);
    auto *scene = CKCast<CKScene>(m_Context.CreateObject(CKCID_SCENE, "Scene"), CKCID_SCENE);
    m_Context.SetCurrentLevel(level);
    level->AddScene(scene);
    level->LaunchScene(scene);
    ASSERT_EQ(level->GetCurrentScene(), scene);
    // A body part is drawn through its character.
    auto *character = CKCast<CKCharacter>(m_Context.CreateObject(CKCID_CHARACTER, "C"), CKCID_CHARACTER);
    auto *part = CKCast<CKBodyPart>(m_Context.CreateObject(CKCID_BODYPART, "P"), CKCID_BODYPART);
    character->AddBodyPart(part);
    CK3dObject *panel = Panel(-1, -1, 1, 1, 0, Material(VxColor(1, 1, 1, 1)));
    // The part borrows the mesh, and the panel is hidden so that no white pixel can come from it.
    part->SetCurrentMesh(panel->GetCurrentMesh());
    panel->Show(CKHIDE);
    Render();
    EXPECT_EQ(Pixel(400, 300), 0xFF000000u) << "not in the scene";
    EXPECT_EQ(m_Rc->Pick(400, 300), nullptr);
    scene->AddObjectToScene(character);
    // Picking follows the same rule as drawing: adding the character is enough to make its part
    // hittable, though the part itself isn't active in the scene.
    EXPECT_EQ(m_Rc->Pick(400, 300), part);
    EXPECT_TRUE(scene->IsObjectActive(character));
    EXPECT_FALSE(scene->IsObjectActive(part));
    Render();
    EXPECT_EQ(Pixel(400, 300), 0xFFFFFFFFu);
    // A light behind the panel darkens it only once it is in the scene.
    auto *light = CKCast<CKLight>(m_Context.CreateObject(CKCID_LIGHT, "L"), CKCID_LIGHT);
    // The panel faces -Z and the light is on the other side, so it adds nothing. Its presence
    // alone ends the unlit case in which the diffuse colour is shown in full.
    const VxVector behind(0, 0, 5);
    light->SetPosition(&behind);
    Render();
    EXPECT_EQ(Pixel(400, 300), 0xFFFFFFFFu);
    scene->AddObjectToScene(light);
    Render();
    EXPECT_LT(Channel(Pixel(400, 300), 16), 64);
    scene->DeActivate(character);
    EXPECT_FALSE(scene->IsObjectActive(character));
    Render();
    EXPECT_EQ(Pixel(400, 300), 0xFF000000u);
}

TEST_F(Scene3D, TextureRenderTargetTakesTheDrawing) {
    Panel(-1, -1, 1, 1, 0, Material(VxColor(1, 1, 1, 1)));
    auto *target = CKCast<CKTexture>(m_Context.CreateObject(CKCID_TEXTURE, "target"), CKCID_TEXTURE);
    ASSERT_TRUE(target->Create(16, 16, 32));
    // No frame has been rendered yet, so the screen is cleared to black here to give the later
    // check a known value.
    m_Rc->Clear(CK_RENDER_CLEARBACK);
    ASSERT_TRUE(m_Rc->SetRenderTarget(target));
    EXPECT_EQ(m_Rc->GetRenderTarget(), target);
    // Blue differs from the screen's black, so a clear that reached the wrong buffer would be
    // noticed.
    m_Rc->SetClearColor(0xFF0000FFu);
    m_Rc->Render(CK_RENDER_DEFAULTSETTINGS);
    ASSERT_TRUE(m_Rc->SetRenderTarget(nullptr));
    EXPECT_EQ(m_Rc->GetRenderTarget(), nullptr);
    EXPECT_EQ(m_Rc->GetBackBuffer().Width(), 800);
    EXPECT_EQ(Pixel(400, 300), 0xFF000000u) << "the screen is left alone";
    const auto *pixels = reinterpret_cast<const std::uint32_t *>(target->LockSurfacePtr());
    // The panel spans a fifth of the view across the middle (x 6.4..9.6).
    EXPECT_EQ(pixels[8 * 16 + 8], 0xFFFFFFFFu);
    EXPECT_EQ(pixels[0], 0xFF0000FFu);
    target->ReleaseSurfacePtr();
    auto *empty = CKCast<CKTexture>(m_Context.CreateObject(CKCID_TEXTURE, "empty"), CKCID_TEXTURE);
    // This texture has had no Create call and so has no surface to draw into; the call reports
    // false.
    EXPECT_FALSE(m_Rc->SetRenderTarget(empty));
}

TEST_F(Scene3D, OrthographicAndTargetCameras) {
    Panel(1, -1, 3, 1, 0, Material(VxColor(1, 1, 1, 1))); // to the right of the axis
    m_Camera->SetProjectionType(CK_ORTHOGRAPHICPROJECTION);
    // The half width is 1 / 0.25 = 4 units, so one unit is 100 pixels.
    m_Camera->SetOrthographicZoom(0.25f); // four units either side
    Render();
    // x 1..3 of -4..4 across 800 pixels: 500..700, whatever the depth.
    EXPECT_EQ(Pixel(510, 300), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(690, 300), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(490, 300), 0xFF000000u);
    EXPECT_EQ(Pixel(710, 300), 0xFF000000u);

    // Made as a target camera and cast to its base class. It shares nothing with the fixture's
    // camera, so the angle and planes have to be set again.
    auto *follower = CKCast<CKCamera>(m_Context.CreateObject(CKCID_TARGETCAMERA, "Follower"), CKCID_CAMERA);
    auto *target = CKCast<CK3dEntity>(m_Context.CreateObject(CKCID_3DENTITY, "Target"), CKCID_3DENTITY);
    const VxVector from(0, 0, -10), at(0, 0, 5);
    follower->SetPosition(&from);
    target->SetPosition(&at);
    follower->SetTarget(target);
    follower->SetFov(kHalfPi);
    follower->SetFrontPlane(1.0f);
    follower->SetBackPlane(100.0f);
    m_Rc->AttachViewpointToCamera(follower);
    Render();
    // In perspective x 1..3 at depth 10 covers columns 440..520, and 480 is the middle. Half a
    // turn mirrors that to 280..360, with 320 in the middle.
    EXPECT_EQ(Pixel(480, 300), 0xFFFFFFFFu);
    // Rolled half a turn, the panel shows on the left.
    follower->Roll(2.0f * kHalfPi);
    Render();
    EXPECT_EQ(Pixel(320, 300), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(480, 300), 0xFF000000u);
}

} // namespace
