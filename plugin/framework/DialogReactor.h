#pragma once
// Runs the reactions of the current dialogue, one frame at a time.

class CDialogReactor {
public:
    void Process();
    void CKReset();
};

extern CDialogReactor g_DialogReactor;
