#pragma once
// The background layers of multi-pan scenes and the water effect.

class CMultiPanEffectManager {
public:
    void Process();
    void OnCKReset();
    void OnPause();
    void OnResume();
};

extern CMultiPanEffectManager g_MultiPanEffectManager;
