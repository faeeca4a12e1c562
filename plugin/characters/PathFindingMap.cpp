/*
 * Lays a grid of cells over a scene's floors and finds routes, start points, wander targets and
 * mouse targets on it. CreateGrid samples the floors and widens the obstacles;
 * ComputeGridScreenCoordinates then adds the screen positions that mouse picking, unmasking and
 * wandering rely on. FindPath chooses a start and a goal cell, tries a straight line between them,
 * and otherwise runs A* and thins out its result. Node positions live in m_Nodes; costs and search
 * marks live in m_State, which is padded by a border of one cell. The open list is a linked list
 * with a sorted index over it.
 */
#include "plugin/characters/PathFindingMap.h"

#include "shared/DebugLog.h"
#include "shared/Screen.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

float g_PFCellSize = kDefaultPFCellSize;
float g_PFStartSearchAngle = kDefaultPFStartSearchAngle;

namespace {

// Temporary cost for cells that GrowBlockedNodes is about to block. No cell keeps it once that
// method has finished.
constexpr float kGrowMark = 6969.0f;
// Starting value for nearest-node searches. They compare squared distances, so a node farther away
// than about 31,623, the root of 1e9, is not found.
constexpr float kFarDistance = 1e9f;
constexpr int kMaxCells = 255;
// The window has six cells on each side of the centre one, 6 + 1 + 6 = 13, so this and the half
// width must change together.
constexpr int kNearWindow = 13;
constexpr int kNearHalfWindow = 6;
constexpr int kDebugCellsMax = 127;

// Direction k as (column step, row step): the eight neighbours in the order
// every search visits them.
void DirectionSteps(int k, int &dc, int &dr) {
    // Numbers the 3x3 block row by row and skips its centre: k = 3 stays 3 and gives (-1, 0), k =
    // 4 becomes 5 and gives (1, 0). ExpandNode's step tables must keep the same order, because the
    // walk back from the goal decodes their directions here.
    const int kk = k > 3 ? k + 1 : k;
    dc = kk % 3 - 1;
    dr = kk / 3 - 1;
}

bool IsDiagonal(int k) {
    return k == 0 || k == 2 || k == 5 || k == 7;
}

// Truncation toward zero that stays defined for any float: values beyond the
// int range (or NaN) become a value far outside every grid.
int TruncToInt(float v) {
    // Written as a negated range test so that NaN, which fails both comparisons, is caught here as
    // well; it then fails v > 0 and comes out as -1000000000.
    if (!(v > -1e9f && v < 1e9f))
        return v > 0.0f ? 1000000000 : -1000000000;
    return static_cast<int>(v);
}

VxVector UnitOrZero(VxVector v) {
    return v.Normalize();
}

} // namespace

// Besides returning the size, this refreshes the global g_PFCellSize that lookups, line tests and
// steering use. A scene size of 0 is replaced by 0.2, since the size is a divisor.
float CPathFindingMap::ReadCellSize(const CPathFindingScene &scene) {
    const float size = scene.GetSceneNodeSize();
    g_PFCellSize = size == 0.0f ? 0.2f : size;
    return g_PFCellSize;
}

CPathFindingMap::CPathFindingMap(CPathFindingScene &scene) : m_Scene(scene) {
    CreateGrid();
}

CPathFindingNode *CPathFindingMap::NodeAt(int column, int row) {
    if (column < 0 || column >= m_X || row < 0 || row >= m_Z)
        return nullptr;
    // Nodes are stored column by column: with m_Z = 10, column 2 and row 3 give index 23. The
    // casts come after the range test, so no negative number is turned into a huge index.
    return &m_Nodes[static_cast<std::size_t>(column) * static_cast<std::size_t>(m_Z) +
                    static_cast<std::size_t>(row)];
}

bool CPathFindingMap::IsFreeCell(int column, int row) const {
    if (column < 0 || column >= m_X || row < 0 || row >= m_Z)
        return false;
    // The search array has one extra cell before each row and column, hence the + 1 on both. With
    // a stride of 12, column 2 and row 3 are at 3 * 12 + 4 = 40.
    const auto cell = static_cast<std::size_t>(column + 1) * m_Stride + static_cast<std::size_t>(row + 1);
    return m_State[cell].cost < kPFBlocked;
}

CPathFindingNode *CPathFindingMap::GetNode(int column, int row) {
    return NodeAt(column, row);
}

float CPathFindingMap::GetCost(const CPathFindingNode &node) const {
    // Costs are kept beside the search marks and not in the node, so a node that is not part of
    // the grid has none and reads as 0. OptimizePath depends on this for the destination node at
    // the head of a path.
    return IsGridNode(node) ? m_State[SearchCellOf(node)].cost : 0.0f;
}

void CPathFindingMap::SetCost(const CPathFindingNode &node, float cost) {
    if (IsGridNode(node))
        m_State[SearchCellOf(node)].cost = cost;
}

CPathFindingNode *CPathFindingMap::GetNodeClamped(int column, int row) {
    if (m_Nodes.empty())
        return nullptr;
    // The empty grid is handled first because clamp needs its low bound not to exceed its high
    // one, and with no columns the high bound would be -1.
    return NodeAt(std::clamp(column, 0, m_X - 1), std::clamp(row, 0, m_Z - 1));
}

// ---- Creation -------------------------------------------------------------------------------

