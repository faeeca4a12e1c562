#include "plugin/framework/SceneManager.h"

CSceneManager g_SceneManager;

void CSceneManager::Init() {}

void CSceneManager::Process() {}

void CSceneManager::OnCKReset() {}
