#pragma once
// A sphere pushed out of the triangles of obstacle meshes, so that it slides
// along walls (Object Slider V2).

#include "engine/VxMath.h"

#include <cstdint>

class CK3dEntity;
class CKGroup;
class CKMesh;

// Corner flags of the region test: one bit per triangle corner.
inline constexpr std::uint32_t kCornerA = 0x100, kCornerB = 0x10, kCornerC = 0x1;

// One obstacle mesh against one sphere, in the obstacle's own coordinates.
struct SphereTest {
    VxVector centre;
    float radius = 1.0f;
    float radiusSquared = 1.0f;
    const CKMesh *mesh = nullptr;
    int face = -1;
    std::uint32_t corners = 0;
};

// True when the sphere touches the face; closest gets the face's point
// nearest to the centre. The centre must lie in front of the face, closer
// than the radius to its plane; then it is over the face, or beside an edge,
// or beside a corner, tried in that order.
bool SphereTriangleContact(SphereTest &test, int face, VxVector &closest);

// What one call of the slider shares between its obstacles.
struct SlideCall {
    CK3dEntity *target = nullptr;
    CK3dEntity *centreEntity = nullptr;
    float radius = 1.0f;
    CKGroup *obstacles = nullptr; // members are obstacles
    CKGroup *touched = nullptr;   // emptied at the first touch of the call
    bool contact = false;
};

// Tests the sphere against one obstacle and pushes the target out of it.
void SlideSphereOnObject(CK3dEntity *obstacle, SlideCall &call);
// Visits a place's hierarchy (children last to first, depth first), testing
// the children that are obstacles, when the sphere is inside its box.
void SlideSphereInPlace(CK3dEntity *place, SlideCall &call);
// Frees the vertex classification's scratch memory.
void ResetSphereSlide();
