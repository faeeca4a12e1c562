#pragma once
// Scene changes: the composition of each scene, its loading phases and warps.

class CSceneManager {
public:
    void Init();
    void Process();
    void OnCKReset();
    bool IsChangingScene() const { return m_ChangingScene; }

private:
    bool m_ChangingScene = false;
};

extern CSceneManager g_SceneManager;
