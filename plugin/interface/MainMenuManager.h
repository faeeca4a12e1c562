#pragma once
// The main menu screens.

class CMainMenuManager {
public:
    void Process();
    void OnCKReset();
    // Not built yet: the scene change hides the menu at every warp.
    void Show(bool) {}
    bool IsVisible() const { return m_Visible; }

private:
    bool m_Visible = false;
};

extern CMainMenuManager g_MainMenuManager;
