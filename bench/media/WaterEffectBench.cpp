// One frame of the water ripple: a quarter of the mask's pixels recomputed
// from the displaced front layer, every frame of a scene with water.

#include "plugin/core/Globals.h"
#include "plugin/framework/PreloadManager.h"
#include "plugin/media/MultiPanEffectManager.h"
#include "plugin/media/PanManager.h"
#include "plugin/media/WaterEffect.h"
#include "plugin/tables/ArrayManager.h"
#include "shared/GameOptions.h"
#include "support/Capture.h"
#include "support/GameTables.h"
#include "support/TempFolder.h"

#include "engine/CK2dEntity.h"
#include "engine/CKContext.h"
#include "engine/CKDataArray.h"
#include "engine/CKLevel.h"
#include "engine/CKRenderManager.h"
#include "engine/CKTimeManager.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace testing_support;

// Each iteration times one Process call of the water effect on a scene made from nothing.
// WaterScene fills the game's global managers: table rows for scene 30000, a noisy front sprite
// and a mask file, whose integers Put32 writes low byte first, through an unsigned value so that
// negative ones shift cleanly. InitScene comes after all of these, since it starts the scene from
// them. Both benchmarks then ask IsEnabled, so that a scene without water reports an error instead
// of the time of an idle call.
void Put32(std::string &out, std::int32_t value) {
    const auto u = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

// A scene 800 x 600 whose water covers width x height pixels from (left, top),
// each row one run.
struct WaterScene {
    // The number 30000 ties the parts together: g_SceneNumber, the first column of both table
    // rows, the sprite's name and the mask's file name must all carry it. CreateGameTables comes
    // before FindArrays, which looks the tables up.
    WaterScene(int left, int top, int width, int height) : current(folder.Path()) {
        g_NemoContext = &context;
        context.GetRenderManager()->CreateRenderContext(800, 600);
        auto *level = static_cast<CKLevel *>(context.CreateObject(CKCID_LEVEL, "Level"));
        context.SetCurrentLevel(level);
        CreateGameTables(context);
        g_ArrayManager.FindArrays();
        g_GameOptions.SetDetailLevel(2);
        g_SceneNumber = 30000;
        auto *scenes =
            static_cast<CKDataArray *>(context.GetObjectByNameAndClass("SceneArray", CKCID_DATAARRAY));
        scenes->SetElementValue(scenes->AddRow(), 0, 30000);
        auto *pans =
            static_cast<CKDataArray *>(context.GetObjectByNameAndClass("ScenePanArray", CKCID_DATAARRAY));
        pans->SetElementValue(pans->AddRow(), 0, 30000);
        auto *front = static_cast<CKSprite *>(context.CreateObject(CKCID_SPRITE, "sc30000-0-0"));
        front->Create(800, 600);
        auto *pixels = reinterpret_cast<std::uint32_t *>(front->LockSurfacePtr());
        // Multiplying wraps modulo 2^32 and spreads neighbouring indices over the whole range, so
        // displaced reads meet different colours. The shift leaves 24 bits and the alpha stays
        // 0xFF: pixel 1 is 0x9E3779B1 >> 8, stored as 0xFF9E3779.
        for (int i = 0; i < 800 * 600; ++i)
            pixels[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u >> 8);
        front->ReleaseSurfacePtr();

        std::string mask = "MSK ";
        Put32(mask, 0);
        // One more than height, because the loop below includes both ends: the pond has rows 400
        // to 550, 151 in all. The count and the loop must change together.
        Put32(mask, height + 1);
        for (int y = top; y <= top + height; ++y) {
            // A row is its y and its number of runs; the run is its x, a spare field, its length
            // and one opacity a pixel. A pond row takes 5 * 4 + 400 = 420 bytes.
            Put32(mask, y);
            Put32(mask, 1);
            Put32(mask, left);
            Put32(mask, 0);
            Put32(mask, width);
            for (int x = 0; x < width; ++x)
                mask.push_back(static_cast<char>(128 + (x & 63)));
        }
        folder.Write("data/WaterMask/wa30000-0.msk", mask);
        g_MultiPanEffectManager.InitScene();
        context.GetTimeManager()->SetLastDeltaTime(16.0f);
    }
    // Everything that may hold on to the scene's objects is reset while the context is still
    // alive, since members are destroyed after this body.
    ~WaterScene() {
        g_MultiPanEffectManager.OnCKReset();
        g_WaterEffect.Clear();
        g_PanManager.OnCKReset();
        g_PreloadManager.OnCKReset();
        g_ArrayManager.ResetArrayPointers();
        g_SceneNumber = -1;
        g_NemoContext = nullptr;
    }

    DebugCapture capture;
    TempFolder folder;
    CurrentFolder current;
    CKContext context;
};

// A pond of 400 x 150 pixels: a quarter of 60,000 pixels per frame.
void BM_WaterFramePond(benchmark::State &state) {
    WaterScene scene(200, 400, 400, 150);
    if (!g_WaterEffect.IsEnabled())
        state.SkipWithError("no water");
    for (auto _ : state)
        g_WaterEffect.Process(0);
    // Counts 400 * 150 / 4 = 15,000 pixels for each iteration.
    state.SetItemsProcessed(state.iterations() * 400 * 150 / 4);
}
BENCHMARK(BM_WaterFramePond);

// Water over the whole screen: the worst case, 120,000 pixels per frame.
void BM_WaterFrameWholeScreen(benchmark::State &state) {
    // A height of 599 gives the rows 0 to 599, exactly the 600 of the screen.
    WaterScene scene(0, 0, 800, 599);
    if (!g_WaterEffect.IsEnabled())
        state.SkipWithError("no water");
    for (auto _ : state)
        g_WaterEffect.Process(0);
    state.SetItemsProcessed(state.iterations() * 800 * 599 / 4);
}
BENCHMARK(BM_WaterFrameWholeScreen);

} // namespace
