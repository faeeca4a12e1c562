#pragma once
// A scene for the path-finding grid drawn as text, one character a cell:
//   '.' floor          '#' no floor          'x' floor excluded from collision
//   'o' floor that projects off the screen    'm' floor under the mask object
//   'c' floor whose screen point is covered by an interaction entity
// Line j of the drawing is grid row j, character i is column i. The floors'
// box is sized so that the grid has exactly one node per character; each node
// projects to (x * 100, z * 100) pixels, so the picture is the 800 x 600 pan.

#include "plugin/characters/PathFindingMap.h"

#include <string>
#include <vector>

namespace testing_support {

class TextGridScene : public CPathFindingScene {
public:
    explicit TextGridScene(std::vector<std::string> rows, float nodeSize = 0.0f)
        : m_Rows(std::move(rows)), m_NodeSize(nodeSize) {}

    float Cell() const { return m_NodeSize == 0.0f ? 0.2f : m_NodeSize; }
    int Width() const { return m_Rows.empty() ? 0 : static_cast<int>(m_Rows[0].size()); }
    int Height() const { return static_cast<int>(m_Rows.size()); }
    // The character drawn under a world point, or '#' outside the drawing.
    char At(float x, float z) const {
        const float cell = Cell();
        const float fi = x / cell, fj = z / cell + 1.0f;
        if (!(fi >= 0.0f) || !(fj >= 0.0f))
            return '#';
        const int i = static_cast<int>(fi), j = static_cast<int>(fj);
        if (j >= Height() || i >= static_cast<int>(m_Rows[static_cast<std::size_t>(j)].size()))
            return '#';
        return m_Rows[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)];
    }
    // The world centre of node (i, j) as the grid places it.
    VxVector NodeCentre(int i, int j) const {
        return VxVector((static_cast<float>(i) + 0.5f) * Cell(), 0.0f,
                        (static_cast<float>(j) - 0.5f) * Cell());
    }

    int sceneNumber = 21030;
    bool playerMode = true;
    int panWidth = 800, panHeight = 600, scrollX = 0, scrollY = 0;
    float mouseX = 0.0f, mouseY = 0.0f;
    float viewX = 1.0f, viewZ = 1.0f;
    bool hasGridObject = false;
    GridFrame gridFrame;
    std::vector<int> randoms; // served in turn, then 0
    std::size_t randomIndex = 0;
    int scrolls = 0, follows = 0;
    mutable int pickCalls = 0;
    int floorCount = 1;
    // Extra floor boxes past the drawing's (for size tests).
    std::vector<std::pair<VxVector, VxVector>> extraBoxes;

    int GetSceneNumber() const override { return sceneNumber; }
    float GetSceneNodeSize() const override { return m_NodeSize; }
    bool IsInPlayerMode() const override { return playerMode; }
    int GetFloorCount() const override { return floorCount + static_cast<int>(extraBoxes.size()); }
    bool GetFloorBox(int index, VxVector &boxMin, VxVector &boxMax) const override {
        if (index >= floorCount) {
            const std::size_t k = static_cast<std::size_t>(index - floorCount);
            if (k >= extraBoxes.size())
                return false;
            boxMin = extraBoxes[k].first;
            boxMax = extraBoxes[k].second;
            return true;
        }
        // Half a cell of slack keeps the division clear of rounding.
        boxMin = VxVector(0.0f, 0.0f, 0.0f);
        boxMax = VxVector((static_cast<float>(Width()) + 0.5f) * Cell(), 1.0f,
                          (static_cast<float>(Height()) + 0.5f) * Cell());
        return true;
    }
    FloorHit QueryFloor(const VxVector &p) const override {
        const char c = At(p.x, p.z);
        FloorHit hit;
        if (c == '#')
            return hit;
        hit.side = FloorSide::Below;
        hit.distance = -0.25f;
        hit.excluded = c == 'x';
        return hit;
    }
    bool FindGridObject(const std::string &name, GridFrame &frame) const override {
        lookedUp = name;
        if (hasGridObject)
            frame = gridFrame;
        return hasGridObject;
    }
    bool ObjectHitsSegment(CK3dEntity *, const VxVector &top, const VxVector &) const override {
        return At(top.x, top.z) == 'm';
    }
    void GetViewTranslation(float &x, float &z) const override {
        x = viewX;
        z = viewZ;
    }
    bool Project(const VxVector &p, Projection &out) const override {
        out.x = p.x * 100.0f;
        out.y = p.z * 100.0f;
        out.depth = At(p.x, p.z) == 'o' ? 2.0f : 0.5f;
        return true;
    }
    int GetPanWidth() const override { return panWidth; }
    int GetPanHeight() const override { return panHeight; }
    int GetPanScrollX() const override { return scrollX; }
    int GetPanScrollY() const override { return scrollY; }
    void ScrollPanTo(int x, int y) override {
        scrollX = x;
        scrollY = y;
        ++scrolls;
    }
    void PanFollowTarget() override { ++follows; }
    void GetMousePosition(float &x, float &y) const override {
        x = mouseX;
        y = mouseY;
    }
    bool IsScreenPointCovered(float x, float y) const override {
        ++pickCalls;
        return At(x / 100.0f, y / 100.0f) == 'c';
    }
    int Random() override { return randomIndex < randoms.size() ? randoms[randomIndex++] : 0; }

    mutable std::string lookedUp;

private:
    std::vector<std::string> m_Rows;
    float m_NodeSize;
};

} // namespace testing_support
