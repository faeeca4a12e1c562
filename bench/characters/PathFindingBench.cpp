// Path search on grids of the sizes scenes use: a room of 128 x 96 nodes (an
// 800 x 600 picture at cell 0.2), a wide pan of 255 x 100 and the 255 x 255 cap.
// Layouts: open floor with a few obstacles clicked corner to corner, serpentine
// corridors, a goal on an island cut off by blocked nodes (the search floods
// every free node first), and a straight free line (no search at all).

#include "plugin/characters/PathFindingMap.h"

#include "os/Debugger.h"
#include "support/PathFindingScene.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using testing_support::TextGridScene;

enum Layout { kOpen, kSerpentine, kIsland, kStraight };

std::vector<std::string> Draw(int w, int h, Layout layout) {
    std::vector<std::string> rows(static_cast<std::size_t>(h), std::string(static_cast<std::size_t>(w), '.'));
    auto put = [&](int i, int j) {
        if (i >= 0 && i < w && j >= 0 && j < h)
            rows[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)] = '#';
    };
    switch (layout) {
    case kOpen:
        // A handful of furniture blocks.
        for (int b = 0; b < 6; ++b) {
            const int x0 = w * (b + 1) / 8, y0 = h * ((b * 3) % 5 + 1) / 7;
            for (int i = 0; i < w / 10; ++i)
                for (int j = 0; j < h / 8; ++j)
                    put(x0 + i, y0 + j);
        }
        break;
    case kSerpentine:
        // Walls across the room every 8 rows, open at alternate ends.
        for (int j = 8; j < h - 4; j += 8)
            for (int i = 0; i < w; ++i)
                if ((j / 8) % 2 ? i < w - 8 : i > 7)
                    put(i, j);
        break;
    case kIsland:
        // A closed ring of missing floor around the far corner.
        for (int i = w - 20; i < w; ++i)
            for (int t = 0; t < 3; ++t)
                put(i, h - 20 + t);
        for (int j = h - 20; j < h; ++j)
            for (int t = 0; t < 3; ++t)
                put(w - 20 + t, j);
        break;
    case kStraight:
        break;
    }
    return rows;
}

// The test scene projects a node to (x, z) x 100 pixels, 20 pixels a cell,
// from the picture's corner: widen the pan (centred on the picture) so that
// the whole grid is on screen.
int PanWidth(int w) {
    return 2 * w * 20 + 800;
}
int PanHeight(int h) {
    return 2 * h * 20 + 600;
}

struct Fixture {
    Fixture(int w, int h, Layout layout) : scene(Draw(w, h, layout)) {
        scene.panWidth = PanWidth(w);
        scene.panHeight = PanHeight(h);
        grid = std::make_unique<CPathFindingMap>(scene);
        grid->ComputeGridScreenCoordinates();
    }
    TextGridScene scene;
    std::unique_ptr<CPathFindingMap> grid;
};

void FindPathBench(benchmark::State &state, Layout layout) {
    os::SetDebugEcho(false);
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    Fixture f(w, h, layout);
    VxVector s = f.scene.NodeCentre(3, 3), d = f.scene.NodeCentre(w - 4, h - 4);
    if (layout == kStraight)
        d = f.scene.NodeCentre(w - 4, 3);
    if (layout == kSerpentine)
        d = f.scene.NodeCentre(3, h - 3);
    CPathFindingNode dest;
    std::size_t length = 0;
    for (auto _ : state) {
        const auto &path = f.grid->FindPath(s, "Nirel", dest, d, false);
        length = path.size();
        benchmark::DoNotOptimize(length);
    }
    state.counters["path"] = static_cast<double>(length);
    state.counters["expanded"] = f.grid->GetSearchCounters().expanded;
    state.counters["peak_open"] = f.grid->GetSearchCounters().peakOpen;
    os::SetDebugEcho(true);
}

void Sizes(benchmark::internal::Benchmark *b) {
    b->Args({64, 48})->Args({128, 96})->Args({255, 100})->Args({255, 255})->Unit(benchmark::kMicrosecond);
}

void BM_FindPathOpen(benchmark::State &state) {
    FindPathBench(state, kOpen);
}
void BM_FindPathSerpentine(benchmark::State &state) {
    FindPathBench(state, kSerpentine);
}
void BM_FindPathIsland(benchmark::State &state) {
    FindPathBench(state, kIsland);
}
void BM_FindPathStraight(benchmark::State &state) {
    FindPathBench(state, kStraight);
}
BENCHMARK(BM_FindPathOpen)->Apply(Sizes);
BENCHMARK(BM_FindPathSerpentine)->Apply(Sizes);
BENCHMARK(BM_FindPathIsland)->Apply(Sizes);
BENCHMARK(BM_FindPathStraight)->Apply(Sizes);

// Grid creation and projection, once per scene.
void BM_CreateGrid(benchmark::State &state) {
    os::SetDebugEcho(false);
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    TextGridScene scene(Draw(w, h, kOpen));
    scene.panWidth = PanWidth(w);
    scene.panHeight = PanHeight(h);
    for (auto _ : state) {
        CPathFindingMap grid(scene);
        grid.ComputeGridScreenCoordinates();
        benchmark::DoNotOptimize(grid.GetNode(1, 1));
    }
    os::SetDebugEcho(true);
}
BENCHMARK(BM_CreateGrid)->Apply(Sizes);

// The per-frame mouse scan.
void BM_NearestToMouse(benchmark::State &state) {
    os::SetDebugEcho(false);
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    Fixture f(w, h, kOpen);
    f.scene.mouseX = 400.0f;
    f.scene.mouseY = 300.0f;
    for (auto _ : state)
        benchmark::DoNotOptimize(f.grid->GetNearestToMousePosition());
    state.counters["picks"] = f.scene.pickCalls / static_cast<double>(state.iterations());
    os::SetDebugEcho(true);
}
BENCHMARK(BM_NearestToMouse)->Apply(Sizes);

// The companion's retry: a wander of 150 steps from its position.
void BM_RandomDestination(benchmark::State &state) {
    Fixture f(128, 96, kOpen);
    VxVector out;
    int found = 0;
    for (auto _ : state) {
        f.scene.randomIndex = 0;
        found += f.grid->GetRandomDestination(f.scene.NodeCentre(64, 48), 150, out) ? 1 : 0;
        benchmark::DoNotOptimize(out);
    }
    state.counters["found"] = found / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RandomDestination)->Unit(benchmark::kMicrosecond);

} // namespace
