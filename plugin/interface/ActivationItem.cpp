/*
 * Keeps the item remembered by an activation block in step with the engine's callbacks, and tells
 * whether the current scene is a close-up.
 */
#include "plugin/interface/ActivationItem.h"

#include "plugin/core/Globals.h"
#include "plugin/tables/ArrayManager.h"

#include "engine/CKBehaviorPrototype.h"

namespace activation {

CKERROR ActivationCallBack(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    switch (behaviorContext.CallbackMessage) {
    case CKM_BEHAVIORATTACH:
    case CKM_BEHAVIORLOAD:
    case CKM_BEHAVIORRESET:
        StoreItem(behavior, nullptr);
        break;
    case CKM_BEHAVIORNEWSCENE:
    case CKM_BEHAVIORACTIVATESCRIPT:
    case CKM_BEHAVIORDEACTIVATESCRIPT:
        // The lookup gives null for an item already gone, so only one still registered is removed.
        if (CInteractItem *item = RegisteredItem(behavior)) {
            g_InteractManager.RemoveItem(item);
            StoreItem(behavior, nullptr);
        }
        break;
    default:
        break;
    }
    return CK_OK;
}

bool IsCloseUpScene() {
    // Scene numbers below 1, such as -3 for the main menu, are not looked up.
    return g_SceneNumber > 0 && g_ArrayManager.IsSceneCloseUpInternal(g_SceneNumber) != 0;
}

} // namespace activation