void CPathFindingMap::CreateGrid() {
    // Everything that points into the old nodes is dropped before any early return. A failed
    // creation therefore leaves an empty grid with m_X and m_Z at 0, and the lookups answer with
    // null.
    m_Nodes.clear();
    m_State.clear();
    m_X = m_Z = 0;
    m_HoverNode = m_MouseTargetNode = nullptr;
    m_Path.clear();
    m_HasGridObject = false;
    const int floorCount = m_Scene.GetFloorCount();
    if (floorCount <= 0)
        return;

    m_ScreenMargin = -1;
    VxVector boxMin, boxMax;
    const std::string name = "PFGrid" + std::to_string(m_Scene.GetSceneNumber());
    m_HasGridObject = m_Scene.FindGridObject(name, m_GridFrame);
    if (m_HasGridObject) {
        const VxVector &s = m_GridFrame.scale;
        auto unit = [](float v) { return v >= 0.9999f && v <= 1.0001f; };
        if (!unit(s.x) || !unit(s.y) || !unit(s.z))
            Assert("PFGrid is not set as unit, pathfinding will fail.");
        boxMin = m_GridFrame.boxMin;
        boxMax = m_GridFrame.boxMax;
    } else {
        if (!m_Scene.IsInPlayerMode() &&
            (m_Scene.GetPanWidth() != kScreenWidth || m_Scene.GetPanHeight() != kScreenHeight))
            Assert("CPathfindingMap: We're in a pan and there is NO PFGrid, the 'click to orientate' will "
                   "fail!");
        // Without a grid object the box is the union of the floor boxes that can be read. The
        // first one seeds both corners, so no artificial starting corner gets into the result.
        bool any = false;
        for (int i = 0; i < floorCount; ++i) {
            VxVector fMin, fMax;
            if (!m_Scene.GetFloorBox(i, fMin, fMax))
                continue;
            if (!any) {
                boxMin = fMin;
                boxMax = fMax;
                any = true;
                continue;
            }
            boxMin = {std::min(boxMin.x, fMin.x), std::min(boxMin.y, fMin.y), std::min(boxMin.z, fMin.z)};
            boxMax = {std::max(boxMax.x, fMax.x), std::max(boxMax.y, fMax.y), std::max(boxMax.z, fMax.z)};
        }
        if (!any) {
            // No floor could be read: an empty box.
            boxMin = {1.0f, 1.0f, 1.0f};
            boxMax = {0.0f, 0.0f, 0.0f};
        }
    }
    // Written so that a NaN corner counts as invalid too.
    if (!(boxMin.x <= boxMax.x) || !(boxMin.y <= boxMax.y) || !(boxMin.z <= boxMax.z)) {
        Assert("Bounding box of floor is not valid, grid cannot be created");
        return;
    }

    const float cell = ReadCellSize(m_Scene);
    // Only whole cells count: a box 2.1 wide with cells of 0.2 gives 10 columns, and the remaining
    // 0.1 is left uncovered.
    int x = TruncToInt((boxMax.x - boxMin.x) / cell);
    int z = TruncToInt((boxMax.z - boxMin.z) / cell);
    if (x >= 256 || z >= 256) {
        Assert("CPathFindingMap::CreateGrid: Error: The pathfinding grid is too big (%ix%i). The maximum "
               "size is "
               "255x255.",
               x, z);
        // Too large a grid is cut and not refused. At 255 cells the highest index is 254, which
        // fits the eight-bit column and row of a node.
        x = std::min(x, kMaxCells);
        z = std::min(z, kMaxCells);
    }
    // A negative cell size from a damaged table gives no grid rather than a
    // negative allocation.
    if (x <= 0 || z <= 0)
        return;
    m_X = x;
    m_Z = z;
    m_Nodes.resize(static_cast<std::size_t>(x) * static_cast<std::size_t>(z));
    // Two more than the row count: one border cell at each end of every column.
    m_Stride = static_cast<std::uint32_t>(z + 2);
    // 2^32 divided by the stride, rounded up, so that a cell index can be divided by the stride
    // with a multiplication and a 32-bit shift. A stride of 12 gives 357913942; cell 40 then
    // yields column 3.
    m_StrideReciprocal = ((std::uint64_t{1} << 32) + m_Stride - 1) / m_Stride;
    // Every cell begins as blocked. The loop below overwrites the real ones, and the border keeps
    // this cost.
    m_State.assign(static_cast<std::size_t>(x + 2) * m_Stride, SearchState{kPFBlocked, 0.0f, 0});
    ResetSearchStates();

    for (int i = 0; i < m_X; ++i) {
        for (int j = 0; j < m_Z; ++j) {
            CPathFindingNode &node = *NodeAt(i, j);
            // With cells of 0.2 and a box starting at 0, the first node is at x = 0.1 and z =
            // -0.1. CellOf measures from that first node and not from the box, so a change of
            // these offsets needs no change there.
            VxVector p(boxMin.x + (static_cast<float>(i) + 0.5f) * cell, 0.0f,
                       boxMin.z + (static_cast<float>(j) - 0.5f) * cell);
            if (m_HasGridObject) {
                VxVector world;
                // With a grid object the box is in the object's own space, so each point has to be
                // brought into world space before the floor is queried.
                Vx3DMultiplyMatrixVector(&world, m_GridFrame.world, &p);
                p = world;
            }
            node.column = static_cast<std::uint8_t>(i);
            node.row = static_cast<std::uint8_t>(j);
            const CPathFindingScene::FloorHit hit = m_Scene.QueryFloor(p);
            float &cost = m_State[SearchCellOf(node)].cost;
            if (hit.side == CPathFindingScene::FloorSide::None) {
                cost = kPFBlocked;
            } else {
                cost = kPFWalkable;
                // The node is moved onto the floor even if the hit is excluded and the cell ends
                // up blocked. Where no floor was found, the height stays as it was before the
                // query.
                p.y += hit.distance;
                if (hit.excluded)
                    cost = kPFBlocked;
            }
            node.position = p;
        }
    }
    GrowBlockedNodes();
}

// Widens every blocked area by one cell in all eight directions, then blocks the outermost rows
// and columns of the grid.
void CPathFindingMap::GrowBlockedNodes() {
    for (int i = 0; i < m_X; ++i) {
        for (int j = 0; j < m_Z; ++j) {
            if (IsFree(*NodeAt(i, j)))
                continue;
            for (int k = 0; k < 8; ++k) {
                int dc = 0, dr = 0;
                DirectionSteps(k, dc, dr);
                CPathFindingNode *n = NodeAt(i + dc, j + dr);
                // Blocking the neighbour at once would let the scan meet it later and grow from it
                // too, spreading the block across the grid. The mark has to count as free for this
                // to hold, so that only cells blocked from the start spread.
                if (n && IsFree(*n))
                    SetCost(*n, kGrowMark);
            }
        }
    }
    for (SearchState &state : m_State)
        if (state.cost == kGrowMark)
            state.cost = kPFBlocked;
    // The edge is blocked whatever the floor there is like, so a grid one or two cells wide has no
    // free cell at all.
    for (int i = 0; i < m_X; ++i) {
        SetCost(*NodeAt(i, 0), kPFBlocked);
        SetCost(*NodeAt(i, m_Z - 1), kPFBlocked);
    }
    for (int j = 0; j < m_Z; ++j) {
        SetCost(*NodeAt(0, j), kPFBlocked);
        SetCost(*NodeAt(m_X - 1, j), kPFBlocked);
    }
}

// ---- Screen ---------------------------------------------------------------------------------

void CPathFindingMap::PanRectangle(float &left, float &top, float &right, float &bottom) const {
    // The pan's bounds in screen coordinates when it is scrolled to its centre. A pan just as wide
    // as the screen gives left = 0 and right = kScreenWidth; one 200 wider gives -100 and
    // kScreenWidth + 100.
    const int w = m_Scene.GetPanWidth(), h = m_Scene.GetPanHeight();
    left = static_cast<float>(-((w - kScreenWidth) / 2));
    top = static_cast<float>(-((h - kScreenHeight) / 2));
    right = static_cast<float>((w + kScreenWidth) / 2);
    bottom = static_cast<float>((h + kScreenHeight) / 2);
}

void CPathFindingMap::ComputeGridScreenCoordinates() {
    float vx = 0.0f, vz = 0.0f;
    m_Scene.GetViewTranslation(vx, vz);
    if (vx == 0.0f && vz == 0.0f)
        Assert("Pathfinding: Warning: Tried to MASK or UNMASK with a improper link delay!");
    const int w = m_Scene.GetPanWidth(), h = m_Scene.GetPanHeight();
    // Projection depends on the scroll, so the pan is centred first to match PanRectangle, and the
    // scroll is handed back to the target once all nodes are done.
    m_Scene.ScrollPanTo((w - kScreenWidth) / 2, (h - kScreenHeight) / 2);
    float left, top, right, bottom;
    PanRectangle(left, top, right, bottom);
    const float margin = static_cast<float>(m_ScreenMargin);
    int offScreen = 0;
    for (CPathFindingNode &node : m_Nodes) {
        CPathFindingScene::Projection p;
        // A node that can't be projected counts as off screen and keeps its earlier coordinates.
        // The margin is -1 after CreateGrid, so the accepted area is one pixel smaller on each
        // side.
        bool off = true;
        if (m_Scene.Project(node.position, p)) {
            node.screenX = p.x;
            node.screenY = p.y;
            off = p.depth > 1.0f || p.depth < 0.0f || p.x < left - margin || p.x > right + margin ||
                  p.y < top - margin || p.y > bottom + margin;
        }
        node.offScreen = off ? 1 : 0;
        if (off && GetCost(node) != kPFBlocked)
            ++offScreen;
    }
    if (offScreen >= 500)
        Assert("CPathFindingMap::ComputeGridScreenCoordinates: Suboptimal pathfinding grid in scene %i: "
               "There is "
               "%i nodes out of screen (the limit is 500). You should use a PFGRID here.",
               m_Scene.GetSceneNumber(), offScreen);
    m_Scene.PanFollowTarget();
    // GetRandomDestination refuses to work until this is set.
    m_ScreenReady = true;
}

