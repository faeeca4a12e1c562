/*
 * Turns the measured frame time into the time that blocks see, and works out how long the host
 * should wait before the next frame. SetLastDeltaTime or ResetChronos stores the measurement, and
 * the getters limit and scale it afresh on each call. PreProcess adds the scaled result to the
 * absolute time, so the new measurement has to be stored before it runs.
 */
#include "engine/CKTimeManager.h"

#include "os/Clock.h"

#include <algorithm>

float CKTimeManager::GetLastDeltaTimeFree() const {
    float t = m_Measured;
    if (t < m_Min)
        t = m_Min;
    // A maximum of zero or less means no upper limit. It is applied last, so it wins over a larger
    // minimum.
    if (m_Max > 0.0f && t > m_Max)
        t = m_Max;
    return t;
}

float CKTimeManager::GetLastDeltaTime() const {
    return GetLastDeltaTimeFree() * m_Factor;
}

float CKTimeManager::ShortestFrameMs() const {
    if (!(m_FrameOptions & CK_FRAMERATE_SYNC))
        return m_Min;
    // A stepped clock plays one frame a step: each step stands for a refresh.
    const std::uint32_t step = os::ClockStepMs();
    return std::max(m_Min, step ? static_cast<float>(step) : kDisplayRefreshMs);
}

float CKTimeManager::GetTimeToWaitForLimits(float sinceLastFrameMs) const {
    return std::max(0.0f, ShortestFrameMs() - sinceLastFrameMs);
}

void CKTimeManager::GetTimeToWaitForLimits(float &renderWait, float &behaviourWait) const {
    if (!m_ChronosStarted) {
        renderWait = behaviourWait = 0.0f;
        return;
    }
    const std::uint32_t now = os::GetTickCount();
    renderWait = GetTimeToWaitForLimits(float(now - m_RenderChrono));
    behaviourWait = GetTimeToWaitForLimits(float(now - m_BehaviourChrono));
}

void CKTimeManager::ResetChronos(bool render, bool behaviours) {
    const std::uint32_t now = os::GetTickCount();
    if (!m_ChronosStarted) {
        // The first call starts both clocks whichever was asked for, so a first behaviour restart
        // measures 0 ms.
        m_RenderChrono = m_BehaviourChrono = now;
        m_ChronosStarted = true;
    }
    if (render)
        m_RenderChrono = now;
    if (behaviours) {
        m_Measured = float(now - m_BehaviourChrono);
        m_BehaviourChrono = now;
    }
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
