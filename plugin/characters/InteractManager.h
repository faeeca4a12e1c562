#pragma once
// The clickable and walk-on items of the current scene.

class CInteractManager {
public:
    void BootInit();
    void Process();
    void OnCKReset();
};

extern CInteractManager g_InteractManager;
