// The in-scene videos of a busy scene: four 320 x 240 anim blocs and a
// water bloc updated by g_BinkManager over 250 frames of 40 ms, beside the
// decoding and copying alone that those frames need (the goal: the manager
// within 1.3 times of that).

#include "plugin/core/Globals.h"
#include "plugin/media/BinkBloc.h"
#include "plugin/media/BinkCopy.h"
#include "plugin/media/BinkManager.h"
#include "shared/GameOptions.h"
#include "support/Capture.h"
#include "support/TempFolder.h"
#include "video/Bink.h"
#include "video/VideoFile.h"

#include "engine/CK2dEntity.h"
#include "engine/CKContext.h"
#include "engine/CKLevel.h"
#include "engine/CKRenderManager.h"
#include "engine/CKTimeManager.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace testing_support;

// Two benchmarks play the same five striped videos for 250 frames, and the ratio of their times
// shows what the manager adds. VideoScene sets up the engine context, the video files and a fixed
// frame time, and must live as long as anything that uses g_NemoContext or g_BinkManager. The
// first benchmark hands blocs to the manager and times only its Process calls. The second opens
// the videos from memory and makes just the decodes and copies that fall due. Opening and closing
// stay outside the timing in both.
constexpr int kFrames = 250;
constexpr float kFrameMs = 40.0f;
constexpr std::uint32_t kWidth = 320, kHeight = 240, kVideoFrames = 30, kRate = 15;

// Encodes 30 frames of vertical stripes, 16 pixels wide in seven colours, which move left by one
// stripe a frame. The seed shifts the starting colour. The largest product, 6 * 0x203040 =
// 0xC12180, fits in 24 bits, so the OR leaves the alpha at 0xFF. With seed 1, the first stripe of
// frame 0 is 0xFF203040.
std::string Video(std::uint32_t seed) {
    video::VideoContent content;
    content.Width = kWidth;
    content.Height = kHeight;
    content.FrameRate = kRate;
    for (std::uint32_t f = 0; f < kVideoFrames; ++f) {
        video::VideoFrame frame;
        frame.Pixels.resize(std::size_t{kWidth} * kHeight);
        for (std::uint32_t y = 0; y < kHeight; ++y)
            for (std::uint32_t x = 0; x < kWidth; ++x)
                frame.Pixels[std::size_t{y} * kWidth + x] =
                    0xFF000000u | ((x / 16 + f + seed) % 7) * 0x203040u;
        content.Frames.push_back(std::move(frame));
    }
    const auto bytes = video::EncodeVideo(content);
    return std::string(bytes.begin(), bytes.end());
}

struct VideoScene {
    // The body runs with all members built, so the global can point at context from the first
    // line. The render context becomes the player's one here, and BM_InSceneVideoCopiesAlone later
    // fetches it by GetPlayerRenderContext.
    VideoScene() : current(folder.Path()) {
        g_NemoContext = &context;
        context.GetRenderManager()->SetPlayerRenderContext(
            context.GetRenderManager()->CreateRenderContext(800, 600));
        auto *level = static_cast<CKLevel *>(context.CreateObject(CKCID_LEVEL, "Level"));
        context.SetCurrentLevel(level);
        g_GameOptions.SetDetailLevel(2);
        for (int i = 1; i <= 4; ++i)
            folder.Write("Video/Pack1/AB1Bench" + std::to_string(i) + ".bik",
                         Video(static_cast<std::uint32_t>(i)));
        folder.Write("Video/Pack1/WB1Bench.bik", Video(9));
        // Set once and never advanced, so every Process call of a run sees the same 40 ms step.
        context.GetTimeManager()->SetLastDeltaTime(kFrameMs);
    }
    // The body runs before the members are destroyed, so the manager is reset while the context
    // still exists, and the global is cleared before its target goes.
    ~VideoScene() {
        g_BinkManager.OnCKReset();
        g_NemoContext = nullptr;
    }

    DrivenClock clock{0};
    // Must stay declared before current, which is built from its path; members are built in the
    // order of declaration and destroyed in reverse.
    TempFolder folder;
    CurrentFolder current;
    CKContext context;
};

