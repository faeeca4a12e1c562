#include "plugin/characters/PathFindingMap.h"

#include "support/Capture.h"
#include "support/PathFindingLayouts.h"
#include "support/PathFindingScene.h"
#include "support/PluginGlobals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

using testing::HasSubstr;
using testing_support::DebugCapture;
using testing_support::TextGridScene;

namespace {

std::vector<std::string> OpenRoom(int width, int height) {
    return std::vector<std::string>(static_cast<std::size_t>(height),
                                    std::string(static_cast<std::size_t>(width), '.'));
}

// Overwrites the node costs after creation: '.' walkable, '#' blocked, 'm'
// masked. Lets a path test draw exactly the obstacles it means, without the
// ring that creation grows around missing floor.
void DrawCosts(CPathFindingMap &grid, const std::vector<std::string> &rows) {
    for (int j = 0; j < static_cast<int>(rows.size()); ++j)
        for (int i = 0; i < static_cast<int>(rows[static_cast<std::size_t>(j)].size()); ++i) {
            const char c = rows[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)];
            grid.SetCost(*grid.GetNode(i, j), c == '#' ? 9999.0f : (c == 'm' ? 10000.0f : 1.0f));
        }
}

std::string CostPicture(CPathFindingMap &grid) {
    std::string out;
    for (int j = 0; j < grid.GetRowCount(); ++j) {
        for (int i = 0; i < grid.GetColumnCount(); ++i) {
            const float c = grid.GetCost(*grid.GetNode(i, j));
            out += c == 1.0f ? '.' : (c == 9999.0f ? '#' : (c == 10000.0f ? 'm' : '?'));
        }
        out += '\n';
    }
    return out;
}

std::vector<std::pair<int, int>> Cells(const CPathFindingMap::Path &path) {
    std::vector<std::pair<int, int>> out;
    for (std::size_t k = 1; k < path.size(); ++k)
        out.emplace_back(path[k]->column, path[k]->row);
    return out;
}

struct Ready {
    explicit Ready(std::vector<std::string> rows, float nodeSize = 0.0f) : scene(std::move(rows), nodeSize) {}
    TextGridScene scene;
    CPathFindingMap grid{scene};
    void Screen() { grid.ComputeGridScreenCoordinates(); }
};

} // namespace

// ---- Creation ---------------------------------------------------------------------------------

// The grid keeps its cell size in a plug-in global.
class PathFindingGrid : public testing::Test {
protected:
    testing_support::PluginGlobalsGuard m_Globals;
};

TEST_F(PathFindingGrid, CreationGrowsBlockedRingAndBlocksTheBorder) {
    Ready r({
        "..........",
        "..........",
        "....#.....",
        "..........",
        "..........",
        "........x.",
        "..........",
        "..........",
    });
    EXPECT_EQ(r.scene.lookedUp, "PFGrid21030");
    ASSERT_EQ(r.grid.GetColumnCount(), 10);
    ASSERT_EQ(r.grid.GetRowCount(), 8);
    EXPECT_EQ(CostPicture(r.grid), "##########\n"
                                   "#..###...#\n"
                                   "#..###...#\n"
                                   "#..###...#\n"
                                   "#......###\n"
                                   "#......###\n"
                                   "#......###\n"
                                   "##########\n");
    // Half a cell below the cell's edge in z; the floor's distance moves y.
    const CPathFindingNode &n = *r.grid.GetNode(3, 2);
    EXPECT_EQ(n.position.x, 0.0f + (3.0f + 0.5f) * 0.2f);
    EXPECT_EQ(n.position.z, 0.0f + (2.0f - 0.5f) * 0.2f);
    EXPECT_EQ(n.position.y, -0.25f);
    EXPECT_EQ(r.grid.GetNode(4, 2)->position.y, 0.0f); // no floor: y stays
}

TEST_F(PathFindingGrid, IsolatedWalkableNodeIsSwallowedByTheRing) {
    Ready r({
        "#######",
        "#######",
        "###.###",
        "#######",
        "#######",
    });
    for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 5; ++j)
            EXPECT_GE(r.grid.GetCost(*r.grid.GetNode(i, j)), 9999.0f);
}

TEST_F(PathFindingGrid, TooBigGridIsReportedAndClamped) {
    DebugCapture capture;
    TextGridScene scene(OpenRoom(4, 4));
    scene.extraBoxes.push_back({VxVector(0.0f, 0.0f, 0.0f), VxVector(60.0f, 0.0f, 20.0f)});
    CPathFindingMap grid(scene);
    EXPECT_THAT(capture.Take(),
                HasSubstr("The pathfinding grid is too big (300x100). The maximum size is 255x255."));
    EXPECT_EQ(grid.GetColumnCount(), 255);
    EXPECT_EQ(grid.GetRowCount(), 100);
}

