#pragma once
// The grids the path search is measured on, shared by its benchmark and the
// test that pins their routes: a room of 128 x 96 nodes (an 800 x 600 picture
// at cell 0.2), a wide pan of 255 x 100, the 255 x 255 cap and a small room.
// Layouts: open floor with a few obstacles clicked corner to corner, serpentine
// corridors, a goal on an island cut off by blocked nodes (the search floods
// every free node first), and a straight free line (no search at all).

#include "support/PathFindingScene.h"

#include <memory>
#include <string>
#include <vector>

namespace testing_support {

enum class PathLayout { Open, Serpentine, Island, Straight };

inline std::vector<std::string> DrawPathLayout(int w, int h, PathLayout layout) {
    std::vector<std::string> rows(static_cast<std::size_t>(h), std::string(static_cast<std::size_t>(w), '.'));
    auto put = [&](int i, int j) {
        if (i >= 0 && i < w && j >= 0 && j < h)
            rows[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)] = '#';
    };
    switch (layout) {
    case PathLayout::Open:
        // A handful of furniture blocks.
        for (int b = 0; b < 6; ++b) {
            const int x0 = w * (b + 1) / 8, y0 = h * ((b * 3) % 5 + 1) / 7;
            for (int i = 0; i < w / 10; ++i)
                for (int j = 0; j < h / 8; ++j)
                    put(x0 + i, y0 + j);
        }
        break;
    case PathLayout::Serpentine:
        // Walls across the room every 8 rows, open at alternate ends.
        for (int j = 8; j < h - 4; j += 8)
            for (int i = 0; i < w; ++i)
                if ((j / 8) % 2 ? i < w - 8 : i > 7)
                    put(i, j);
        break;
    case PathLayout::Island:
        // A closed ring of missing floor around the far corner.
        for (int i = w - 20; i < w; ++i)
            for (int t = 0; t < 3; ++t)
                put(i, h - 20 + t);
        for (int j = h - 20; j < h; ++j)
            for (int t = 0; t < 3; ++t)
                put(w - 20 + t, j);
        break;
    case PathLayout::Straight:
        break;
    }
    return rows;
}

// A grid of one layout with its screen coordinates, and the walk measured on
// it. The test scene projects a node to (x, z) x 100 pixels, 20 pixels a cell,
// from the picture's corner: the pan (centred on the picture) is widened so
// that the whole grid is on screen.
struct PathLayoutGrid {
    PathLayoutGrid(int w, int h, PathLayout layout) : scene(DrawPathLayout(w, h, layout)) {
        scene.panWidth = 2 * w * 20 + 800;
        scene.panHeight = 2 * h * 20 + 600;
        grid = std::make_unique<CPathFindingMap>(scene);
        grid->ComputeGridScreenCoordinates();
        from = scene.NodeCentre(3, 3);
        to = scene.NodeCentre(w - 4, h - 4);
        if (layout == PathLayout::Straight)
            to = scene.NodeCentre(w - 4, 3);
        if (layout == PathLayout::Serpentine)
            to = scene.NodeCentre(3, h - 3);
    }
    const CPathFindingMap::Path &Walk() { return grid->FindPath(from, "Nirel", destination, to, false); }

    TextGridScene scene;
    std::unique_ptr<CPathFindingMap> grid;
    VxVector from, to;
    CPathFindingNode destination;
};

} // namespace testing_support
