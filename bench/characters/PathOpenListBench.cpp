// The path search's open list alone, replaying the operations a search makes
// on the benchmark grids: the search is run once with the list recording what
// it is asked (insertions, lowerings, removals from the back), then only those
// operations are timed, so that changes to the list show without the rest of
// the search around them.

#include "plugin/characters/PathFindingMap.h"

#include "os/Debugger.h"
#include "support/PathFindingLayouts.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using testing_support::PathLayout;
using testing_support::PathLayoutGrid;

// Turns one path search into a flat list of open-list calls and times the replay of that list.
// RecordingSearch copies the grid's costs, runs the search on a real CPathFindingOpenList and
// writes an Operation beside each call it makes. OpenListBench first lets the grid walk, records
// the same start and goal, and compares the two expanded counts before timing anything. The timed
// loop then feeds the trace to a fresh list in recorded order, which matters because a Lowered or
// PopBack relies on the insertions before it. The three registered benchmarks differ in their
// layout and share the same sizes.
struct Operation {
    enum Kind : std::uint8_t { Insert, Lowered, PopBack } kind;
    std::uint32_t node;
    // The key passed to Insert or Lowered. For PopBack it is stored as 0 and the replay does not
    // read it.
    float f;
};

// The grid's search as AStarSearch makes it, step costs, turns and estimate
// alike, writing down each call on the open list. The expanded count is
// compared with the grid's own, so that a search that drifts from the grid's
// is noticed.
class RecordingSearch {
public:
    // Costs are copied column by column, so node (c, w) sits at index c * m_H + w. Record computes
    // its indices the same way; changing the loop order here would break that match.
    explicit RecordingSearch(CPathFindingMap &grid) : m_W(grid.GetColumnCount()), m_H(grid.GetRowCount()) {
        for (int i = 0; i < m_W; ++i)
            for (int j = 0; j < m_H; ++j)
                m_Cost.push_back(grid.GetCost(*grid.GetNode(i, j)));
    }

    std::vector<Operation> Record(int startColumn, int startRow, int goalColumn, int goalRow) {
        const std::size_t n = m_Cost.size();
        // g[v] is meaningful once seen[v] is set, which is why the cost test below checks seen
        // first.
        std::vector<float> g(n, 0.0f), f(n, 0.0f);
        // The direction k by which a node was last reached. It stays -1 for a start that is not
        // reached again, so leaving it costs no turn.
        std::vector<int> arrival(n, -1);
        std::vector<char> seen(n, 0);
        std::vector<Operation> trace;
        CPathFindingOpenList list;
        list.Reset(n);
        const auto start = static_cast<std::uint32_t>(startColumn * m_H + startRow);
        const auto goal = static_cast<std::uint32_t>(goalColumn * m_H + goalRow);
        list.PushBack(start, 0.0f);
        // The start goes in through PushBack but is recorded as an Insert, so the replay needs
        // just three kinds of call.
        trace.push_back({Operation::Insert, start, 0.0f});
        seen[start] = 1;
        m_Expanded = 0;
        while (!list.Empty()) {
            const std::uint32_t r = list.PopBack();
            trace.push_back({Operation::PopBack, r, 0.0f});
            // Stops before the count is raised, so the goal's own removal is in the trace but not
            // in Expanded().
            if (r == goal)
                break;
            ++m_Expanded;
            const int column = static_cast<int>(r) / m_H, row = static_cast<int>(r) % m_H;
            for (int k = 0; k < 8; ++k) {
                // Skips 4, the centre of the 3 x 3 block, where both offsets would be 0. For
                // example k = 3 gives (-1, 0), and k = 4 becomes 5 and gives (1, 0).
                const int kk = k > 3 ? k + 1 : k;
                const int dc = kk % 3 - 1, dr = kk / 3 - 1;
                const int c = column + dc, w = row + dr;
                if (c < 0 || c >= m_W || w < 0 || w >= m_H)
                    continue;
                const auto v = static_cast<std::uint32_t>(c * m_H + w);
                float step = m_Cost[v] * (dc != 0 && dr != 0 ? 1.414f : 1.0f);
                // A change of direction adds half a straight step at unit cost. Directions are
                // compared by k, so the numbering of the neighbours must stay the same for all
                // nodes.
                if (arrival[r] >= 0 && arrival[r] != k)
                    step += 0.5f;
                const float cost = step + g[r];
                // An equal cost is turned away too, so ties keep the first arrival direction and
                // add no operation to the trace.
                if (seen[v] && cost >= g[v])
                    continue;
                g[v] = cost;
                // Diagonal steps cover the shorter distance and straight steps the rest: 5 columns
                // and 2 rows away gives 2 * 1.414 + 3 = 5.828.
                const int gc = std::abs(goalColumn - c), gr = std::abs(goalRow - w);
                const float estimate =
                    static_cast<float>(std::min(gc, gr)) * 1.414f + static_cast<float>(std::abs(gc - gr));
                f[v] = g[v] + estimate;
                arrival[v] = k;
                if (!seen[v]) {
                    seen[v] = 1;
                    list.Insert(v, f[v]);
                    trace.push_back({Operation::Insert, v, f[v]});
                } else {
                    // seen is not cleared on removal, so a node already popped and now reached
                    // more cheaply also comes here instead of to Insert. The estimate depends on v
                    // and the goal alone, so a smaller g cannot raise the key.
                    list.Lowered(v, f[v]);
                    trace.push_back({Operation::Lowered, v, f[v]});
                }
            }
        }
        return trace;
    }
    int Expanded() const { return m_Expanded; }

private:
    int m_W, m_H;
    std::vector<float> m_Cost;
    int m_Expanded = 0;
};

