// Grids and their layers of cell values, in memory and in compositions.

#include "engine/CKContext.h"
#include "engine/CKGrid.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Tests a grid as a field of width by length cells whose values live in named layers: bounds,
// layer names and limits, resizing, and saving and loading. Most tests get a sized grid from this
// helper, add layers to it and probe the cells at its edges. The helper uses EXPECT because
// gtest's ASSERT macros cannot be used in a function that returns a value.
CKGrid *MakeGrid(CKContext &ctx, int width, int length) {
    auto *grid = static_cast<CKGrid *>(ctx.CreateObject(CKCID_GRID, "Grid"));
    EXPECT_EQ(grid->SetDimensions(width, length), CK_OK);
    return grid;
}

// The argument is raw JSON spliced in after the name, so it must begin with a comma, as in ,
// "width": 3.
std::string Composition(const std::string &grid) {
    return R"({"format": "morvane-composition", "version": 1, "objects": [{"id": 1, "class": "Grid", "name": "G")" +
           grid + "}]}";
}

} // namespace

TEST(Grid, IsAThreeDEntity) {
    CKContext ctx;
    CKGrid *grid = MakeGrid(ctx, 4, 3);
    EXPECT_TRUE(grid->IsInstanceOf(CKCID_3DENTITY));
    // Looking up by a parent class must find objects of a derived class too.
    EXPECT_EQ(ctx.GetObjectByNameAndParentClass("Grid", CKCID_3DENTITY), grid);
}

TEST(Grid, ALayerHoldsOneValueACellAndNothingOutside) {
    CKContext ctx;
    CKLayer *layer = MakeGrid(ctx, 4, 3)->AddLayer("Heat");
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->SetValue(3, 2, 180));
    EXPECT_TRUE(layer->SetValue(0, 0, 7));
    EXPECT_EQ(layer->GetValue(3, 2), 180);
    EXPECT_EQ(layer->GetValue(0, 0), 7);
    EXPECT_EQ(layer->GetValue(2, 2), 0);
    struct Cell {
        int x, y;
    } const outside[] = {{-1, 0}, {0, -1}, {4, 0}, {0, 3}, {4, 3}};
    // The cells lie just past each side and past the far corner. In a row-by-row array of width 4,
    // an unchecked write to (4, 0) would have index 4, which is also cell (0, 1); the checks after
    // the loop look for that.
    for (const Cell &c : outside) {
        EXPECT_FALSE(layer->SetValue(c.x, c.y, 99)) << c.x << "," << c.y;
        EXPECT_EQ(layer->GetValue(c.x, c.y), 0) << c.x << "," << c.y;
    }
    // A write outside does not land in a neighbouring row.
    EXPECT_EQ(layer->GetValue(0, 1), 0);
    EXPECT_EQ(layer->GetValue(3, 0), 0);
}

TEST(Grid, LayersAreFoundByExactNameAndAddedOnce) {
    CKContext ctx;
    CKGrid *grid = MakeGrid(ctx, 2, 2);
    CKLayer *first = grid->AddLayer("Pathfinding");
    // Adding a name that exists returns the layer already there and uses no further slot. Lookup
    // is case-sensitive.
    EXPECT_EQ(grid->AddLayer("Pathfinding"), first);
    EXPECT_EQ(grid->GetLayerByName("Pathfinding"), first);
    EXPECT_EQ(grid->GetLayerByName("pathfinding"), nullptr);
    EXPECT_EQ(grid->GetLayerCount(), 1);
    // Starts at 1 because "Pathfinding" already holds one slot, so the loop fills the grid exactly
    // to its limit. One more gives null and leaves the count unchanged.
    for (int i = 1; i < CKGrid::kMaxLayers; ++i)
        EXPECT_NE(grid->AddLayer("Layer" + std::to_string(i)), nullptr);
    EXPECT_EQ(grid->AddLayer("OneTooMany"), nullptr);
    EXPECT_EQ(grid->GetLayerCount(), CKGrid::kMaxLayers);
}

