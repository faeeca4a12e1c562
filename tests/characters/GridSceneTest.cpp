// The path-finding grid built by the floor manager over a composition: real
// floors, a masking object, a camera and the pan, as a scene change leaves
// them.

#include "PersoFixture.h"

#include "plugin/characters/FloorManager.h"
#include "plugin/core/PickLink.h"
#include "plugin/media/PanManager.h"

#include "engine/CKFloorManager.h"
#include "engine/CKGrid.h"
#include "engine/CKMesh.h"
#include "engine/CKRenderContext.h"
#include "engine/CKRenderManager.h"

#include <gtest/gtest.h>

namespace {

using namespace perso_testing;

// The cursor at a chosen window point.
class FixedCursor final : public CPickLink {
public:
    void GetMousePosition(float &px, float &py) const override {
        px = x;
        py = y;
    }
    float x = 0.0f, y = 0.0f;
};

// Sets up what a click needs: a render context and camera to project nodes with, the pan at the
// same 800 by 600, and a fake cursor to read. Tests then lay meshes, call ReInitFloors to build
// the grid and ComputeGridScreenCoordinates to give its nodes their window points and off-screen
// flags, which the later steps read.
class GridSceneTest : public PersoFixture {
protected:
    void SetUp() override {
        PersoFixture::SetUp();
        g_CKFloorManager = context.GetManagerByGuid(FLOOR_MANAGER_GUID);
        g_FloorManager.BootInit();
        g_SceneNumber = 21030;
        g_WorldReferential =
            static_cast<CK3dEntity *>(context.CreateObject(CKCID_3DENTITY, "WorldReferential"));
        CKRenderManager *renders = context.GetRenderManager();
        render = renders->CreateRenderContext(800, 600);
        renders->SetPlayerRenderContext(render);
        auto *camera = static_cast<CKCamera *>(context.CreateObject(CKCID_CAMERA, "Camera21030"));
        // Aimed from above one side at the middle of a 4 x 4 ground, so the node at (2, 0, 2)
        // falls near the window centre, x = 400.
        const VxVector eye(2.0f, 5.0f, -2.0f), target(2.0f, 0.0f, 2.0f), up(0.0f, 1.0f, 0.0f);
        const VxVector dir = Normalize(target - eye);
        camera->SetPosition(&eye);
        camera->SetOrientation(&dir, &up);
        camera->SetFov(1.2f);
        render->AttachViewpointToCamera(camera);
        render->UpdateProjection();
        g_PanManager.SetScene(g_SceneNumber, 800, 600);
        SetPickLink(&cursor);
    }
    // The cursor is a member of this fixture, so the global link is cleared before it is
    // destroyed.
    void TearDown() override { SetPickLink(nullptr); }

    // A horizontal square at height y, a floor or not.
    CK3dObject *Square(const char *name, float x0, float z0, float x1, float z1, float y, bool floor) {
        auto *mesh = static_cast<CKMesh *>(context.CreateObject(CKCID_MESH, name));
        mesh->SetVertexCount(4);
        mesh->SetVertexPosition(0, {x0, y, z0});
        mesh->SetVertexPosition(1, {x0, y, z1});
        mesh->SetVertexPosition(2, {x1, y, z1});
        mesh->SetVertexPosition(3, {x1, y, z0});
        mesh->SetFaceCount(2);
        mesh->SetFaceVertexIndex(0, 0, 1, 2);
        mesh->SetFaceVertexIndex(1, 0, 2, 3);
        auto *object = static_cast<CK3dObject *>(context.CreateObject(CKCID_3DOBJECT, name));
        object->SetCurrentMesh(mesh);
        // Without the attribute the mesh is not a floor; the crate is made this way and serves to
        // mask nodes of the ground.
        if (floor)
            object->SetAttribute(context.GetAttributeManager()->GetAttributeTypeByName("Floor"));
        return object;
    }

