#pragma once
// The mobile phone panel and the line it plays.

class CCellphoneManager {
public:
    void Init();
    void Process();
    void OnCKReset();
    bool IsPanelVisible() const { return m_PanelVisible; }
    // Not built yet: shows or puts away the phone panel.
    void Show(bool) {}
    // Not built yet: the inventory's phone button takes the phone out, and
    // the inventory key puts it away.
    void StartTakeOut() {}
    void Hide() {}

private:
    bool m_PanelVisible = false;
};

extern CCellphoneManager g_CellphoneManager;
