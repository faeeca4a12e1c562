#pragma once
// The clickable and walk-on items of the current scene.

class CInteractManager {
public:
    void BootInit();
    void Process();
    void OnCKReset();
    // Not built yet: the scene change empties the items and restarts the
    // input pause that follows it.
    void ClearItems() {}
    void ResetSceneStartDelay() {}
};

extern CInteractManager g_InteractManager;
