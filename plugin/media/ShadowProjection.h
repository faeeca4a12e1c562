#pragma once
// ShadowCasterV2's work on a receiving mesh: each vertex projected from the
// shadow camera into the shadow channel's texture coordinates, and the
// channel's bit kept only on the faces that lie in the camera's frustum and
// face the light.

#include "engine/CKTypes.h"
#include "engine/VxMath.h"

#include <vector>

class CKMesh;

// The volume the shadow camera sees, in its own frame (looking along +Z):
// from the caster's depth to the back plane, tan(fov / 2) = slope either side.
struct ShadowFrustum {
    float nearZ = 0.0f;
    float farZ = 0.0f;
    float slope = 1.0f;
};

// Outcode bits: one per plane a point lies outside of; of two opposite planes
// only the first is tested when the point lies outside it.
inline constexpr CKDWORD kOutsideNear = 0x01, kOutsideFar = 0x02, kOutsideLeft = 0x04, kOutsideRight = 0x08,
                         kOutsideBottom = 0x10, kOutsideTop = 0x20;
CKDWORD ShadowOutcode(const VxVector &p, const ShadowFrustum &frustum);

// toCamera: the receiver's frame to the camera's; lightDir: the camera's
// direction in the receiver's frame, normalised. Writes the texture
// coordinates of uvChannel (-1: the mesh's own) and sets or clears
// channelBit in every face mask. outcodes is scratch, grown as needed.
// False, nothing done, for a mesh without vertices or those coordinates.
bool ProjectShadow(CKMesh &mesh, int uvChannel, CKDWORD channelBit, const VxMatrix &toCamera,
                   const VxVector &lightDir, const ShadowFrustum &frustum, float offsetU, float offsetV,
                   std::vector<CKDWORD> &outcodes);

// The scratch ShadowCasterV2 hands to ProjectShadow: grown, never shrunk,
// while the game runs; freed by the reset.
std::vector<CKDWORD> &ShadowOutcodes();
void ResetShadowOutcodes();