// ---- Lookups --------------------------------------------------------------------------------

bool CPathFindingMap::CellOf(const VxVector &point, int &column, int &row) {
    if (m_Nodes.empty()) {
        Assert("CPathFindingMap::GetNodeFromPosition : The grid currently has no nodes in it, NULL will be "
               "returned for node");
        return false;
    }
    // A difference of two points needs only the rotation of the grid object undone, as its
    // translation cancels out.
    VxVector offset = point - m_Nodes.front().position;
    if (m_HasGridObject) {
        VxVector local;
        Vx3DRotateVector(&local, m_GridFrame.inverseWorld, &offset);
        offset = local;
    }
    const float cell = g_PFCellSize;
    // Adding 0.5 picks the nearest node: an offset of 0.35 with cells of 0.2 gives 2.25, so column
    // 2. Large values are capped at m_X, one past the last column, which NodeAt rejects and
    // GetNodeClamped pulls back to the edge.
    column = TruncToInt(std::min(offset.x / cell + 0.5f, static_cast<float>(m_X)));
    row = TruncToInt(std::min(offset.z / cell + 0.5f, static_cast<float>(m_Z)));
    return true;
}

// Gives null for a point outside the grid, where GetNodeFromPosition answers with the closest edge
// node instead.
CPathFindingNode *CPathFindingMap::GetNodeFromPositionInside(const VxVector &point) {
    int column = 0, row = 0;
    return CellOf(point, column, row) ? NodeAt(column, row) : nullptr;
}

CPathFindingNode *CPathFindingMap::GetNodeFromPosition(const VxVector &point) {
    int column = 0, row = 0;
    return CellOf(point, column, row) ? GetNodeClamped(column, row) : nullptr;
}

CPathFindingNode *CPathFindingMap::FindNearestFreeNode(const VxVector &point, int firstColumn,
                                                       int columnCount, int firstRow, int rowCount) {
    // The low edge is clipped before the count is added: a window cut at the
    // grid's start keeps its full width.
    firstColumn = std::max(firstColumn, 0);
    firstRow = std::max(firstRow, 0);
    const int endColumn = std::min(firstColumn + columnCount, m_X);
    const int endRow = std::min(firstRow + rowCount, m_Z);
    CPathFindingNode *best = nullptr;
    float bestDistance = kFarDistance;
    for (int i = firstColumn; i < endColumn; ++i) {
        for (int j = firstRow; j < endRow; ++j) {
            CPathFindingNode *node = NodeAt(i, j);
            if (!IsUsable(*node))
                continue;
            const float d = (node->position - point).SquareMagnitude();
            // Strictly less, so of two equally near nodes the one with the lower column, then the
            // lower row, wins. The distance includes height, which matters on sloped or stacked
            // floors.
            if (d < bestDistance) {
                bestDistance = d;
                best = node;
            }
        }
    }
    return best;
}

CPathFindingNode *CPathFindingMap::GetNearestToPosition(const VxVector &point) {
    CPathFindingNode *n = GetNodeFromPosition(point);
    CPathFindingNode *found = nullptr;
    // Tries the 13x13 cells around the point first and scans the whole grid only when none of them
    // is usable.
    if (n)
        found = FindNearestFreeNode(point, n->column - kNearHalfWindow, kNearWindow, n->row - kNearHalfWindow,
                                    kNearWindow);
    if (!found)
        found = FindNearestFreeNode(point, 0, m_X, 0, m_Z);
    if (!found)
        Assert("CPathFindingMap::GetNearestToPosition : There was no node to walk to, there is a problem");
    return found;
}

CPathFindingNode *CPathFindingMap::GetNeighbour(const CPathFindingNode &node, int direction, int distance) {
    int dc = 0, dr = 0;
    DirectionSteps(direction, dc, dr);
    return NodeAt(node.column + dc * distance, node.row + dr * distance);
}

CPathFindingNode *CPathFindingMap::FindStartNode(const VxVector &point, const VxVector *direction) {
    CPathFindingNode *n = GetNodeFromPosition(point);
    if (!n)
        return nullptr;
    // A cosine, because the dot product of two unit vectors is the cosine of the angle between
    // them: a larger product means a smaller angle. The cell under the point is taken only if it
    // lies within that angle of the wanted direction.
    const float tolerance = std::cos(g_PFStartSearchAngle);
    VxVector v = n->position - point;
    v.y = 0.0f;
    v = UnitOrZero(v);
    if (IsUsable(*n) && (!direction || DotProduct(v, *direction) > tolerance))
        return n;
    // Each ring holds only the eight cells straight or diagonally away at distance d, not the full
    // square. The nearest ring is tried first and the first match is returned, so the direction
    // order decides between cells of one ring.
    for (int d = 1; d <= kPFStartRingCount; ++d) {
        for (int k = 0; k < 8; ++k) {
            CPathFindingNode *c = GetNeighbour(*n, k, d);
            if (!c || !IsUsable(*c))
                continue;
            // The offset is not normalised here, so this compares how far the cell lies ahead
            // along the direction, in world units.
            if (!direction || DotProduct(*direction, c->position - point) > 0.2588f)
                return c;
        }
    }
    return nullptr;
}

bool CPathFindingMap::IsLineWalkable(const CPathFindingNode &a, const CPathFindingNode &b) {
    const int dc = b.column - a.column;
    const int dr = b.row - a.row;
    if (dc == 0 && dr == 0)
        return true;
    const bool columnsMajor = std::abs(dc) >= std::abs(dr);
    const int major = columnsMajor ? dc : dr;
    const int minor = columnsMajor ? dr : dc;
    const int steps = std::abs(major);
    const int s = major > 0 ? 1 : -1;
    const float slope = static_cast<float>(minor) / static_cast<float>(steps);
    // Half a cell in world units, used as a cell offset.
    const float bias = static_cast<float>(s) * (g_PFCellSize + 1.1920929e-7f) / 2.0f;
    const int majorStart = columnsMajor ? a.column : a.row;
    const int minorStart = columnsMajor ? a.row : a.column;
    for (int i = 0; i < steps; ++i) {
        const int mj = majorStart + s * i;
        const int mn = minorStart + TruncToInt(static_cast<float>(i) * slope + bias);
        const int column = columnsMajor ? mj : mn;
        const int row = columnsMajor ? mn : mj;
        if (!IsFreeCell(column, row)) {
            MarkDebugNode(column, row, 0.9f);
            return false;
        }
    }
    return true;
}

