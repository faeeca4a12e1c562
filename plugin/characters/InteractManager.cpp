#include "plugin/characters/InteractManager.h"

CInteractManager g_InteractManager;

void CInteractManager::BootInit() {}

void CInteractManager::Process() {}

void CInteractManager::OnCKReset() {}
