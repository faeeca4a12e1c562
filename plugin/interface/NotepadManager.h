#pragma once
// The notepad of conversation topics.

class CNotepadManager {
public:
    void Init();
    void Process();
    void OnCKReset();
    bool IsVisible() const { return m_Visible; }
    // Not built yet: opens or closes the notepad.
    void Show(bool) {}
    // Not built yet: removes the notepad's notice of a topic just learnt.
    void ClearNotice() {}

private:
    bool m_Visible = false;
};

extern CNotepadManager g_NotepadManager;
