#include "plugin/characters/FloorManager.h"

CFloorManager g_FloorManager;

void CFloorManager::BootInit() {}

void CFloorManager::OnCKReset() {
    m_Grid.reset();
}
