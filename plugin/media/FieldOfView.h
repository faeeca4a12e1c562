#pragma once
// Is a point within a cone around one axis of an entity? Used by the
// field-of-view blocks and by the characters' look-at and interaction.

#include "engine/VxMath.h"

class CK3dEntity;

// Direction codes, as the engine's direction parameter numbers them.
enum FovDirection { kFovPlusX = 1, kFovMinusX, kFovPlusY, kFovMinusY, kFovPlusZ, kFovMinusZ };

// angle: the cone's full width in radians. A point at the entity's own
// position has no direction and lies outside; so does any point of an
// absent entity. An unknown code is reported and gives false.
bool IsInFOV(const CK3dEntity *entity, const VxVector &point, float angle, int direction);
// The same with the point's coordinate on one axis (X for codes 1 and 2, Y
// for 3 and 4, Z for 5 and 6; none for others) replaced by the entity's own,
// so that only directions in the other two count.
bool IsInFOVOnPlane(const CK3dEntity *entity, const VxVector &point, float angle, int direction,
                    int ignoredAxis);

class CKBehavior;
// One run of the IsInFOV blocks (flat: IsInFOV2d, with its axis to ignore):
// while "In" is active (it is left so), the target's position against the
// "Referential", firing "True" or "False" and writing "Result" 1 or 0.
int FieldOfViewBlockStep(CKBehavior *behavior, bool flat);
