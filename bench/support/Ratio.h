#pragma once
// Speed goals are ratios measured in one run on one machine: a benchmark
// times its own loop and reports it as a multiple of a reference timed in the
// same process (most often a plain copy of the 800 x 600 frame buffer), in a
// counter that anyone can rerun. Times are the thread's processor time, so
// that other work on a busy machine does not count.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace bench_support {

// The calling thread's processor time, in seconds.
inline double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Seconds per call of work, from as many calls as fit in about a tenth of a
// second (at least three), the fastest of three such rounds.
template <typename Work> double SecondsPerCall(Work &&work) {
    double best = 0;
    for (int round = 0; round < 3; ++round) {
        int calls = 0;
        const double start = ThreadSeconds();
        double now = start;
        while (calls < 3 || now - start < 0.1) {
            work();
            ++calls;
            now = ThreadSeconds();
        }
        const double seconds = (now - start) / calls;
        if (round == 0 || seconds < best)
            best = seconds;
    }
    return best;
}

// One copy of the 800 x 600 x 32-bit frame buffer, timed once per process.
inline double FrameMemcpySeconds() {
    static const double seconds = [] {
        std::vector<std::uint32_t> src(800 * 600, 0xFF102030u), dst(800 * 600);
        return SecondsPerCall([&] {
            std::memcpy(dst.data(), src.data(), src.size() * 4);
            benchmark::DoNotOptimize(dst.data());
            benchmark::ClobberMemory();
        });
    }();
    return seconds;
}

// Times the benchmark's loop: construct before the loop, call Report after.
class LoopTimer {
public:
    LoopTimer() : m_Start(ThreadSeconds()) {}
    // Seconds per iteration of the loop just run.
    double SecondsPerIteration(const benchmark::State &state) const {
        const double total = ThreadSeconds() - m_Start;
        return state.iterations() > 0 ? total / static_cast<double>(state.iterations()) : 0.0;
    }
    // Writes the loop's time over the reference as the named counter.
    void Report(benchmark::State &state, const std::string &counter, double referenceSeconds) const {
        if (referenceSeconds > 0)
            state.counters[counter] = SecondsPerIteration(state) / referenceSeconds;
    }

private:
    double m_Start;
};

} // namespace bench_support
