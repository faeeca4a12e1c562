#pragma once
// Runs the active scripts once a frame, higher priority first; applies pending
// scene changes before them and carries engine messages to every behaviour.

#include "engine/CKBaseManager.h"

#include <vector>

class CKBehavior;

class CKBehaviorManager : public CKBaseManager {
public:
    explicit CKBehaviorManager(CKContext *context);

    // One frame of every active script (called by CKContext::Process).
    CKERROR Execute(float deltaTime);
    int GetActiveScriptCount() const;
    CKBehavior *GetActiveScript(int index) const;

    // Sends the message to every behaviour of the context.
    void Broadcast(CKDWORD message);

    void OnScriptActivation(CKBehavior *script, bool active);
    void SortScripts();

    CKERROR OnCKPlay() override;
    CKERROR OnCKPause() override;
    CKERROR OnCKReset() override;
    CKERROR PostClearAll() override;
    void OnObjectDestroyed(CKObject *object) override;

private:
    std::vector<CKBehavior *> m_Scripts; // active, in run order
    bool m_WasPaused = false;
    bool m_Dirty = false;
};
