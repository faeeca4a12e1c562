/*
 * Finds where a sphere touches the triangles of obstacle meshes and translates an entity until it
 * no longer overlaps them. SlideSphereInPlace walks a hierarchy and hands each child found in the
 * obstacle group to SlideSphereOnObject, which works in the obstacle's coordinates, drops distant
 * faces by vertex outcodes and asks SphereTriangleContact about the rest. SlideCall carries the
 * contact flag from one obstacle to the next. The outcodes are in a single shared buffer, so two
 * meshes cannot be processed at the same time.
 */
#include "plugin/media/SphereSlide.h"

#include "engine/CK3dEntity.h"
#include "engine/CKLevel.h"
#include "engine/CKMesh.h"

#include <cmath>
#include <vector>

namespace {

// One word per vertex: where it lies outside the box around the sphere. It
// grows to the largest obstacle and is reused from call to call.
std::vector<std::uint32_t> g_Outcodes;

// Counts vertices, not faces: up to this many, the mesh is not classified and every face goes to
// the full test.
constexpr int kAllFacesUpTo = 64;

// Bits: below and above the box on x (1, 2), y (4, 8), z (16, 32).
std::uint32_t Outcode(const VxVector &v, const VxVector &lo, const VxVector &hi, bool x, bool y, bool z) {
    // An axis that is switched off leaves its bits clear, so it can never cause a face to be
    // dropped. A vertex exactly on the box's side counts as inside.
    std::uint32_t code = 0;
    if (x)
        code |= (v.x < lo.x ? 1u : 0u) | (v.x > hi.x ? 2u : 0u);
    if (y)
        code |= (v.y < lo.y ? 4u : 0u) | (v.y > hi.y ? 8u : 0u);
    if (z)
        code |= (v.z < lo.z ? 16u : 0u) | (v.z > hi.z ? 32u : 0u);
    return code;
}

// Classifies the vertices against the box c +- r: on every axis, or only on
// the mesh's longest one when it has fewer than half as many faces as
// vertices. False when the mesh is small enough to test every face.
bool ClassifyVertices(const CKMesh &mesh, const VxVector &c, float r) {
    const int count = mesh.GetVertexCount();
    if (count <= kAllFacesUpTo)
        return false;
    bool x = true, y = true, z = true;
    // For example, 100 vertices with 40 faces take this branch, since 80 < 100. Exactly one axis
    // stays on; in a tie x wins over y, and y over z.
    if (mesh.GetFaceCount() * 2 < count) {
        const VxVector size = mesh.GetLocalBox().GetSize();
        x = size.x >= size.y && size.x >= size.z;
        y = !x && size.y >= size.z;
        z = !x && !y;
    }
    // The buffer never shrinks here, so words past count may be left from a larger mesh and must
    // not be read for this one.
    if (g_Outcodes.size() < static_cast<std::size_t>(count))
        g_Outcodes.resize(static_cast<std::size_t>(count));
    const VxVector lo(c.x - r, c.y - r, c.z - r), hi(c.x + r, c.y + r, c.z + r);
    VxVector v;
    for (int i = 0; i < count; ++i) {
        mesh.GetVertexPosition(i, &v);
        g_Outcodes[static_cast<std::size_t>(i)] = Outcode(v, lo, hi, x, y, z);
    }
    return true;
}

// Growing the box by the radius lets the sphere be tested as a point: a centre outside the grown
// box is too far away to touch anything in the box.
VxBbox Grown(VxBbox box, float r) {
    box.Min = VxVector(box.Min.x - r, box.Min.y - r, box.Min.z - r);
    box.Max = VxVector(box.Max.x + r, box.Max.y + r, box.Max.z + r);
    return box;
}

// A zero-length edge is returned as it is, which avoids dividing by zero. The length is handed
// back because the contact test uses it as the far end of the edge.
VxVector Unit(const VxVector &v, float &length) {
    length = std::sqrt(v.SquareMagnitude());
    return length > 0.0f ? VxVector(v.x / length, v.y / length, v.z / length) : v;
}

} // namespace

