#pragma once
// The main menu screens.

class CMainMenuManager {
public:
    void Process();
    void OnCKReset();
    bool IsVisible() const { return m_Visible; }

private:
    bool m_Visible = false;
};

extern CMainMenuManager g_MainMenuManager;
