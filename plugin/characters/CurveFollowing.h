#pragma once
// Characters walking along 3D curves: their own root motion carries them, the
// curve only turns them. What the curve-following blocks share.

#include "engine/CKCurve.h"
#include "engine/VxMath.h"

class CKCharacter;
class CKKeyedAnimation;

// Adds the ground distance walked since `last` (height ignored) and makes the
// character's position the new `last`.
void AddGroundTravel(CKCharacter &character, VxVector &last, float &travelled);

// The horizontal unit direction of the curve at fraction t; zero where the
// curve gives none (a vertical run, its very end, no length).
VxVector CurveDirection(const CKCurve &curve, float t);

// Turns the character's axis chosen by `axis` (the blocks' "Character
// Direction": +-Z or +-X, exact components) along the direction, up being
// `up`. Any other axis, or no direction, keeps the orientation.
void OrientAlongCurve(CKCharacter &character, const VxVector &direction, const VxVector &up,
                      const VxVector &axis);

// How far the character's root travels in the animation, from its first to
// its last frame (or to `frame`); 0 without a root track.
float GetAnimationTravelDistance(const CKCharacter &character, const CKKeyedAnimation &animation);
float GetRootTravelToFrame(const CKCharacter &character, const CKKeyedAnimation &animation, float frame);
