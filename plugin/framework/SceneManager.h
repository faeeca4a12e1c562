#pragma once
// Scene changes: the composition of each scene, its loading phases and warps.

class CSceneManager {
public:
    void Init();
    void Process();
    void OnCKReset();
};

extern CSceneManager g_SceneManager;
