#pragma once
// The walkability grid of the current scene: a field of nodes over the floors,
// A-star paths with a straight-line smoothing, nearest-node queries for clicks
// and the companion's wandering, masks laid by scene objects, and the screen
// position of every node so that only what the picture shows is offered.
//
// The numbers decide which way a character walks, so everything here is single
// precision in a fixed order of operations, and every tie is broken the same way
// on every run.

#include "engine/VxMath.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CK3dEntity;

// One grid cell, or a character's own destination record (where only the
// position means anything). The grid keeps the costs and the search's
// working values apart, so that the nodes a search reads share cache lines.
struct CPathFindingNode {
    // The node it was reached from, set along the last path found.
    CPathFindingNode *parent = nullptr;
    VxVector position;
    std::uint8_t column = 0;
    std::uint8_t row = 0;
    std::uint8_t offScreen = 0;
    float screenX = 0.0f;
    float screenY = 0.0f;
};

inline constexpr float kPFWalkable = 1.0f;
inline constexpr float kPFBlocked = 9999.0f;
inline constexpr float kPFMasked = 10000.0f;

// Plug-in-wide tuning. The cell size follows the scene-node table; the search
// angle is set by the SetNirelParams block.
extern float g_PFCellSize;
extern float g_PFStartSearchAngle;
inline constexpr float kDefaultPFCellSize = 0.2f;
inline constexpr float kDefaultPFStartSearchAngle = 0.5235f;
inline constexpr int kPFStartRingCount = 2;

// What the grid asks of the scene around it: the floors and their query, the
// optional "PFGrid" object, the camera projection, the pan, the mouse and the
// interaction groups. The game's implementation talks to the engine; tests
// draw scenes of their own.
class CPathFindingScene {
public:
    enum class FloorSide { None, Above, Below };
    struct FloorHit {
        FloorSide side = FloorSide::None;
        float distance = 0.0f; // floor height minus the point's height
        bool excluded = false; // the floor carries ExcludeFromFloorCollision
    };
    // A grid object: its frame and its box in its own coordinates.
    struct GridFrame {
        VxMatrix world;
        VxMatrix inverseWorld;
        VxVector scale{1.0f, 1.0f, 1.0f};
        VxVector boxMin, boxMax;
    };
    struct Projection {
        float x = 0.0f, y = 0.0f, depth = 0.0f;
    };

    virtual ~CPathFindingScene() = default;

    virtual int GetSceneNumber() const = 0;
    // The scene-node table's cell size for the current scene (0 when none).
    virtual float GetSceneNodeSize() const = 0;
    virtual bool IsInPlayerMode() const = 0;

    virtual int GetFloorCount() const = 0;
    // A floor's world box; false for a missing floor.
    virtual bool GetFloorBox(int index, VxVector &boxMin, VxVector &boxMax) const = 0;
    // The nearest floor above or below a world point.
    virtual FloorHit QueryFloor(const VxVector &point) const = 0;
    // The 3D object of that name, when the scene has one.
    virtual bool FindGridObject(const std::string &name, GridFrame &frame) const = 0;

    // Whether the object's mesh meets the segment from top to bottom (world).
    virtual bool ObjectHitsSegment(CK3dEntity *object, const VxVector &top, const VxVector &bottom) const = 0;

    // The x and z translation of the view matrix (row 4, columns 1 and 3).
    virtual void GetViewTranslation(float &x, float &z) const = 0;
    // A world point (relative to the world referential) to the screen; false
    // when it cannot be projected (behind the camera, no camera).
    virtual bool Project(const VxVector &point, Projection &out) const = 0;

    // The pan picture and its scroll, in screen pixels.
    virtual int GetPanWidth() const = 0;
    virtual int GetPanHeight() const = 0;
    virtual int GetPanScrollX() const = 0;
    virtual int GetPanScrollY() const = 0;
    virtual void ScrollPanTo(int x, int y) = 0;
    virtual void PanFollowTarget() = 0;

    virtual void GetMousePosition(float &x, float &y) const = 0;
    // Whether an interaction group is registered and one of its entities lies
    // under the screen point.
    virtual bool IsScreenPointCovered(float x, float y) const = 0;

