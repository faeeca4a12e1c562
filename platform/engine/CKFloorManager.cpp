/*
 * Finds floors by their attribute and follows a vertical line through a point to pick the nearest
 * one above and below. The floors are collected anew for each query, so an index is good only
 * until the list changes. GetNearestFloors narrows them by bounding box, intersects the current
 * mesh in the floor's own space and keeps the closest hit on each side.
 */
#include "engine/CKFloorManager.h"

#include "engine/CK3dEntity.h"
#include "engine/CKAttributeManager.h"
#include "engine/CKContext.h"
#include "engine/CKMesh.h"
#include "engine/CKParameter.h"

#include <cmath>
#include <vector>

namespace {

std::vector<CK3dEntity *> Floors(const CKContext *context) {
    std::vector<CK3dEntity *> floors;
    const CKAttributeManager *attributes = context->GetAttributeManager();
    const CKAttributeType type = attributes->GetAttributeTypeByName(CKFloorManager::kFloorAttribute);
    if (type < 0)
        return floors;
    for (CK_ID id : attributes->GetAttributeListPtr(type))
        if (auto *e = CKCast<CK3dEntity>(context->GetObject(id), CKCID_3DENTITY))
            floors.push_back(e);
    return floors;
}

// A face normal in world space, turned to point up: a floor is stood on
// from above whichever way its face was wound.
VxVector WorldNormal(const CK3dEntity *floor, const CKMesh *mesh, int face) {
    VxMatrix normalMatrix;
    // The transposed inverse keeps the normal perpendicular to the face when the floor is scaled
    // unevenly; the world matrix itself would tilt it.
    Vx3DTransposeMatrix(normalMatrix, floor->GetInverseWorldMatrix());
    const VxVector local = mesh->GetFaceNormal(face);
    VxVector n;
    Vx3DRotateVector(&n, normalMatrix, &local);
    n.Normalize();
    return n.y < 0.0f ? -n : n;
}

} // namespace

CKFloorManager::CKFloorManager(CKContext *context)
    : CKBaseManager(context, FLOOR_MANAGER_GUID, "Floor Manager") {
    context->GetAttributeManager()->RegisterNewAttributeType(kFloorAttribute, CKPGUID_NONE, CKCID_3DENTITY);
}

int CKFloorManager::GetFloorObjectCount() const {
    return int(Floors(m_Context).size());
}

CK3dEntity *CKFloorManager::GetFloorObject(int index) const {
    const std::vector<CK3dEntity *> floors = Floors(m_Context);
    return index >= 0 && std::size_t(index) < floors.size() ? floors[std::size_t(index)] : nullptr;
}

CK_FLOORNEAREST CKFloorManager::GetNearestFloors(const VxVector &point, CKFloorPoint *result,
                                                 const CK3dEntity *excluded) const {
    CKFloorPoint answer;
    // A NaN coordinate would slip through the box test below, since its comparisons are all false.
    if (std::isfinite(point.x) && std::isfinite(point.y) && std::isfinite(point.z))
        for (CK3dEntity *floor : Floors(m_Context)) {
            const CKMesh *mesh = floor->GetCurrentMesh();
            if (floor == excluded || !mesh)
                continue;
            // Floors away from the vertical line are left before any face is read.
            const VxBbox box = floor->GetBoundingBox(false);
            // Height is not compared, so a floor far above or below stays a candidate; points on
            // the border count as inside.
            if (!box.IsValid() || point.x < box.Min.x || point.x > box.Max.x || point.z < box.Min.z ||
                point.z > box.Max.z)
                continue;
            // The vertical line in the floor's own frame; heights along it are
            // measured back in the world.
            VxVector origin, up;
            const VxVector worldUp(0.0f, 1.0f, 0.0f);
            floor->InverseTransform(&origin, &point);
            // up is not normalised, so hit parameters serve directly as world heights: under a
            // scale of 2 it is 0.5 long, and a hit 3 local units away gives 6.
            floor->InverseTransformVector(&up, &worldUp);
            const CKMesh::LineHits hits = mesh->LineIntersect(origin, up);
            // The strict comparison keeps the earlier floor in the list when two hits are equally
            // far.
            if (hits.ahead && hits.aheadT < answer.upDistance) {
                answer.upFloor = floor;
                answer.upFace = hits.aheadFace;
                answer.upDistance = hits.aheadT;
                answer.upNormal = WorldNormal(floor, mesh, hits.aheadFace);
            }
            if (hits.behind && hits.behindT > answer.downDistance) {
                answer.downFloor = floor;
                answer.downFace = hits.behindFace;
                answer.downDistance = hits.behindT;
                answer.downNormal = WorldNormal(floor, mesh, hits.behindFace);
            }
        }
    if (result)
        *result = answer;
    if (!answer.upFloor && !answer.downFloor)
        return CKFLOOR_NOFLOOR;
    if (!answer.upFloor)
        return CKFLOOR_DOWN;
    if (!answer.downFloor)
        return CKFLOOR_UP;
    // downDistance is negative, hence the sign change: 2 and -3 compare as 2 < 3, giving up; 2 and
    // -2 give down.
    return answer.upDistance < -answer.downDistance ? CKFLOOR_UP : CKFLOOR_DOWN;
}