// Gives IsLineWalkable's answer but remembers how far an axis-parallel line from a has been
// tested, so a farther b on the same line costs only the new cells. After b three cells away, b
// four cells away tests just one more. The record holds only while no cost changes between calls.
bool CPathFindingMap::IsLineWalkableAlong(AxisLine &line, const CPathFindingNode &a,
                                          const CPathFindingNode &b) {
    const int dc = b.column - a.column;
    const int dr = b.row - a.row;
    // True if both steps are zero or both are not; such lines are not parallel to an axis and get
    // the full test.
    if ((dc != 0) == (dr != 0))
        return IsLineWalkable(a, b);
    // As IsLineWalkable walks it: with no slope, every cell of the line sits
    // the half-cell bias off the line's axis.
    const int s = (dc != 0 ? dc : dr) > 0 ? 1 : -1;
    const int offset = TruncToInt(static_cast<float>(s) * (g_PFCellSize + 1.1920929e-7f) / 2.0f);
    const int stepColumn = dc != 0 ? s : 0, stepRow = dr != 0 ? s : 0;
    const int columnOffset = dc != 0 ? 0 : offset, rowOffset = dc != 0 ? offset : 0;
    // Another start, direction or offset makes the record useless, so it starts over with no cell
    // known free and no blocked one found.
    if (line.from != &a || line.stepColumn != stepColumn || line.stepRow != stepRow ||
        line.columnOffset != columnOffset || line.rowOffset != rowOffset)
        line = {&a, stepColumn, stepRow, columnOffset, rowOffset, 0, -1};
    const int steps = std::abs(dc != 0 ? dc : dr);
    auto cellColumn = [&](int i) { return a.column + stepColumn * i + columnOffset; };
    auto cellRow = [&](int i) { return a.row + stepRow * i + rowOffset; };
    while (line.blocked < 0 && line.free < steps) {
        if (!IsFreeCell(cellColumn(line.free), cellRow(line.free)))
            line.blocked = line.free;
        else
            ++line.free;
    }
    // Checked against the free count and not against blocked: a line that ends before the blocked
    // cell is still walkable.
    if (steps <= line.free)
        return true;
    MarkDebugNode(cellColumn(line.blocked), cellRow(line.blocked), 0.9f);
    return false;
}

// ---- Open list ------------------------------------------------------------------------------

namespace {
// A NaN f is below nothing and nothing is below it, as +infinity.
float LeaderKey(float f) {
    return std::isnan(f) ? std::numeric_limits<float>::infinity() : f;
}
} // namespace

void CPathFindingOpenList::LeaderRow::Recentre() {
    const std::size_t count = size();
    std::vector<Leader> room(std::max<std::size_t>(64, 2 * count + 2));
    // Equal room on both sides, with at least one free slot each: 64 leaders go to slots 33 to 96
    // of 130. Doubling keeps these moves rare.
    const std::size_t first = (room.size() - count) / 2;
    std::copy(begin(), end(), room.begin() + static_cast<std::ptrdiff_t>(first));
    m_Room.swap(room);
    m_Begin = first;
    m_End = first + count;
}

void CPathFindingOpenList::LeaderRow::insert(std::size_t at, Leader leader) {
    // Shifts whichever side has fewer leaders, so inserting near either end is cheap. Room is
    // needed only on the side that moves.
    const bool frontShorter = at < size() - at;
    if ((frontShorter && m_Begin == 0) || (!frontShorter && m_End == m_Room.size()))
        Recentre();
    // Fetched after Recentre, which replaces the storage.
    Leader *base = m_Room.data();
    if (frontShorter) {
        std::copy(base + m_Begin, base + m_Begin + at, base + m_Begin - 1);
        --m_Begin;
    } else {
        std::copy_backward(base + m_Begin + at, base + m_End, base + m_End + 1);
        ++m_End;
    }
    m_Room[m_Begin + at] = leader;
}

void CPathFindingOpenList::LeaderRow::erase(std::size_t first, std::size_t last) {
    const std::size_t count = last - first;
    Leader *base = m_Room.data();
    // Closes the gap from the shorter side. The front part moves up and is copied from its end
    // backwards, since source and target can overlap.
    if (first < size() - last) {
        std::copy_backward(base + m_Begin, base + m_Begin + first, base + m_Begin + last);
        m_Begin += count;
    } else {
        std::copy(base + m_Begin + last, base + m_End, base + m_Begin + first);
        m_End -= count;
    }
}

void CPathFindingOpenList::Reset(std::size_t nodeCount) {
    // Links are read only for nodes linked since, which wrote them.
    if (m_Links.size() != nodeCount) {
        m_Links.assign(nodeCount, Link{kNone, kNone, kNone});
        m_Runs.assign(nodeCount, Run{0.0f, kNone});
    }
    m_Leaders.clear();
    m_Head = m_Tail = kNone;
    m_Size = 0;
}

namespace {
// The first of [first, last) for which below holds, where it holds for a
// suffix. Searched from the back, where a search's new f mostly land: the
// step doubles until it overshoots, then bisection.
template <typename Below>
const CPathFindingOpenList::Leader *PartitionFromBack(const CPathFindingOpenList::Leader *first,
                                                      const CPathFindingOpenList::Leader *last, Below below) {
    // With 40 leaders and the answer at 30, the probes at 39, 37 and 33 hold and the one at 25
    // does not, which leaves 25 to 32 for the bisection.
    std::size_t step = 1;
    const CPathFindingOpenList::Leader *high = last;
    while (static_cast<std::size_t>(high - first) > step && below(*(high - step))) {
        high -= step;
        step *= 2;
    }
    const CPathFindingOpenList::Leader *low =
        static_cast<std::size_t>(high - first) > step ? high - step : first;
    return std::partition_point(low, high, [&below](const auto &leader) { return !below(leader); });
}

// How many of the kBackScan leaders from back on have a key below f; their
// keys fall, so these are the last ones.
constexpr std::size_t kBackScan = 16;
std::size_t CountBelow(const CPathFindingOpenList::Leader *back, float f) {
#if defined(__SSE2__)
    // Reads the leaders as floats, so a leader has to be a four-byte key followed by four more
    // bytes. The shuffle keeps the even words, which are the keys, and each comparison sets one
    // bit, the first leader giving bit 0. If only the last three are below f, the mask is 0xE000,
    // it has 13 trailing zeros, and the result is 3.
    const __m128 fs = _mm_set1_ps(f);
    const auto *words = reinterpret_cast<const float *>(back);
    unsigned mask = 0;
    for (std::size_t q = 0; q < kBackScan / 4; ++q) {
        const __m128 low = _mm_loadu_ps(words + 8 * q), high = _mm_loadu_ps(words + 8 * q + 4);
        const __m128 keys = _mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0));
        mask |= static_cast<unsigned>(_mm_movemask_ps(_mm_cmplt_ps(keys, fs))) << (4 * q);
    }
    // The bits below f are the high ones.
    return mask == 0 ? 0 : kBackScan - static_cast<std::size_t>(std::countr_zero(mask));
#else
    return static_cast<std::size_t>(
        std::count_if(back, back + kBackScan, [f](const auto &leader) { return leader.key < f; }));
#endif
}
} // namespace

std::size_t CPathFindingOpenList::FirstLeaderBelow(float f) const {
    // Most new f land among the last few leaders: counted there without a
    // branch to guess.
    const std::size_t size = m_Leaders.size();
    if (size >= kBackScan) {
        const std::size_t below = CountBelow(m_Leaders.end() - kBackScan, f);
        // If all 16 are below f, the boundary may lie farther forward, so the full search has to
        // decide.
        if (below < kBackScan)
            return size - below;
    }
    const Leader *it = PartitionFromBack(m_Leaders.begin(), m_Leaders.end(),
                                         [f](const Leader &leader) { return leader.key < f; });
    return static_cast<std::size_t>(it - m_Leaders.begin());
}