    // The debug display: false when the scene has none.
    virtual bool HasDebugGrid() const { return false; }
    virtual void SetDebugCell(int /*column*/, int /*row*/, int /*value*/) {}
    virtual void RefreshDebugGrid() {}

    // The game's pseudo-random numbers, 0..32767.
    virtual int Random() = 0;
};

// The search's open list: one sequence of nodes, taken from the back, where a
// node is inserted before the first entry whose f is smaller than its own (so
// it stays in descending f, and the newest of equal f is taken first). An
// entry's f may drop while it waits, which leaves the sequence partly out of
// order; later insertions must see the current values.
//
// Only the entries whose f is below every f before them (the leaders) can be
// the first smaller entry, so the sequence is kept as runs, each a leader and
// the entries up to the next leader, in a list linked through the nodes. The
// leaders' f fall strictly along the sequence: an insertion bisects them and
// joins the end of the run of equal f or opens a run of its own. A lowered
// entry that falls below its run's leader leads a run from itself on, which
// swallows the runs after it that are not below it. Nodes are identified by
// their index in the grid, runs by the node they start with.
class CPathFindingOpenList {
public:
    CPathFindingOpenList() = default;
    CPathFindingOpenList(const CPathFindingOpenList &) = delete;
    CPathFindingOpenList &operator=(const CPathFindingOpenList &) = delete;

    struct Leader {
        float key;         // the leader's f
        std::uint32_t run; // its node
    };

    void Reset(std::size_t nodeCount);
    bool Empty() const { return m_Size == 0; }
    std::size_t Size() const { return m_Size; }
    void PushBack(std::uint32_t node, float f);
    std::uint32_t PopBack();
    void Insert(std::uint32_t node, float f);
    // The node's f was lowered to f in place (an f that is not lower
    // changes nothing).
    void Lowered(std::uint32_t node, float f);

private:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    struct Link {
        std::uint32_t previous;
        std::uint32_t next;
        // A run the node joined; runs swallowed later point on to the one
        // that took them in.
        std::uint32_t run;
    };
    // The leaders in the order of the sequence, with room kept at both ends:
    // the new f of a search land mostly near the back, those of blocked nodes
    // near the front, so an insertion or removal moves the shorter side.
    class LeaderRow {
    public:
        std::size_t size() const { return m_End - m_Begin; }
        bool empty() const { return m_End == m_Begin; }
        const Leader *begin() const { return m_Room.data() + m_Begin; }
        const Leader *end() const { return m_Room.data() + m_End; }
        Leader &operator[](std::size_t i) { return m_Room[m_Begin + i]; }
        const Leader &operator[](std::size_t i) const { return m_Room[m_Begin + i]; }
        const Leader &back() const { return m_Room[m_End - 1]; }
        void pop_back() { --m_End; }
        void clear() { m_Begin = m_End = m_Room.size() / 2; }
        void insert(std::size_t at, Leader leader);
        void erase(std::size_t first, std::size_t last);

    private:
        // Lays the leaders out again in the middle of room for twice as many.
        void Recentre();

        std::vector<Leader> m_Room;
        std::size_t m_Begin = 0;
        std::size_t m_End = 0;
    };
    // Per node, read while the node starts a run.
    struct Run {
        float key;
        std::uint32_t into; // the run that swallowed it, kNone while it leads
    };
    std::size_t FirstLeaderBelow(float f) const;
    std::size_t PlaceOf(std::uint32_t run) const;
    std::uint32_t RunOf(std::uint32_t node);
    std::uint32_t NewRun(std::uint32_t first, float key) {
        m_Runs[first] = {key, kNone};
        return first;
    }
    // The node that starts the run after place, kNone at the end.
    std::uint32_t EndOf(std::size_t place) const;
    void LinkBefore(std::uint32_t node, std::uint32_t before);
    void UnlinkTail();
    // The run at place has a new, lower key: it swallows the runs after it
    // that are not below it.
    void Swallow(std::size_t place);

    std::vector<Link> m_Links; // per node
    LeaderRow m_Leaders;
    std::vector<Run> m_Runs; // per node
    std::uint32_t m_Head = kNone;
    std::uint32_t m_Tail = kNone;
    std::size_t m_Size = 0;
};

