#pragma once
// The notepad of conversation topics.

class CNotepadManager {
public:
    void Init();
    void Process();
    void OnCKReset();
    bool IsVisible() const { return m_Visible; }

private:
    bool m_Visible = false;
};

extern CNotepadManager g_NotepadManager;
