#pragma once
// PlanarMappingV2's work on pictures and texture coordinates: a painted
// shadow turned into a multiplying texture, and floor vertices projected
// from a light (or camera) into its texture coordinates.

#include "engine/CKTypes.h"
#include "engine/VxMath.h"

#include <cstdint>

class CKTexture;

// Turns each pixel's red into its alpha and its colour to black: once per
// texture (by id) until ResetPlanarShadowTextures, whatever the number of
// blocks using it. False when the pixels cannot be locked.
bool PrepareShadowTexture(CKTexture *texture);
// Forgets which textures were turned (their pixels are reloaded with a
// composition and at a reset).
void ResetPlanarShadowTextures();

// The shadow colour s (0..1; held there) on pixels whose alpha is the
// shadow's strength: alpha kept, each colour channel 255 - a x f / 256 with
// f = s x 256 truncated.
void ShadeShadowPixels(std::uint32_t *pixels, int count, float shadowColor);

// Texture coordinates of vertices seen through m: perspective with
// k = tan(fov / 2) (u = 0.5 x P.x / (P.z k) + 0.5), or orthographic with
// k = 1 / (2 radius) (u = k P.x + 0.5); v likewise from -P.y.
void ProjectPlanarUVs(const VxMatrix &m, bool perspective, float k, const std::uint8_t *vertices,
                      CKDWORD vertexStride, std::uint8_t *uvs, CKDWORD uvStride, int count);
