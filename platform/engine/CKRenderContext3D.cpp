// The 3D side of the render context: the camera's projection, world-space
// primitives, 3D objects drawn as flat-shaded triangles with a depth buffer,
// and picking along the same projection.

#include "engine/CK3dEntity.h"
#include "engine/CKContext.h"
#include "engine/CKLevel.h"
#include "engine/CKMaterial.h"
#include "engine/CKMesh.h"
#include "engine/CKRenderContext.h"
#include "engine/CKTexture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace {

// v * M for a point, with the w the projection needs.
struct Clip {
    // After Project, w is the view depth with the perspective matrix and 1 with the orthographic
    // one, so the same division by w serves both.
    float x, y, z, w;
};

// Takes v as a row vector and leaves the division by w to the caller, who must first reject a w
// that is not positive.
Clip Project(const VxMatrix &p, const VxVector &v) {
    return {v.x * p[0][0] + v.y * p[1][0] + v.z * p[2][0] + p[3][0],
            v.x * p[0][1] + v.y * p[1][1] + v.z * p[2][1] + p[3][1],
            v.x * p[0][2] + v.y * p[1][2] + v.z * p[2][2] + p[3][2],
            v.x * p[0][3] + v.y * p[1][3] + v.z * p[2][3] + p[3][3]};
}

// True when the entity, or an entity above it, is active in the scene.
bool ActiveInScene(const CK3dEntity *e, const CKScene *scene) {
    // The walk starts at the entity itself. The step limit ends it even if the parent links form a
    // loop.
    for (int steps = 0; e && steps < 1024; e = e->GetParent(), ++steps)
        if (scene->IsObjectActive(e))
            return true;
    return false;
}

// The current level's current scene; null without a level (then every
// entity counts).
const CKScene *CurrentScene(const CKContext *context) {
    const CKLevel *level = context->GetCurrentLevel();
    return level ? level->GetCurrentScene() : nullptr;
}

} // namespace

// Keeps the camera's ID, not its pointer; null is stored as 0. Detaching leaves the old projection
// in place, because UpdateProjection returns early without a camera.
void CKRenderContext::AttachViewpointToCamera(CKCamera *camera) {
    m_Camera = camera ? camera->GetID() : 0;
    UpdateProjection();
}

// Resolves the ID anew on each call, so callers have to test the result for null.
CKCamera *CKRenderContext::GetAttachedCamera() const {
    return CKCast<CKCamera>(m_Context->GetObject(m_Camera), CKCID_CAMERA);
}

CK3dEntity *CKRenderContext::GetViewpoint() const {
    return GetAttachedCamera();
}

// Rebuilds m_Projection from the attached camera. Without a camera, with an empty view rectangle,
// or with a back plane not beyond the front plane, the previous matrix stays.
void CKRenderContext::UpdateProjection() {
    CKCamera *camera = GetAttachedCamera();
    if (!camera)
        return;
    camera->FollowTarget();
    const float width = m_ViewRect.GetWidth(), height = m_ViewRect.GetHeight();
    const float n = camera->GetFrontPlane(), f = camera->GetBackPlane();
    // The negated comparisons also turn away NaN, and they keep the divisions by height and by f -
    // n below from dividing by zero.
    if (!(width > 0.0f) || !(height > 0.0f) || !(f > n))
        return;
    float aspect = width / height;
    // The camera's own ratio replaces that of the view rectangle, unless one of its two numbers is
    // zero or negative.
    if (m_RenderOptions & CK_RENDER_USECAMERARATIO) {
        int w = 0, h = 0;
        camera->GetAspectRatio(w, h);
        if (w > 0 && h > 0)
            aspect = static_cast<float>(w) / static_cast<float>(h);
    }
    // The branches below assign just the entries they need and count on the rest being cleared.
    m_Projection.Clear();
    if (camera->GetProjectionType() == CK_ORTHOGRAPHICPROJECTION) {
        // w stays 1: no perspective.
        const float zoom = camera->GetOrthographicZoom();
        // With a zoom of 0.1, a view x of 10 lands on the right edge. Multiplying y by the aspect
        // keeps shapes undistorted when the aspect is that of the view rectangle.
        m_Projection[0][0] = zoom;
        m_Projection[1][1] = zoom * aspect;
        // Together with the next line this maps the front plane to depth 0 and the back plane to
        // 1: with n = 1 and f = 101, a view z of 51 gives 0.5.
        m_Projection[2][2] = 1.0f / (f - n);
        m_Projection[3][2] = -n / (f - n);
        m_Projection[3][3] = 1.0f;
        return;
    }
    // The field of view is the horizontal angle in radians: at a right angle cot is 1, and a point
    // with x equal to z falls on the right edge.
    const float cot = 1.0f / std::tan(camera->GetFov() * 0.5f);
    m_Projection[0][0] = cot;
    m_Projection[1][1] = cot * aspect;
    // After the division by w = z, depth runs from 0 at the front plane to 1 at the back plane.
    // For n = 1 and f = 101, z = 101 gives (102.01 - 1.01) / 101 = 1.
    m_Projection[2][2] = f / (f - n);
    m_Projection[2][3] = 1.0f;
    m_Projection[3][2] = -n * f / (f - n);
}

