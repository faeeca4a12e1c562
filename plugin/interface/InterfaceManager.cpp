#include "plugin/interface/InterfaceManager.h"

#include "plugin/framework/Globals.h"

#include "engine/CKInputManager.h"

CInterfaceManager g_InterfaceManager;

void CInterfaceManager::Init() {
    // Widgets see a held key once, not the keyboard's repeats.
    if (g_InputManager)
        g_InputManager->EnableKeyboardRepetition(false);
}

void CInterfaceManager::OnCKReset() {
    m_DirectionAngle = -1.0f;
}

void CInterfaceManager::EnablePausableGroups(bool) {}

void CInterfaceManager::ProcessUserInput() {}

void CInterfaceManager::Draw() {}