// Finds a run's index among the leaders by its key. This works because leader keys fall strictly
// and the key in m_Runs equals the one in m_Leaders, so both have to be changed together.
std::size_t CPathFindingOpenList::PlaceOf(std::uint32_t run) const {
    const float key = m_Runs[run].key;
    const Leader *it = PartitionFromBack(m_Leaders.begin(), m_Leaders.end(),
                                         [key](const Leader &leader) { return !(leader.key > key); });
    return static_cast<std::size_t>(it - m_Leaders.begin());
}

// Follows the chain of swallowed runs to the one that is still a leader, then points every run
// passed on the way straight at it, so that the next lookup is short.
std::uint32_t CPathFindingOpenList::RunOf(std::uint32_t node) {
    std::uint32_t root = m_Links[node].run;
    while (m_Runs[root].into != kNone)
        root = m_Runs[root].into;
    for (std::uint32_t run = m_Links[node].run; run != root;) {
        const std::uint32_t into = m_Runs[run].into;
        m_Runs[run].into = root;
        run = into;
    }
    m_Links[node].run = root;
    return root;
}

std::uint32_t CPathFindingOpenList::EndOf(std::size_t place) const {
    return place + 1 < m_Leaders.size() ? m_Leaders[place + 1].run : kNone;
}

void CPathFindingOpenList::LinkBefore(std::uint32_t node, std::uint32_t before) {
    Link &link = m_Links[node];
    // The node's own links are set first, because the predecessor is read from the neighbour
    // before that neighbour is changed. kNone as before means the end of the list.
    link.next = before;
    link.previous = before == kNone ? m_Tail : m_Links[before].previous;
    (link.previous == kNone ? m_Head : m_Links[link.previous].next) = node;
    (before == kNone ? m_Tail : m_Links[before].previous) = node;
    ++m_Size;
}

void CPathFindingOpenList::UnlinkTail() {
    m_Tail = m_Links[m_Tail].previous;
    (m_Tail == kNone ? m_Head : m_Links[m_Tail].next) = kNone;
    --m_Size;
}

void CPathFindingOpenList::PushBack(std::uint32_t node, float f) {
    LinkBefore(node, kNone);
    // A node not below the last leader starts no run of its own. Leaders are just those nodes
    // whose f is below that of every node ahead of them.
    if (!m_Leaders.empty() && !(f < m_Leaders.back().key)) {
        m_Links[node].run = m_Leaders.back().run;
        return;
    }
    const float key = LeaderKey(f);
    m_Links[node].run = NewRun(node, key);
    m_Leaders.insert(m_Leaders.size(), {key, m_Links[node].run});
}

// The three operations a search makes are built whole, their helpers inlined:
// each is a short chain of dependent loads, and calls between them cost as
// much as the work.
[[gnu::flatten]] std::uint32_t CPathFindingOpenList::PopBack() {
    const std::uint32_t node = m_Tail;
    UnlinkTail();
    // Marks the node as no longer listed, which Lowered checks. A leader that is also the tail has
    // nothing behind it, so its run ends with it.
    m_Links[node].run = kNone;
    if (m_Leaders.back().run == node)
        m_Leaders.pop_back();
    return node;
}

// Puts the node in front of the first node with a lower f. That node is always a leader, so
// searching the leaders is enough, and nodes of equal f are taken last in, first out.
[[gnu::flatten]] void CPathFindingOpenList::Insert(std::uint32_t node, float f) {
    const std::size_t place = FirstLeaderBelow(f);
    LinkBefore(node, place < m_Leaders.size() ? m_Leaders[place].run : kNone);
    // Not below the leader before it (then of equal f, or NaN): it joins that run.
    if (place > 0 && !(f < m_Leaders[place - 1].key)) {
        m_Links[node].run = m_Leaders[place - 1].run;
        return;
    }
    const float key = LeaderKey(f);
    m_Links[node].run = NewRun(node, key);
    m_Leaders.insert(place, {key, m_Links[node].run});
}

// The node keeps its place in the list; only the index changes. Take f values 9, 7, 7, 5 and lower
// the second 7 to 4: it splits off with key 4 and swallows the 5, leaving leaders 9, 7, 4. The 5
// is still the tail and is popped first, while a new 6 would go in front of the 4.
[[gnu::flatten]] void CPathFindingOpenList::Lowered(std::uint32_t node, float f) {
    // A node taken from the list already (a closed node reached more cheaply)
    // is not put back.
    const std::uint32_t joined = m_Links[node].run;
    if (joined == kNone)
        return;
    // A run is only swallowed by a run of no higher key: not below the one
    // it joined, the node is not below the run it is part of now.
    const float key = LeaderKey(f);
    if (!(key < m_Runs[joined].key))
        return;
    const std::uint32_t run = RunOf(node);
    if (!(key < m_Runs[run].key))
        return;
    // Must be looked up before the key is changed, since PlaceOf searches by the old key.
    const std::size_t place = PlaceOf(run);
    if (run == node) {
        m_Runs[run].key = key;
        m_Leaders[place].key = key;
        Swallow(place);
        return;
    }
    // The node now leads the rest of its run.
    const std::uint32_t end = EndOf(place);
    const std::uint32_t split = NewRun(node, key);
    // Nodes behind this one in the same run now have a lower f ahead of them, so they belong to
    // the new run. Those in front stay where they were.
    for (std::uint32_t n = node; n != end; n = m_Links[n].next)
        m_Links[n].run = split;
    m_Leaders.insert(place + 1, {key, split});
    Swallow(place + 1);
}

// Restores the strict fall of the keys after one was lowered. Following leaders that are no longer
// below it stop being leaders, and their nodes find the new run through RunOf without being
// touched here.
void CPathFindingOpenList::Swallow(std::size_t place) {
    const Leader leader = m_Leaders[place];
    std::size_t next = place + 1;
    for (; next < m_Leaders.size() && !(m_Leaders[next].key < leader.key); ++next)
        m_Runs[m_Leaders[next].run].into = leader.run;
    m_Leaders.erase(place + 1, next);
}

// ---- Search ---------------------------------------------------------------------------------

const CPathFindingMap::Path &CPathFindingMap::FindPath(const VxVector &characterPosition,
                                                       std::string_view characterName,
                                                       CPathFindingNode &destinationNode,
                                                       const VxVector &destination, bool exact) {
    m_OpenList.Reset(m_State.size());
    m_Path.clear();
    m_Counters = {};
    const VxVector s = characterPosition;
    const VxVector d = destination;
    const VxVector direction = UnitOrZero(d - s);

    // Prefers a cell in the direction of travel, so that the first step does not lead backwards.
    // An exact request then accepts any direction, and the nearest usable node is the last resort.
    CPathFindingNode *start = FindStartNode(s, &direction);
    if (!start && exact)
        start = FindStartNode(s, nullptr);
    if (!start)
        start = GetNearestToPosition(s);
    if (!start)
        return m_Path;

    CPathFindingNode *goal = nullptr;
    VxVector target = d;
    if (!exact) {
        goal = GetNodeFromPosition(d);
        if (!goal || !IsUsable(*goal)) {
            goal = GetNearestToPosition(d);
            if (!goal)
                return m_Path;
            // A substitute behind the character would turn it around.
            if (goal->offScreen || DotProduct(goal->position - s, d - s) < 0.0f)
                return m_Path;
        }
        if (goal == start && s != d)
            return m_Path;
        // Without exact, the character ends at the middle of a cell; with it, at the very point
        // asked for, even if no goal cell is found.
        target = goal->position;
    } else {
        goal = FindStartNode(d, nullptr);
        if (!goal)
            Assert("FindPath: The destination node is not in the grid! (for perso %.*s)",
                   static_cast<int>(characterName.size()), characterName.data());
    }

    // The path stores this node's address, so the caller has to keep it alive for as long as the
    // path is used.
    destinationNode.position = target;
    m_Path.push_back(&destinationNode);
    // Done before the line test, because it rewrites the shown cells and would wipe the marks that
    // the test leaves.
    RefreshDebugGrid();
    if (goal && !IsLineWalkable(*start, *goal))
        AStarSearch(start, goal);
    DrawDebugPath();
    return m_Path;
}

