// "StareAt": fills the bounding box of its target with frame markers, one unit
// apart, for inspection.

#include "plugin/authoring/AuthoringFolders.h"
#include "plugin/authoring/blocks/Blocks.h"
#include "plugin/core/BlockDeclaration.h"
#include "shared/DebugLog.h"

#include "engine/CK3dEntity.h"
#include "engine/CKAll.h"
#include "engine/CKContext.h"
#include "engine/CKLevel.h"

#include <algorithm>
#include <cmath>

namespace {

// Lays a grid of frame entities from the minimum corner of the target's local bounding box. The
// box is read and logged first, then checked for finite values and for the number of markers it
// would need, and only then are entities created, so a refused box leaves nothing half built.
// Positions are computed in the target's own space and converted to world space one by one. Each
// run creates fresh markers.
constexpr CKGUID kStareAtGuid{0x1e8671ec, 0x25de479c};
// A box of imported centimetres would ask for millions of markers.
constexpr int kMaxMarkers = 10000;

// All three components must pass, since one NaN would slip through the size checks further down:
// every comparison with NaN is false.
bool IsFinite(const VxVector &v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

CKERROR CreateStareAtProto(CKBehaviorPrototype **prototype);
int StareAtBehavior(const CKBehaviorContext &behaviorContext);

CKObjectDeclaration *FillBehaviorStareAtDecl() {
    return MorvaneBlockDeclaration("StareAt", "Makes a 3D Entity's local Z axis point to a given position.",
                                   kStareAtGuid, "Morvane/ZPosthume", CKCID_3DENTITY, CreateStareAtProto);
}

CKERROR CreateStareAtProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("StareAt");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetBehaviorFlags(CKBEHAVIOR_TARGETABLE);
    proto->SetFunction(StareAtBehavior);
    *prototype = proto;
    return CK_OK;
}

int StareAtBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    CKContext *context = behaviorContext.Context;
    if (behavior->IsInputActive(0))
        behavior->ActivateInput(0, false);
    // The cast gives null both for a missing target and for one that is not a 3D entity. Either
    // case ends quietly, without a message.
    auto *target = dynamic_cast<CK3dEntity *>(behavior->GetTarget());
    if (!target || AuthoringToolsDisabled())
        return CKBR_OK;
    // The box is in local coordinates, which is why each marker position goes through Transform
    // before use.
    const VxBbox box = target->GetBoundingBox(true);
    DebugLog("Bounding box local coordinates:\n");
    DebugLog("Min: %4.2f %4.2f %4.2f\n", box.Min.x, box.Min.y, box.Min.z);
    DebugLog("Max: %4.2f %4.2f %4.2f\n", box.Max.x, box.Max.y, box.Max.z);
    if (!IsFinite(box.Min) || !IsFinite(box.Max)) {
        Assert("StareAt: the bounding box of '%s' is not finite", target->GetName());
        return CKBR_OK;
    }
    // The loops below count in steps of one unit along each side: each side is
    // bounded on its own as well, so a flat box cannot pass with a side
    // billions of units long.
    const float depth = box.Max.z - box.Min.z;
    const float height = box.Max.y - box.Min.y;
    // Rounding up matches the loops, which run while the index is below the side length: a depth
    // of 2.5 gives indexes 0, 1 and 2, hence 3 rows. A zero side gives no rows, and a negative one
    // is clamped to 0. Doubles keep the product below from overflowing an integer.
    const double rows = std::max(0.0, std::ceil(double(depth)));
    const double columns = std::max(0.0, std::ceil(double(height)));
    // The limit itself is allowed: 100 by 100 is exactly 10000 and passes, while 101 by 100 is
    // 10100 and is refused. Two finite corners far enough apart can still give an infinite side,
    // which the comparisons for single sides catch.
    if (rows > kMaxMarkers || columns > kMaxMarkers || rows * columns > kMaxMarkers) {
        Assert("StareAt: the bounding box of '%s' needs more than %d markers", target->GetName(),
               kMaxMarkers);
        return CKBR_OK;
    }
    CKLevel *level = context->GetCurrentLevel();
    // Without a current level there is no scene to join. The markers are still created and placed,
    // but not added to one.
    CKScene *scene = level ? level->GetCurrentScene() : nullptr;
    for (int i = 0; float(i) < depth; ++i)
        for (int j = 0; float(j) < height; ++j) {
            const VxVector local(box.Min.x + float(j), box.Min.y, box.Min.z + float(i));
            VxVector world;
            // Markers are one unit apart in the target's space, so a target scaled by 2 spreads
            // them two world units apart.
            target->Transform(&world, &local);
            auto *frame = static_cast<CK3dEntity *>(
                context->CreateObject(CKCID_3DENTITY, "frame", CK_OBJECTCREATION_DYNAMIC));
            frame->SetFlags(CK_3DENTITY_FRAME);
            frame->SetPosition(&world);
            if (scene)
                scene->AddObjectToScene(frame, true);
        }
    return CKBR_OK;
}