TEST_F(PathFindingGrid, CellSizeComesFromTheSceneTableWithZeroMeaningDefault) {
    {
        TextGridScene scene(OpenRoom(6, 4), 0.0f);
        CPathFindingMap grid(scene);
        EXPECT_EQ(g_PFCellSize, 0.2f);
        EXPECT_EQ(grid.GetColumnCount(), 6);
    }
    {
        TextGridScene scene(OpenRoom(6, 4), 0.5f);
        CPathFindingMap grid(scene);
        EXPECT_EQ(g_PFCellSize, 0.5f);
        EXPECT_EQ(grid.GetColumnCount(), 6);
        EXPECT_EQ(grid.GetNode(1, 1)->position.x, 0.75f);
    }
}

TEST_F(PathFindingGrid, InvalidBoxAndNoFloorsGiveNoNodes) {
    DebugCapture capture;
    TextGridScene bad(OpenRoom(4, 4));
    bad.floorCount = 0;
    bad.extraBoxes.push_back({VxVector(1.0f, 0.0f, 0.0f), VxVector(0.0f, 1.0f, 1.0f)});
    CPathFindingMap badGrid(bad);
    EXPECT_THAT(capture.Take(), HasSubstr("Bounding box of floor is not valid, grid cannot be created"));
    EXPECT_EQ(badGrid.GetColumnCount(), 0);

    TextGridScene none(OpenRoom(4, 4));
    none.floorCount = 0;
    CPathFindingMap grid(none);
    EXPECT_EQ(grid.GetColumnCount(), 0);
    EXPECT_EQ(grid.GetNodeFromPosition(VxVector(0.3f, 0.0f, 0.3f)), nullptr);
    EXPECT_THAT(capture.Take(), HasSubstr("The grid currently has no nodes in it"));
    CPathFindingNode dest;
    EXPECT_TRUE(
        grid.FindPath(VxVector(0.3f, 0, 0.3f), "Nirel", dest, VxVector(0.5f, 0, 0.5f), false).empty());
    EXPECT_FALSE(grid.IsPositionWalkable(VxVector(0.3f, 0, 0.3f)));
    EXPECT_EQ(grid.GetNearestToMousePosition(), VxVector(0.0f, 0.0f, 0.0f));
    VxVector p(1.0f, 2.0f, 3.0f);
    EXPECT_EQ(grid.SteerAlongGrid(p, VxVector(5.0f, 2.0f, 3.0f)), p);
}

TEST_F(PathFindingGrid, PanWithoutGridObjectIsReportedOutsideThePlayer) {
    DebugCapture capture;
    TextGridScene scene(OpenRoom(4, 4));
    scene.playerMode = false;
    scene.panWidth = 1200;
    CPathFindingMap grid(scene);
    EXPECT_THAT(capture.Take(), HasSubstr("We're in a pan and there is NO PFGrid"));
}

TEST_F(PathFindingGrid, GridObjectGivesTheBoxAndTheFrame) {
    DebugCapture capture;
    TextGridScene scene(OpenRoom(8, 8));
    scene.hasGridObject = true;
    scene.gridFrame.world.SetIdentity();
    scene.gridFrame.world[3][0] = 10.0f; // moved 10 units along x
    scene.gridFrame.inverseWorld.SetIdentity();
    scene.gridFrame.inverseWorld[3][0] = -10.0f;
    scene.gridFrame.scale = VxVector(2.0f, 1.0f, 1.0f);
    scene.gridFrame.boxMin = VxVector(0.0f, 0.0f, 0.0f);
    scene.gridFrame.boxMax = VxVector(1.0f, 0.0f, 0.6f);
    CPathFindingMap grid(scene);
    EXPECT_THAT(capture.Take(), HasSubstr("PFGrid is not set as unit, pathfinding will fail."));
    ASSERT_EQ(grid.GetColumnCount(), 5);
    EXPECT_EQ(grid.GetNode(2, 1)->position.x, 10.0f + 2.5f * 0.2f);
    EXPECT_EQ(grid.GetNodeFromPosition(VxVector(10.5f, 0.0f, 0.1f)), grid.GetNode(2, 1));
}

// ---- Lookups ----------------------------------------------------------------------------------

TEST_F(PathFindingGrid, NodeLookupClampsOrRefuses) {
    Ready r(OpenRoom(10, 8));
    struct Case {
        VxVector point;
        int column, row; // clamped lookup
        bool inside;     // the unclamped lookup finds that same node
    } cases[] = {
        {r.scene.NodeCentre(3, 4), 3, 4, true},
        {r.scene.NodeCentre(3, 4) + VxVector(0.099f, 0, 0.099f), 3, 4, true},
        {r.scene.NodeCentre(3, 4) + VxVector(0.101f, 0, 0.0f), 4, 4, true},
        {VxVector(50.0f, 0, 0.5f), 9, 3, false},
        {VxVector(-50.0f, 0, 0.5f), 0, 3, false},
        // Less than one cell below node (0, 0): truncation toward zero keeps it inside.
        {r.scene.NodeCentre(0, 0) - VxVector(0.15f, 0, 0.0f), 0, 0, true},
        {VxVector(0.3f, 0, 1e30f), 1, 7, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.z);
        EXPECT_EQ(r.grid.GetNodeFromPosition(c.point), r.grid.GetNode(c.column, c.row));
        EXPECT_EQ(r.grid.GetNodeFromPositionInside(c.point),
                  c.inside ? r.grid.GetNode(c.column, c.row) : nullptr);
    }
}

