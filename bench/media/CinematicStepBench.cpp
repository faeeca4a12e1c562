// One step of a full-screen cinematic: the next 800 x 600 run-length frame
// decoded and copied into the video sprite's surfaces, in the 32-bit and the
// 16-bit format, beside a plain copy of the 1.92 MB frame (the goal: a step
// within four of those).

#include "plugin/media/BinkCopy.h"
#include "support/Capture.h"
#include "video/Bink.h"
#include "video/VideoFile.h"

#include "engine/CK2dEntity.h"
#include "engine/CKContext.h"
#include "engine/CKRenderManager.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr std::uint32_t kWidth = 800, kHeight = 600, kFrames = 8;

// Colour bars that move a step a frame over a dark lower third, as the
// demo's videos: runs on every line, every line changed.
std::vector<std::uint8_t> Cinematic() {
    static const std::uint32_t kBars[] = {0xFFC0C0C0u, 0xFFC0C000u, 0xFF00C0C0u, 0xFF00C000u,
                                          0xFFC000C0u, 0xFFC00000u, 0xFF0000C0u};
    video::VideoContent content;
    content.Width = kWidth;
    content.Height = kHeight;
    content.FrameRate = 25;
    for (std::uint32_t f = 0; f < kFrames; ++f) {
        video::VideoFrame frame;
        frame.Pixels.assign(std::size_t{kWidth} * kHeight, 0xFF101010u);
        for (std::uint32_t y = 0; y < kHeight * 2 / 3; ++y)
            for (std::uint32_t x = 0; x < kWidth; ++x)
                frame.Pixels[std::size_t{y} * kWidth + x] = kBars[((x + 9 * f) / 100) % 7];
        content.Frames.push_back(std::move(frame));
    }
    return video::EncodeVideo(content);
}

void CinematicStep(benchmark::State &state, int format) {
    testing_support::DrivenClock clock(0); // never late: every frame is copied
    CKContext context;
    context.GetRenderManager()->CreateRenderContext(kWidth, kHeight);
    auto *sprite = static_cast<CKSprite *>(context.CreateObject(CKCID_SPRITE, "Cinematic"));
    sprite->SetDesiredVideoFormat(format);
    sprite->Create(kWidth, kHeight);
    sprite->SystemToVideoMemory(context.GetPlayerRenderContext());
    const std::vector<std::uint8_t> bytes = Cinematic();
    HBINK bink = BinkOpenMemory(bytes, 0x71000000);
    for (auto _ : state) {
        BinkNextFrame(bink);
        BinkDoFrame(bink);
        benchmark::DoNotOptimize(BinkToSprites(&context, bink, sprite, 0));
    }
    BinkClose(bink);
    state.SetBytesProcessed(state.iterations() * std::int64_t{kWidth} * kHeight * 4);
}

void BM_CinematicStep8888(benchmark::State &state) {
    CinematicStep(state, kVideoFormatArgb8888);
}
BENCHMARK(BM_CinematicStep8888)->Unit(benchmark::kMillisecond);

void BM_CinematicStep565(benchmark::State &state) {
    CinematicStep(state, kVideoFormatRgb565);
}
BENCHMARK(BM_CinematicStep565)->Unit(benchmark::kMillisecond);

void BM_CinematicFrameMemcpy(benchmark::State &state) {
    std::vector<std::uint8_t> from(std::size_t{kWidth} * kHeight * 4, 0x5A), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(from.size()));
}
BENCHMARK(BM_CinematicFrameMemcpy)->Unit(benchmark::kMillisecond);

} // namespace
