// The 3D side of the render context: the camera's projection, world-space
// primitives, 3D objects drawn as flat-shaded triangles with a depth buffer,
// and picking along the same projection.

#include "engine/CK3dEntity.h"
#include "engine/CKContext.h"
#include "engine/CKMaterial.h"
#include "engine/CKMesh.h"
#include "engine/CKRenderContext.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// v * M for a point, with the w the projection needs.
struct Clip {
    float x, y, z, w;
};

Clip Project(const VxMatrix &p, const VxVector &v) {
    return {v.x * p[0][0] + v.y * p[1][0] + v.z * p[2][0] + p[3][0],
            v.x * p[0][1] + v.y * p[1][1] + v.z * p[2][1] + p[3][1],
            v.x * p[0][2] + v.y * p[1][2] + v.z * p[2][2] + p[3][2],
            v.x * p[0][3] + v.y * p[1][3] + v.z * p[2][3] + p[3][3]};
}

std::uint32_t Shade(const VxColor &diffuse, float shade) {
    return VxColor(diffuse.r * shade, diffuse.g * shade, diffuse.b * shade, diffuse.a).GetRGBA();
}

} // namespace

void CKRenderContext::AttachViewpointToCamera(CKCamera *camera) {
    m_Camera = camera ? camera->GetID() : 0;
    UpdateProjection();
}

CKCamera *CKRenderContext::GetAttachedCamera() const {
    return CKCast<CKCamera>(m_Context->GetObject(m_Camera), CKCID_CAMERA);
}

CK3dEntity *CKRenderContext::GetViewpoint() const {
    return GetAttachedCamera();
}

void CKRenderContext::UpdateProjection() {
    const CKCamera *camera = GetAttachedCamera();
    if (!camera)
        return;
    const float width = m_ViewRect.GetWidth(), height = m_ViewRect.GetHeight();
    const float n = camera->GetFrontPlane(), f = camera->GetBackPlane();
    if (!(width > 0.0f) || !(height > 0.0f) || !(f > n))
        return;
    float aspect = width / height;
    if (m_RenderOptions & CK_RENDER_USECAMERARATIO) {
        int w = 0, h = 0;
        camera->GetAspectRatio(w, h);
        if (w > 0 && h > 0)
            aspect = static_cast<float>(w) / static_cast<float>(h);
    }
    const float cot = 1.0f / std::tan(camera->GetFov() * 0.5f);
    m_Projection.Clear();
    m_Projection[0][0] = cot;
    m_Projection[1][1] = cot * aspect;
    m_Projection[2][2] = f / (f - n);
    m_Projection[2][3] = 1.0f;
    m_Projection[3][2] = -n * f / (f - n);
}

void CKRenderContext::PrepareCameras(CKDWORD /*flags*/) {
    UpdateProjection();
}

const VxMatrix &CKRenderContext::GetViewTransformationMatrix() const {
    if (const CKCamera *camera = GetAttachedCamera())
        m_View = camera->GetInverseWorldMatrix();
    else
        m_View.SetIdentity();
    return m_View;
}

bool CKRenderContext::Transform(VxVector *dest, const VxVector *src, const CK3dEntity *ref) const {
    const CKCamera *camera = GetAttachedCamera();
    if (!dest || !src || !camera)
        return false;
    VxVector world = *src, view;
    if (ref)
        Vx3DMultiplyMatrixVector(&world, ref->GetWorldMatrix(), src);
    Vx3DMultiplyMatrixVector(&view, GetViewTransformationMatrix(), &world);
    if (view.z < camera->GetFrontPlane())
        return false;
    const Clip c = Project(m_Projection, view);
    if (!(c.w > 0.0f))
        return false;
    const float nx = c.x / c.w, ny = c.y / c.w;
    dest->x = m_ViewRect.left + (nx + 1.0f) * m_ViewRect.GetWidth() * 0.5f;
    dest->y = m_ViewRect.top + (1.0f - ny) * m_ViewRect.GetHeight() * 0.5f;
    dest->z = c.z / c.w;
    return true;
}