TEST_F(PathFindingGrid, LineTestFollowsTheCellWalk) {
    Ready r(OpenRoom(10, 8));
    DrawCosts(r.grid, {
                          "##########",
                          "#........#",
                          "#........#",
                          "#....#...#",
                          "#........#",
                          "#........#",
                          "#........#",
                          "##########",
                      });
    struct Case {
        int ac, ar, bc, br;
        bool walkable;
    } cases[] = {
        {2, 2, 2, 2, true},  // same node
        {1, 3, 8, 3, false}, // straight through the block
        {1, 3, 5, 3, true},  // the end cell is not tested
        {5, 3, 1, 3, false}, // the start cell is
        {2, 1, 8, 4, true},  // rows 1,1,2,2,3,3: passes above the block at (5,3)
        {2, 2, 8, 4, false}, // i = 3 gives row 2 + trunc(3 x 1/3 + 0.1) = 3: the block
        {1, 1, 8, 8, false}, // B outside: the walk leaves the grid at row 7 (border)
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.ac << "," << c.ar << " -> " << c.bc << "," << c.br);
        CPathFindingNode *a = r.grid.GetNode(c.ac, c.ar);
        CPathFindingNode b;
        b.column = static_cast<std::uint8_t>(c.bc);
        b.row = static_cast<std::uint8_t>(c.br);
        EXPECT_EQ(r.grid.IsLineWalkable(*a, b), c.walkable);
    }
}

TEST_F(PathFindingGrid, TraverseCostWeighsDiagonalsAndTurns) {
    Ready r(OpenRoom(8, 8));
    CPathFindingNode *a = r.grid.GetNode(3, 3), *east = r.grid.GetNode(4, 3), *ne = r.grid.GetNode(4, 2);
    EXPECT_EQ(r.grid.TraverseCost(*a, *east), 1.0f);
    EXPECT_EQ(r.grid.TraverseCost(*a, *ne), 1.414f);
    a->parent = r.grid.GetNode(2, 3); // arrived going east
    EXPECT_EQ(r.grid.TraverseCost(*a, *east), 1.0f);
    EXPECT_EQ(r.grid.TraverseCost(*a, *ne), 1.414f + 0.5f);
    r.grid.SetCost(*ne, 9999.0f); // the turn penalty is not scaled by the node cost
    EXPECT_EQ(r.grid.TraverseCost(*a, *ne), 9999.0f * 1.414f + 0.5f);
    DebugCapture capture;
    r.grid.TraverseCost(*a, *r.grid.GetNode(6, 3));
    EXPECT_THAT(capture.Take(), HasSubstr("The two nodes are not neighbors. (horizontally)"));
}

TEST_F(PathFindingGrid, NearestFreeNodeSkipsBlockedAndOffScreenAndBreaksTiesInScanOrder) {
    Ready r({
        "..........",
        "..........",
        "...oo.....",
        "...o......",
        "..........",
        "..........",
    });
    r.Screen();
    // (3,3) is off screen: of the four nodes around that corner, ties go to
    // the first in column-major order.
    CPathFindingNode *n = r.grid.GetNearestToPosition(r.scene.NodeCentre(3, 3));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(std::make_pair(int(n->column), int(n->row)), std::make_pair(2, 3));
    // The window clipped at the low edge keeps its full width.
    EXPECT_EQ(r.grid.FindNearestFreeNode(r.scene.NodeCentre(0, 0), -6, 13, -6, 13), r.grid.GetNode(1, 1));
    // Columns -6..1 asked for: clipped to 0, the window still spans 0..7.
    EXPECT_EQ(r.grid.FindNearestFreeNode(r.scene.NodeCentre(8, 4), -6, 8, 0, 6), r.grid.GetNode(7, 4));
}

// ---- Paths ------------------------------------------------------------------------------------

TEST_F(PathFindingGrid, FreeStraightLineGivesTheDestinationAlone) {
    Ready r(OpenRoom(12, 8));
    r.Screen();
    CPathFindingNode dest;
    const VxVector s = r.scene.NodeCentre(2, 3), d = r.scene.NodeCentre(9, 5) + VxVector(0.03f, 0, 0.02f);
    const auto &path = r.grid.FindPath(s, "Nirel", dest, d, false);
    ASSERT_EQ(path.size(), 1u);
    EXPECT_EQ(path[0], &dest);
    EXPECT_EQ(dest.position, r.grid.GetNode(9, 5)->position); // the node centre replaces the click
    r.grid.FindPath(s, "Nirel", dest, d, true);
    EXPECT_EQ(dest.position, d); // exact: the point itself
}

