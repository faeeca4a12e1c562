#pragma once
// The interface's picking and cursor position as the parts below it see them:
// the interaction and the path-finding grid find what lies under the game
// cursor or a screen point. The interface hands this view over as the library
// loads; without it nothing is ever picked and the cursor sits at (0, 0).

class CK3dEntity;
class CKGroup;
struct VxVector;

class CPickLink {
public:
    // The member of the group under a window point; null when none.
    virtual CK3dEntity *ScreenPickGroup(CKGroup *, float /*x*/, float /*y*/) { return nullptr; }
    // The member under the game cursor, real or keyboard-driven.
    virtual CK3dEntity *MousePickGroup(CKGroup *) { return nullptr; }
    // The member on the line from the viewpoint through a world point.
    virtual CK3dEntity *PointPickGroup(const VxVector &, CKGroup *) { return nullptr; }
    // The game cursor's position in window pixels.
    virtual void GetMousePosition(float &x, float &y) const {
        x = 0.0f;
        y = 0.0f;
    }

protected:
    constexpr CPickLink() = default;
    ~CPickLink() = default;
};

// The interface's view once handed over; before that, one that picks nothing.
CPickLink &GetPickLink();
// Null goes back to the view that picks nothing.
void SetPickLink(CPickLink *link);
