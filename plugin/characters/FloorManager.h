#pragma once
// The floors of the current scene and their path-finding grid.

#include "plugin/characters/PathFindingMap.h"

#include <memory>

class CK3dEntity;

class CFloorManager {
public:
    void BootInit();
    void OnCKReset();
    // Not built yet: the scene change empties and rebuilds the floors.
    void ClearFloors() {}
    void ReInitFloors() {}

    // Blocks the free grid nodes under the object (seen straight from above);
    // reported when the scene has no grid yet.
    void MaskPFNodes(CK3dEntity *object);

    // The scene's grid, or null while the scene has none.
    CPathFindingMap *GetPathFindingMap() const { return m_Grid.get(); }
    void SetPathFindingMap(std::unique_ptr<CPathFindingMap> grid) { m_Grid = std::move(grid); }

private:
    std::unique_ptr<CPathFindingMap> m_Grid;
};

extern CFloorManager g_FloorManager;
