#pragma once
// Frame time: set by the host (the player's loop from the clock, tests
// directly), then limited to the minimum and maximum and scaled by the time
// factor. Nothing here reads a wall clock.

#include "engine/CKBaseManager.h"

#include <cstdint>

// Limit options. Frames synchronised to the display come once a refresh of
// the screen (kDisplayRefreshMs; under a stepped clock, once a step); free
// frames and limited frames only keep the minimum frame time. Behaviours
// synchronised to the frames step with the renders.
inline constexpr CKDWORD CK_BEHRATE_SYNC = 0x01;
inline constexpr CKDWORD CK_BEHRATE_LIMIT = 0x04;
inline constexpr CKDWORD CK_FRAMERATE_SYNC = 0x10;
inline constexpr CKDWORD CK_FRAMERATE_FREE = 0x20;
inline constexpr CKDWORD CK_FRAMERATE_LIMIT = 0x40;
// The refresh period of the stand-in's display: 60 Hz.
inline constexpr float kDisplayRefreshMs = 1000.0f / 60.0f;

class CKTimeManager : public CKBaseManager {
public:
    explicit CKTimeManager(CKContext *context) : CKBaseManager(context, TIME_MANAGER_GUID, "Time Manager") {}

    // The host's measured time since the last frame, in ms.
    void SetLastDeltaTime(float ms) { m_Measured = ms; }
    // The frame time blocks see: measured, limited, times the time factor.
    float GetLastDeltaTime() const;
    // Limited but not scaled.
    float GetLastDeltaTimeFree() const;
    float GetAbsoluteTime() const { return m_AbsoluteTime; }
    int GetMainTickCount() const { return m_Frames; }

    void SetMinimumDeltaTime(float ms) { m_Min = ms; }
    void SetMaximumDeltaTime(float ms) { m_Max = ms; }
    float GetMinimumDeltaTime() const { return m_Min; }
    float GetMaximumDeltaTime() const { return m_Max; }
    void SetTimeScaleFactor(float factor) { m_Factor = factor; }
    float GetTimeScaleFactor() const { return m_Factor; }

    void ChangeLimitOptions(CKDWORD frameRateOptions, CKDWORD behaviourRateOptions = 0) {
        m_FrameOptions = frameRateOptions;
        m_BehaviourOptions = behaviourRateOptions;
    }
    CKDWORD GetLimitOptions() const { return m_FrameOptions | m_BehaviourOptions; }
    // How long the host should wait before the next frame: the part of the
    // shortest frame (the minimum frame time, or the display's refresh for
    // synchronised frames) not yet spent since the last frame (ms).
    float GetTimeToWaitForLimits(float sinceLastFrameMs) const;
    // The same for the next render and the next behaviour step, measured on
    // the process clock since the last ResetChronos of each.
    void GetTimeToWaitForLimits(float &renderWait, float &behaviourWait) const;
    // Restarts the chronometers; restarting the behaviour one also takes the
    // time since its last restart as the measured frame time.
    void ResetChronos(bool render, bool behaviours);

    CKERROR PreProcess() override;
    CKERROR OnCKReset() override;

private:
    float ShortestFrameMs() const;

    float m_Measured = 0.0f;
    float m_Min = 0.0f;
    float m_Max = 1000.0f;
    float m_Factor = 1.0f;
    float m_AbsoluteTime = 0.0f;
    int m_Frames = 0;
    CKDWORD m_FrameOptions = 0, m_BehaviourOptions = 0;
    std::uint32_t m_RenderChrono = 0, m_BehaviourChrono = 0;
    bool m_ChronosStarted = false;
};
