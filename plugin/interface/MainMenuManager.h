#pragma once
// The main menu screens.

class CMainMenuManager {
public:
    void Process();
    void OnCKReset();
};

extern CMainMenuManager g_MainMenuManager;