TEST(Grid, NewDimensionsClearTheLayersAndBadOnesAreRefused) {
    CKContext ctx;
    CKGrid *grid = MakeGrid(ctx, 2, 2);
    CKLayer *layer = grid->AddLayer("Pathfinding");
    layer->SetValue(1, 1, 5);
    struct Size {
        int width, length;
    } const refused[] = {{-1, 2}, {2, -1}, {CKGrid::kMaxSide + 1, 2}, {2, CKGrid::kMaxSide + 1}};
    for (const Size &s : refused)
        EXPECT_EQ(grid->SetDimensions(s.width, s.length), CKERR_INVALIDPARAMETER)
            << s.width << "x" << s.length;
    // A refused size must leave the grid as it was, values included.
    EXPECT_EQ(layer->GetValue(1, 1), 5);
    ASSERT_EQ(grid->SetDimensions(CKGrid::kMaxSide, 3), CK_OK);
    EXPECT_EQ(grid->GetWidth(), CKGrid::kMaxSide);
    EXPECT_EQ(grid->GetLength(), 3);
    // Resizing keeps the layer object itself, so a pointer taken before stays good, but its values
    // go back to 0.
    EXPECT_EQ(grid->GetLayerByName("Pathfinding"), layer);
    EXPECT_EQ(layer->GetValue(1, 1), 0);
    // Writing the last cell of the new size shows that the layer's bounds grew with the grid.
    EXPECT_TRUE(layer->SetValue(CKGrid::kMaxSide - 1, 2, 1));
}

TEST(Grid, CompositionKeepsSizeAndLayerNames) {
    CKContext ctx;
    CKGrid *grid = MakeGrid(ctx, 5, 7);
    grid->AddLayer("Pathfinding");
    grid->AddLayer("Heat");
    // A second context, so whatever is found in it can only have come from the saved text.
    CKContext other;
    std::string error;
    ASSERT_EQ(other.LoadFromText(ctx.SaveToText({grid}), nullptr, 0, &error), CK_OK) << error;
    auto *copy = static_cast<CKGrid *>(other.GetObjectByNameAndClass("Grid", CKCID_GRID));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetWidth(), 5);
    EXPECT_EQ(copy->GetLength(), 7);
    EXPECT_EQ(copy->GetLayerCount(), 2);
    ASSERT_NE(copy->GetLayerByName("Heat"), nullptr);
    // (4, 6) is the last cell of a 5 by 7 grid: a loaded layer must be ready for writing at full
    // size, not just carry its name.
    EXPECT_TRUE(copy->GetLayerByName("Heat")->SetValue(4, 6, 1));
}

TEST(Grid, ABadGridRefusesTheWholeFile) {
    std::string tooMany = R"(, "width": 1, "length": 1, "layers": [)";
    // The <= makes one name more than the limit, and the comma goes before each name but the
    // first: "L0", "L1" and so on.
    for (int i = 0; i <= CKGrid::kMaxLayers; ++i)
        tooMany += (i ? ", \"L" : "\"L") + std::to_string(i) + "\"";
    tooMany += "]";
    // In order: a side too long, a negative side, a fractional one, layers that are not an array,
    // a layer name that is not a string, and too many layers.
    const std::string bad[] = {
        R"(, "width": 257, "length": 1)",
        R"(, "width": 1, "length": -1)",
        R"(, "width": 1.5)",
        R"(, "layers": "Pathfinding")",
        R"(, "layers": [3])",
        tooMany,
    };
    for (const std::string &fields : bad) {
        // A fresh context for each case, so finding no "G" afterwards shows that this load left no
        // half-made grid behind.
        CKContext ctx;
        std::string error;
        EXPECT_EQ(ctx.LoadFromText(Composition(fields), nullptr, 0, &error), CKERR_INVALIDFILE) << fields;
        EXPECT_FALSE(error.empty()) << fields;
        EXPECT_EQ(ctx.GetObjectByNameAndClass("G", CKCID_GRID), nullptr) << fields;
    }
    CKContext ctx;
    std::string error;
    // The same wrapper with good fields loads, which shows that the refusals above come from the
    // fields and not from the surrounding text.
    ASSERT_EQ(ctx.LoadFromText(Composition(R"(, "width": 3, "length": 2, "layers": ["Pathfinding"])"),
                               nullptr, 0, &error),
              CK_OK)
        << error;
    auto *grid = static_cast<CKGrid *>(ctx.GetObjectByNameAndClass("G", CKCID_GRID));
    ASSERT_NE(grid, nullptr);
    EXPECT_NE(grid->GetLayerByName("Pathfinding"), nullptr);
}
