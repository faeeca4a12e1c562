#include "plugin/media/MultiPanEffectManager.h"

CMultiPanEffectManager g_MultiPanEffectManager;

void CMultiPanEffectManager::Process() {}

void CMultiPanEffectManager::OnCKReset() {}

void CMultiPanEffectManager::OnPause() {}

void CMultiPanEffectManager::OnResume() {}
