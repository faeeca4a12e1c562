// Path search on grids of the sizes scenes use: a room of 128 x 96 nodes (an
// 800 x 600 picture at cell 0.2), a wide pan of 255 x 100 and the 255 x 255 cap.
// Layouts: open floor with a few obstacles clicked corner to corner, serpentine
// corridors, a goal on an island cut off by blocked nodes (the search floods
// every free node first), and a straight free line (no search at all).
//
// Each search is timed per expanded node against a textbook A-star on the
// same grid, timed in the same run (goal: within 0.5x): a binary heap with
// stale entries skipped, arrays of g, parent and closed cleared before each
// search, the same step costs (the cell's cost, times 1.414 on a diagonal)
// and the same octile estimate.

#include "plugin/characters/PathFindingMap.h"

#include "os/Debugger.h"
#include "support/PathFindingLayouts.h"
#include "support/Ratio.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <queue>
#include <string>
#include <utility>
#include <vector>

namespace {

using testing_support::PathLayout;
using testing_support::PathLayoutGrid;
using testing_support::TextGridScene;

// The reference search, written as a textbook gives it. Every cell is a node
// (blocked cells only cost more), as in the game's grid.
class TextbookAStar {
public:
    explicit TextbookAStar(CPathFindingMap &grid) : m_W(grid.GetColumnCount()), m_H(grid.GetRowCount()) {
        for (int i = 0; i < m_W; ++i)
            for (int j = 0; j < m_H; ++j)
                m_Cost.push_back(grid.GetCost(*grid.GetNode(i, j)));
    }

    // The length of the path found, in nodes (0 when none).
    int Search(int startColumn, int startRow, int goalColumn, int goalRow) {
        const std::size_t n = m_Cost.size();
        m_G.assign(n, std::numeric_limits<float>::infinity());
        m_Parent.assign(n, -1);
        m_Closed.assign(n, 0);
        m_Expanded = 0;
        using Entry = std::pair<float, int>;
        std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
        const int start = Index(startColumn, startRow), goal = Index(goalColumn, goalRow);
        m_G[static_cast<std::size_t>(start)] = 0.0f;
        open.emplace(Estimate(startColumn, startRow, goalColumn, goalRow), start);
        while (!open.empty()) {
            const int u = open.top().second;
            open.pop();
            if (m_Closed[static_cast<std::size_t>(u)])
                continue;
            if (u == goal)
                return PathLength(goal);
            m_Closed[static_cast<std::size_t>(u)] = 1;
            ++m_Expanded;
            const int uc = u / m_H, ur = u % m_H;
            for (int dc = -1; dc <= 1; ++dc)
                for (int dr = -1; dr <= 1; ++dr) {
                    const int c = uc + dc, r = ur + dr;
                    if ((dc == 0 && dr == 0) || c < 0 || c >= m_W || r < 0 || r >= m_H)
                        continue;
                    const auto v = static_cast<std::size_t>(Index(c, r));
                    if (m_Closed[v])
                        continue;
                    const float step = m_Cost[v] * (dc != 0 && dr != 0 ? 1.414f : 1.0f);
                    const float g = m_G[static_cast<std::size_t>(u)] + step;
                    if (g < m_G[v]) {
                        m_G[v] = g;
                        m_Parent[v] = u;
                        open.emplace(g + Estimate(c, r, goalColumn, goalRow), static_cast<int>(v));
                    }
                }
        }
        return 0;
    }
    int Expanded() const { return m_Expanded; }

private:
    int Index(int column, int row) const { return column * m_H + row; }
    static float Estimate(int c, int r, int goalColumn, int goalRow) {
        const int dc = std::abs(goalColumn - c), dr = std::abs(goalRow - r);
        return static_cast<float>(std::min(dc, dr)) * 1.414f + static_cast<float>(std::abs(dc - dr));
    }
    int PathLength(int goal) const {
        int length = 1;
        for (int at = goal; m_Parent[static_cast<std::size_t>(at)] >= 0;
             at = m_Parent[static_cast<std::size_t>(at)])
            ++length;
        return length;
    }

    int m_W, m_H;
    std::vector<float> m_Cost, m_G;
    std::vector<int> m_Parent;
    std::vector<char> m_Closed;
    int m_Expanded = 0;
};

void FindPathBench(benchmark::State &state, PathLayout layout) {
    os::SetDebugEcho(false);
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    PathLayoutGrid f(w, h, layout);
    std::size_t length = 0;
    f.Walk();
    const int expanded = f.grid->GetSearchCounters().expanded;
    // Per expanded node, so that the two searches may open different nodes.
    double reference = 0.0;
    if (expanded > 0) {
        TextbookAStar textbook(*f.grid);
        const CPathFindingNode *from = f.grid->GetNodeFromPosition(f.from),
                               *to = f.grid->GetNodeFromPosition(f.to);
        reference =
            bench_support::SecondsPerCall([&] {
                benchmark::DoNotOptimize(textbook.Search(from->column, from->row, to->column, to->row));
            }) /
            std::max(textbook.Expanded(), 1);
        state.counters["textbook_expanded"] = textbook.Expanded();
        state.counters["textbook_ns_per_node"] = reference * 1e9;
    }
    bench_support::LoopTimer timer;
    for (auto _ : state) {
        const auto &path = f.Walk();
        length = path.size();
        benchmark::DoNotOptimize(length);
    }
    if (expanded > 0)
        timer.Report(state, "x_TextbookPerNode", reference * expanded);
    state.counters["path"] = static_cast<double>(length);
    state.counters["expanded"] = expanded;
    state.counters["peak_open"] = f.grid->GetSearchCounters().peakOpen;
    os::SetDebugEcho(true);
}

void Sizes(benchmark::internal::Benchmark *b) {
    b->Args({64, 48})->Args({128, 96})->Args({255, 100})->Args({255, 255})->Unit(benchmark::kMicrosecond);
}

void BM_FindPathOpen(benchmark::State &state) {
    FindPathBench(state, PathLayout::Open);
}
void BM_FindPathSerpentine(benchmark::State &state) {
    FindPathBench(state, PathLayout::Serpentine);
}
void BM_FindPathIsland(benchmark::State &state) {
    FindPathBench(state, PathLayout::Island);
}
void BM_FindPathStraight(benchmark::State &state) {
    FindPathBench(state, PathLayout::Straight);
}
BENCHMARK(BM_FindPathOpen)->Apply(Sizes);
BENCHMARK(BM_FindPathSerpentine)->Apply(Sizes);
BENCHMARK(BM_FindPathIsland)->Apply(Sizes);
BENCHMARK(BM_FindPathStraight)->Apply(Sizes);

// Grid creation and projection, once per scene.
void BM_CreateGrid(benchmark::State &state) {
    os::SetDebugEcho(false);
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    PathLayoutGrid f(w, h, PathLayout::Open);
    for (auto _ : state) {
        CPathFindingMap grid(f.scene);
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
    PathLayoutGrid f(w, h, PathLayout::Open);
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
    PathLayoutGrid f(128, 96, PathLayout::Open);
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
