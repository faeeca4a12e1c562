// The per-frame work of the boot block: the pump over every singleton, and the
// 2D layer the post-sprite callback adds to each rendered frame.

#include "plugin/core/Globals.h"
#include "plugin/framework/Boot.h"
#include "plugin/framework/RenderCallbacks.h"

#include "engine/CKAll.h"
#include "engine/CKRenderContext.h"
#include "engine/CKRenderManager.h"

#include "support/Ratio.h"

#include <benchmark/benchmark.h>

namespace {

void FramePump(benchmark::State &state) {
    g_InGame = 1;
    for (auto _ : state)
        MorvaneBootProcess();
}
BENCHMARK(FramePump);

void PostSpriteLayer(benchmark::State &state) {
    CKContext context;
    CKRenderContext *render = context.GetRenderManager()->CreateRenderContext(800, 600);
    g_NemoContext = &context;
    context.Play();
    for (auto _ : state)
        MorvanePostSpriteCallback(render, nullptr);
    ClearCachedEnginePointers();
}
BENCHMARK(PostSpriteLayer);

// Paused in the player: the layer adds a full-screen alpha-blended veil. The
// counter x_memcpy is its time over a copy of the frame buffer timed in the
// same run (goal: 3 at most).
void PausedPostSpriteLayer(benchmark::State &state) {
    CKContext context;
    CKRenderContext *render = context.GetRenderManager()->CreateRenderContext(800, 600);
    g_NemoContext = &context;
    g_IsInPlayerMode = true;
    context.Pause();
    const double memcpySeconds = bench_support::FrameMemcpySeconds();
    const bench_support::LoopTimer timer;
    for (auto _ : state)
        MorvanePostSpriteCallback(render, nullptr);
    timer.Report(state, "x_memcpy", memcpySeconds);
    g_IsInPlayerMode = false;
    ClearCachedEnginePointers();
}
BENCHMARK(PausedPostSpriteLayer);

} // namespace
