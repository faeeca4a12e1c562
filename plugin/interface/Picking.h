#pragma once
// Which member of a group of 3D entities lies under a point of the screen:
// the scenes are painted pictures with invisible 3D objects over them, and a
// click means finding the object under the game cursor. Positions are pixels
// of the render window; rays are in the frame of the render context's
// viewpoint. Each routine sets the entity to null first; the point (relative
// to the picked entity) is written only when one is picked.

class CK3dEntity;
class CKGroup;
struct VxVector;

// The nearest member hit by the ray; equal distances go to the earlier member.
void RayPickGroup(CKGroup *group, const VxVector &start, const VxVector &end, CK3dEntity *&entity,
                  VxVector &point);
// Through the screen point from the viewpoint; nothing for a point outside the
// view rectangle, without a camera, or with a projection that has no depth.
void ScreenPickGroup(CKGroup *group, float x, float y, CK3dEntity *&entity, VxVector &point);
// At the game cursor, real or keyboard-driven.
void MousePickGroup(CKGroup *group, CK3dEntity *&entity, VxVector &point);
// Along the line from the viewpoint through a point of the world.
void PointPickGroup(const VxVector &worldPoint, CKGroup *group, CK3dEntity *&entity, VxVector &point);