void CKRenderContext::PrepareCameras(CKDWORD /*flags*/) {
    UpdateProjection();
}

// Recomputes m_View on each call and returns a reference to it, so the next call overwrites what
// an earlier caller still refers to. Without a camera, view space equals world space.
const VxMatrix &CKRenderContext::GetViewTransformationMatrix() const {
    if (const CKCamera *camera = GetAttachedCamera())
        m_View = camera->GetInverseWorldMatrix();
    else
        m_View.SetIdentity();
    return m_View;
}

// Takes src in the local space of ref, or in world space without one, to screen coordinates. dest
// is written on success alone, so a false result leaves it as it was.
bool CKRenderContext::Transform(VxVector *dest, const VxVector *src, const CK3dEntity *ref) const {
    const CKCamera *camera = GetAttachedCamera();
    if (!dest || !src || !camera)
        return false;
    VxVector world = *src, view;
    if (ref)
        Vx3DMultiplyMatrixVector(&world, ref->GetWorldMatrix(), src);
    Vx3DMultiplyMatrixVector(&view, GetViewTransformationMatrix(), &world);
    // Points in front of the front plane are refused, but nothing tests the back plane: a point
    // beyond it succeeds with a depth above 1.
    if (view.z < camera->GetFrontPlane())
        return false;
    const Clip c = Project(m_Projection, view);
    if (!(c.w > 0.0f))
        return false;
    const float nx = c.x / c.w, ny = c.y / c.w;
    // For a rectangle 640 wide starting at 0, nx = 0.5 gives x = 480. The y axis is flipped, since
    // ny grows upwards and screen rows grow downwards.
    dest->x = m_ViewRect.left + (nx + 1.0f) * m_ViewRect.GetWidth() * 0.5f;
    dest->y = m_ViewRect.top + (1.0f - ny) * m_ViewRect.GetHeight() * 0.5f;
    dest->z = c.z / c.w;
    return true;
}

// Builds a ray in the camera's space, from the eye at the origin to a point on the front plane.
// Either output may be null.
bool CKRenderContext::ScreenRay(float x, float y, VxVector *start, VxVector *end) const {
    const VxRect &r = m_ViewRect;
    if (x < r.left || y < r.top || x > r.right || y > r.bottom)
        return false;
    const float h = r.bottom - r.top;
    const float k = 1.0f / (r.right - r.left);
    const VxMatrix &p = m_Projection;
    // Both projections store a multiple of the front plane distance here. At zero, end would
    // coincide with start and give no direction.
    if (p[3][2] == 0.0f)
        return false;
    const float nx = (x - r.left) * k * 2.0f - 1.0f;
    // Scaled by the width instead of the height, so the one horizontal tangent t serves both axes:
    // in a 640 by 480 rectangle the top edge gives 0.75 and the bottom edge -0.75.
    const float ny = k * ((r.top - y) * 2.0f + h);
    const CKCamera *camera = GetAttachedCamera();
    if (!camera)
        return false;
    const float t = std::tan(camera->GetFov() * 0.5f);
    const float n = camera->GetFrontPlane();
    if (start)
        *start = VxVector(0.0f, 0.0f, 0.0f);
    if (end)
        *end = VxVector(n * (nx - p[2][0]) * t, n * (ny - p[2][1] * h * k) * t, n);
    return true;
}

// Tests the ray from ScreenRay against each eligible entity and keeps the nearest hit. desc may be
// null and is left untouched when nothing is hit.
CK3dEntity *CKRenderContext::Pick(float x, float y, VxIntersectionDesc *desc) const {
    VxVector start, end;
    if (!ScreenRay(x, y, &start, &end))
        return nullptr;
    const CK3dEntity *viewpoint = GetViewpoint();
    const CKScene *scene = CurrentScene(m_Context);
    CK3dEntity *best = nullptr;
    VxIntersectionDesc bestDesc;
    float bestDistance = std::numeric_limits<float>::max();
    for (CKObject *o : m_Context->GetObjectListByType(CKCID_3DENTITY, true)) {
        auto *e = CKCast<CK3dEntity>(o, CKCID_3DENTITY);
        if (!e || e == viewpoint || !e->IsVisible() || !(e->GetMoveableFlags() & VX_MOVEABLE_PICKABLE) ||
            (scene && !ActiveInScene(e, scene)))
            continue;
        VxIntersectionDesc d;
        // The strict comparison lets the entity listed first win when two hits are equally far.
        if (e->RayIntersection(&start, &end, &d, viewpoint) > 0 && d.distance < bestDistance) {
            bestDistance = d.distance;
            bestDesc = d;
            best = e;
        }
    }
    if (best && desc)
        *desc = bestDesc;
    return best;
}

