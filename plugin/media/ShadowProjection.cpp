/*
 * Projects a receiving mesh's vertices into shadow texture coordinates and decides, face by face,
 * whether the shadow channel applies. ProjectShadow first gives every vertex an outcode and
 * coordinates, then combines the outcodes of each face's corners, so the vertex pass must finish
 * before the face pass.
 */
#include "plugin/media/ShadowProjection.h"

#include "engine/CKMesh.h"

#include <cstdint>
#include <cstring>

namespace {
std::vector<CKDWORD> g_ShadowOutcodes;
} // namespace

std::vector<CKDWORD> &ShadowOutcodes() {
    return g_ShadowOutcodes;
}

void ResetShadowOutcodes() {
    // Swapping with an empty vector frees the memory; clear would keep the capacity.
    std::vector<CKDWORD>().swap(g_ShadowOutcodes);
}

CKDWORD ShadowOutcode(const VxVector &p, const ShadowFrustum &frustum) {
    CKDWORD code = 0;
    if (p.z < frustum.nearZ)
        code |= kOutsideNear;
    else if (p.z > frustum.farZ)
        code |= kOutsideFar;
    // The frustum widens with depth: at z = 5 and slope 1, x = 6 is beyond 5 and sets
    // kOutsideRight.
    const float half = p.z * frustum.slope;
    if (p.x < -half)
        code |= kOutsideLeft;
    else if (p.x > half)
        code |= kOutsideRight;
    if (p.y < -half)
        code |= kOutsideBottom;
    else if (p.y > half)
        code |= kOutsideTop;
    return code;
}

bool ProjectShadow(CKMesh &mesh, int uvChannel, CKDWORD channelBit, const VxMatrix &toCamera,
                   const VxVector &lightDir, const ShadowFrustum &frustum, float offsetU, float offsetV,
                   std::vector<CKDWORD> &outcodes) {
    CKDWORD vertexStride = 0, uvStride = 0;
    const auto *vertices = reinterpret_cast<const std::uint8_t *>(mesh.GetModifierVertices(&vertexStride));
    auto *uvs = reinterpret_cast<std::uint8_t *>(mesh.GetModifierUVs(&uvStride, uvChannel));
    const int count = mesh.GetModifierVertexCount();
    if (!vertices || !uvs || count <= 0)
        return false;
    // Entries past count may be left from a larger mesh, so nothing below may read them.
    if (outcodes.size() < static_cast<std::size_t>(count))
        outcodes.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        VxVector v;
        std::memcpy(&v, vertices + static_cast<std::size_t>(i) * vertexStride, sizeof v);
        VxVector p;
        Vx3DMultiplyMatrixVector(&p, toCamera, &v);
        outcodes[static_cast<std::size_t>(i)] = ShadowOutcode(p, frustum);
        // A vertex in the camera's own plane has no projection; it is outside
        // the frustum anyway.
        const float h = p.z != 0.0f ? 0.5f / (p.z * frustum.slope) : 0.0f;
        // The frustum's edges land on 0 and 1 before the offsets: z = 4 and slope 0.5 give h =
        // 0.25, so x = 2 gives u = 1.
        const float uv[2] = {h * p.x + offsetU + 0.5f, 0.5f - h * p.y + offsetV};
        std::memcpy(uvs + static_cast<std::size_t>(i) * uvStride, uv, sizeof uv);
    }
    mesh.ModifierUVMove();
    for (int f = 0; f < mesh.GetFaceCount(); ++f) {
        int a = 0, b = 0, c = 0;
        mesh.GetFaceVertexIndex(f, a, b, c);
        const bool valid = a >= 0 && b >= 0 && c >= 0 && a < count && b < count && c < count;
        // A shared bit means all three corners lie beyond the same plane: 0x04, 0x14 and 0x06
        // share 0x04. Corners outside different planes share none, and the face is kept because it
        // may still cross the frustum. The index check comes first, so a bad index never reaches
        // the outcodes.
        const bool outside =
            !valid || (outcodes[static_cast<std::size_t>(a)] & outcodes[static_cast<std::size_t>(b)] &
                       outcodes[static_cast<std::size_t>(c)]) != 0;
        // A normal along the light's direction, or at right angles to it, means the face is not
        // lit. The mask call takes the bits to add, then those to remove.
        if (outside || DotProduct(mesh.GetFaceNormal(f), lightDir) >= 0.0f)
            mesh.ChangeFaceChannelMask(f, 0, channelBit);
        else
            mesh.ChangeFaceChannelMask(f, channelBit, 0);
    }
    return true;
}
