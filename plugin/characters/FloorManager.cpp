#include "plugin/characters/FloorManager.h"

#include "plugin/characters/Perso.h"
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

std::vector<VxVector> CFloorManager::FindPath(CPerso &perso, const VxVector &destination, bool exact) {
    std::vector<VxVector> positions;
    if (!m_Grid)
        return positions;
    // The grid's nodes live only as long as the grid: the walk keeps positions.
    for (const CPathFindingNode *node : m_Grid->FindPath(perso.GetPosition(), perso.GetName(),
                                                         perso.GetGoalNodeRecord(), destination, exact))
        positions.push_back(node->position);
    return positions;
}

VxVector CFloorManager::GetFloorReferencePosition(const CPerso &perso) const {
    return perso.GetPosition();
}