TEST_F(PathFindingGrid, DetourAroundABlockIsSearchedAndSmoothed) {
    Ready r(OpenRoom(7, 5));
    DrawCosts(r.grid, {
                          "#######",
                          "#.....#",
                          "#..#..#",
                          "#.....#",
                          "#######",
                      });
    r.Screen();
    CPathFindingNode dest;
    const auto &path =
        r.grid.FindPath(r.scene.NodeCentre(1, 2), "Nirel", dest, r.scene.NodeCentre(5, 2), false);
    // The search reaches (5,2) through (2,2), (3,1) and (4,1); the smoothing
    // drops the goal and the node next to the character and keeps the rest.
    EXPECT_EQ(Cells(path), (std::vector<std::pair<int, int>>{{4, 1}, {3, 1}}));
    EXPECT_EQ(path[0], &dest);
    EXPECT_EQ(dest.position, r.grid.GetNode(5, 2)->position);
}

TEST_F(PathFindingGrid, LongDetourKeepsTheNodesBeforeEachFailingProbe) {
    Ready r(OpenRoom(12, 9));
    DrawCosts(r.grid, {
                          "############",
                          "#..........#",
                          "#..........#",
                          "#..#########",
                          "#..........#",
                          "#########..#",
                          "#..........#",
                          "#..........#",
                          "############",
                      });
    r.Screen();
    CPathFindingNode dest;
    const auto &path =
        r.grid.FindPath(r.scene.NodeCentre(9, 1), "Nirel", dest, r.scene.NodeCentre(2, 7), false);
    // West along the top, through the left gap, east along the middle,
    // through the right gap, west to the goal: a node is kept on each side of
    // every corner; the goal and the node next to the character are dropped.
    EXPECT_EQ(Cells(path),
              (std::vector<std::pair<int, int>>{{8, 6}, {9, 5}, {8, 4}, {3, 4}, {2, 3}, {3, 2}, {6, 2}}));
    EXPECT_EQ(dest.position, r.grid.GetNode(2, 7)->position);
    EXPECT_GT(r.grid.GetSearchCounters().expanded, 0);
}

TEST_F(PathFindingGrid, SubstituteGoalBehindTheCharacterGivesNoPath) {
    Ready r(OpenRoom(14, 8));
    DrawCosts(r.grid, {
                          "##############",
                          "#............#",
                          "#............#",
                          "#.######.....#",
                          "#.######.....#",
                          "#............#",
                          "#............#",
                          "##############",
                      });
    r.Screen();
    CPathFindingNode dest;
    // The click lands on blocked (5,4); the nearest free node (5,5) lies
    // ahead of a character standing at (5,1) looking down: a path.
    EXPECT_FALSE(
        r.grid.FindPath(r.scene.NodeCentre(10, 6), "Nirel", dest, r.scene.NodeCentre(4, 3), false).empty());
    // Standing in the blocked ring at its lower edge and clicking just
    // ahead, into the block: the nearest free node (4,5) lies behind.
    const VxVector s(0.9f, 0.0f, 0.78f);
    const VxVector click(0.9f, 0.0f, 0.72f);
    EXPECT_TRUE(r.grid.FindPath(s, "Nirel", dest, click, false).empty());
}

TEST_F(PathFindingGrid, GoalOnlyThroughBlockedNodesStillGivesAPathWithAReport) {
    Ready r(OpenRoom(12, 7));
    DrawCosts(r.grid, {
                          "############",
                          "#....#.....#",
                          "#....#.....#",
                          "#....#.....#",
                          "#....#.....#",
                          "#....#.....#",
                          "############",
                      });
    r.Screen();
    DebugCapture capture;
    CPathFindingNode dest;
    const auto &path =
        r.grid.FindPath(r.scene.NodeCentre(2, 3), "Nirel", dest, r.scene.NodeCentre(9, 3), true);
    EXPECT_GT(path.size(), 1u);
    EXPECT_THAT(capture.Take(), HasSubstr("Pathfinding crossed impossible nodes"));
}

TEST_F(PathFindingGrid, ExactGoalOutsideTheGridGivesTheDestinationAlone) {
    Ready r({
        "..........",
        "..........",
        "........##",
        "........##",
        "........##",
        "..........",
    });
    r.Screen();
    DebugCapture capture;
    CPathFindingNode dest;
    const VxVector d(40.0f, 0.0f, r.scene.NodeCentre(0, 3).z);
    const auto &path = r.grid.FindPath(r.scene.NodeCentre(2, 3), "Nirel", dest, d, true);
    ASSERT_EQ(path.size(), 1u);
    EXPECT_EQ(dest.position, d);
    EXPECT_THAT(capture.Take(),
                HasSubstr("FindPath: The destination node is not in the grid! (for perso Nirel)"));
}