void CPathFindingMap::ResetSearchStates() {
    m_Generation = 0;
    const std::size_t stride = m_Stride, columns = m_State.size() / stride;
    for (std::size_t i = 0; i < columns; ++i) {
        for (std::size_t j = 0; j < stride; ++j) {
            SearchState &state = m_State[i * stride + j];
            const bool border = i == 0 || j == 0 || i + 1 == columns || j + 1 == stride;
            // A border cell reads as already open with g at minus infinity, so no step can improve
            // on it. ExpandNode can then read all eight neighbours without a range check, and a
            // search never leaves the grid.
            state.mark = border ? kBorderMark : 0u;
            state.g = border ? -std::numeric_limits<float>::infinity() : 0.0f;
        }
    }
}

// Marks carry the number of the search that wrote them, and older ones compare as lower, so
// nothing has to be cleared between searches. Numbering starts at 1 because a mark of 0 means
// never visited.
void CPathFindingMap::BeginSearch() {
    // When the marks run out they are cleared for real once.
    if (++m_Generation == kGenerationLimit) {
        ResetSearchStates();
        m_Generation = 1;
    }
}

// Must not be given a border cell, for which NodeAt returns null.
CPathFindingNode &CPathFindingMap::NodeOfSearchCell(std::uint32_t cell) {
    const std::uint32_t column = ColumnOfSearchCell(cell);
    const std::uint32_t row = cell - column * m_Stride;
    return *NodeAt(static_cast<int>(column) - 1, static_cast<int>(row) - 1);
}

void CPathFindingMap::InsertOpen(std::uint32_t node, float f) {
    m_OpenList.Insert(node, f);
    m_Counters.peakOpen = std::max(m_Counters.peakOpen, static_cast<int>(m_OpenList.Size()));
}

void CPathFindingMap::AStarSearch(CPathFindingNode *start, CPathFindingNode *goal) {
    if (!start) {
        Assert("AddNodeToOpenList: Node Added is NULL");
        return;
    }
    if (!goal)
        return;
    BeginSearch();
    m_OpenList.Reset(m_State.size());
    const std::uint32_t first = SearchCellOf(*start), last = SearchCellOf(*goal);
    m_State[first].g = 0.0f;
    // The low four bits hold the direction a cell was reached from. The start gets kNoDirection,
    // which ends the walk back from the goal and spares the first step a turn cost.
    m_State[first].mark = m_Generation << kGenerationShift | kOpenBit | kNoDirection;
    m_OpenList.PushBack(first, 0.0f);
    const auto goalColumn = static_cast<std::int32_t>(goal->column + 1);
    const auto goalRow = static_cast<std::int32_t>(goal->row + 1);
    bool reached = false;
    while (!m_OpenList.Empty()) {
        const std::uint32_t r = m_OpenList.PopBack();
        // Tested when the goal is taken from the list and not when it is first reached, so cheaper
        // ways found in between still count.
        if (r == last) {
            reached = true;
            break;
        }
        ++m_Counters.expanded;
        ExpandNode(r, goalColumn, goalRow);
        m_State[r].mark |= kClosedBit;
    }
    if (!reached)
        return;
    // The goal's f is its g: its estimate is 0.
    if (m_State[last].g + 0.0f >= kPFBlocked)
        Assert("CPathFindingMap::AStarSearch : Pathfinding crossed impossible nodes, verify grid for either "
               "isolated parts of the floor, or too narrow sections");
    for (std::uint32_t cell = last;;) {
        const std::uint32_t direction = m_State[cell].mark & 15u;
        if (direction == kNoDirection)
            break;
        int dc = 0, dr = 0;
        DirectionSteps(static_cast<int>(direction), dc, dr);
        // Undoes the step that led here. With a stride of 12, cell 40 reached in direction 7, one
        // column and one row on, comes from 40 - 13 = 27. The start cell itself is not added to
        // the path.
        const auto parent = cell - static_cast<std::uint32_t>(dc * static_cast<int>(m_Stride) + dr);
        CPathFindingNode &node = NodeOfSearchCell(cell);
        node.parent = &NodeOfSearchCell(parent);
        m_Path.push_back(&node);
        cell = parent;
    }
    OptimizePath();
}