    CKRenderContext *render = nullptr;
    FixedCursor cursor;
};

TEST_F(GridSceneTest, AGridOverStackedFloorsProjectsIntoThePictureAndGivesAClickPath) {
    Square("Ground", 0.0f, 0.0f, 4.0f, 4.0f, 0.0f, true);
    Square("Shelf", 1.0f, 1.0f, 2.0f, 2.0f, 1.0f, true); // above the ground
    CK3dObject *crate = Square("Crate", 2.4f, 1.4f, 3.0f, 2.6f, 0.5f, false);

    g_FloorManager.ReInitFloors();
    CPathFindingMap *grid = g_FloorManager.GetPathFindingMap();
    ASSERT_NE(grid, nullptr);
    // 4 units at 0.2 a cell give 20 each way; the shelf lies within the ground's outline and adds
    // none.
    EXPECT_EQ(grid->GetColumnCount(), 20);
    EXPECT_EQ(grid->GetRowCount(), 20);
    grid->ComputeGridScreenCoordinates();
    ASSERT_TRUE(grid->AreScreenCoordinatesReady());

    // A node in the middle of the ground lies in the picture, on the floor.
    CPathFindingNode *middle = grid->GetNodeFromPosition(VxVector(2.0f, 0.0f, 2.0f));
    ASSERT_NE(middle, nullptr);
    EXPECT_FALSE(middle->offScreen);
    EXPECT_EQ(grid->GetCost(*middle), kPFWalkable);
    EXPECT_GT(middle->screenX, 300.0f);
    EXPECT_LT(middle->screenX, 500.0f);
    EXPECT_GT(middle->screenY, 0.0f);
    EXPECT_LT(middle->screenY, 600.0f);

    // The crate masks the nodes under it.
    g_FloorManager.MaskPFNodes(crate);
    EXPECT_EQ(grid->GetCost(*grid->GetNodeFromPosition(VxVector(2.7f, 0.0f, 2.0f))), kPFMasked);
    EXPECT_EQ(grid->GetCost(*grid->GetNodeFromPosition(VxVector(1.5f, 0.0f, 2.0f))), kPFWalkable);

    // A click on the far side of the crate: the character's path goes round it.
    CPathFindingNode *clicked = grid->GetNodeFromPosition(VxVector(3.5f, 0.0f, 2.0f));
    cursor.x = clicked->screenX;
    cursor.y = clicked->screenY;
    // The cursor is at the node's own window point, so the nearest node is that one and its exact
    // position comes back.
    const VxVector point = g_FloorManager.GetNearestToMousePosition();
    EXPECT_EQ(point, clicked->position);
    CPerso walker;
    walker.AttachCharacter(character);
    // Start and goal both lie at z = 2, one on each side of the crate, so a straight path would
    // cross masked nodes.
    const VxVector start(1.5f, 0.0f, 2.0f);
    character->SetPosition(&start);
    const std::vector<VxVector> path = g_FloorManager.FindPath(walker, point, false);
    ASSERT_GE(path.size(), 2u);
    // The path is listed from the goal back, so its first point is the click.
    EXPECT_EQ(path.front(), point);
    for (const VxVector &step : path)
        EXPECT_NE(grid->GetCost(*grid->GetNodeFromPosition(step)), kPFMasked);
}

TEST_F(GridSceneTest, TheDebugGridOfTheSceneShowsEveryNodeAndOnlyThatGridIsUsed) {
    Square("Ground", 0.0f, 0.0f, 4.0f, 2.0f, 0.0f, true); // 20 columns, 10 rows
    g_FloorManager.ReInitFloors();
    CPathFindingMap *map = g_FloorManager.GetPathFindingMap();
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->GetColumnCount(), 20);
    ASSERT_EQ(map->GetRowCount(), 10);
    map->ComputeGridScreenCoordinates();
    // Both names must match exactly: the second case has another layer, the third a small f in the
    // grid's name, and each leaves the layer at 0 and the grid hidden.
    struct Case {
        const char *grid, *layer;
        bool drawn;
    } const cases[] = {
        {"Debug PathFinding Grid", "Pathfinding", true},
        {"Debug PathFinding Grid", "Heat", false},
        {"Debug Pathfinding Grid", "Pathfinding", false},
    };
    for (const Case &c : cases) {
        auto *grid = static_cast<CKGrid *>(context.CreateObject(CKCID_GRID, c.grid));
        // Larger than the 20 x 10 nodes, so a cell past them, (20, 0), can be checked for staying
        // 0.
        ASSERT_EQ(grid->SetDimensions(127, 127), CK_OK);
        CKLayer *layer = grid->AddLayer(c.layer);
        // Hidden first, so being visible afterwards shows that the refresh drew this grid.
        grid->Show(CKHIDE);
        map->RefreshDebugGrid();
        const std::string label = std::string(c.grid) + "/" + c.layer;
        EXPECT_EQ(grid->IsVisible(), c.drawn) << label; // shown again after drawing
        int blocked = 0, free = 0;
        for (int column = 0; column < 20; ++column) {
            for (int row = 0; row < 10; ++row) {
                const CPathFindingNode &node = *map->GetNode(column, row);
                // Cells (0, 0) and (1, 0) hold 255 whatever their nodes' cost. Elsewhere 255 is a
                // walkable node in the picture, 130 a walkable one outside it and 0 a blocked one.
                const bool marker = row == 0 && column < 2;
                const bool walkable = map->GetCost(node) == kPFWalkable;
                const int shown = !c.drawn                                  ? 0
                                  : marker || (walkable && !node.offScreen) ? 255
                                  : walkable                                ? 130
                                                                            : 0;
                EXPECT_EQ(layer->GetValue(column, row), shown) << label << " " << column << "," << row;
                (walkable ? free : blocked) += 1;
            }
        }
        // Both kinds must occur, or the comparison above would have covered just one of them.
        EXPECT_GT(blocked, 0);
        EXPECT_GT(free, 0);
        EXPECT_EQ(layer->GetValue(20, 0), 0) << label; // nothing beyond the nodes
        // Removed so that the next case's grid is the one the map has to judge.
        context.DestroyObject(grid);
    }
}

} // namespace