// Fills m_Scratch with one screen vertex per input vertex, writing position and rhw. The other
// fields are not set here.
bool CKRenderContext::TransformVertices(const VxDrawPrimitiveData &data) {
    const CKCamera *camera = GetAttachedCamera();
    if (!camera)
        return false;
    VxMatrix toView;
    // Joins m_World and the view matrix once, so each vertex needs a single multiplication to
    // reach view space.
    Vx3DMultiplyMatrix(toView, m_World, GetViewTransformationMatrix());
    const float nearPlane = camera->GetFrontPlane();
    // A stride of zero or less means tightly packed positions, three floats apart.
    const int stride = data.positionStride > 0 ? data.positionStride : 3 * static_cast<int>(sizeof(float));
    m_Scratch.resize(static_cast<std::size_t>(data.vertexCount));
    for (int i = 0; i < data.vertexCount; ++i) {
        float p[3];
        // Copied bytewise because a caller's stride need not keep the floats aligned.
        std::memcpy(p, static_cast<const std::uint8_t *>(data.positions) + std::size_t(i) * stride, sizeof p);
        const VxVector local(p[0], p[1], p[2]);
        VxVector view;
        Vx3DMultiplyMatrixVector(&view, toView, &local);
        VxScreenVertex &v = m_Scratch[static_cast<std::size_t>(i)];
        const Clip c = Project(m_Projection, view);
        // A rejected vertex keeps its slot, so entry i of m_Scratch still stands for vertex i.
        if (view.z < nearPlane || !(c.w > 0.0f)) {
            // Behind the front plane: the rasteriser drops its triangles.
            v.x = v.y = std::numeric_limits<float>::quiet_NaN();
            continue;
        }
        v.x = m_ViewRect.left + (c.x / c.w + 1.0f) * m_ViewRect.GetWidth() * 0.5f;
        v.y = m_ViewRect.top + (1.0f - c.y / c.w) * m_ViewRect.GetHeight() * 0.5f;
        v.z = c.z / c.w;
        v.rhw = 1.0f / c.w;
    }
    return true;
}

bool CK3dEntity::Render(CKRenderContext *renderContext, CKDWORD flags) {
    return renderContext && renderContext->DrawEntity3D(this, flags);
}

// Sets m_World, which DrawMesh reads in place of the entity's own matrix. With
// CKRENDER_DONTSETMATRIX the matrix already in m_World is used. The result is true even if there
// was no visible mesh to draw.
bool CKRenderContext::DrawEntity3D(CK3dEntity *entity, CKDWORD flags) {
    if (!entity)
        return false;
    if (!(flags & CKRENDER_DONTSETMATRIX))
        m_World = entity->GetWorldMatrix();
    // The scope lives until the function returns and so spans the mesh drawing. When it reports a
    // replacement, the mesh is skipped.
    const CKRenderObject::RenderScope scope(entity, this);
    if (!scope.Replaced())
        if (CKMesh *mesh = entity->GetCurrentMesh(); mesh && mesh->IsVisible())
            DrawMesh(mesh, entity);
    return true;
}

namespace {

// Stops at the first null material. One blended material is enough to count the whole mesh as
// transparent.
bool HasTransparentMaterial(const CKMesh *mesh) {
    for (int i = 0; const CKMaterial *m = mesh->GetMaterial(i); ++i)
        if (m->AlphaBlendEnabled())
            return true;
    return false;
}

} // namespace

