#pragma once
// Runs the reactions of the current dialogue, one frame at a time.

class CDialogReactor {
public:
    void Process();
    void CKReset();
    // The subtitle of the line being spoken, after rendering.
    void DrawSubtitle();
};

extern CDialogReactor g_DialogReactor;
