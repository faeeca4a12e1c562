#include "plugin/interface/FadeManager.h"

#include "plugin/framework/core/Globals.h"

#include "engine/CKContext.h"
#include "engine/CKTimeManager.h"

#include <algorithm>

CFadeManager g_FadeManager;

void CFadeManager::Init() {}

void CFadeManager::Reset() {
    m_Level = 0.0f;
    m_Color[0] = m_Color[1] = m_Color[2] = 0.0f;
    m_Color[3] = 1.0f;
}

void CFadeManager::CheckFinished() {
    const float target = m_FadingIn ? 0.0f : -1.0f;
    if (m_Level == target)
        m_Finished = true;
}

void CFadeManager::FadeOut(float milliseconds) {
    m_Level = 0.0f;
    m_FadingIn = false;
    m_Duration = milliseconds;
    m_Finished = false;
    m_FadeMusic = false;
}

void CFadeManager::FadeIn(float milliseconds) {
    m_Level = -1.0f;
    m_FadingIn = true;
    m_Duration = milliseconds;
    m_Finished = false;
    m_FadeMusic = false;
}

void CFadeManager::Update() {
    if (m_Finished) {
        return;
    }
    const float target = m_FadingIn ? 0.0f : -1.0f;
    if (m_Duration <= 0.0f) {
        m_Level = target;
        return;
    }
    CKTimeManager *time = g_NemoContext ? g_NemoContext->GetTimeManager() : nullptr;
    const float step = (time ? time->GetLastDeltaTime() : 0.0f) / m_Duration;
    m_Level = m_FadingIn ? std::min(target, m_Level + step) : std::max(target, m_Level - step);
}
