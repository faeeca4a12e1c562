#pragma once
// Runs the reactions of the current dialogue, one frame at a time, and draws
// the subtitle of the line being spoken after each rendered frame.

#include <vector>

class CDialogLine;
class CDialogReaction;
class DialogBase;

// The operations a reaction applies. Each gives 0 when it is finished, any
// other value while it must be applied again in a later frame.
class CDialogReactorBase {
public:
    virtual ~CDialogReactorBase() = default;
    virtual int ItemOn(int itemRow) = 0;
    virtual int ItemOff(int itemRow) = 0;
    virtual int ActivateConcept(int conceptRow) = 0;
    virtual int ConceptDone(int conceptRow) = 0;
    virtual int SetGameState(int gameStateRow, int value) = 0;
    virtual int AddGameState(int gameStateRow, int amount) = 0;
    // tenths of a second
    virtual int Wait(int duration) = 0;
    virtual int EndDialog() = 0;
    virtual int PlayLine(int lineId) = 0;
    virtual int RequestCinematic(int cinematicRow) = 0;
    virtual int CloseDialogConcepts() = 0;
    virtual int OrGameState(int gameStateRow, int bits) = 0;
    virtual int RandomGameState(int gameStateRow) = 0;
    virtual int SetIdleAnim(int characterRow, int animationRow) = 0;
    virtual void Pause() = 0;
    virtual bool IsPaused() const = 0;
    virtual void UnPause() = 0;

    // Appends a reaction (or an empty entry) to the queue; the reaction stays
    // owned by its dialogue's sequence.
    void QueueReaction(CDialogReaction *reaction) { m_Queue.push_back(reaction); }
    const std::vector<CDialogReaction *> &GetQueue() const { return m_Queue; }
    bool IsBusy() const { return !m_Queue.empty(); }
    // The cinematic row the last play-cinematic reaction asked for; never
    // cleared, so it outlives the dialogue that asked.
    int GetRequestedCinematic() const { return m_RequestedCinematic; }
    DialogBase *GetCurrentDialog() const { return m_CurrentDialog; }
    void SetCurrentDialog(DialogBase *dialog) { m_CurrentDialog = dialog; }

protected:
    CDialogReactorBase() = default;
    CDialogReactorBase(const CDialogReactorBase &) = default;
    CDialogReactorBase &operator=(const CDialogReactorBase &) = default;

    std::vector<CDialogReaction *> m_Queue;
    int m_RequestedCinematic = 0;
    DialogBase *m_CurrentDialog = nullptr;
};

class CDialogReactor final : public CDialogReactorBase {
public:
    // Length of the subtitle box's fade, in milliseconds.
    static constexpr float kSubtitleFadeMs = 400.0f;

    int ItemOn(int itemRow) override;
    int ItemOff(int itemRow) override;
    int ActivateConcept(int conceptRow) override;
    int ConceptDone(int conceptRow) override;
    int SetGameState(int gameStateRow, int value) override;
    int AddGameState(int gameStateRow, int amount) override;
    int Wait(int duration) override;
    // Restores the idle animations and forgets the dialogue with what it has
    // queued; nothing without one.
    int EndDialog() override;
    int PlayLine(int lineId) override;
    int RequestCinematic(int cinematicRow) override;
    int CloseDialogConcepts() override;
    int OrGameState(int gameStateRow, int bits) override;
    int RandomGameState(int gameStateRow) override;
    int SetIdleAnim(int characterRow, int animationRow) override;
    void Pause() override { m_Paused = true; }
    bool IsPaused() const override { return m_Paused; }
    void UnPause() override { m_Paused = false; }

    // Runs the queue for this frame: every immediate reaction, up to the
    // first line or wait that is still running.
    void Process();
    // Empties the queue and forgets the dialogue, its line and every flag; the
    // requested cinematic keeps its value.
    void CKReset();
    // Its owner is deleting the dialogue: when it is the current one, it goes
    // with its line, what it queued, its wait and its pause for a cinematic,
    // so that nothing here is left pointing into it. Nothing is restored.
    void ForgetDialog(const DialogBase *dialog);
    // The subtitle box and the text of the line being spoken.
    void DrawSubtitle();

    CDialogLine *GetCurrentLine() const { return m_CurrentLine; }
    float GetSubtitleFade() const { return m_SubtitleFade; }

private:
    float m_WaitRemaining = 0.0f;
    bool m_Waiting = false;
    // Not paused at load: the first dialogue may come before any engine reset.
    bool m_Paused = false;
    float m_SubtitleFade = 0.0f;
    bool m_LineStarted = false;
    CDialogLine *m_CurrentLine = nullptr;
};

extern CDialogReactor g_DialogReactor;
