#include "plugin/characters/FloorManager.h"

#include "shared/DebugLog.h"

CFloorManager g_FloorManager;

void CFloorManager::BootInit() {}

void CFloorManager::OnCKReset() {
    m_Grid.reset();
}

void CFloorManager::MaskPFNodes(CK3dEntity *object) {
    if (!m_Grid) {
        Assert("Pathfinding: You are trying to MASK nodes before the grid exists. Too small link delay?");
        return;
    }
    m_Grid->MaskNodes(object);
}