// Returns the opaque entities first and then the transparent ones, so that blending finds the
// opaque colours already drawn. An entity without a mesh is listed if it has a render callback.
std::vector<CK3dEntity *> CKRenderContext::EntitiesToDraw() const {
    const CKCamera *camera = GetAttachedCamera();
    const CKScene *scene = CurrentScene(m_Context);
    std::vector<CK3dEntity *> opaque, transparent;
    for (CKObject *o : m_Context->GetObjectListByType(CKCID_3DENTITY, true)) {
        auto *e = CKCast<CK3dEntity>(o, CKCID_3DENTITY);
        if (!e || e == camera || !e->IsVisible() || (!e->GetCurrentMesh() && !e->HasRenderCallBack()))
            continue;
        if (scene && !ActiveInScene(e, scene))
            continue;
        const CKMesh *mesh = e->GetCurrentMesh();
        const bool last = e->IsRenderAsTransparent() || (mesh && HasTransparentMaterial(mesh));
        (last ? transparent : opaque).push_back(e);
    }
    // Entities flagged render-first lead, whatever their z order: a flagged one with order 5
    // precedes an unflagged one with order 1. Ties keep the list order.
    std::stable_sort(opaque.begin(), opaque.end(), [](const CK3dEntity *a, const CK3dEntity *b) {
        const bool firstA = a->GetMoveableFlags() & VX_MOVEABLE_RENDERFIRST;
        const bool firstB = b->GetMoveableFlags() & VX_MOVEABLE_RENDERFIRST;
        if (firstA != firstB)
            return firstA;
        return a->GetZOrder() < b->GetZOrder();
    });
    // Far to near by the depth of the box centre (the origin without a mesh).
    const VxMatrix &view = GetViewTransformationMatrix();
    auto depth = [&](const CK3dEntity *e) {
        const VxBbox box = e->GetBoundingBox();
        VxVector centre;
        if (box.IsValid())
            centre = (box.Min + box.Max) * 0.5f;
        else
            e->GetPosition(&centre);
        VxVector v;
        Vx3DMultiplyMatrixVector(&v, view, &centre);
        return v.z;
    };
    // Depths are computed once per entity here, not again in each comparison of the sort.
    std::vector<std::pair<float, CK3dEntity *>> sorted;
    for (CK3dEntity *e : transparent)
        sorted.emplace_back(depth(e), e);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto &a, const auto &b) { return a.first > b.first; });
    for (const auto &[z, e] : sorted)
        opaque.push_back(e);
    return opaque;
}

void CKRenderContext::Draw3DScene() {
    if (!GetAttachedCamera())
        return;
    // A render callback may destroy entities still on the list: the frame
    // holds their memory, and they are skipped.
    for (CK3dEntity *e : EntitiesToDraw())
        if (!e->IsToBeDeleted())
            DrawEntity3D(e, CKRENDER_DEFAULT);
}

// ---- Render target ------------------------------------------------------------------

CKTexture *CKRenderContext::GetRenderTarget() const {
    return CKCast<CKTexture>(m_Context->GetObject(m_Target), CKCID_TEXTURE);
}

// Ends any current texture target before starting the next, so a false result leaves drawing
// directed at the screen. Null just returns to the screen.
bool CKRenderContext::SetRenderTarget(CKTexture *texture) {
    // Back to the screen first: what was drawn goes into the texture.
    if (CKTexture *current = GetRenderTarget()) {
        if (std::uint8_t *pixels = current->LockSurfacePtr()) {
            // The smaller of both sizes bounds the copy, and rows go one by one because the two
            // widths may differ.
            const int w = std::min(current->GetWidth(), m_Buffer.Width());
            const int h = std::min(current->GetHeight(), m_Buffer.Height());
            for (int y = 0; y < h; ++y)
                std::memcpy(pixels + std::size_t(y) * current->GetWidth() * 4,
                            std::as_const(m_Buffer).Pixels() + std::size_t(y) * m_Buffer.Width(),
                            std::size_t(w) * 4);
            current->ReleaseSurfacePtr();
        }
    }
    // Tests the ID, not the texture found above: if the texture is gone, the copy is skipped but
    // the screen buffer and its view rectangle still come back.
    if (m_Target) {
        std::swap(m_Buffer, m_Screen);
        m_ViewRect = m_ScreenView;
        m_Target = 0;
    }
    if (!texture)
        return true;
    if (!CanRenderToTexture())
        return false;
    const int w = texture->GetWidth(), h = texture->GetHeight();
    // A trial lock: a texture whose surface cannot be locked now is refused before any buffer is
    // swapped.
    if (w <= 0 || h <= 0 || !texture->LockSurfacePtr())
        return false;
    texture->ReleaseSurfacePtr();
    // From here m_Screen holds the screen's pixels and m_Buffer the spare buffer, until the next
    // call swaps them back.
    std::swap(m_Buffer, m_Screen);
    if (m_Buffer.Width() != w || m_Buffer.Height() != h)
        m_Buffer.Resize(w, h);
    // The view rectangle has to be saved before the next line replaces it with the texture's full
    // size.
    m_ScreenView = m_ViewRect;
    m_ViewRect = VxRect(0, 0, static_cast<float>(w), static_cast<float>(h));
    m_Target = texture->GetID();
    return true;
}
