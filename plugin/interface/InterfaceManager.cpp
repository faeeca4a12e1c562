#include "plugin/interface/InterfaceManager.h"

CInterfaceManager g_InterfaceManager;

void CInterfaceManager::Init() {}

void CInterfaceManager::OnCKReset() {
    m_DirectionAngle = -1.0f;
}

void CInterfaceManager::EnablePausableGroups(bool) {}

void CInterfaceManager::ProcessUserInput() {}

void CInterfaceManager::Draw() {}
