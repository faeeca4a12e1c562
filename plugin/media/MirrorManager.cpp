#include "plugin/media/MirrorManager.h"

CMirrorManager g_MirrorManager;

void CMirrorManager::Init() {}