TEST_F(PathFindingGrid, StartEqualsGoal) {
    Ready r(OpenRoom(8, 8));
    r.Screen();
    CPathFindingNode dest;
    const VxVector c = r.scene.NodeCentre(4, 4);
    EXPECT_EQ(r.grid.FindPath(c, "Nirel", dest, c, false).size(), 1u);
    EXPECT_EQ(dest.position, c + VxVector(0.0f, -0.25f, 0.0f));
    // A click inside the character's own cell, ahead of it: nothing to walk.
    EXPECT_TRUE(
        r.grid.FindPath(c - VxVector(0.05f, 0, 0), "Nirel", dest, c + VxVector(0.02f, 0, 0), false).empty());
}

// ---- Mouse, masks, screen ---------------------------------------------------------------------

TEST_F(PathFindingGrid, MouseQueryPicksNearestUncoveredFreeNode) {
    Ready r({
        "..........",
        "..........",
        "...cc.....",
        "...cc.....",
        "..........",
        "..........",
    });
    r.Screen();
    r.scene.mouseX = 70.0f; // node (3,3) is at (70, 50)
    r.scene.mouseY = 50.0f;
    const VxVector p = r.grid.GetNearestToMousePosition();
    EXPECT_EQ(r.grid.GetHoverNode(), r.grid.GetNode(3, 3));
    // (2,3) and (3,4) are both 20 pixels away: column-major order wins.
    EXPECT_EQ(r.grid.GetMouseTargetNode(), r.grid.GetNode(2, 3));
    EXPECT_EQ(p, r.grid.GetMouseTargetNode()->position);
}

