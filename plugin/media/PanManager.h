#pragma once
// The pan camera: scrolls scenes larger than the screen after the heroine.

class CPanManager {
public:
    void Process();
    void OnCKReset();
    // Shifts the active camera's projection by the scroll; before every render.
    void ApplyCameraOffset();

    int GetSceneNumber() const { return m_SceneNumber; }
    int GetPanWidth() const { return m_PanWidth; }
    int GetPanHeight() const { return m_PanHeight; }

private:
    int m_SceneNumber = -1;
    int m_PanWidth = 800;
    int m_PanHeight = 600;
};

extern CPanManager g_PanManager;
