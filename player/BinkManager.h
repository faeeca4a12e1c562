#pragma once
// Full-screen cinematics. This build has no video decoder yet: every video is
// reported as one that cannot be opened, so the callers take their "could not
// be played" paths (the intro chain moves on, a requested cinematic is
// cleared and its block goes on as if it had ended). The calls stay where the
// player makes them, ready for the decoder.

#include <string>
#include <string_view>

class CGameDll;
class CPlayerEngine;

class CBinkManager {
public:
    void SetDll(CGameDll *dll) { m_Dll = dll; }
    void SetContext(CPlayerEngine *engine);
    // Reads the cinematic subtitles (none in this build).
    void InitSubTitles() {}

    // True when the video is open and ready; records the name either way.
    bool LoadBink(std::string_view name, float gain);
    // One step; 1 on the step that showed the last frame.
    int PlayBink();
    void PauseBink(bool pause);
    void StopBink();
    void CloseBink();

    bool IsPlaying() const { return m_Playing; }
    const std::string &CurrentName() const { return m_CurrentName; }

private:
    std::string m_CurrentName;
    CGameDll *m_Dll = nullptr;
    CPlayerEngine *m_Engine = nullptr;
    bool m_Playing = false;
    bool m_Paused = false;
};