void BM_InSceneVideosThroughTheManager(benchmark::State &state) {
    VideoScene scene;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 1; i <= 4; ++i) {
            // The bloc goes to the manager as a raw pointer and is not deleted here. OnCKReset at
            // the end of each pass clears the manager before the next pass adds blocs of the same
            // names.
            auto *bloc = new CBinkAnimBloc("AB1Bench" + std::to_string(i), 100 * i, 50, -1, false, false, 10,
                                           nullptr, false, 0);
            g_BinkManager.AddBink(bloc);
            bloc->Load(true);
        }
        auto *water = new CBinkWaterBloc("WB1Bench", 0, 300, 20, -1);
        g_BinkManager.AddBink(water);
        water->Load(true);
        state.ResumeTiming();
        for (int frame = 0; frame < kFrames; ++frame)
            g_BinkManager.Process();
        state.PauseTiming();
        g_BinkManager.OnCKReset();
        // The timer must run again at the end of a pass: the library stops it itself after the
        // last one, and PauseTiming at the top expects it to be running.
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InSceneVideosThroughTheManager)->Unit(benchmark::kMillisecond);

// The same frames decoded and copied directly: each anim video into its
// sprite when its next frame is due, the water video into a sprite's system
// image once a period.
void BM_InSceneVideoCopiesAlone(benchmark::State &state) {
    VideoScene scene;
    std::vector<std::vector<std::uint8_t>> files;
    for (int i = 1; i <= 5; ++i) {
        // The same seeds as the scene's files, 1 to 4 and then 9 for the water, so both benchmarks
        // decode equal pictures. The buffers outlive every HBINK opened on them.
        const auto bytes = Video(i == 5 ? 9u : static_cast<std::uint32_t>(i));
        files.emplace_back(bytes.begin(), bytes.end());
    }
    std::vector<CKSprite *> sprites;
    for (int i = 0; i < 5; ++i) {
        auto *sprite = static_cast<CKSprite *>(scene.context.CreateObject(CKCID_SPRITE, "Copy"));
        sprite->Create(kWidth, kHeight);
        sprite->SystemToVideoMemory(scene.context.GetPlayerRenderContext());
        sprites.push_back(sprite);
    }
    // Whole milliseconds: 1000 / 15 gives 66, not 66.7.
    const int period = 1000 / static_cast<int>(kRate);
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<HBINK> binks;
        for (const auto &file : files)
            binks.push_back(BinkOpenMemory(file, 0x00183000));
        // The first picture is decoded before the timing starts, so the timed loop can begin each
        // step with BinkNextFrame.
        for (HBINK bink : binks)
            BinkDoFrame(bink);
        state.ResumeTiming();
        for (int frame = 0; frame < kFrames; ++frame) {
            // A video frame is due when the elapsed time enters a new period. Frame 1 is at 40 ms,
            // still period 0, and is skipped; frame 2 at 80 ms enters period 1; frame 3 at 120 ms
            // is skipped; frames 4 and 5 enter periods 2 and 3. As 40 is below 66, no period is
            // jumped over, and the last frame, at 9960 ms, lies in period 150: 150 decodes for
            // each video.
            const int due = static_cast<int>(frame * kFrameMs) / period;
            const int previous = static_cast<int>((frame - 1) * kFrameMs) / period;
            if (frame == 0 || due == previous)
                continue;
            for (int i = 0; i < 4; ++i) {
                BinkNextFrame(binks[i]);
                BinkDoFrame(binks[i]);
                BinkToSprites(&scene.context, binks[i], sprites[i], 0);
            }
            BinkNextFrame(binks[4]);
            BinkDoFrame(binks[4]);
            // The pointer is used only between the lock and its release. The pitch is in bytes,
            // 320 * 4 = 1280 for 32-bit pixels.
            std::uint8_t *image = sprites[4]->LockSurfacePtr();
            BinkCopyToBuffer(binks[4], image, kWidth * 4, kHeight, 0, 0,
                             BINKSURFACE32A | BINKCOPYALL | BINKNOSKIP);
            sprites[4]->ReleaseSurfacePtr();
        }
        state.PauseTiming();
        for (HBINK bink : binks)
            BinkClose(bink);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InSceneVideoCopiesAlone)->Unit(benchmark::kMillisecond);

} // namespace
