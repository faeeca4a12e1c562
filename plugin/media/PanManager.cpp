#include "plugin/media/PanManager.h"

CPanManager g_PanManager;

void CPanManager::Process() {}

void CPanManager::OnCKReset() {
    m_SceneNumber = -1;
    m_PanWidth = 800;
    m_PanHeight = 600;
}

void CPanManager::ApplyCameraOffset() {}
