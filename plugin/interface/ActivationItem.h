#pragma once
// What the three activation blocks (WaitActivation, WaitActivationCloseUp,
// WaitActivationWarp) share: the item they registered, remembered in their
// local "Item" by its serial (never by address: the interaction deletes
// every item at a scene change, and a new item may take a freed address),
// and their callback.

#include "plugin/characters/InteractManager.h"
#include "plugin/characters/Nirelia.h"

#include "engine/CKBehavior.h"

#include <cstdint>

class CKBehaviorContext;

namespace activation {

inline constexpr int kItemLocal = 0;

// The serial kept in "Item"; 0 for none. The local has the engine's pointer
// type, which is never saved: a loaded block starts without an item.
inline int ItemSerial(const CKBehavior *behavior) {
    std::intptr_t serial = 0;
    if (behavior->GetLocalParameterValue(kItemLocal, &serial) != CK_OK)
        return 0;
    return static_cast<int>(serial);
}

inline void StoreItem(CKBehavior *behavior, const CInteractItem *item) {
    const std::intptr_t serial = item ? item->GetSerial() : 0;
    behavior->SetLocalParameterValue(kItemLocal, &serial, sizeof serial);
}

// The block's item while the interaction still holds it; a serial whose item
// went with a scene change is forgotten.
inline CInteractItem *RegisteredItem(CKBehavior *behavior) {
    const int serial = ItemSerial(behavior);
    CInteractItem *item = g_InteractManager.FindItemBySerial(serial);
    if (serial != 0 && !item)
        StoreItem(behavior, nullptr);
    return item;
}

// Attach and load forget the item; a reset forgets it too (the interaction's
// own reset deletes every item); leaving the scene or (de)activating the
// script takes it out of the interaction.
CKERROR ActivationCallBack(const CKBehaviorContext &behaviorContext);

// Whether the scene being played is a close-up.
bool IsCloseUpScene();

// The heroine has reached the item she was sent to. Asked every frame by
// every waiting block: the heroine's own flag decides first.
inline bool HasReached(const CInteractItem &item) {
    return g_Nirelia.IsWalkingToTarget() && g_Nirelia.IsWalkTarget(&item) && g_Nirelia.IsTargetReached();
}

} // namespace activation
