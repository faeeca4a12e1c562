/*
 * Answers a path-finding grid's questions about the running game, covering floors, the grid
 * object, view, pan, mouse and a debug display. Each method fetches the engine object or manager
 * it needs at the time of the call and turns the answer into plain numbers, boxes or small
 * structures. Nothing found is kept between calls here. Where the engine object is missing,
 * queries return false, zero or a default result, and debug drawing does nothing.
 */
#include "plugin/characters/GridScene.h"

#include "plugin/characters/FloorManager.h"
#include "plugin/characters/InteractManager.h"
#include "plugin/core/Globals.h"
#include "plugin/core/PickLink.h"
#include "plugin/media/PanManager.h"
#include "plugin/tables/ArrayManager.h"

#include "engine/CK3dEntity.h"
#include "engine/CKAttributeManager.h"
#include "engine/CKContext.h"
#include "engine/CKFloorManager.h"
#include "engine/CKGrid.h"
#include "engine/CKMesh.h"
#include "engine/CKRenderContext.h"
#include "os/Random.h"

namespace {

CKRenderContext *PlayerRenderContext() {
    return g_NemoContext ? g_NemoContext->GetPlayerRenderContext() : nullptr;
}

CKGrid *DebugGrid() {
    return g_NemoContext
               ? CKCast<CKGrid>(g_NemoContext->GetObjectByNameAndClass("Debug PathFinding Grid", CKCID_GRID),
                                CKCID_GRID)
               : nullptr;
}

// Both the grid and its layer are looked up by name on every call. If either is missing the result
// is null, which turns the debug methods below into no-ops.
CKLayer *DebugLayer() {
    CKGrid *grid = DebugGrid();
    return grid ? grid->GetLayerByName("Pathfinding") : nullptr;
}

} // namespace

int CGameGridScene::GetSceneNumber() const {
    return g_SceneNumber;
}

float CGameGridScene::GetSceneNodeSize() const {
    return g_ArrayManager.GetSceneNodeSize(g_SceneNumber);
}

bool CGameGridScene::IsInPlayerMode() const {
    return g_IsInPlayerMode;
}

int CGameGridScene::GetFloorCount() const {
    return g_FloorManager.GetFloorCount();
}

// The box is in world space, unlike the local one in FindGridObject. Both outputs are left
// untouched when there is no such floor.
bool CGameGridScene::GetFloorBox(int index, VxVector &boxMin, VxVector &boxMax) const {
    const CK3dEntity *floor = g_FloorManager.GetFloor(index);
    if (!floor)
        return false;
    const VxBbox box = floor->GetBoundingBox(false);
    boxMin = box.Min;
    boxMax = box.Max;
    return true;
}

// Without a floor manager or a floor near the point, the default hit is returned.
CPathFindingScene::FloorHit CGameGridScene::QueryFloor(const VxVector &point) const {
    FloorHit hit;
    const auto *floors = static_cast<const CKFloorManager *>(g_CKFloorManager);
    if (!floors)
        return hit;
    CKFloorPoint answer;
    const CK_FLOORNEAREST side = floors->GetNearestFloors(point, &answer);
    if (side == CKFLOOR_NOFLOOR)
        return hit;
    // Only the side reported as nearest is used, so the distance and the floor must both come from
    // that side of the answer.
    const bool above = side == CKFLOOR_UP;
    hit.side = above ? FloorSide::Above : FloorSide::Below;
    hit.distance = above ? answer.upDistance : answer.downDistance;
    const CK3dEntity *floor = above ? answer.upFloor : answer.downFloor;
    const CKAttributeManager *attributes = g_NemoContext ? g_NemoContext->GetAttributeManager() : nullptr;
    const CKAttributeType exclude =
        attributes ? attributes->GetAttributeTypeByName(kExcludeFromFloorCollision) : -1;
    // The type stays -1 without an attribute manager, and a negative type must not be passed to
    // HasAttribute. In that case no floor counts as excluded.
    hit.excluded = exclude >= 0 && floor && floor->HasAttribute(exclude);
    return hit;
}

