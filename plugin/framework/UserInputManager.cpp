#include "plugin/framework/UserInputManager.h"

CUserInputManager g_UserInputManager;

void CUserInputManager::Process() {}

void CUserInputManager::ProcessActivation() {}

void CUserInputManager::OnCKReset() {
    m_InventoryOpen = false;
    m_CloseUpOpen = false;
    m_PhoneClosing = false;
}