TEST_F(PathFindingGrid, MouseQueryWithEverythingCoveredGivesOrigin) {
    Ready r({
        "cccccc",
        "cccccc",
        "cccccc",
        "cccccc",
    });
    r.Screen();
    DebugCapture capture;
    EXPECT_EQ(r.grid.GetNearestToMousePosition(), VxVector(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(r.grid.GetMouseTargetNode(), nullptr);
    EXPECT_THAT(capture.Take(), HasSubstr("GetNearestToMousePosition : There was no node to walk to"));
}

TEST_F(PathFindingGrid, MouseQueryFollowsThePanScroll) {
    Ready r(OpenRoom(10, 6));
    r.scene.panWidth = 1000; // offset x = 100 - scroll
    r.Screen();
    EXPECT_EQ(r.scene.scrollX, 100);
    r.scene.scrollX = 40; // 60 pixels to the right
    r.scene.mouseX = 70.0f + 60.0f;
    r.scene.mouseY = 50.0f;
    r.grid.GetNearestToMousePosition();
    EXPECT_EQ(r.grid.GetMouseTargetNode(), r.grid.GetNode(3, 3));
}

TEST_F(PathFindingGrid, MaskingAndUnmasking) {
    std::vector<std::string> rows = OpenRoom(45, 6);
    rows[2].replace(5, 2, "mm");
    rows[2].replace(42, 1, "m"); // x = 850: beyond the pan's right edge
    Ready r(rows);
    r.Screen();
    CK3dEntity *object = reinterpret_cast<CK3dEntity *>(&r); // never looked into by the grid
    r.grid.MaskNodes(object);
    EXPECT_EQ(r.grid.GetCost(*r.grid.GetNode(5, 2)), 10000.0f);
    EXPECT_EQ(r.grid.GetCost(*r.grid.GetNode(42, 2)), 10000.0f);
    EXPECT_EQ(r.grid.GetCost(*r.grid.GetNode(7, 2)), 1.0f);
    EXPECT_FALSE(r.grid.IsPositionWalkable(r.scene.NodeCentre(5, 2)));
    r.grid.UnmaskNodes(object);
    EXPECT_EQ(r.grid.GetCost(*r.grid.GetNode(5, 2)), 1.0f);
    EXPECT_EQ(r.grid.GetCost(*r.grid.GetNode(6, 2)), 1.0f);
    EXPECT_EQ(r.grid.GetCost(*r.grid.GetNode(42, 2)), 10000.0f); // outside the picture: stays masked
    r.grid.MaskNodes(nullptr);                                   // nothing to mask with
}

TEST_F(PathFindingGrid, ScreenCoordinatesFlagOffScreenNodesAndReportTooMany) {
    DebugCapture capture;
    std::vector<std::string> rows(25, std::string(30, 'o'));
    Ready r(rows);
    r.scene.viewX = r.scene.viewZ = 0.0f;
    r.Screen();
    const std::string log = capture.Take();
    EXPECT_THAT(log, HasSubstr("Tried to MASK or UNMASK with a improper link delay!"));
    // 28 x 23 free nodes project off screen.
    EXPECT_THAT(log,
                HasSubstr("Suboptimal pathfinding grid in scene 21030: There is 644 nodes out of screen"));
    EXPECT_TRUE(r.grid.GetNode(5, 5)->offScreen);
    EXPECT_EQ(r.scene.scrolls, 1);
    EXPECT_EQ(r.scene.follows, 1);
    EXPECT_TRUE(r.grid.AreScreenCoordinatesReady());
    EXPECT_FALSE(r.grid.IsPositionWalkable(r.scene.NodeCentre(5, 5)));
}

// ---- Wandering and steering -------------------------------------------------------------------

TEST_F(PathFindingGrid, RandomDestinationNeedsScreenCoordinatesAndDepth) {
    Ready r(OpenRoom(20, 20));
    VxVector out;
    EXPECT_FALSE(r.grid.GetRandomDestination(r.scene.NodeCentre(10, 10), 3, out));
    r.Screen();
    EXPECT_FALSE(r.grid.GetRandomDestination(r.scene.NodeCentre(10, 10), 0, out));
    EXPECT_FALSE(r.grid.GetRandomDestination(r.scene.NodeCentre(10, 10), -4, out));
    // Draw 4 each time. From (5,10) all eight directions: east to (6,10).
    // Then all but west (the previous node): direction 5 to (5,11). Last
    // step, with room beyond needed and (6,10) excluded: north, east and
    // south-east remain; 4 % 3 picks east.
    r.scene.randoms = {4, 4, 4};
    ASSERT_TRUE(r.grid.GetRandomDestination(r.scene.NodeCentre(5, 10), 2, out));
    EXPECT_EQ(out, r.grid.GetNode(6, 11)->position);
}

TEST_F(PathFindingGrid, LastStepOfARandomWalkNeedsRoomBeyond) {
    // From (2,9): east needs the neighbour and 7 more free cells, i.e. columns
    // 3..10 free; north-east needs 1 + 5 along the diagonal.
    struct Case {
        int freeColumns; // columns 1..freeColumns of row 9 free, the rest of the row blocked
        bool eastAllowed;
    } cases[] = {{10, true}, {9, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.freeColumns);
        Ready r(OpenRoom(20, 20));
        DrawCosts(r.grid, std::vector<std::string>(20, std::string(20, '#')));
        for (int i = 1; i <= c.freeColumns; ++i)
            r.grid.SetCost(*r.grid.GetNode(i, 9), 1.0f);
        r.Screen();
        // Only east (and west, which has no room) can be collected.
        CPathFindingNode *n = r.grid.RandomWalk(r.grid.GetNode(2, 9), 0, nullptr);
        EXPECT_EQ(n, c.eastAllowed ? r.grid.GetNode(3, 9) : nullptr);
    }
    for (int reach : {6, 5}) {
        SCOPED_TRACE(reach);
        Ready r(OpenRoom(20, 20));
        DrawCosts(r.grid, std::vector<std::string>(20, std::string(20, '#')));
        for (int k = 0; k <= reach; ++k)
            r.grid.SetCost(*r.grid.GetNode(2 + k, 12 - k), 1.0f);
        r.Screen();
        CPathFindingNode *n = r.grid.RandomWalk(r.grid.GetNode(2, 12), 0, nullptr);
        EXPECT_EQ(n, reach == 6 ? r.grid.GetNode(3, 11) : nullptr);
    }
}

TEST_F(PathFindingGrid, SteeringKeepsTheMoveAlongTheChosenGridStep) {
    Ready r(OpenRoom(12, 12));
    DrawCosts(r.grid, {
                          "############",
                          "#..........#",
                          "#..........#",
                          "#..........#",
                          "#.....#....#",
                          "#.....#....#",
                          "#.....#....#",
                          "#.....#....#",
                          "#..........#",
                          "#..........#",
                          "#..........#",
                          "############",
                      });
    r.Screen();
    const VxVector p = r.scene.NodeCentre(4, 5) + VxVector(0.0f, -0.25f, 0.0f);
    // Open floor, heading up and right: the column step has the smallest
    // angle, so only the x part of the move is kept.
    const VxVector open = r.grid.SteerAlongGrid(p, p + VxVector(0.6f, 0.0f, -0.8f));
    EXPECT_FLOAT_EQ(open.x, p.x + 0.6f);
    EXPECT_EQ(open.z, p.z);
    // Into the wall at (6, *) from (5,5): the east and diagonal cells are
    // blocked, so the move keeps only its z part.
    const VxVector q = r.scene.NodeCentre(5, 5) + VxVector(0.0f, -0.25f, 0.0f);
    const VxVector slid = r.grid.SteerAlongGrid(q, q + VxVector(1.0f, 0.0f, 0.5f));
    EXPECT_FLOAT_EQ(slid.x, q.x);
    EXPECT_FLOAT_EQ(slid.z, q.z + 0.5f);
}

// The routes the benchmark grids give, pinned as they were before the search
// was made faster: how many nodes it expanded and how long its open list
// grew, and the kept nodes of the walk. The walk is searched twice: the
// second search must not see the first one's marks.
TEST_F(PathFindingGrid, BenchmarkGridsKeepTheirRoutes) {
    using testing_support::PathLayout;
    struct Case {
        int w, h;
        PathLayout layout;
        int expanded, peakOpen;
        std::size_t kept;
        std::uint32_t cellsHash;
    };
    const Case cases[] = {
        {64, 48, PathLayout::Open, 1065, 302, 10, 0xcbcaa527u},
        {64, 48, PathLayout::Serpentine, 1723, 764, 31, 0xffd0c62eu},
        {64, 48, PathLayout::Island, 2879, 254, 8, 0x8a26d562u},
        {64, 48, PathLayout::Straight, 0, 0, 0, 0x811c9dc5u},
        {128, 96, PathLayout::Open, 4551, 710, 10, 0xad4beef3u},
        {128, 96, PathLayout::Serpentine, 7339, 3068, 67, 0xa01498fdu},
        {128, 96, PathLayout::Island, 12012, 450, 8, 0xcd788414u},
        {128, 96, PathLayout::Straight, 0, 0, 0, 0x811c9dc5u},
        {255, 100, PathLayout::Open, 6614, 1305, 4, 0xfe944514u},
        {255, 100, PathLayout::Serpentine, 15371, 6818, 67, 0xffa1080du},
        {255, 100, PathLayout::Island, 25236, 2995, 8, 0xc28ca8a9u},
        {255, 100, PathLayout::Straight, 0, 0, 0, 0x811c9dc5u},
        {255, 255, PathLayout::Open, 7122, 1114, 7, 0x26e8befbu},
        {255, 255, PathLayout::Serpentine, 40238, 16314, 187, 0x5f4efcb9u},
        {255, 255, PathLayout::Island, 64749, 1016, 8, 0x6aefeefcu},
        {255, 255, PathLayout::Straight, 0, 0, 0, 0x811c9dc5u},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " layout " << static_cast<int>(c.layout));
        testing_support::PathLayoutGrid f(c.w, c.h, c.layout);
        for (int run = 0; run < 2; ++run) {
            const auto cells = Cells(f.Walk());
            std::uint32_t hash = 2166136261u; // FNV-1a over the kept cells
            for (const auto &[column, row] : cells)
                for (const int v : {column, row})
                    hash = (hash ^ static_cast<std::uint32_t>(v)) * 16777619u;
            EXPECT_EQ(f.grid->GetSearchCounters().expanded, c.expanded);
            EXPECT_EQ(f.grid->GetSearchCounters().peakOpen, c.peakOpen);
            EXPECT_EQ(cells.size(), c.kept);
            EXPECT_EQ(hash, c.cellsHash);
        }
    }
}

// ---- Open list ---------------------------------------------------------------------------------

// The blocked open list must give exactly the order of the plain array it
// stands for, including entries whose f dropped while they waited. Few
// distinct f give many ties and few leaders; many give long rows of leaders,
// where new f land far from the back and lowered leaders that were swallowed
// come to lead again. NaN f (below nothing, nothing below them) are mixed in
// with many ties, and lowered to numbers later; with as many removals as
// insertions the list often runs empty, so that a NaN comes to lead it.
TEST(PathFindingOpenList, MatchesThePlainSortedArray) {
    constexpr std::uint32_t kNodes = 3000;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Mix {
        std::uint32_t distinct;
        std::uint32_t nanPerCent;
        std::uint32_t inserts, lowerings; // out of ten steps, the rest removals
    };
    for (const Mix mix : {Mix{40u, 0u, 5u, 3u}, Mix{4000u, 0u, 5u, 3u}, Mix{6u, 15u, 5u, 3u},
                          Mix{400u, 5u, 5u, 3u}, Mix{3u, 30u, 4u, 2u}}) {
        SCOPED_TRACE(testing::Message() << mix.distinct << " distinct f, " << mix.nanPerCent << "% NaN");
        std::vector<float> f(kNodes);
        CPathFindingOpenList list;
        list.Reset(kNodes);
        std::vector<std::uint32_t> plain;
        std::uint32_t x = 12345;
        auto next = [&x](std::uint32_t n) {
            x = x * 1664525u + 1013904223u;
            return (x >> 8) % n;
        };
        const std::uint32_t drop = std::max(6 * mix.distinct / 40, 2u);
        std::uint32_t used = 0;
        for (int step = 0; step < 20000; ++step) {
            const std::uint32_t op = next(10);
            if (op < mix.inserts && used < kNodes) {
                const std::uint32_t n = used++;
                f[n] = mix.nanPerCent > 0 && next(100) < mix.nanPerCent
                           ? nan
                           : static_cast<float>(next(mix.distinct)) * 0.5f;
                auto it = std::find_if(plain.begin(), plain.end(),
                                       [&f, n](std::uint32_t o) { return f[o] < f[n]; });
                plain.insert(it, n);
                list.Insert(n, f[n]);
            } else if (op < mix.inserts + mix.lowerings && !plain.empty()) {
                const std::uint32_t n = plain[next(static_cast<std::uint32_t>(plain.size()))];
                f[n] = std::isnan(f[n]) ? static_cast<float>(next(mix.distinct)) * 0.5f
                                        : f[n] - static_cast<float>(next(drop));
                list.Lowered(n, f[n]);
            } else if (!plain.empty()) {
                const std::uint32_t expected = plain.back();
                plain.pop_back();
                ASSERT_EQ(list.PopBack(), expected) << "step " << step;
            }
            ASSERT_EQ(list.Size(), plain.size());
        }
        while (!plain.empty()) {
            ASSERT_EQ(list.PopBack(), plain.back());
            plain.pop_back();
        }
        EXPECT_TRUE(list.Empty());
    }
}

// A node already taken (a closed node the search reaches more cheaply) is
// not in the list: lowering it must leave the order alone.
TEST(PathFindingOpenList, LoweringATakenNodeChangesNothing) {
    CPathFindingOpenList list;
    list.Reset(6);
    list.Insert(0, 5.0f);
    list.Insert(1, 3.0f);
    list.Insert(2, 4.0f);
    ASSERT_EQ(list.PopBack(), 1u);
    list.Lowered(1, 1.0f);
    list.Insert(3, 2.0f);
    list.Insert(4, 4.0f);
    list.Lowered(2, 3.0f);
    list.Insert(5, 3.5f);
    // Plain order: 0 (5), 5 (3.5), 2 (3, lowered), 4 (4), 3 (2).
    for (const std::uint32_t expected : {3u, 4u, 2u, 5u, 0u})
        ASSERT_EQ(list.PopBack(), expected);
    EXPECT_TRUE(list.Empty());
}

// Keys no entry is below (minus infinity, NaN) are appended at the back, as
// the plain array does, and never make the block scan run past its entries.
TEST(PathFindingOpenList, KeysBelowNothingGoToTheBack) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> f = {3.0f, -inf, 2.0f, nan, inf, 1.0f, -inf, 2.0f};
    CPathFindingOpenList list;
    list.Reset(f.size());
    std::vector<std::uint32_t> plain;
    for (std::uint32_t n = 0; n < f.size(); ++n) {
        plain.insert(
            std::find_if(plain.begin(), plain.end(), [&f, n](std::uint32_t o) { return f[o] < f[n]; }), n);
        list.Insert(n, f[n]);
    }
    for (; !plain.empty(); plain.pop_back())
        ASSERT_EQ(list.PopBack(), plain.back());
    EXPECT_TRUE(list.Empty());
}