void OpenListBench(benchmark::State &state, PathLayout layout) {
    os::SetDebugEcho(false);
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    PathLayoutGrid f(w, h, layout);
    // Has to run before the grid's search counters are read for the comparison below.
    f.Walk();
    // The start and the goal as FindPath picks them.
    VxVector direction = f.to - f.from;
    direction = direction.Normalize();
    const CPathFindingNode *from = f.grid->FindStartNode(f.from, &direction);
    const CPathFindingNode *to = f.grid->GetNodeFromPosition(f.to);
    RecordingSearch search(*f.grid);
    const std::vector<Operation> trace = search.Record(from->column, from->row, to->column, to->row);
    // Equal counts are the check that the trace stands for the grid's search. After SkipWithError
    // the timed loop does not run its body.
    if (search.Expanded() != f.grid->GetSearchCounters().expanded)
        state.SkipWithError("the recorded search expands other nodes than the grid's");
    CPathFindingOpenList list;
    const auto nodeCount = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    // Gathers the popped nodes so that the compiler cannot drop the removals as unused. Wrapping
    // around is harmless, as the value itself is not reported.
    std::uint32_t sum = 0;
    for (auto _ : state) {
        // Inside the timed loop on purpose: the trace starts from an empty list, and the cost of
        // the reset is part of the result.
        list.Reset(nodeCount);
        for (const Operation &op : trace) {
            switch (op.kind) {
            case Operation::Insert:
                list.Insert(op.node, op.f);
                break;
            case Operation::Lowered:
                list.Lowered(op.node, op.f);
                break;
            case Operation::PopBack:
                sum += list.PopBack();
                break;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    // Counts one pass of the trace, so the figures do not grow with the number of iterations.
    const auto count = [&trace](Operation::Kind kind) {
        return static_cast<double>(std::count_if(trace.begin(), trace.end(),
                                                 [kind](const Operation &op) { return op.kind == kind; }));
    };
    state.counters["inserts"] = count(Operation::Insert);
    state.counters["lowered"] = count(Operation::Lowered);
    state.counters["pops"] = count(Operation::PopBack);
    // The rate is operations times iterations over time, and the inversion turns it into seconds
    // per operation: 1000 operations replayed in 20 microseconds give 2e-8.
    state.counters["ns_per_op"] =
        benchmark::Counter(static_cast<double>(trace.size()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    os::SetDebugEcho(true);
}

// The pairs are columns and rows, read back as range(0) and range(1).
void Sizes(benchmark::internal::Benchmark *b) {
    b->Args({64, 48})->Args({128, 96})->Args({255, 100})->Args({255, 255})->Unit(benchmark::kMicrosecond);
}

void BM_OpenListOpen(benchmark::State &state) {
    OpenListBench(state, PathLayout::Open);
}
void BM_OpenListSerpentine(benchmark::State &state) {
    OpenListBench(state, PathLayout::Serpentine);
}
void BM_OpenListIsland(benchmark::State &state) {
    OpenListBench(state, PathLayout::Island);
}
BENCHMARK(BM_OpenListOpen)->Apply(Sizes);
BENCHMARK(BM_OpenListSerpentine)->Apply(Sizes);
BENCHMARK(BM_OpenListIsland)->Apply(Sizes);

} // namespace
