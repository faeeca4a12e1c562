/*
 * Keeps the characters in one list, steps the active ones each frame and answers searches by
 * scanning that list from the front. The order of registration is therefore the order of stepping,
 * and it decides which of several matches is found. The list holds plain pointers, and only
 * characters that report IsOwnedByRegistry are deleted on removal or reset. Stopping speech tries
 * the list first, then a callback for the phone.
 */
#include "plugin/characters/PersoManager.h"

#include "plugin/characters/Nirelia.h"
#include "plugin/characters/Perso.h"
#include "plugin/characters/SpokenLine.h"
#include "plugin/core/Globals.h"
#include "plugin/core/SceneLink.h"
#include "shared/DebugLog.h"

#include "os/Text.h"

#include "engine/CKContext.h"

#include <algorithm>

CPersoManager g_PersoManager;

namespace {

void NoPhoneLine() {}
// Never null, so AbortLinePlaying can call it without a test. Being initialized at compile time,
// it cannot overwrite an abort handed over while other globals are still being constructed.
constinit PhoneLineAbort g_PhoneLineAbort = NoPhoneLine;

bool IsSpeaking(const CPerso *perso) {
    return perso->GetLine() && !perso->GetLine()->IsFinished();
}

} // namespace

CPersoManager::~CPersoManager() {
    OnCKReset();
}

void CPersoManager::BootInit() {
    // Room for sixteen avoids early reallocations; it is not a limit.
    m_Persos.reserve(16);
}

void CPersoManager::AddPerso(CPerso *perso) {
    // A second boot adds the heroine again; she is registered once.
    if (perso && std::find(m_Persos.begin(), m_Persos.end(), perso) == m_Persos.end())
        m_Persos.push_back(perso);
}

void CPersoManager::Process() {
    if (!GetSceneLink().IsSceneReady() || g_SceneNumber < 0)
        return;
    // The loop runs directly over the list, so nothing called from it may add or remove a
    // character: that would invalidate the iteration.
    for (CPerso *perso : m_Persos) {
        if (!perso->IsActive())
            continue;
        perso->AdvanceAnimation();
        perso->Process();
    }
    // A scene without the heroine (a close-up) can still give her a line in
    // a dialogue; nothing else runs her, and the dialogue waits for the line.
    if (!g_Nirelia.GetCharacter())
        g_Nirelia.UpdateSpeech();
}

void CPersoManager::OnCKReset() {
    // The list is emptied before anything is deleted, so code that runs during a deletion cannot
    // find a dying character in it. A second call, as from the destructor, finds nothing left to
    // delete.
    std::vector<CPerso *> persos;
    persos.swap(m_Persos);
    for (CPerso *perso : persos)
        if (perso->IsOwnedByRegistry())
            delete perso;
}

CPerso *CPersoManager::FindPersoNamed(const char *name) const {
    if (!name)
        return nullptr;
    // This name gives the heroine even when she is not in the list.
    if (os::EqualsNoCase(name, "nirel"))
        return &g_Nirelia;
    for (CPerso *perso : m_Persos)
        if (perso->IsNamed(name))
            return perso;
    Assert("CPersoManager::FindPersoNamed: Can't find a perso named '%s'", name);
    return nullptr;
}

CPerso *CPersoManager::FindPersoCharacter(const CKObject *character) const {
    if (character)
        for (CPerso *perso : m_Persos)
            if (perso->GetCharacter() == character)
                return perso;
    // Reached for a null character as well, which is reported with an empty name.
    // HasPersoCharacter asks the same question without an assertion.
    Assert("CPersoManager::FindPersoCharacter: Can't find the character named '%s'",
           character ? character->GetName() : "");
    return nullptr;
}

bool CPersoManager::HasPersoNamed(const char *name) const {
    // Scans the list alone, without FindPersoNamed's special case for the heroine.
    return name && std::any_of(m_Persos.begin(), m_Persos.end(), [&](CPerso *p) { return p->IsNamed(name); });
}

bool CPersoManager::HasPersoCharacter(const CKObject *character) const {
    return character && std::any_of(m_Persos.begin(), m_Persos.end(),
                                    [&](CPerso *p) { return p->GetCharacter() == character; });
}

void CPersoManager::RemovePersoCharacter(const CKObject *character) {
    if (!character)
        return;
    const auto it = std::find_if(m_Persos.begin(), m_Persos.end(),
                                 [&](CPerso *p) { return p->GetCharacter() == character; });
    if (it == m_Persos.end())
        return;
    // The pointer is copied first because erasing invalidates the iterator, and the entry goes
    // before the object does. Only the first match is removed.
    CPerso *perso = *it;
    m_Persos.erase(it);
    if (perso->IsOwnedByRegistry())
        delete perso;
}

void CPersoManager::SetCharactersMoveableFlag() {
    for (CPerso *perso : m_Persos)
        perso->SetCharacterMoveableFlag();
}

CSpokenLine *CPersoManager::FindLinePlaying() const {
    const CPerso *speaker = nullptr;
    for (const CPerso *perso : m_Persos) {
        if (!IsSpeaking(perso))
            continue;
        if (speaker) {
            DebugLog("CPersoManager::FindLinePlaying: Warning, more than 1 perso is talking '%s' and '%s'\n",
                     perso->GetName().c_str(), speaker->GetName().c_str());
            if (g_NemoContext)
                g_NemoContext->OutputToConsoleEx(
                    "CPersoManager::FindLinePlaying: Warning, more than 1 perso is talking '%s' and '%s'",
                    perso->GetName().c_str(), speaker->GetName().c_str());
        }
        // With several speakers the last one in the list wins, after a warning for each one beyond
        // the first.
        speaker = perso;
    }
    return speaker ? speaker->GetLine() : nullptr;
}

void CPersoManager::AbortLinePlaying() {
    for (CPerso *perso : m_Persos)
        if (IsSpeaking(perso)) {
            // Only the first speaker is stopped, and the phone is then left alone.
            perso->AbortPlayLine();
            return;
        }
    // Nobody speaks here: the phone's line is the one to stop. The phone
    // panel hands its abort over once it exists.
    g_PhoneLineAbort();
}

void SetPhoneLineAbort(PhoneLineAbort abort) {
    // Null puts the empty function back, which keeps the pointer callable.
    g_PhoneLineAbort = abort ? abort : NoPhoneLine;
}
