#include "plugin/framework/PreloadManager.h"

CPreloadManager g_PreloadManager;

void CPreloadManager::OnCKReset() {}