bool CKRenderContext::ScreenRay(float x, float y, VxVector *start, VxVector *end) const {
    const VxRect &r = m_ViewRect;
    if (x < r.left || y < r.top || x > r.right || y > r.bottom)
        return false;
    const float h = r.bottom - r.top;
    const float k = 1.0f / (r.right - r.left);
    const VxMatrix &p = m_Projection;
    if (p[3][2] == 0.0f)
        return false;
    const float nx = (x - r.left) * k * 2.0f - 1.0f;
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

CK3dEntity *CKRenderContext::Pick(float x, float y, VxIntersectionDesc *desc) const {
    VxVector start, end;
    if (!ScreenRay(x, y, &start, &end))
        return nullptr;
    const CK3dEntity *viewpoint = GetViewpoint();
    CK3dEntity *best = nullptr;
    VxIntersectionDesc bestDesc;
    float bestDistance = std::numeric_limits<float>::max();
    for (CKObject *o : m_Context->GetObjectListByType(CKCID_3DENTITY, true)) {
        auto *e = CKCast<CK3dEntity>(o, CKCID_3DENTITY);
        if (!e || e == viewpoint || !e->IsVisible() || !(e->GetMoveableFlags() & VX_MOVEABLE_PICKABLE))
            continue;
        VxIntersectionDesc d;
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

bool CKRenderContext::TransformVertices(const VxDrawPrimitiveData &data) {
    const CKCamera *camera = GetAttachedCamera();
    if (!camera)
        return false;
    VxMatrix toView;
    Vx3DMultiplyMatrix(toView, m_World, GetViewTransformationMatrix());
    const float nearPlane = camera->GetFrontPlane();
    const int stride = data.positionStride > 0 ? data.positionStride : 3 * static_cast<int>(sizeof(float));
    m_Scratch.resize(static_cast<std::size_t>(data.vertexCount));
    for (int i = 0; i < data.vertexCount; ++i) {
        float p[3];
        std::memcpy(p, static_cast<const std::uint8_t *>(data.positions) + std::size_t(i) * stride, sizeof p);
        const VxVector local(p[0], p[1], p[2]);
        VxVector view;
        Vx3DMultiplyMatrixVector(&view, toView, &local);
        VxScreenVertex &v = m_Scratch[static_cast<std::size_t>(i)];
        const Clip c = Project(m_Projection, view);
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

void CKRenderContext::Draw3DScene() {
    const CKCamera *camera = GetAttachedCamera();
    if (!camera)
        return;
    const float nearPlane = camera->GetFrontPlane();
    const VxMatrix &view = GetViewTransformationMatrix();
    std::vector<CK3dEntity *> entities;
    for (CKObject *o : m_Context->GetObjectListByType(CKCID_3DENTITY, true))
        if (auto *e = CKCast<CK3dEntity>(o, CKCID_3DENTITY);
            e && e != camera && e->IsVisible() && e->GetCurrentMesh())
            entities.push_back(e);
    std::stable_sort(entities.begin(), entities.end(), [](const CK3dEntity *a, const CK3dEntity *b) {
        return a->GetZOrder() < b->GetZOrder();
    });
    std::vector<VxVector> viewPositions;
    for (CK3dEntity *e : entities) {
        if (e->IsToBeDeleted())
            continue;
        const CKRenderObject::RenderScope scope(e, this);
        if (scope.Replaced() || !e->GetCurrentMesh())
            continue;
        const CKMesh *mesh = e->GetCurrentMesh();
        VxMatrix toView;
        Vx3DMultiplyMatrix(toView, e->GetWorldMatrix(), view);
        viewPositions.resize(static_cast<std::size_t>(mesh->GetVertexCount()));
        for (int i = 0; i < mesh->GetVertexCount(); ++i) {
            VxVector local;
            mesh->GetVertexPosition(i, &local);
            Vx3DMultiplyMatrixVector(&viewPositions[static_cast<std::size_t>(i)], toView, &local);
        }
        std::vector<VxScreenVertex> recorded;
        for (int face = 0; face < mesh->GetFaceCount(); ++face) {
            int idx[3];
            if (!mesh->GetFaceVertexIndex(face, idx[0], idx[1], idx[2]))
                continue;
            bool valid = true;
            for (int i : idx)
                valid = valid && i >= 0 && i < mesh->GetVertexCount();
            if (!valid)
                continue;
            const VxVector a = viewPositions[static_cast<std::size_t>(idx[0])];
            const VxVector b = viewPositions[static_cast<std::size_t>(idx[1])];
            const VxVector c = viewPositions[static_cast<std::size_t>(idx[2])];
            VxVector normal = CrossProduct(b - a, c - a);
            if (normal.SquareMagnitude() == 0.0f)
                continue;
            normal.Normalize();
            const CKMaterial *material = mesh->GetFaceMaterial(face);
            const bool twoSided = material && material->IsTwoSided();
            // Front faces are clockwise as seen: their normal points at the viewer.
            if (!twoSided && DotProduct(normal, a) >= 0.0f)
                continue;
            const VxColor diffuse = material ? material->GetDiffuse() : VxColor(0.7f, 0.7f, 0.7f, 1.0f);
            const float shade = 0.3f + 0.7f * std::fabs(normal.z);
            const std::uint32_t color = Shade(diffuse, shade);

            // Cut the triangle at the front plane (up to four corners).
            VxVector in[3] = {a, b, c};
            VxVector poly[4];
            int count = 0;
            for (int i = 0; i < 3; ++i) {
                const VxVector &p = in[i];
                const VxVector &q = in[(i + 1) % 3];
                const bool pIn = p.z >= nearPlane, qIn = q.z >= nearPlane;
                if (pIn)
                    poly[count++] = p;
                if (pIn != qIn && count < 4) {
                    const float t = (nearPlane - p.z) / (q.z - p.z);
                    poly[count++] = p + (q - p) * t;
                }
            }
            if (count < 3)
                continue;
            m_Face.clear();
            for (int i = 0; i < count; ++i) {
                const Clip cl = Project(m_Projection, poly[i]);
                if (!(cl.w > 0.0f))
                    break;
                VxScreenVertex v;
                v.x = m_ViewRect.left + (cl.x / cl.w + 1.0f) * m_ViewRect.GetWidth() * 0.5f;
                v.y = m_ViewRect.top + (1.0f - cl.y / cl.w) * m_ViewRect.GetHeight() * 0.5f;
                v.z = cl.z / cl.w;
                v.rhw = 1.0f / cl.w;
                v.color = color;
                m_Face.push_back(v);
            }
            if (m_Face.size() < 3)
                continue;
            VxRasterState state = CurrentState({});
            state.zEnable = true;
            state.zWrite = material ? material->ZWriteEnabled() : true;
            state.zFunc = material ? material->GetZFunc() : 4;
            state.alphaBlend = material && material->AlphaBlendEnabled();
            state.srcBlend = material ? material->GetSourceBlend() : 2;
            state.dstBlend = material ? material->GetDestBlend() : 1;
            state.alphaTest = material && material->AlphaTestEnabled();
            state.alphaFunc = material ? material->GetAlphaFunc() : 8;
            state.alphaRef = material ? material->GetAlphaRef() : 0;
            state.cullMode = 1;
            m_Buffer.DrawTriangles(state, kPrimitiveTriangleFan, m_Face, {});
            if (m_Record)
                for (std::size_t i = 1; i + 1 < m_Face.size(); ++i) {
                    recorded.push_back(m_Face[0]);
                    recorded.push_back(m_Face[i]);
                    recorded.push_back(m_Face[i + 1]);
                }
        }
        if (m_Record && !recorded.empty())
            Record(CKDrawCall::kObject3D, e->GetID(), 0, kPrimitiveTriangleList, recorded.data(),
                   static_cast<int>(recorded.size()), nullptr, 0, CurrentState({}));
    }
}
