/*
 * Finds the nearest member of an entity group along a ray that starts at the viewpoint. Mouse
 * picking turns the cursor into a screen point, screen picking turns that into a ray end in
 * viewpoint coordinates, and world-point picking gets its end through the view matrix. Both kinds
 * of end go to RayPickGroup, where the members are tested. A link object wraps the same routines
 * for code that knows only CPickLink, and is registered during static initialisation.
 */
#include "plugin/interface/Picking.h"

#include "plugin/core/Globals.h"
#include "plugin/core/PickLink.h"
#include "plugin/interface/InterfaceManager.h"
#include "plugin/interface/MouseCursor.h"

#include "engine/CK3dEntity.h"
#include "engine/CKContext.h"
#include "engine/CKLevel.h"
#include "engine/CKMesh.h"
#include "engine/CKRenderContext.h"

#include <cmath>

namespace {

// Starting distance of the search; a hit this far away or farther is not taken.
constexpr float kFarAway = 1e30f;

CKRenderContext *PlayerRenderContext() {
    return g_NemoContext ? g_NemoContext->GetPlayerRenderContext() : nullptr;
}

} // namespace

void RayPickGroup(CKGroup *group, const VxVector &start, const VxVector &end, CK3dEntity *&entity,
                  VxVector &point) {
    entity = nullptr;
    CKRenderContext *render = PlayerRenderContext();
    if (!group || !render)
        return;
    const CK3dEntity *viewpoint = render->GetViewpoint();
    float best = kFarAway;
    CK3dEntity *picked = nullptr;
    VxVector pickedPoint;
    const int count = group->GetObjectCount();
    for (int i = 0; i < count; ++i) {
        auto *member = CKCast<CK3dEntity>(group->GetObject(i), CKCID_3DENTITY);
        if (!member)
            continue;
        // The viewpoint goes in as the reference frame, so start and end must be given in its
        // coordinates and not in world ones.
        VxIntersectionDesc hit;
        // Strictly nearer: a tie stays with the earlier member.
        if (member->RayIntersection(&start, &end, &hit, viewpoint) > 0 && hit.distance < best && hit.object) {
            best = hit.distance;
            pickedPoint = hit.intersectionPoint;
            picked = member;
        }
    }
    if (picked) {
        entity = picked;
        point = pickedPoint;
    }
}

void ScreenPickGroup(CKGroup *group, float x, float y, CK3dEntity *&entity, VxVector &point) {
    entity = nullptr;
    CKRenderContext *render = PlayerRenderContext();
    if (!render)
        return;
    const VxMatrix &projection = render->GetProjectionTransformationMatrix();
    const VxRect &view = render->GetViewRect();
    // The edges count as inside: in a view from 0 to 800, x = 800 still picks.
    if (x < view.left || y < view.top || x > view.right || y > view.bottom)
        return;
    const float h = view.bottom - view.top;
    const float k = 1.0f / (view.right - view.left);
    if (projection[3][2] == 0.0f)
        return;
    // Both in units of half the view's width; the pan shift lies in [2][0] and [2][1].
    const float nx = (x - view.left) * k * 2.0f - 1.0f;
    // Divided by the width and not the height, so that both axes can share one tangent. In an 800
    // by 600 view at the origin, y = 0 gives 0.75, y = 300 gives 0 and y = 600 gives -0.75, so up
    // is positive.
    const float ny = k * ((view.top - y) * 2.0f + h);
    const CKCamera *camera = render->GetAttachedCamera();
    if (!camera)
        return;
    // The angle acts as the horizontal field of view, since nx runs from -1 to 1 and is multiplied
    // by this tangent unscaled.
    const float t = std::tan(camera->GetFov() / 2.0f);
    const float n = camera->GetFrontPlane();
    // The end lies on the front plane. The vertical shift is in half heights, and h * k turns it
    // into half widths to match ny. With a 90 degree angle, n = 1 and no shift, the middle of the
    // right edge gives (1, 0, 1).
    const VxVector end(n * (nx - projection[2][0]) * t, n * (ny - projection[2][1] * h * k) * t, n);
    RayPickGroup(group, VxVector(0.0f, 0.0f, 0.0f), end, entity, point);
}

void MousePickGroup(CKGroup *group, CK3dEntity *&entity, VxVector &point) {
    entity = nullptr;
    CMouse *mouse = g_InterfaceManager.GetMouse();
    if (!mouse)
        return;
    const CInterfacePosition cursor = mouse->GetPosition();
    ScreenPickGroup(group, static_cast<float>(cursor.x), static_cast<float>(cursor.y), entity, point);
}

void PointPickGroup(const VxVector &worldPoint, CKGroup *group, CK3dEntity *&entity, VxVector &point) {
    entity = nullptr;
    CKRenderContext *render = PlayerRenderContext();
    if (!render)
        return;
    const VxMatrix &v = render->GetViewTransformationMatrix();
    const float x = worldPoint.x;
    const float y = worldPoint.y;
    const float z = worldPoint.z;
    // The point is a row vector with w = 1, so row 3 of the matrix is added as the translation.
    // With no rotation and a translation of (0, 0, 5), the point (1, 2, 3) becomes (1, 2, 8).
    const VxVector end(x * v[0][0] + y * v[1][0] + z * v[2][0] + v[3][0],
                       x * v[0][1] + y * v[1][1] + z * v[2][1] + v[3][1],
                       x * v[0][2] + y * v[1][2] + z * v[2][2] + v[3][2]);
    RayPickGroup(group, VxVector(0.0f, 0.0f, 0.0f), end, entity, point);
}

namespace {

// Picking as the interaction and the grid below the interface use it.
class CInterfacePickLink final : public CPickLink {
public:
    // The leading :: in the call is needed: without it the member of the same name would hide the
    // free function. The hit point is dropped.
    CK3dEntity *ScreenPickGroup(CKGroup *group, float x, float y) override {
        CK3dEntity *entity = nullptr;
        VxVector point;
        ::ScreenPickGroup(group, x, y, entity, point);
        return entity;
    }
    CK3dEntity *MousePickGroup(CKGroup *group) override {
        CK3dEntity *entity = nullptr;
        VxVector point;
        ::MousePickGroup(group, entity, point);
        return entity;
    }
    CK3dEntity *PointPickGroup(const VxVector &worldPoint, CKGroup *group) override {
        CK3dEntity *entity = nullptr;
        VxVector point;
        ::PointPickGroup(worldPoint, group, entity, point);
        return entity;
    }
    void GetMousePosition(float &x, float &y) const override {
        // Without a mouse the result is (0, 0), which a caller cannot tell from a cursor in that
        // corner.
        x = y = 0.0f;
        if (CMouse *mouse = g_InterfaceManager.GetMouse()) {
            const CInterfacePosition cursor = mouse->GetPosition();
            x = static_cast<float>(cursor.x);
            y = static_cast<float>(cursor.y);
        }
    }
};

// It has static storage and is handed over by address, so whoever receives the pointer must not
// delete it.
CInterfacePickLink g_InterfacePickLink;

// Handed over as the library loads.
[[maybe_unused]] const bool g_PickLinkHandedOver = (SetPickLink(&g_InterfacePickLink), true);

} // namespace
