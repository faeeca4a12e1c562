/*
 * Tests whether a point lies within a cone around one of an entity's axes, and runs that test for
 * a behaviour block. The block step reads the parameters, picks the plain or the flattened test
 * and turns the answer into a fired output and a result. The flattened test only moves the point
 * and then hands over to the plain one, so the checks for a bad code or an absent entity sit in
 * one place.
 */
#include "plugin/media/FieldOfView.h"

#include "shared/DebugLog.h"

#include "engine/CK3dEntity.h"
#include "engine/CKBehavior.h"
#include "engine/CKBehaviorPrototype.h"

#include <algorithm>
#include <cmath>

namespace {

bool AxisOf(int direction, VxVector &axis) {
    switch (direction) {
    case kFovPlusX:
        axis = VxVector(1.0f, 0.0f, 0.0f);
        return true;
    case kFovMinusX:
        axis = VxVector(-1.0f, 0.0f, 0.0f);
        return true;
    case kFovPlusY:
        axis = VxVector(0.0f, 1.0f, 0.0f);
        return true;
    case kFovMinusY:
        axis = VxVector(0.0f, -1.0f, 0.0f);
        return true;
    case kFovPlusZ:
        axis = VxVector(0.0f, 0.0f, 1.0f);
        return true;
    case kFovMinusZ:
        axis = VxVector(0.0f, 0.0f, -1.0f);
        return true;
    default:
        return false;
    }
}

} // namespace

bool IsInFOV(const CK3dEntity *entity, const VxVector &point, float angle, int direction) {
    VxVector axis;
    if (!AxisOf(direction, axis)) {
        Assert("IsInFOV: Problem, the direction setting is not right!");
        return false;
    }
    if (!entity)
        return false;
    VxVector origin;
    entity->GetPosition(&origin);
    VxVector toPoint = point - origin;
    if (toPoint.SquareMagnitude() == 0.0f)
        return false;
    toPoint.Normalize();
    VxVector worldAxis;
    // The axis is given in the entity's own space. Both vectors need length 1 for their dot
    // product to be a cosine, and a scaled entity would stretch the axis.
    entity->TransformVector(&worldAxis, &axis);
    worldAxis.Normalize();
    // Rounding can push the cosine just past 1, where acos gives NaN and a point straight ahead
    // would count as outside. The angle is halved below: 1.0 admits up to 0.5 radian off the axis.
    const float c = std::clamp(DotProduct(worldAxis, toPoint), -1.0f, 1.0f);
    return std::acos(c) <= angle * 0.5f;
}

bool IsInFOVOnPlane(const CK3dEntity *entity, const VxVector &point, float angle, int direction,
                    int ignoredAxis) {
    // With the entity at (0, 1, 0) and Y ignored, the point (3, 5, 4) is tested as (3, 1, 4).
    VxVector flat = point;
    if (entity) {
        VxVector origin;
        entity->GetPosition(&origin);
        if (ignoredAxis == kFovPlusX || ignoredAxis == kFovMinusX)
            flat.x = origin.x;
        else if (ignoredAxis == kFovPlusY || ignoredAxis == kFovMinusY)
            flat.y = origin.y;
        else if (ignoredAxis == kFovPlusZ || ignoredAxis == kFovMinusZ)
            flat.z = origin.z;
    }
    return IsInFOV(entity, flat, angle, direction);
}

int FieldOfViewBlockStep(CKBehavior *behavior, bool flat) {
    if (!behavior->IsInputActive(0))
        return CKBR_OK;
    auto *target = CKCast<CK3dEntity>(behavior->GetTarget(), CKCID_3DENTITY);
    // Without a target neither output fires.
    if (!target)
        return CKBR_OK;
    VxVector point;
    target->GetPosition(&point);
    float angle = 0.0f;
    behavior->GetInputParameterValue(0, &angle);
    const auto *referential = CKCast<CK3dEntity>(behavior->GetInputParameterObject(1), CKCID_3DENTITY);
    int direction = 0, ignored = 0;
    behavior->GetLocalParameterValue(0, &direction);
    if (flat)
        behavior->GetLocalParameterValue(1, &ignored);
    const bool inside = flat ? IsInFOVOnPlane(referential, point, angle, direction, ignored)
                             : IsInFOV(referential, point, angle, direction);
    const int result = inside ? 1 : 0;
    behavior->SetOutputParameterValue(0, &result, sizeof result);
    behavior->ActivateOutput(inside ? 0 : 1);
    return CKBR_OK;
}
