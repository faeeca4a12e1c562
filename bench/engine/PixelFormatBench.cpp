// Conversions of one 800 x 600 picture between the video formats, against a
// plain copy of the same source bytes. The counter x_memcpy is a conversion's
// time over a copy of the frame buffer timed in the same run (goal: 1.5 at most).

#include "engine/VxPixelFormat.h"

#include "support/Ratio.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

// Times conversion of one generated picture from 32-bit ARGB to a chosen format and back, beside a
// bare memcpy of the same size. Picture supplies the same pixels to all three benchmarks, and the
// format arrives as the benchmark's argument. Both conversions take their memcpy reference before
// the timed loop and report the ratio after it.
constexpr std::size_t kPixels = 800 * 600;

// Fills the picture from a linear congruential sequence started at 1, relying on unsigned
// wrap-around. The pixels vary but are the same on each run; the first is 1664525 + 1013904223 =
// 1015568748.
std::vector<std::uint32_t> Picture() {
    std::vector<std::uint32_t> p(kPixels);
    std::uint32_t x = 1;
    for (auto &v : p)
        v = x = x * 1664525u + 1013904223u;
    return p;
}

void BM_Memcpy800x600x32(benchmark::State &state) {
    const auto src = Picture();
    std::vector<std::uint32_t> dst(kPixels);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), kPixels * 4);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPixels * 4));
}
BENCHMARK(BM_Memcpy800x600x32);

void BM_ConvertFromArgb8888(benchmark::State &state) {
    const int format = static_cast<int>(state.range(0));
    const auto src = Picture();
    // Sized for four bytes a pixel, the widest format in the list; the 16-bit formats fill the
    // first half.
    std::vector<std::uint8_t> dst(kPixels * 4);
    const double memcpySeconds = bench_support::FrameMemcpySeconds();
    const bench_support::LoopTimer timer;
    for (auto _ : state) {
        VxConvertFromArgb8888(format, src.data(), dst.data(), kPixels);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    timer.Report(state, "x_memcpy", memcpySeconds);
    // Counts the 32-bit side whatever the format, 1,920,000 bytes a picture, so the throughputs of
    // different formats can be compared directly.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPixels * 4));
}
BENCHMARK(BM_ConvertFromArgb8888)
    ->Arg(kVideoFormatArgb8888)
    ->Arg(kVideoFormatRgb565)
    ->Arg(kVideoFormatArgb1555)
    ->Arg(kVideoFormatArgb4444);

void BM_ConvertToArgb8888(benchmark::State &state) {
    const int format = static_cast<int>(state.range(0));
    const auto picture = Picture();
    std::vector<std::uint8_t> src(kPixels * 4);
    // Prepares the source in the format under test, outside the timing, so the loop below measures
    // the conversion back alone.
    VxConvertFromArgb8888(format, picture.data(), src.data(), kPixels);
    std::vector<std::uint32_t> dst(kPixels);
    const double memcpySeconds = bench_support::FrameMemcpySeconds();
    const bench_support::LoopTimer timer;
    for (auto _ : state) {
        VxConvertToArgb8888(format, src.data(), dst.data(), kPixels);
        // Together with the clobber below, this makes the compiler treat the output as read, so
        // the repeated conversion is not removed.
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    timer.Report(state, "x_memcpy", memcpySeconds);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPixels * 4));
}
BENCHMARK(BM_ConvertToArgb8888)
    ->Arg(kVideoFormatRgb565)
    ->Arg(kVideoFormatArgb1555)
    ->Arg(kVideoFormatArgb4444);

} // namespace
