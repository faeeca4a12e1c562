#include "plugin/interface/MainMenuManager.h"

CMainMenuManager g_MainMenuManager;

void CMainMenuManager::Process() {}

void CMainMenuManager::OnCKReset() {}
