#include "plugin/media/BinkManager.h"

BinkManager g_BinkManager;

void BinkManager::Process() {}

void BinkManager::ForceUpdate() {}
