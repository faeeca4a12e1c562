#pragma once
// Runs the reactions of the current dialogue, one frame at a time.

#include <vector>

class CDialogReaction;
class DialogBase;

class CDialogReactor {
public:
    void Process();
    void CKReset();
    // The subtitle of the line being spoken, after rendering.
    void DrawSubtitle();

    // Appends a reaction (or an empty entry) to the queue; the reaction stays
    // owned by its dialogue's sequence.
    void QueueReaction(CDialogReaction *reaction) { m_Queue.push_back(reaction); }
    const std::vector<CDialogReaction *> &GetQueue() const { return m_Queue; }

    // Not built yet: the conversation being run (null while none) and
    // whether it is paused.
    const DialogBase *GetCurrentDialog() const { return nullptr; }
    bool IsPaused() const { return false; }

private:
    std::vector<CDialogReaction *> m_Queue;
};

extern CDialogReactor g_DialogReactor;