// ---- Debug display ---------------------------------------------------------------------------

namespace {
class DebugGridScene : public TextGridScene {
public:
    using TextGridScene::TextGridScene;
    bool HasDebugGrid() const override { return true; }
    void SetDebugCell(int column, int row, int value) override { cells[{column, row}] = value; }
    void RefreshDebugGrid() override { ++refreshes; }
    std::map<std::pair<int, int>, int> cells;
    int refreshes = 0;
};
} // namespace

TEST_F(PathFindingGrid, DebugDisplayShowsBlockedFreeAndOffScreenNodesAndThePath) {
    DebugGridScene scene({
        "........",
        "........",
        "......o.",
        "........",
        "........",
    });
    CPathFindingMap grid(scene);
    grid.ComputeGridScreenCoordinates();
    grid.RefreshDebugGrid();
    EXPECT_EQ(scene.refreshes, 1);
    EXPECT_EQ(scene.cells[std::make_pair(0, 0)], 255); // the two marker cells
    EXPECT_EQ(scene.cells[std::make_pair(1, 0)], 255);
    EXPECT_EQ(scene.cells[std::make_pair(0, 3)], 0); // border
    EXPECT_EQ(scene.cells[std::make_pair(2, 2)], 255);
    EXPECT_EQ(scene.cells[std::make_pair(6, 2)], 130); // free, off screen
    CPathFindingNode dest;
    dest.column = 1;
    dest.row = 1;
    scene.cells.clear();
    grid.FindPath(scene.NodeCentre(2, 2), "Nirel", dest, scene.NodeCentre(5, 3), false);
    EXPECT_EQ(scene.cells[std::make_pair(1, 1)], 180); // the path's destination record
    // A line test stopped outside the grid marks nothing.
    grid.SetCost(*grid.GetNode(7, 2), 1.0f);
    CPathFindingNode outside;
    outside.column = 200;
    outside.row = 2;
    scene.cells.clear();
    EXPECT_FALSE(grid.IsLineWalkable(*grid.GetNode(6, 2), outside));
    EXPECT_TRUE(scene.cells.empty());
    grid.SetCost(*grid.GetNode(7, 2), 9999.0f); // stopped at the border: marked 0.9
    EXPECT_FALSE(grid.IsLineWalkable(*grid.GetNode(6, 2), outside));
    EXPECT_EQ(scene.cells[std::make_pair(7, 2)], static_cast<int>(0.9f * 255.0f));
}
