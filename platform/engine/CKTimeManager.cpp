#include "engine/CKTimeManager.h"

#include <algorithm>

float CKTimeManager::GetLastDeltaTimeFree() const {
    float t = m_Measured;
    if (t < m_Min)
        t = m_Min;
    if (m_Max > 0.0f && t > m_Max)
        t = m_Max;
    return t;
}

float CKTimeManager::GetLastDeltaTime() const {
    return GetLastDeltaTimeFree() * m_Factor;
}

float CKTimeManager::GetTimeToWaitForLimits(float sinceLastFrameMs) const {
    return std::max(0.0f, m_Min - sinceLastFrameMs);
}

CKERROR CKTimeManager::PreProcess() {
    m_AbsoluteTime += GetLastDeltaTime();
    ++m_Frames;
    return CK_OK;
}

CKERROR CKTimeManager::OnCKReset() {
    m_AbsoluteTime = 0.0f;
    m_Frames = 0;
    return CK_OK;
}
