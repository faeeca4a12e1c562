#pragma once
// The floors of the current scene: which objects the characters stand on,
// how each character follows them (height, tilt, the surface under its feet)
// and the scene's path-finding grid built over them.

#include "plugin/characters/PathFindingMap.h"

#include "engine/CKBeObject.h"
#include "engine/CKHandle.h"
#include "engine/CKLevel.h"
#include "engine/CKTypes.h"
#include "engine/VxMath.h"

#include <memory>
#include <vector>

class CK3dEntity;
class CKCharacter;
class CPerso;

inline constexpr const char *kExcludeFromFloorCollision = "ExcludeFromFloorCollision";
inline constexpr const char *kFloorTypeAttribute = "FloorType";
// The offset of a character whose last update found no floor while it was
// free to leave it.
inline constexpr float kNoFloorOffset = 99999.0f;

// How one character follows the floors.
class CFloorCharacter {
public:
    explicit CFloorCharacter(CPerso &perso);

    // Back to the character's current position on a level floor; flags stay.
    void Reset();
    // One floor-following step: five probes choose a floor, the character is
    // put on it (smoothly for small steps), tilted to it when asked, and told
    // the floor's type.
    void Update();

    // The character's destructor removes its record, so the owner outlives it.
    CPerso *owner = nullptr;
    CKHandle<CKCharacter> character;
    VxVector lastPosition;
    VxVector lastProbe;
    CKHandle<CK3dEntity> floorReference;
    VxVector normal{0.0f, 1.0f, 0.0f};
    bool keepOnFloor = true;
    bool orientOnFloor = false;
    float floorOffset = 0.0f;
    bool heightSmoothing = true;

private:
    void OrientOnFloor(CKCharacter &engineCharacter, VxVector up) const;
};

class CFloorManager {
public:
    CFloorManager() = default;
    CFloorManager(const CFloorManager &) = delete;
    CFloorManager &operator=(const CFloorManager &) = delete;

    void BootInit();
    void OnCKReset();
    void ClearFloors();
    void ReInitFloors();

    // ---- Characters ----
    void Init(CPerso *perso);
    void RemoveCharacter(CPerso *perso);
    void UpdateCharacter(CPerso *perso);
    void ResetFloorCharacter(CPerso *perso);
    void SetKeepOnFloor(CPerso *perso, bool keep);
    void SetOrientOnFloor(CPerso *perso, bool orient);
    void SetHeightSmoothing(CPerso *perso, bool smooth);
    VxVector GetFloorNormal(const CPerso &perso) const;
    // Where the character's feet are: its floor reference object, or the
    // character itself when it has none.
    VxVector GetFloorReferencePosition(const CPerso &perso) const;
    float GetFloorOffset(const CPerso &perso) const;
    // The character's record; reported and null when it has none.
    CFloorCharacter *FindFloorCharacter(const CPerso &perso) const;
    int GetCharacterCount() const { return static_cast<int>(m_Characters.size()); }

    // ---- Floors and grid ----
    int GetFloorCount() const { return m_FloorCount; }
    CK3dEntity *GetFloor(int index) const;
    CKGroup *GetFloorGroup() const { return m_FloorGroup; }
    CKAttributeType GetFloorTypeAttribute() const { return m_FloorTypeAttribute; }
    // Whether a walk can be planned: the scene has floors, or a grid.
    bool HasFloors() const { return m_FloorCount > 0 || m_Grid != nullptr; }

    // The positions of the grid's path for the character to the point: the
    // goal first, the node next to the character last; empty without a walk.
    std::vector<VxVector> FindPath(CPerso &perso, const VxVector &destination, bool exact);
    // The scene's grid object, or null without a grid.
    bool HasPFGridObject() const { return m_Grid && m_Grid->HasGridObject(); }
    // Blocks the free grid nodes under the object (seen straight from above);
    // reported when the scene has no grid yet.
    void MaskPFNodes(CK3dEntity *object);
    void UnmaskPFNodes(CK3dEntity *object);
    VxVector GetNearestToMousePosition();

    // The scene's grid, or null while the scene has none.
    CPathFindingMap *GetPathFindingMap() const { return m_Grid.get(); }
    // A grid over a scene of the caller's (tests, benchmarks); the scene
    // must outlive it. Null removes the grid.
    void SetPathFindingMap(std::unique_ptr<CPathFindingMap> grid) { m_Grid = std::move(grid); }

private:
    void DeleteFloorsAndGrid();

    std::vector<CKHandle<CK3dEntity>> m_Floors;
    int m_FloorCount = 0;
    CKHandle<CKGroup> m_FloorGroup;
    std::vector<std::unique_ptr<CFloorCharacter>> m_Characters;
    std::unique_ptr<CPathFindingScene> m_GridScene;
    std::unique_ptr<CPathFindingMap> m_Grid;
    CKAttributeType m_FloorTypeAttribute = -1;
};

extern CFloorManager g_FloorManager;
