#pragma once
// The in-game menu: saving, loading, options and quitting during play.

class CInGameMenuManager {
public:
    void Update();
    void OnCKReset();
    bool IsOpen() const { return m_Open; }

private:
    bool m_Open = false;
};

extern CInGameMenuManager g_InGameMenuManager;
