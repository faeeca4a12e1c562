#include "player/BinkManager.h"

#include "player/PlayerEngine.h"
#include "shared/DebugLog.h"

void CBinkManager::SetContext(CPlayerEngine *engine) {
    if (engine == nullptr || !engine->HasContext())
        Assert("CBinkManager::SetContext : Invalid Context");
    m_Engine = engine;
}

bool CBinkManager::LoadBink(std::string_view name, float gain) {
    (void)gain;
    if (m_Playing) {
        Assert("LoadBink: This should not happen (bink not closed)");
        StopBink();
    }
    // Recorded before the open, so that the intro chain sees the name it just tried.
    m_CurrentName = name;
    const std::string relative = "Video\\" + m_CurrentName;
    Assert("Unable to open bink (%s)", relative.c_str());
    return false;
}

int CBinkManager::PlayBink() {
    return 0;
}

void CBinkManager::PauseBink(bool pause) {
    if (m_Playing && pause != m_Paused)
        m_Paused = pause;
}

void CBinkManager::StopBink() {
    if (!m_Playing)
        return;
    m_Playing = false;
    m_Paused = false;
    if (m_Engine != nullptr)
        m_Engine->Play();
}

void CBinkManager::CloseBink() {}
