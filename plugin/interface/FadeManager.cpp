#include "plugin/interface/FadeManager.h"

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