// The lookup asks for a 3D object, but the entity interface is enough for what is read. The frame
// is filled only on success.
bool CGameGridScene::FindGridObject(const std::string &name, GridFrame &frame) const {
    const auto *object =
        g_NemoContext
            ? CKCast<CK3dEntity>(g_NemoContext->GetObjectByNameAndClass(name, CKCID_3DOBJECT), CKCID_3DENTITY)
            : nullptr;
    if (!object)
        return false;
    frame.world = object->GetWorldMatrix();
    frame.inverseWorld = object->GetInverseWorldMatrix();
    object->GetScale(&frame.scale, true);
    // The box is in the object's own space, so it goes together with the matrices stored beside
    // it.
    const VxBbox box = object->GetBoundingBox(true);
    frame.boxMin = box.Min;
    frame.boxMax = box.Max;
    return true;
}

// Both ends are given without a reference object, so they are world positions. A null object
// counts as no hit.
bool CGameGridScene::ObjectHitsSegment(CK3dEntity *object, const VxVector &top,
                                       const VxVector &bottom) const {
    if (!object)
        return false;
    VxIntersectionDesc desc;
    return object->RayIntersection(&top, &bottom, &desc, nullptr) > 0;
}

void CGameGridScene::GetViewTranslation(float &x, float &z) const {
    x = z = 0.0f;
    if (const CKRenderContext *render = PlayerRenderContext()) {
        // The fourth row of the view matrix holds its translation; without a render context both
        // outputs stay zero.
        const VxMatrix &view = render->GetViewTransformationMatrix();
        x = view[3][0];
        z = view[3][2];
    }
}

// Returns false, leaving the output untouched, without a render context or when the engine cannot
// transform the point.
bool CGameGridScene::Project(const VxVector &point, Projection &out) const {
    const CKRenderContext *render = PlayerRenderContext();
    if (!render)
        return false;
    VxVector screen;
    if (!render->Transform(&screen, &point, g_WorldReferential))
        return false;
    out.x = screen.x;
    out.y = screen.y;
    out.depth = screen.z;
    return true;
}

int CGameGridScene::GetPanWidth() const {
    return g_PanManager.GetPanWidth();
}

int CGameGridScene::GetPanHeight() const {
    return g_PanManager.GetPanHeight();
}

// The cast drops the fraction, so a scroll of 12.7 is reported as 12.
int CGameGridScene::GetPanScrollX() const {
    return static_cast<int>(g_PanManager.GetScrollX());
}

int CGameGridScene::GetPanScrollY() const {
    return static_cast<int>(g_PanManager.GetScrollY());
}

void CGameGridScene::ScrollPanTo(int x, int y) {
    g_PanManager.ScrollTo(static_cast<float>(x), static_cast<float>(y), true);
}

void CGameGridScene::PanFollowTarget() {
    g_PanManager.FollowTarget(true);
}

void CGameGridScene::GetMousePosition(float &x, float &y) const {
    GetPickLink().GetMousePosition(x, y);
}

// Without an entity group nothing can cover the point.
bool CGameGridScene::IsScreenPointCovered(float x, float y) const {
    CKGroup *group = g_InteractManager.GetEntityGroup();
    return group && GetPickLink().ScreenPickGroup(group, x, y) != nullptr;
}

bool CGameGridScene::HasDebugGrid() const {
    return DebugLayer() != nullptr;
}

void CGameGridScene::SetDebugCell(int column, int row, int value) {
    if (CKLayer *layer = DebugLayer())
        layer->SetValue(column, row, value);
}

void CGameGridScene::RefreshDebugGrid() {
    if (CKGrid *grid = DebugGrid()) {
        // Hiding and then showing leaves the grid visible, even if it was hidden before the call.
        grid->Show(CKHIDE);
        grid->Show(CKSHOW);
    }
}

int CGameGridScene::Random() {
    return os::Rand();
}
