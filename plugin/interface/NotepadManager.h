#pragma once
// The notepad of conversation topics.

class CNotepadManager {
public:
    void Init();
    void Process();
    void OnCKReset();
};

extern CNotepadManager g_NotepadManager;