// The search's inner step, with TraverseCost's sums in its order: the
// neighbours are known to be adjacent, so its checks are left out.
void CPathFindingMap::ExpandNode(std::uint32_t cell, std::int32_t goalColumn, std::int32_t goalRow) {
    // The eight neighbours in the order every search visits them.
    static constexpr int kStepColumn[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
    static constexpr int kStepRow[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
    const auto stride = static_cast<std::int32_t>(m_Stride);
    const auto column = static_cast<std::int32_t>(ColumnOfSearchCell(cell));
    const std::int32_t row = static_cast<std::int32_t>(cell) - column * stride;
    const std::int32_t towardColumn = goalColumn - column, towardRow = goalRow - row;
    const std::uint32_t generation = m_Generation << kGenerationShift;
    SearchState *const here = &m_State[cell];
    const std::uint32_t arrival = here->mark & 15u;
    // Bit k set: stepping in direction k turns.
    const std::uint32_t turns = arrival == kNoDirection ? 0u : 0xFFu & ~(1u << arrival);
    const float g = here->g;
    // One copy per direction, so that its steps are constants.
    auto visit = [&]<std::uint32_t k>(std::integral_constant<std::uint32_t, k>) {
        constexpr int dc = kStepColumn[k], dr = kStepRow[k];
        constexpr float weight = dc != 0 && dr != 0 ? 1.414f : 1.0f;
        const std::int32_t step = dc * stride + dr;
        SearchState &s = here[step];
        // 0 or 0.5, without a branch: adding 0 leaves the positive step as it is.
        const float turn = static_cast<float>(turns >> k & 1u) * 0.5f;
        // A diagonal step with a turn onto a cell of cost 1 adds 1.414 + 0.5 = 1.914 to g.
        const float cost = (s.cost * weight + turn) + g;
        // Border cells read as open with a g below every cost.
        const bool open = s.mark >= generation;
        // An equal cost does not replace the earlier way, so on ties the direction found first
        // stays.
        if (open && cost >= s.g)
            return;
        s.g = cost;
        const int gc = std::abs(towardColumn - dc);
        const int gr = std::abs(towardRow - dr);
        // Diagonal steps for the shorter distance, straight ones for the rest: 5 columns and 2
        // rows away give 2 * 1.414 + 3 = 5.828. It assumes cells of cost 1 and no turns.
        const float h = static_cast<float>(std::min(gc, gr)) * 1.414f + static_cast<float>(std::abs(gc - gr));
        const float f = cost + h;
        s.mark = generation | kOpenBit | k;
        const auto n = static_cast<std::uint32_t>(static_cast<std::int32_t>(cell) + step);
        if (!open)
            InsertOpen(n, f);
        else
            m_OpenList.Lowered(n, f);
    };
    auto visitAll = [&]<std::uint32_t... k>(std::integer_sequence<std::uint32_t, k...>) {
        (visit(std::integral_constant<std::uint32_t, k>{}), ...);
    };
    visitAll(std::make_integer_sequence<std::uint32_t, 8>{});
}

float CPathFindingMap::TraverseCost(const CPathFindingNode &from, const CPathFindingNode &to) const {
    const int dc = to.column - from.column;
    const int dr = to.row - from.row;
    if (std::abs(dc) > 1)
        Assert("CPathFindingMap::TraverseCost: The two nodes are not neighbors. (horizontally)");
    if (std::abs(dr) > 1)
        Assert("CPathFindingMap::TraverseCost: The two nodes are not neighbors. (vertically)");
    // For neighbours the sum of both steps is even only on a diagonal: 1 + 1 = 2 and 1 - 1 = 0,
    // but 1 + 0 = 1.
    const bool diagonal = ((dc + dr) & 1) == 0;
    float cost = GetCost(to) * (diagonal ? 1.414f : 1.0f);
    if (from.parent) {
        const int pc = from.column - from.parent->column;
        const int pr = from.row - from.parent->row;
        if (pc != dc || pr != dr)
            cost += 0.5f;
    }
    return cost;
}

// Removes the points between cells joined by a walkable line. It expects the destination at index
// 0, the goal cell at index 1 and the cell next to the start at the end.
void CPathFindingMap::OptimizePath() {
    const int n = static_cast<int>(m_Path.size());
    if (std::none_of(m_Path.begin(), m_Path.end(),
                     [this](const CPathFindingNode *p) { return GetCost(*p) == 1.0f; })) {
        Assert("CPathFindingMap::OptimizePath : It seems the whole path is outside of a floor");
        return;
    }
    std::vector<char> &removed = m_Removed;
    removed.assign(static_cast<std::size_t>(n), 0);
    auto mark = [&removed, n](int from, int to) {
        for (int k = std::max(from, 0); k <= to && k < n; ++k)
            removed[static_cast<std::size_t>(k)] = 1;
    };
    // Holds a and moves b on while the line stays walkable. If b = 3 to 6 work and 7 fails, points
    // 2 to 4 go, 5 and 6 stay to lead round the obstacle, and the test resumes with a = 7 and b =
    // 9.
    int a = 1, b = 3;
    bool found = false;
    AxisLine line;
    while (b <= n - 1) {
        if (IsLineWalkableAlong(line, *m_Path[a], *m_Path[b])) {
            found = true;
            ++b;
        } else {
            if (found) {
                mark(a + 1, b - 3);
                found = false;
            }
            a = b;
            b += 2;
        }
    }
    if (found)
        mark(a + 1, n - 3);
    // The goal cell always goes, since the destination at index 0 takes its place. The loop below
    // also leaves out the last point, the one next to the start.
    mark(1, 1);

    Path &kept = m_Kept;
    kept.clear();
    kept.push_back(m_Path[0]);
    for (int k = 1; k <= n - 2; ++k) {
        if (removed[static_cast<std::size_t>(k)])
            continue;
        kept.push_back(m_Path[k]);
        MarkDebugNode(m_Path[k]->column, m_Path[k]->row, 0.1f);
    }
    // Swapping keeps both buffers, so later searches can reuse their memory.
    m_Path.swap(kept);
}

// ---- Mouse, masks ---------------------------------------------------------------------------

bool CPathFindingMap::IsNodeCovered(const CPathFindingNode &node, float offsetX, float offsetY) const {
    return m_Scene.IsScreenPointCovered(node.screenX + offsetX, node.screenY + offsetY);
}

VxVector CPathFindingMap::GetNearestToMousePosition() {
    float mx = 0.0f, my = 0.0f;
    m_Scene.GetMousePosition(mx, my);
    // Node coordinates were taken with the pan centred. This shifts them to the current scroll and
    // is 0 when the pan is centred now.
    const float ox = static_cast<float>((m_Scene.GetPanWidth() - kScreenWidth) / 2 - m_Scene.GetPanScrollX());
    const float oy =
        static_cast<float>((m_Scene.GetPanHeight() - kScreenHeight) / 2 - m_Scene.GetPanScrollY());
    CPathFindingNode *hover = nullptr, *target = nullptr;
    float hoverBest = kFarDistance, targetBest = kFarDistance;
    for (CPathFindingNode &node : m_Nodes) {
        if (node.offScreen)
            continue;
        const float dx = node.screenX + ox - mx;
        const float dy = node.screenY + oy - my;
        const float d = dx * dx + dy * dy;
        // The hover node is the nearest on-screen node of any kind, whereas the target must also
        // be free and uncovered. If no target exists, the hover node keeps its earlier value and
        // the origin is returned.
        if (d < hoverBest) {
            hoverBest = d;
            hover = &node;
        }
        // The pick is dear: asked only of a node that would win.
        if (d < targetBest && IsFree(node) && !IsNodeCovered(node, ox, oy)) {
            targetBest = d;
            target = &node;
        }
    }
    if (!target) {
        Assert(
            "CPathFindingMap::GetNearestToMousePosition : There was no node to walk to, there is a problem");
        m_MouseTargetNode = nullptr;
        return VxVector(0.0f, 0.0f, 0.0f);
    }
    m_HoverNode = hover;
    m_MouseTargetNode = target;
    return target->position;
}

void CPathFindingMap::MaskNodes(CK3dEntity *object) {
    if (!object)
        return;
    for (CPathFindingNode &node : m_Nodes) {
        if (!IsFree(node))
            continue;
        // A vertical segment down to height 0 through the node, so the object masks the cells it
        // stands over or on, whatever its height above them.
        const VxVector top(node.position.x, 99999.0f, node.position.z);
        const VxVector bottom(node.position.x, 0.0f, node.position.z);
        if (m_Scene.ObjectHitsSegment(object, top, bottom))
            SetCost(node, kPFMasked);
    }
    if (m_DebugRefresh)
        RefreshDebugGrid();
}

// Reverses MaskNodes for cells that still carry the mask cost, so cells blocked by the floor are
// left alone. The mask records no owner: a cell under two objects becomes walkable once either is
// unmasked.
void CPathFindingMap::UnmaskNodes(CK3dEntity *object) {
    if (!object)
        return;
    float left, top, right, bottom;
    PanRectangle(left, top, right, bottom);
    const float margin = static_cast<float>(m_ScreenMargin);
    for (CPathFindingNode &node : m_Nodes) {
        if (GetCost(node) != kPFMasked)
            continue;
        // Cells outside the pan stay masked. This reads the stored screen coordinates, so they
        // have to be computed beforehand.
        if (node.screenX < left - margin || node.screenX > right + margin || node.screenY < top - margin ||
            node.screenY > bottom + margin)
            continue;
        const VxVector from(node.position.x, 99999.0f, node.position.z);
        const VxVector to(node.position.x, 0.0f, node.position.z);
        if (m_Scene.ObjectHitsSegment(object, from, to))
            SetCost(node, kPFWalkable);
    }
    if (m_DebugRefresh)
        RefreshDebugGrid();
}

// ---- Steering and wandering -----------------------------------------------------------------

bool CPathFindingMap::IsPositionWalkable(const VxVector &point) {
    const CPathFindingNode *node = GetNodeFromPositionInside(point);
    return node && IsUsable(*node);
}

VxVector CPathFindingMap::SteerAlongGrid(const VxVector &position, const VxVector &target) {
    VxVector d = target - position;
    d.y = 0.0f;
    // Looks two cells ahead, enough to land in another cell than the current one.
    d = UnitOrZero(d) * (2.0f * g_PFCellSize);
    CPathFindingNode *r = GetNodeFromPosition(position);
    CPathFindingNode *s = GetNextNodeToward(position, position + d);
    if (s == r || !r || !s)
        return position;
    const VxVector u = UnitOrZero(s->position - r->position);
    // Moves only by the part of the way that runs along the line between the two nodes. From (2,
    // 0, 2) towards (5, 0, 4) with u = (1, 0, 0), the result is (5, 0, 2). With no next node, the
    // position is returned unchanged.
    return position + u * (u.x * (target.x - position.x) + u.z * (target.z - position.z));
}

CPathFindingNode *CPathFindingMap::GetNextNodeToward(const VxVector &position, const VxVector &probe) {
    CPathFindingNode *cur = GetNodeFromPosition(position);
    CPathFindingNode *tgt = GetNodeFromPosition(probe);
    if (!cur || !tgt || cur == tgt)
        return cur;
    const int sc = tgt->column >= cur->column ? 1 : -1;
    const int sr = tgt->row >= cur->row ? 1 : -1;
    // The three neighbours on the probe's side. At the edge of the grid, clamping can return the
    // current node, which the loop skips.
    CPathFindingNode *candidates[3] = {GetNodeClamped(cur->column + sc, cur->row),
                                       GetNodeClamped(cur->column + sc, cur->row + sr),
                                       GetNodeClamped(cur->column, cur->row + sr)};
    const VxVector dir = probe - position;
    CPathFindingNode *choice = nullptr;
    float best = 3.1415927f;
    for (int c = 0; c < 3; ++c) {
        CPathFindingNode *cand = candidates[c];
        if (!cand || cand == cur || !IsUsable(*cand))
            continue;
        const VxVector from = c == 0 ? position : probe;
        const float angle = std::acos(DotProduct(dir, cand->position - from));
        if (angle < best) {
            best = angle;
            choice = cand;
        }
    }
    // Falling back to the current node tells SteerAlongGrid to stay put.
    return choice ? choice : cur;
}

// On failure, out is left untouched.
bool CPathFindingMap::GetRandomDestination(const VxVector &point, int depth, VxVector &out) {
    // A negative depth would walk until the grid runs out of room.
    if (!m_ScreenReady || depth <= 0)
        return false;
    CPathFindingNode *q = GetNearestToPosition(point);
    if (!q)
        return false;
    CPathFindingNode *r = RandomWalk(q, depth, nullptr);
    if (!r)
        return false;
    out = r->position;
    return true;
}

// Takes one step more than depth, so a depth of 3 gives four steps. Only going straight back is
// ruled out, so the walk may cross its own track, and a dead end makes the whole walk fail with
// null.
CPathFindingNode *CPathFindingMap::RandomWalk(CPathFindingNode *node, int depth, CPathFindingNode *previous) {
    // One step per level, as a loop so that a deep walk needs no stack.
    while (node) {
        int collected[8];
        int count = 0;
        int reach = 0, diagonalReach = 0;
        if (depth == 0) {
            // The last step needs clear ground beyond it. With cells of 0.2 that is 7 further
            // cells straight on or 5 diagonally, about 1.5 units either way.
            reach = TruncToInt(1.5f / ReadCellSize(m_Scene));
            diagonalReach = TruncToInt(static_cast<float>(reach) * 0.71428573f);
        }
        for (int k = 0; k < 8; ++k) {
            CPathFindingNode *n = GetNeighbour(*node, k, 1);
            if (!n || !IsUsable(*n) || n == previous)
                continue;
            if (depth == 0) {
                const int further = IsDiagonal(k) ? diagonalReach : reach;
                bool clear = true;
                for (int m = 2; m <= further + 1 && clear; ++m) {
                    const CPathFindingNode *b = GetNeighbour(*node, k, m);
                    clear = b && IsUsable(*b) && b != previous;
                }
                if (!clear)
                    continue;
            }
            collected[count++] = k;
        }
        if (count == 0)
            return nullptr;
        const int k = collected[m_Scene.Random() % count];
        CPathFindingNode *next = GetNeighbour(*node, k, 1);
        if (depth <= 0)
            return next;
        previous = node;
        node = next;
        --depth;
    }
    return nullptr;
}

// ---- Debug display --------------------------------------------------------------------------

namespace {
int ShownCells(int count) {
    return count > 126 ? kDebugCellsMax : count;
}
} // namespace

void CPathFindingMap::RefreshDebugGrid() {
    if (!m_Scene.HasDebugGrid() || m_Nodes.empty())
        return;
    const int cols = ShownCells(m_X), rows = ShownCells(m_Z);
    for (int i = 0; i < cols; ++i) {
        for (int j = 0; j < rows; ++j) {
            // Spreads the display evenly over a larger grid: with 255 columns shown in 127,
            // display column 126 samples grid column 126 * 255 / 127 = 252.
            const CPathFindingNode *node = NodeAt(i * m_X / cols, j * m_Z / rows);
            const int value = !IsFree(*node) ? 0 : (node->offScreen ? 130 : 255);
            m_Scene.SetDebugCell(i, j, value);
        }
    }
    m_Scene.SetDebugCell(0, 0, 255);
    m_Scene.SetDebugCell(1, 0, 255);
    m_Scene.RefreshDebugGrid();
}

void CPathFindingMap::DrawDebugPath() {
    if (!m_Scene.HasDebugGrid() || m_Nodes.empty())
        return;
    // Path cells are written unscaled; those past the display are left out.
    const int cols = ShownCells(m_X), rows = ShownCells(m_Z);
    for (const CPathFindingNode *node : m_Path)
        if (node->column < cols && node->row < rows)
            m_Scene.SetDebugCell(node->column, node->row, 180);
}

void CPathFindingMap::MarkDebugNode(int column, int row, float value) {
    if (!m_Scene.HasDebugGrid() || m_Nodes.empty())
        return;
    const int cols = ShownCells(m_X), rows = ShownCells(m_Z);
    // Whole-number scale, 255 / 127 = 2, so grid column 200 is shown at 100, and column 254 falls
    // at 127, past the display, and is left out.
    const int perColumn = m_X / cols, perRow = m_Z / rows;
    if (perColumn == 0 || perRow == 0)
        return;
    // The line test marks the cell where it stopped, which may lie outside.
    const int i = column / perColumn, j = row / perRow;
    // The sign is tested on the cell and not on the quotient, because -1 / 2 is 0 and would mark
    // the first display cell.
    if (column < 0 || row < 0 || i >= cols || j >= rows)
        return;
    m_Scene.SetDebugCell(i, j, TruncToInt(value * 255.0f));
}
