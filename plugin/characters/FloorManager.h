#pragma once
// The floors of the current scene and their path-finding grid.

#include "plugin/characters/PathFindingMap.h"

#include <memory>
#include <vector>

class CK3dEntity;
class CPerso;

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

    // Whether the scene has floors to walk on; until the floor records are
    // built, a scene has them when it has a grid.
    bool HasFloors() const { return m_Grid != nullptr; }
    // The positions of the grid's path for the character to the point: the
    // goal first, the node next to the character last; empty without a walk.
    std::vector<VxVector> FindPath(CPerso &perso, const VxVector &destination, bool exact);

    // The character's floor record. Not built yet: until the floors follow
    // the characters these keep no record and give the neutral answers: the
    // reference position is the character's own, the floor flat and level.
    void Init(CPerso * /*perso*/) {}
    void RemoveCharacter(CPerso * /*perso*/) {}
    void UpdateCharacter(CPerso * /*perso*/) {}
    void ResetFloorCharacter(CPerso * /*perso*/) {}
    VxVector GetFloorReferencePosition(const CPerso &perso) const;
    VxVector GetFloorNormal(const CPerso & /*perso*/) const { return VxVector(0.0f, 1.0f, 0.0f); }
    float GetFloorOffset(const CPerso & /*perso*/) const { return 0.0f; }

private:
    std::unique_ptr<CPathFindingMap> m_Grid;
};

extern CFloorManager g_FloorManager;
