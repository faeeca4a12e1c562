/*
 * Turns walking characters along curves and measures the ground they cover. CurveDirection samples
 * the curve, OrientAlongCurve turns the character to the result, and AddGroundTravel adds up the
 * walked distance in variables the caller keeps between calls. A zero vector from CurveDirection
 * means no direction, and OrientAlongCurve then leaves the character as it is.
 */
#include "plugin/characters/CurveFollowing.h"

#include "engine/CKAnimation.h"
#include "engine/CKCharacter.h"

#include <cmath>

void AddGroundTravel(CKCharacter &character, VxVector &last, float &travelled) {
    character.AlignCharacterWithRootPosition();
    VxVector p;
    character.GetPosition(&p);
    // Moving from (0, 0) to (3, 4) on the ground adds 5.
    const float dx = p.x - last.x, dz = p.z - last.z;
    travelled += std::sqrt(dx * dx + dz * dz);
    last = p;
}

VxVector CurveDirection(const CKCurve &curve, float t) {
    VxVector here, ahead;
    curve.GetPos(t, &here);
    curve.GetPos(t + 0.01f, &ahead);
    VxVector d = ahead - here;
    d.y = 0.0f;
    // A run with no horizontal length has no direction to give.
    if (!(d.SquareMagnitude() > 1e-12f))
        return VxVector();
    return Normalize(d);
}

void OrientAlongCurve(CKCharacter &character, const VxVector &direction, const VxVector &up,
                      const VxVector &axis) {
    if (!(direction.SquareMagnitude() > 1e-12f))
        return;
    bool chosen = false;
    VxVector facing;
    // The components are compared exactly, so 0.999 chooses nothing. The X tests come last and win
    // if two match.
    if (axis.z == 1.0f) {
        facing = direction;
        chosen = true;
    }
    if (axis.z == -1.0f) {
        facing = -direction;
        chosen = true;
    }
    if (axis.x == 1.0f) {
        facing = CrossProduct(direction, up);
        chosen = true;
    }
    if (axis.x == -1.0f) {
        facing = CrossProduct(up, direction);
        chosen = true;
    }
    if (!chosen || !(facing.SquareMagnitude() > 1e-12f))
        return;
    character.SetOrientation(&facing, &up);
}

float GetRootTravelToFrame(const CKCharacter &character, const CKKeyedAnimation &animation, float frame) {
    CKBodyPart *root = character.GetRootBodyPart();
    const CKObjectAnimation *track = root ? animation.GetAnimation(root) : nullptr;
    VxVector from, to;
    if (!track || !track->EvaluatePosition(0.0f, from) || !track->EvaluatePosition(frame, to))
        return 0.0f;
    // Straight line between the two root positions, height included, not the length of the path
    // between them.
    return (to - from).Magnitude();
}

float GetAnimationTravelDistance(const CKCharacter &character, const CKKeyedAnimation &animation) {
    return GetRootTravelToFrame(character, animation, animation.GetLength() - 1.0f);
}
