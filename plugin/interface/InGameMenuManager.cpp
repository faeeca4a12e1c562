#include "plugin/interface/InGameMenuManager.h"

CInGameMenuManager g_InGameMenuManager;

void CInGameMenuManager::Update() {}

void CInGameMenuManager::OnCKReset() {}
