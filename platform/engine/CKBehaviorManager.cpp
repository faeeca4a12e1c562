/*
 * Keeps the list of active scripts and runs it once a frame. Execute first applies a pending scene
 * change, then sorts the list if it has changed, and runs each script that is still active.
 * Scripts can enter or leave the list during that run, so leaving only nulls the slot and
 * SortScripts compacts it afterwards. Play, pause and reset are passed on to behaviours as
 * messages.
 */
#include "engine/CKBehaviorManager.h"

#include "engine/CKBehavior.h"
#include "engine/CKContext.h"
#include "engine/CKLevel.h"
#include "engine/CKTimeManager.h"

#include <algorithm>

CKBehaviorManager::CKBehaviorManager(CKContext *context)
    : CKBaseManager(context, BEHAVIOR_MANAGER_GUID, "Behavior Manager") {
    m_Scripts.reserve(256);
}

void CKBehaviorManager::SortScripts() {
    // Nulls must go first, since the comparison dereferences both pointers. Equal priorities run
    // by rising ID: scripts 12 and 7 at priority 0 run as 7, 12.
    std::erase(m_Scripts, nullptr);
    std::stable_sort(m_Scripts.begin(), m_Scripts.end(), [](const CKBehavior *a, const CKBehavior *b) {
        if (a->GetPriority() != b->GetPriority())
            return a->GetPriority() > b->GetPriority();
        return a->GetID() < b->GetID();
    });
    m_Dirty = false;
}

void CKBehaviorManager::OnScriptActivation(CKBehavior *script, bool active) {
    auto it = std::find(m_Scripts.begin(), m_Scripts.end(), script);
    if (active && it == m_Scripts.end()) {
        m_Scripts.push_back(script);
        m_Dirty = true;
    } else if (!active && it != m_Scripts.end()) {
        *it = nullptr; // may be inside Execute's loop: compacted afterwards
        m_Dirty = true;
    }
}

CKERROR CKBehaviorManager::Execute(float deltaTime) {
    if (CKLevel *level = m_Context->GetCurrentLevel())
        level->ApplyNextActiveScene();
    if (m_Dirty)
        SortScripts();
    // Index loop: scripts may activate or deactivate scripts while running.
    for (std::size_t i = 0; i < m_Scripts.size(); ++i) {
        CKBehavior *s = m_Scripts[i];
        if (!s || s->IsToBeDeleted() || !s->IsActive())
            continue;
        const int result = s->Execute(deltaTime);
        for (int o = 0; o < s->GetOutputCount(); ++o)
            s->ActivateOutput(o, false);
        // A script with nothing left to run has ended: it stays off until
        // activated again.
        if (result == CKBR_OK)
            s->Activate(false);
    }
    if (m_Dirty)
        SortScripts();
    return CK_OK;
}

int CKBehaviorManager::GetActiveScriptCount() const {
    return int(std::count_if(m_Scripts.begin(), m_Scripts.end(), [](CKBehavior *s) { return s != nullptr; }));
}

CKBehavior *CKBehaviorManager::GetActiveScript(int index) const {
    for (CKBehavior *s : m_Scripts)
        if (s && index-- == 0)
            return s;
    return nullptr;
}

void CKBehaviorManager::Broadcast(CKDWORD message) {
    // The IDs are a snapshot and each is looked up again, because a callback may destroy
    // behaviours further down the list.
    const std::vector<CK_ID> ids = m_Context->GetObjectsListByClassID(CKCID_BEHAVIOR);
    for (CK_ID id : ids)
        if (auto *b = static_cast<CKBehavior *>(m_Context->GetObject(id)))
            b->CallCallbackFunction(message);
}

CKERROR CKBehaviorManager::OnCKPlay() {
    if (m_WasPaused)
        Broadcast(CKM_BEHAVIORRESUME);
    m_WasPaused = false;
    return CK_OK;
}

CKERROR CKBehaviorManager::OnCKPause() {
    m_WasPaused = true;
    Broadcast(CKM_BEHAVIORPAUSE);
    return CK_OK;
}

CKERROR CKBehaviorManager::OnCKReset() {
    m_WasPaused = false;
    Broadcast(CKM_BEHAVIORRESET);
    // Only behaviours without a parent are reset directly. The list is fetched again, as the
    // callbacks may have changed it.
    for (CK_ID id : m_Context->GetObjectsListByClassID(CKCID_BEHAVIOR))
        if (auto *b = static_cast<CKBehavior *>(m_Context->GetObject(id)); b && !b->GetParent())
            b->ResetState();
    return CK_OK;
}

CKERROR CKBehaviorManager::PostClearAll() {
    m_Scripts.clear();
    m_WasPaused = false;
    return CK_OK;
}

void CKBehaviorManager::OnObjectDestroyed(CKObject *object) {
    if (object->GetClassID() == CKCID_BEHAVIOR)
        OnScriptActivation(static_cast<CKBehavior *>(object), false);
}
