/*
 * Prepares shadow pictures and the coordinates that lay them on a floor. PrepareShadowTexture
 * moves the painted strength into alpha, the form ShadeShadowPixels expects when it derives the
 * colour channels. ProjectPlanarUVs works apart from both, on raw vertex and coordinate buffers.
 */
#include "plugin/media/PlanarMapping.h"

#include "engine/CKTexture.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace {

std::set<CK_ID> g_PreparedShadowTextures;

} // namespace

bool PrepareShadowTexture(CKTexture *texture) {
    if (!texture)
        return false;
    // A second pass would read red from pixels already turned black and wipe the alpha. A failed
    // lock is not recorded, so a later call tries again.
    if (g_PreparedShadowTextures.contains(texture->GetID()))
        return true;
    auto *pixels = reinterpret_cast<std::uint32_t *>(texture->LockSurfacePtr());
    const int count = texture->GetWidth() * texture->GetHeight();
    if (!pixels || count <= 0)
        return false;
    // For example, 0x00804020 becomes 0x80000000.
    for (int i = 0; i < count; ++i)
        pixels[i] = ((pixels[i] >> 16) & 0xFFu) << 24;
    texture->ReleaseSurfacePtr();
    g_PreparedShadowTextures.insert(texture->GetID());
    return true;
}

void ResetPlanarShadowTextures() {
    g_PreparedShadowTextures.clear();
}

void ShadeShadowPixels(std::uint32_t *pixels, int count, float shadowColor) {
    // Beyond 1, a x f would carry into the next channel.
    const float s = std::clamp(shadowColor, 0.0f, 1.0f);
    // At most 256, so a x f is at most 0xFF00 and its high byte is the amount to take from each
    // channel.
    const auto f = static_cast<std::uint32_t>(s * 256.0f);
    for (int i = 0; i < count; ++i) {
        const std::uint32_t a = pixels[i] >> 24;
        const std::uint32_t m = a * f;
        // Takes that byte from red, blue and green in turn; none exceeds 255, so no channel
        // borrows from the next. Alpha 128 with f = 128 gives 0x4000, hence 0x80BFBFBF.
        pixels[i] = (a << 24) + 0xFFFFFFu - ((m & 0xFF00u) << 8) - (m >> 8) - (m & 0xFF00u);
    }
}

void ProjectPlanarUVs(const VxMatrix &m, bool perspective, float k, const std::uint8_t *vertices,
                      CKDWORD vertexStride, std::uint8_t *uvs, CKDWORD uvStride, int count) {
    // The point transform written out (as Vx3DMultiplyMatrixVector does it),
    // so that the loop stays free of calls.
    const float m00 = m.m[0][0], m10 = m.m[1][0], m20 = m.m[2][0], m30 = m.m[3][0];
    const float m01 = m.m[0][1], m11 = m.m[1][1], m21 = m.m[2][1], m31 = m.m[3][1];
    const float m02 = m.m[0][2], m12 = m.m[1][2], m22 = m.m[2][2], m32 = m.m[3][2];
    for (int i = 0; i < count; ++i) {
        float v[3];
        // Strides are in bytes, so copying avoids any need for aligned floats.
        std::memcpy(v, vertices + std::size_t(i) * vertexStride, sizeof v);
        const float x = v[0] * m00 + v[1] * m10 + v[2] * m20 + m30;
        const float y = v[0] * m01 + v[1] * m11 + v[2] * m21 + m31;
        float uv[2];
        if (perspective) {
            const float z = v[0] * m02 + v[1] * m12 + v[2] * m22 + m32;
            // With k = 1, a point at x = 1, z = 2 gives h = 0.25 and u = 0.75.
            const float h = 0.5f / (z * k);
            uv[0] = h * x + 0.5f;
            uv[1] = 0.5f - h * y;
        } else {
            uv[0] = k * x + 0.5f;
            uv[1] = 0.5f - k * y;
        }
        std::memcpy(uvs + std::size_t(i) * uvStride, uv, sizeof uv);
    }
}
