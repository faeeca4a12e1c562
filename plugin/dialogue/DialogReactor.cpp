/*
 * Applies the queued reactions of the current dialogue and draws its subtitle. Process works from
 * the head of the queue: operations that change the game tables finish in the same call, while
 * PlayLine and Wait keep their progress in members and are applied again each frame. The queue,
 * the current line and the current dialogue are borrowed pointers, so they must be dropped before
 * the dialogue is deleted, through EndDialog, ForgetDialog or CKReset.
 */
#include "plugin/dialogue/DialogReactor.h"

#include "plugin/core/Globals.h"
#include "plugin/dialogue/Dialog.h"
#include "plugin/dialogue/DialogLine.h"
#include "plugin/dialogue/DialogLink.h"
#include "plugin/dialogue/DialogReaction.h"
#include "plugin/dialogue/DialogVoice.h"
#include "plugin/tables/ArrayManager.h"
#include "shared/DebugLog.h"
#include "shared/GameOptions.h"

#include "engine/CKContext.h"
#include "engine/CKTimeManager.h"
#include "os/Random.h"

CDialogReactor g_DialogReactor;

namespace {

// Half opacity at the end of the fade-in.
constexpr float kSubtitleBoxAlpha = 128.0f;

// Without a context or time manager the frame lasts 0, so waits and fades stand still.
float FrameTime() {
    if (!g_NemoContext || !g_NemoContext->GetTimeManager())
        return 0.0f;
    return g_NemoContext->GetTimeManager()->GetLastDeltaTime();
}

const char *GameStateName(int row) {
    return g_ArrayManager.GetGameStateIdFromIndex(row);
}

bool HasText(const CDialogVoice *line) {
    return line && line->GetStringId();
}

} // namespace

int CDialogReactor::ItemOn(int itemRow) {
    g_ArrayManager.SetItemState(g_ArrayManager.GetItemIdFromIndex(itemRow), 1, true);
    return 0;
}

int CDialogReactor::ItemOff(int itemRow) {
    g_ArrayManager.SetItemState(g_ArrayManager.GetItemIdFromIndex(itemRow), 0, true);
    return 0;
}

int CDialogReactor::ActivateConcept(int conceptRow) {
    // A used concept stays used.
    if (g_ArrayManager.GetConceptActivityFromIndex(conceptRow) == 0)
        g_ArrayManager.SetConceptActivityFromIndex(conceptRow, 1);
    return 0;
}

int CDialogReactor::ConceptDone(int conceptRow) {
    // Set whatever the activity was. ActivateConcept only changes a 0, so it cannot bring this
    // concept back to 1.
    g_ArrayManager.SetConceptActivityFromIndex(conceptRow, 2);
    return 0;
}

int CDialogReactor::SetGameState(int gameStateRow, int value) {
    g_ArrayManager.SetGameState(GameStateName(gameStateRow), value);
    return 0;
}

int CDialogReactor::AddGameState(int gameStateRow, int amount) {
    const char *name = GameStateName(gameStateRow);
    g_ArrayManager.SetGameState(name, g_ArrayManager.GetGameState(name) + amount);
    return 0;
}

int CDialogReactor::OrGameState(int gameStateRow, int bits) {
    const char *name = GameStateName(gameStateRow);
    // A state of 5 with bits 6 becomes 7, and applying it again changes nothing, unlike
    // AddGameState.
    g_ArrayManager.SetGameState(name, g_ArrayManager.GetGameState(name) | bits);
    return 0;
}

int CDialogReactor::RandomGameState(int gameStateRow) {
    g_ArrayManager.SetGameState(GameStateName(gameStateRow), os::Rand() % 10);
    return 0;
}

int CDialogReactor::Wait(int duration) {
    // The first application does not count its own frame.
    if (!m_Waiting) {
        m_Waiting = true;
        // Tenths of a second become milliseconds: a duration of 5 gives 500, which at 20 ms a
        // frame ends on the 25th call after this one. Even a duration of 0 holds the queue until
        // the next frame.
        m_WaitRemaining = static_cast<float>(duration) * 100.0f;
        return 1;
    }
    m_WaitRemaining -= FrameTime();
    if (m_WaitRemaining > 0.0f)
        return 1;
    m_WaitRemaining = 0.0f;
    m_Waiting = false;
    return 0;
}

int CDialogReactor::EndDialog() {
    if (!m_CurrentDialog)
        return 0;
    DebugLog("StartDialog: dialog '%s' done.\n", m_CurrentDialog->GetName().c_str());
    // Has to come while the pointer is still set, as the dialogue itself restores the animations.
    m_CurrentDialog->RestoreIdleAnimations();
    m_CurrentDialog = nullptr;
    // The line and the queued reactions belong to the dialogue, which its
    // owner deletes next.
    m_CurrentLine = nullptr;
    m_LineStarted = false;
    m_Queue.clear();
    m_Waiting = false;
    m_WaitRemaining = 0.0f;
    return 0;
}

