#pragma once
// The scene the path-finding grid is built on in the game: the floor
// manager's floors and the engine's floor query, the scene's "PFGrid" object,
// the player render context's camera, the pan, the game cursor, the
// interaction's pick entities and the optional debug grid.

#include "plugin/characters/PathFindingMap.h"

class CGameGridScene final : public CPathFindingScene {
public:
    int GetSceneNumber() const override;
    float GetSceneNodeSize() const override;
    bool IsInPlayerMode() const override;

    int GetFloorCount() const override;
    bool GetFloorBox(int index, VxVector &boxMin, VxVector &boxMax) const override;
    FloorHit QueryFloor(const VxVector &point) const override;
    bool FindGridObject(const std::string &name, GridFrame &frame) const override;

    bool ObjectHitsSegment(CK3dEntity *object, const VxVector &top, const VxVector &bottom) const override;

    void GetViewTranslation(float &x, float &z) const override;
    bool Project(const VxVector &point, Projection &out) const override;

    int GetPanWidth() const override;
    int GetPanHeight() const override;
    int GetPanScrollX() const override;
    int GetPanScrollY() const override;
    void ScrollPanTo(int x, int y) override;
    void PanFollowTarget() override;

    void GetMousePosition(float &x, float &y) const override;
    bool IsScreenPointCovered(float x, float y) const override;

    // The engine grid "Debug PathFinding Grid" with its layer "Pathfinding",
    // when the composition has them.
    bool HasDebugGrid() const override;
    void SetDebugCell(int column, int row, int value) override;
    void RefreshDebugGrid() override;

    int Random() override;
};
