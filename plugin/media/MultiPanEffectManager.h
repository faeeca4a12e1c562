#pragma once
// The background layers of multi-pan scenes and the water effect.

class CMultiPanEffectManager {
public:
    void Process();
    void OnCKReset();
    void OnPause();
    void OnResume();
    // Not built yet: the background layers of the scene being entered.
    void Clear() {}
    void InitScene() {}
};

extern CMultiPanEffectManager g_MultiPanEffectManager;