class CPathFindingMap {
public:
    using Path = std::vector<CPathFindingNode *>;

    // Builds the grid at once; the scene must outlive the grid.
    explicit CPathFindingMap(CPathFindingScene &scene);
    CPathFindingMap(const CPathFindingMap &) = delete;
    CPathFindingMap &operator=(const CPathFindingMap &) = delete;

    void CreateGrid();
    void ComputeGridScreenCoordinates();

    // The path for a character standing at characterPosition: the character's
    // destination record first (holding the point walked to), then the kept
    // grid nodes from the goal toward the character. Empty when no walk is
    // possible.
    const Path &FindPath(const VxVector &characterPosition, std::string_view characterName,
                         CPathFindingNode &destinationNode, const VxVector &destination, bool exact);

    CPathFindingNode *GetNodeFromPosition(const VxVector &point);
    CPathFindingNode *GetNodeFromPositionInside(const VxVector &point);
    CPathFindingNode *GetNearestToPosition(const VxVector &point);
    CPathFindingNode *FindNearestFreeNode(const VxVector &point, int firstColumn, int columnCount,
                                          int firstRow, int rowCount);
    CPathFindingNode *FindStartNode(const VxVector &point, const VxVector *direction);
    bool IsLineWalkable(const CPathFindingNode &a, const CPathFindingNode &b);
    void AStarSearch(CPathFindingNode *start, CPathFindingNode *goal);
    float TraverseCost(const CPathFindingNode &from, const CPathFindingNode &to) const;
    void OptimizePath();

    VxVector GetNearestToMousePosition();
    bool IsNodeCovered(const CPathFindingNode &node, float offsetX, float offsetY) const;
    void MaskNodes(CK3dEntity *object);
    void UnmaskNodes(CK3dEntity *object);

    bool IsPositionWalkable(const VxVector &point);
    VxVector SteerAlongGrid(const VxVector &position, const VxVector &target);
    CPathFindingNode *GetNextNodeToward(const VxVector &position, const VxVector &probe);
    bool GetRandomDestination(const VxVector &point, int depth, VxVector &out);
    CPathFindingNode *RandomWalk(CPathFindingNode *node, int depth, CPathFindingNode *previous);
    CPathFindingNode *GetNeighbour(const CPathFindingNode &node, int direction, int distance);

    void RefreshDebugGrid();
    void DrawDebugPath();
    void MarkDebugNode(int column, int row, float value);

    int GetColumnCount() const { return m_X; }
    int GetRowCount() const { return m_Z; }
    bool HasGridObject() const { return m_HasGridObject; }
    CPathFindingNode *GetNode(int column, int row);
    const Path &GetPath() const { return m_Path; }
    CPathFindingNode *GetHoverNode() const { return m_HoverNode; }
    CPathFindingNode *GetMouseTargetNode() const { return m_MouseTargetNode; }
    bool AreScreenCoordinatesReady() const { return m_ScreenReady; }
    void SetDebugRefresh(bool refresh) { m_DebugRefresh = refresh; }

    // A grid node's step cost (kPFWalkable, kPFBlocked, kPFMasked); a record
    // outside the grid (a character's destination) has none and reads 0.
    float GetCost(const CPathFindingNode &node) const;
    void SetCost(const CPathFindingNode &node, float cost);

    // Node (column, row) with each clamped into the grid; null without nodes.
    CPathFindingNode *GetNodeClamped(int column, int row);

