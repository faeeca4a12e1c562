#include "plugin/framework/SaveGameManager.h"

CSaveGameManager g_SaveGameManager;

void CSaveGameManager::Init() {}

void CSaveGameManager::OnCKReset() {}
