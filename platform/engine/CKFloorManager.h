#pragma once
// The engine's floor manager (0x420936f9, 0): the floors are the 3D entities
// that carry the attribute "Floor"; it answers which floor lies nearest
// above and below a point, along the vertical line through it.

#include "engine/CKBaseManager.h"
#include "engine/VxMath.h"

class CK3dEntity;

enum CK_FLOORNEAREST { CKFLOOR_NOFLOOR = 0, CKFLOOR_DOWN = 1, CKFLOOR_UP = 2 };

inline constexpr float CKFLOOR_NONE_UP = 1e8f;
inline constexpr float CKFLOOR_NONE_DOWN = -1e8f;

// The answer of a floor query. Distances are the floor's height minus the
// point's (so above is >= 0, below < 0), CKFLOOR_NONE_UP / CKFLOOR_NONE_DOWN
// when there is none; normals are unit world normals turned upwards.
struct CKFloorPoint {
    CK3dEntity *upFloor = nullptr;
    CK3dEntity *downFloor = nullptr;
    int upFace = -1, downFace = -1;
    float upDistance = CKFLOOR_NONE_UP;
    float downDistance = CKFLOOR_NONE_DOWN;
    VxVector upNormal{0.0f, 1.0f, 0.0f}, downNormal{0.0f, 1.0f, 0.0f};
};

class CKFloorManager : public CKBaseManager {
public:
    explicit CKFloorManager(CKContext *context);

    // The attribute that makes an entity a floor.
    static constexpr const char *kFloorAttribute = "Floor";

    int GetFloorObjectCount() const;
    // Floors in the order they got the attribute; null outside the list.
    CK3dEntity *GetFloorObject(int index) const;

    // The nearest floor above and below the point (world), leaving out
    // `excluded`; the result says which of the two is nearer (the one below
    // on a tie), CKFLOOR_NOFLOOR when neither exists.
    CK_FLOORNEAREST GetNearestFloors(const VxVector &point, CKFloorPoint *result,
                                     const CK3dEntity *excluded = nullptr) const;
};