    // How much the last FindPath worked, for measurements.
    struct SearchCounters {
        int expanded = 0;
        int peakOpen = 0;
    };
    const SearchCounters &GetSearchCounters() const { return m_Counters; }

private:
    bool IsFree(const CPathFindingNode &node) const { return GetCost(node) < kPFBlocked; }
    bool IsGridNode(const CPathFindingNode &node) const {
        return !m_Nodes.empty() && &node >= m_Nodes.data() && &node < m_Nodes.data() + m_Nodes.size();
    }
    bool IsUsable(const CPathFindingNode &node) const { return IsFree(node) && !node.offScreen; }
    CPathFindingNode *NodeAt(int column, int row);
    // Whether (column, row) is a node of the grid and free, read without
    // the node.
    bool IsFreeCell(int column, int row) const;
    // The unclamped cell under a world point; false (reported) without nodes.
    bool CellOf(const VxVector &point, int &column, int &row);
    void InsertOpen(std::uint32_t node, float f);
    // What the smoothing knows of the straight line along a row or a column
    // from one node: such a line crosses the cells of every shorter one.
    struct AxisLine {
        const CPathFindingNode *from = nullptr;
        int stepColumn = 0, stepRow = 0;
        int columnOffset = 0, rowOffset = 0;
        int free = 0;     // steps known walkable
        int blocked = -1; // the first step known not walkable, -1 when none
    };
    // IsLineWalkable, answered from the line's record where a and b share a
    // row or a column.
    bool IsLineWalkableAlong(AxisLine &line, const CPathFindingNode &a, const CPathFindingNode &b);
    // What a search reads of a cell: its cost, and the values of the search
    // that last reached it, read as cleared unless that search is the
    // current one (its generation in the mark). The cells sit in a grid with
    // one ring of border cells around the nodes, which read in every search as
    // reached more cheaply than any step could reach them, so that a
    // neighbour needs no bounds check. Every cost is finite. A
    // node's f is not kept: the open list holds it, and the goal's is its g.
    struct SearchState {
        float cost = 0.0f;
        float g = 0.0f;
        // generation << 6 | closed << 5 | open << 4 | the direction it was
        // reached by (kNoDirection for none); a node is open exactly when
        // its generation is the current one.
        std::uint32_t mark = 0;
    };
    static constexpr std::uint32_t kNoDirection = 8;
    static constexpr std::uint32_t kOpenBit = 16;
    static constexpr std::uint32_t kClosedBit = 32;
    static constexpr int kGenerationShift = 6;
    static constexpr std::uint32_t kGenerationLimit = 1u << (32 - kGenerationShift);
    // Above every generation's marks.
    static constexpr std::uint32_t kBorderMark = 0xFFFFFFFFu;
    void ExpandNode(std::uint32_t cell, std::int32_t goalColumn, std::int32_t goalRow);
    // Starts a search: every node's search state counts as cleared.
    void BeginSearch();
    void ResetSearchStates();
    // A node's cell in the search grid, and back.
    std::uint32_t SearchCellOf(const CPathFindingNode &node) const {
        return static_cast<std::uint32_t>((node.column + 1) * m_Stride + node.row + 1);
    }
    std::uint32_t ColumnOfSearchCell(std::uint32_t cell) const {
        return static_cast<std::uint32_t>((static_cast<std::uint64_t>(cell) * m_StrideReciprocal) >> 32);
    }
    CPathFindingNode &NodeOfSearchCell(std::uint32_t cell);
    void GrowBlockedNodes();
    void PanRectangle(float &left, float &top, float &right, float &bottom) const;
    static float ReadCellSize(const CPathFindingScene &scene);

    CPathFindingScene &m_Scene;
    bool m_HasGridObject = false;
    CPathFindingScene::GridFrame m_GridFrame;
    std::vector<CPathFindingNode> m_Nodes; // column-major: column i holds nodes [i * Z, (i + 1) * Z)
    int m_X = 0;
    int m_Z = 0;
    std::int16_t m_ScreenMargin = 0;
    CPathFindingOpenList m_OpenList;
    Path m_Path;
    // The smoothing's working rows, kept so that a walk allocates nothing.
    std::vector<char> m_Removed;
    Path m_Kept;
    bool m_ScreenReady = false;
    bool m_DebugRefresh = false;
    CPathFindingNode *m_HoverNode = nullptr;
    CPathFindingNode *m_MouseTargetNode = nullptr;
    SearchCounters m_Counters;
    std::vector<SearchState> m_State; // per cell: column-major, m_Stride cells a column
    std::uint32_t m_Stride = 0;
    // ceil(2^32 / m_Stride): a cell's column by a multiplication, exact for
    // every cell of a grid of at most 257 x 257 cells.
    std::uint64_t m_StrideReciprocal = 0;
    std::uint32_t m_Generation = 0;
};
