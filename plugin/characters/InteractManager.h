#pragma once
// The clickable and walk-on items of the current scene.

#include "engine/CKHandle.h"
#include "engine/CKLevel.h"

class CInteractManager {
public:
    void BootInit();
    void Process();
    void OnCKReset();
    // Not built yet: the scene change empties the items and restarts the
    // input pause that follows it.
    void ClearItems() {}
    void ResetSceneStartDelay() {}

    // The pick entities of the items; null before boot.
    CKGroup *GetEntityGroup() const { return m_EntityGroup; }

private:
    CKHandle<CKGroup> m_EntityGroup;
};

extern CInteractManager g_InteractManager;