int CDialogReactor::PlayLine(int lineId) {
    CDialogLine *line = m_CurrentDialog ? m_CurrentDialog->GetLine(lineId) : nullptr;
    // An unknown line counts as finished, so the queue moves on instead of stopping here.
    if (!line)
        return 0;
    // The same reaction comes back every frame while the line runs; the flag makes Start happen
    // only on the first.
    if (!m_LineStarted) {
        m_LineStarted = true;
        line->Start();
    }
    // DrawSubtitle finds the line to show through this pointer between two calls.
    m_CurrentLine = line;
    line->Update();
    if (!line->IsDone())
        return 1;
    line->End();
    m_LineStarted = false;
    m_CurrentLine = nullptr;
    return 0;
}

int CDialogReactor::RequestCinematic(int cinematicRow) {
    m_RequestedCinematic = cinematicRow;
    // The result 0 still removes this reaction, then the pause stops Process. The reactions behind
    // it stay queued until UnPause.
    Pause();
    return 0;
}

int CDialogReactor::CloseDialogConcepts() {
    if (m_CurrentDialog)
        g_ArrayManager.CloseDialogConcepts(m_CurrentDialog->GetName().c_str());
    return 0;
}

int CDialogReactor::SetIdleAnim(int characterRow, int animationRow) {
    const char *character = g_ArrayManager.GetCharacterIdFromIndex(characterRow);
    if (!GetDialogLink().SetIdleAnimationNamed(character, g_ArrayManager.GetAnimIdFromIndex(animationRow)))
        Assert("ReactSetIdleAnim, character %s not managed!", character);
    return 0;
}

void CDialogReactor::Process() {
    if (!m_CurrentDialog || m_Paused)
        return;
    while (!m_Queue.empty() && !m_Paused) {
        CDialogReaction *reaction = m_Queue.front();
        if (!reaction) {
            Assert("Something's wrong, the reaction pointer is NULL");
            m_Queue.erase(m_Queue.begin());
            continue;
        }
        const int result = reaction->Apply(*this);
        // The head is compared again because Apply may have emptied the queue, as EndDialog does;
        // erasing blindly would then fail.
        if (result == 0 && !m_Queue.empty() && m_Queue.front() == reaction)
            m_Queue.erase(m_Queue.begin());
        // The dialogue ended: what it had queued goes with it.
        if (!m_CurrentDialog)
            m_Queue.clear();
        // The unfinished reaction stays at the head, so the next frame resumes it and nothing
        // behind it runs early.
        if (result != 0)
            return;
    }
}

// The subtitle fade is left alone, so a box still on screen fades out in DrawSubtitle.
void CDialogReactor::CKReset() {
    m_Queue.clear();
    m_CurrentDialog = nullptr;
    m_CurrentLine = nullptr;
    m_LineStarted = false;
    m_Waiting = false;
    m_WaitRemaining = 0.0f;
    m_Paused = false;
}

void CDialogReactor::ForgetDialog(const DialogBase *dialog) {
    // Everything the reactor holds belongs to its current dialogue.
    if (dialog && dialog == m_CurrentDialog)
        CKReset();
}

void CDialogReactor::DrawSubtitle() {
    if (!g_GameOptions.GetSubtitles())
        return;
    CDialogLink &link = GetDialogLink();
    CDialogVoice *line = nullptr;
    bool show = false;
    // While paused or without a dialogue, the line comes from the link, and the notepad does not
    // hide its box.
    if (m_Paused || !m_CurrentDialog) {
        line = link.FindLineHeard();
        show = line != nullptr;
    } else if (m_CurrentLine) {
        CDialogVoice *heroine = m_CurrentLine->GetHeroineLine();
        CDialogVoice *character = m_CurrentLine->GetCharacterLine();
        line = HasText(heroine) ? heroine : HasText(character) ? character : nullptr;
        show = line && !link.IsNotepadVisible();
    }
    const char *stringId = line ? line->GetStringId() : nullptr;
    const char *text = stringId ? g_ArrayManager.GetGameString(stringId) : "";

    const float frameTime = FrameTime();
    if (show && text && *text) {
        int alpha = static_cast<int>(kSubtitleBoxAlpha);
        if (m_SubtitleFade < kSubtitleFadeMs) {
            // The opacity follows the fade time: 100 of 400 ms gives 32, and the full fade gives
            // 128. It is taken before the frame time is added, so a box starting from 0 is fully
            // transparent in its first frame.
            alpha = static_cast<int>(m_SubtitleFade / kSubtitleFadeMs * kSubtitleBoxAlpha);
            m_SubtitleFade += frameTime;
        } else {
            m_SubtitleFade = kSubtitleFadeMs;
        }
        link.DrawScreenRect(37.0f, 501.0f, 726.0f, 96.0f, static_cast<std::uint32_t>(alpha) << 24);
    } else if (m_SubtitleFade > 0.0f) {
        const int alpha = static_cast<int>(m_SubtitleFade / kSubtitleFadeMs * kSubtitleBoxAlpha);
        link.DrawScreenRect(37.0f, 501.0f, 726.0f, 96.0f, static_cast<std::uint32_t>(alpha) << 24);
        m_SubtitleFade -= frameTime;
    } else {
        m_SubtitleFade = 0.0f;
    }

    // The text waits for the sound to start and goes once the line is finished; the box looks at
    // neither.
    if (line && !line->IsFinished() && line->IsSoundStarted())
        link.DrawSubTitleText(text, line->GetProgress(), line->GetDuration(), link.GetSubtitleColor(*line));
}