bool SphereTriangleContact(SphereTest &test, int face, VxVector &closest) {
    int ia = 0, ib = 0, ic = 0;
    if (!test.mesh->GetFaceVertexIndex(face, ia, ib, ic))
        return false;
    VxVector a, b, cc;
    if (!test.mesh->GetVertexPosition(ia, &a) || !test.mesh->GetVertexPosition(ib, &b) ||
        !test.mesh->GetVertexPosition(ic, &cc))
        return false;
    test.face = face;
    const VxVector n = test.mesh->GetFaceNormal(face);
    const VxVector &c = test.centre;
    const float r = test.radius;
    // Height of the centre above the face's plane, which is a true distance only for a normal of
    // length 1. Centres behind or on the plane are refused, so a contact always has a centre apart
    // from its closest point.
    const float dp = DotProduct(n, c - a);
    if (!(dp > 0.0f && dp < r))
        return false;
    float l1 = 0, l2 = 0, l3 = 0;
    const VxVector e1 = Unit(b - a, l1);
    // d1, d2 and d3 are the centre's distances from the edges AB, BC and AC, measured in the plane
    // and positive outside the triangle. For A (0,0,0), B (4,0,0), C (0,4,0), normal +z and centre
    // (1,-0.5,0.5), d1 is 0.5 and the other two are negative.
    const float d1 = DotProduct(CrossProduct(e1, n), c - a);
    if (d1 >= r)
        return false;
    const VxVector e3 = Unit(cc - a, l3);
    const float d3 = DotProduct(CrossProduct(n, e3), c - a);
    if (d3 >= r)
        return false;
    const VxVector e2 = Unit(cc - b, l2);
    const float d2 = DotProduct(CrossProduct(e2, n), c - b);
    if (d2 >= r)
        return false;
    if (d1 <= 0.0f && d2 <= 0.0f && d3 <= 0.0f) {
        closest = c - n * dp;
        return true;
    }
    const float dp2 = dp * dp;
    test.corners = kCornerA | kCornerB | kCornerC;
    // Beside an edge, t is the position along it. Strictly between the ends, the edge alone
    // decides, by Pythagoras: in the example above t is 1, and 0.25 + 0.25 is below a squared
    // radius of 1, so the closest point is (1,0,0). Past an end, the mask loses the corner that
    // lies at the other end.
    if (d2 > 0.0f) {
        const float t = DotProduct(e2, c - b);
        if (t > 0.0f && t < l2) {
            if (d2 * d2 + dp2 >= test.radiusSquared)
                return false;
            closest = b + e2 * t;
            return true;
        }
        if (t <= 0.0f)
            test.corners = kCornerA | kCornerB;
    }
    if (d1 > 0.0f) {
        const float t = DotProduct(e1, c - a);
        if (t > 0.0f && t < l1) {
            if (dp2 + d1 * d1 >= test.radiusSquared)
                return false;
            closest = a + e1 * t;
            return true;
        }
        if (t <= 0.0f)
            test.corners &= kCornerA | kCornerC;
    }
    if (d3 > 0.0f) {
        const float t = DotProduct(e3, c - a);
        if (t >= l3)
            test.corners &= kCornerB | kCornerC;
        if (t > 0.0f && t < l3) {
            if (dp2 + d3 * d3 >= test.radiusSquared)
                return false;
            closest = a + e3 * t;
            return true;
        }
    }
    const auto within = [&](const VxVector &corner) {
        return (c - corner).SquareMagnitude() < test.radiusSquared;
    };
    if ((test.corners & kCornerA) && within(a))
        closest = a;
    else if ((test.corners & kCornerB) && within(b))
        closest = b;
    else if ((test.corners & kCornerC) && within(cc))
        closest = cc;
    else
        return false;
    return true;
}

void SlideSphereOnObject(CK3dEntity *obstacle, SlideCall &call) {
    // The entity that marks the sphere's centre may itself be among the obstacles and must not
    // push itself.
    if (!obstacle || obstacle == call.centreEntity)
        return;
    VxVector world;
    call.centreEntity->GetPosition(&world);
    if (!Grown(obstacle->GetBoundingBox(), call.radius).VectorIn(world))
        return;
    const CKMesh *mesh = obstacle->GetCurrentMesh();
    if (!mesh)
        return;
    SphereTest test;
    call.centreEntity->GetPosition(&test.centre, obstacle);
    test.radius = call.radius;
    test.radiusSquared = call.radius * call.radius;
    test.mesh = mesh;
    const bool filtered = ClassifyVertices(*mesh, test.centre, call.radius);
    bool touched = false;
    for (int f = 0; f < mesh->GetFaceCount(); ++f) {
        if (filtered) {
            int a = 0, b = 0, c = 0;
            mesh->GetFaceVertexIndex(f, a, b, c);
            const int count = mesh->GetVertexCount();
            // The indices are checked before they are used on the outcodes, which may be longer
            // than this mesh needs.
            if (a < 0 || b < 0 || c < 0 || a >= count || b >= count || c >= count)
                continue;
            // A bit common to all three corners puts the whole face on one side of the box: codes
            // 1, 5 and 17 share bit 1, so the face is dropped. Codes 1 and 2 share nothing, as
            // such a face may cross the box.
            if (g_Outcodes[std::size_t(a)] & g_Outcodes[std::size_t(b)] & g_Outcodes[std::size_t(c)])
                continue;
        }
        VxVector q;
        if (!SphereTriangleContact(test, f, q))
            continue;
        const VxVector d = test.centre - q;
        // Lengthens the centre's offset from the contact point to exactly one radius: at distance
        // 0.8 with radius 1 the factor is 0.25, a push of 0.2.
        const VxVector push = d * (call.radius / std::sqrt(d.SquareMagnitude()) - 1.0f);
        call.target->Translate(&push, obstacle);
        // The local centre follows the push so that the next faces are tested from the new
        // position.
        test.centre = test.centre + push;
        touched = true;
    }
    if (!touched)
        return;
    if (call.touched) {
        // Cleared only at the first contact, so a call that touches nothing leaves the group's
        // earlier members. The flag must therefore be set after this test, and be false when a
        // call begins.
        if (!call.contact)
            call.touched->Clear();
        call.touched->AddObject(obstacle);
    }
    call.contact = true;
}

void SlideSphereInPlace(CK3dEntity *place, SlideCall &call) {
    if (!place)
        return;
    // Read again at each level of the recursion, since a push made by an earlier child may have
    // moved the centre.
    VxVector world;
    call.centreEntity->GetPosition(&world);
    // One miss here prunes the whole subtree.
    if (!Grown(place->GetHierarchicalBox(), call.radius).VectorIn(world))
        return;
    for (int i = place->GetChildrenCount() - 1; i >= 0; --i) {
        CK3dEntity *child = place->GetChild(i);
        if (!child)
            continue;
        if (call.obstacles && call.obstacles->IsMember(child))
            SlideSphereOnObject(child, call);
        // Descends whether or not the child is an obstacle, so obstacles nested under ordinary
        // entities are reached.
        if (child->GetChildrenCount() > 0)
            SlideSphereInPlace(child, call);
    }
}

void ResetSphereSlide() {
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
    // The next classification grows the buffer again.
    std::vector<std::uint32_t>().swap(g_Outcodes);
}
